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

/** The editor fixture's window and helpers around a full editor. */
class FullEditorTest : public EditorTest
{
protected:
    void TearDown() override
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();

        full.reset();
        EditorTest::TearDown();
    }

    FullEditor& open(const juce::String& text, int width = 800, int height = 600)
    {
        full.reset();
        doc.reset();
        codeDoc = std::make_unique<juce::CodeDocument>();
        codeDoc->replaceAllContent(text);
        codeDoc->clearUndoHistory();
        doc = std::make_unique<TextDocument>(*codeDoc);
        full = std::make_unique<FullEditor>(*doc);
        full->editor.setLanguageManager(new CppLanguage());

        window.setSize(width, height);
        window.addAndMakeVisible(*full);
        full->setBounds(window.getLocalBounds());
        FullEditor::initKeyPresses(&window);

        if (!window.isOnDesktop())
            window.addToDesktop(0);

        window.setVisible(true);
        full->editor.grabKeyboardFocus();
        runLoop(20);
        return *full;
    }

    /** A left click on the button as the mouse gives it. */
    static void click(juce::Button& b)
    {
        const auto centre = b.getLocalBounds().getCentre().toFloat();
        auto& c = static_cast<juce::Component&>(b);
        c.mouseDown(runa::editor_test::mouseAt(b, centre));
        c.mouseUp(runa::editor_test::mouseAt(b, centre, 0));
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

    std::unique_ptr<FullEditor> full;
};

} // namespace test
} // namespace mcl
