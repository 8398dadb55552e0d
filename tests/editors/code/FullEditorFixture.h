#pragma once

// A full editor in a key-mapping window on the desktop (under Xvfb), over a
// C-like language with the toolkit's C++ tokeniser, so that the code map
// has token colours.

#include "editors/code/FullEditor.h"
#include "tests/editors/code/EditorFixture.h"

namespace mcl
{
namespace test
{

class CppLanguage : public ScriptLanguage
{
public:
    juce::CodeTokeniser* createTokeniser() override { return new juce::CPlusPlusCodeTokeniser(); }
};

class FullEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!runa::test::hasWindowDisplay())
            GTEST_SKIP() << runa::test::noDisplayMessage();

        if (!runa::test::makeGlobalTypefaces(mc))
            GTEST_SKIP() << "fonts-dejavu-core or fonts-lato is not installed";
    }

    void TearDown() override
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();

        editor.reset();
        doc.reset();
        codeDoc.reset();
    }

    FullEditor& open(const juce::String& text, int width = 800, int height = 600)
    {
        editor.reset();
        doc.reset();
        codeDoc = std::make_unique<juce::CodeDocument>();
        codeDoc->replaceAllContent(text);
        codeDoc->clearUndoHistory();
        doc = std::make_unique<TextDocument>(*codeDoc);
        editor = std::make_unique<FullEditor>(*doc);
        editor->editor.setLanguageManager(new CppLanguage());

        window.setSize(width, height);
        window.addAndMakeVisible(*editor);
        editor->setBounds(window.getLocalBounds());
        FullEditor::initKeyPresses(&window);

        if (!window.isOnDesktop())
            window.addToDesktop(0);

        window.setVisible(true);
        editor->editor.grabKeyboardFocus();
        runLoop(20);
        return *editor;
    }

    /** A left click on the button as the mouse gives it. */
    static void click(juce::Button& b)
    {
        const auto centre = b.getLocalBounds().getCentre().toFloat();
        auto& c = static_cast<juce::Component&>(b);
        c.mouseDown(runa::editor_test::mouseAt(b, centre));
        c.mouseUp(runa::editor_test::mouseAt(b, centre, 0));
    }

    bool press(int keyCode, int mods = 0, juce::juce_wchar text = 0)
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress(K(keyCode, juce::ModifierKeys(mods), text));
    }

    static void runLoop(int ms = 20) { runa::editor_test::runMessageLoop(ms); }

    static bool loopUntil(const std::function<bool()>& condition, int limitMs = 3000)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (!condition() && juce::Time::getMillisecondCounterHiRes() - start < limitMs)
            runLoop(5);

        return condition();
    }

    /** A C-like text of n lines: blocks of classes with functions. */
    static juce::String script(int numLines)
    {
        juce::StringArray lines;

        while (lines.size() < numLines)
        {
            const int n = lines.size();
            lines.add("class Voice" + juce::String(n));
            lines.add("{");

            for (int f = 0; f < 4; ++f)
            {
                lines.add("    void render" + juce::String(f) + "(float* data, int numSamples)");
                lines.add("    {");
                lines.add("        for (int i = 0; i < numSamples; i++)");
                lines.add("            data[i] *= 0.5f; // Gain");
                lines.add("    }");
            }

            lines.add("};");
        }

        lines.removeRange(numLines, lines.size());
        return lines.joinIntoString("\n");
    }

    runa::MainController mc;
    EditorWindow window;
    std::unique_ptr<juce::CodeDocument> codeDoc;
    std::unique_ptr<TextDocument> doc;
    std::unique_ptr<FullEditor> editor;
};

} // namespace test
} // namespace mcl
