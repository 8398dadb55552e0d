#pragma once

// A real code editor in a window on the desktop (under Xvfb), with the
// framework's global typefaces: keys go in through the window's peer as
// the toolkit delivers them, the mouse through the editor's handlers.

#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "editors/code/TextEditor.h"
#include "tests/editors/code/DocumentFixture.h"
#include "tests/editors/code/ScriptLanguage.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/ui/data/EditorTestEvents.h"

#include <memory>

namespace mcl
{
namespace test
{

/** The window around the editor: it owns the key mappings, as the plug-in's windows do. */
class EditorWindow : public juce::Component, public runa::TopLevelWindowWithKeyMappings
{
public:
    juce::File getKeyPressSettingFile() const override { return {}; }
};

/** Completion tokens from a fixed list of words. */
struct WordListProvider : public TokenCollection::Provider
{
    explicit WordListProvider(juce::StringArray w) : words(std::move(w)) {}

    void addTokens(TokenCollection::List& tokens) override
    {
        for (const auto& w : words)
            tokens.add(new TokenCollection::Token(w));
    }

    juce::StringArray words;
};

using K = juce::KeyPress;

constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

class EditorTest : public ::testing::Test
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

    /** A fresh editor over the text, on the desktop and focused. */
    TextEditor& open(const juce::String& text, int width = 640, int height = 400)
    {
        editor.reset();
        doc.reset();
        codeDoc = std::make_unique<juce::CodeDocument>();
        codeDoc->replaceAllContent(text);
        codeDoc->clearUndoHistory();
        doc = std::make_unique<TextDocument>(*codeDoc);
        editor = std::make_unique<TextEditor>(*doc);

        window.setSize(width, height);
        window.addAndMakeVisible(*editor);
        editor->setBounds(window.getLocalBounds());

        if (!window.isOnDesktop())
            window.addToDesktop(0);

        window.setVisible(true);
        editor->grabKeyboardFocus();
        runa::editor_test::runMessageLoop(20);
        return *editor;
    }

    /** A key as the window's peer hands it on; true when something took it. */
    bool press(int keyCode, int mods = 0, juce::juce_wchar text = 0)
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress(K(keyCode, juce::ModifierKeys(mods), text));
    }

    bool pressChar(juce::juce_wchar c, int mods = 0) { return press((int)c, mods, mods == 0 ? c : 0); }

    void type(const juce::String& text)
    {
        for (auto p = text.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c == '\n')
                press(K::returnKey, 0, '\n');
            else if (c == '\t')
                press(K::tabKey, 0, '\t');
            else
                pressChar(c);
        }
    }

    juce::String text() const { return codeDoc->getAllContent(); }

    void select(std::initializer_list<Selection> list)
    {
        juce::Array<Selection> a;

        for (const auto& s : list)
            a.add(s);

        doc->setSelections(a, false);
    }

    void caretsAt(std::initializer_list<Pos> carets)
    {
        juce::Array<Selection> a;

        for (auto p : carets)
            a.add(Selection(p));

        doc->setSelections(a, false);
    }

    /** The selections as "(hr, hc) - (tr, tc)" joined by "; ". */
    juce::String selections() const
    {
        juce::StringArray s;

        for (const auto& sel : doc->getSelections())
            s.add(sel.toString());

        return s.joinIntoString("; ");
    }

    /** A mouse event on the editor at the text position's glyph centre. */
    juce::MouseEvent mouseAtText(Pos p, int mods = runa::editor_test::leftButton, int numClicks = 1)
    {
        const auto r =
            doc->getGlyphBounds(p, GlyphArrangementArray::afterLastCharacter).transformedBy(editor->getViewTransform());
        const juce::Point<float> at(r.getX() + 1.0f, r.getCentreY());
        return runa::editor_test::mouseAt(*editor, at, mods, at, numClicks);
    }

    static void runLoop(int ms = 20) { runa::editor_test::runMessageLoop(ms); }

    /** Runs the message loop until the condition holds, about 2 s at most. */
    static bool loopUntil(const std::function<bool()>& condition, int limitMs = 2000)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (!condition() && juce::Time::getMillisecondCounterHiRes() - start < limitMs)
            runLoop(5);

        return condition();
    }

    juce::Image paint() { return runa::editor_test::paintOf(*editor); }

    runa::MainController mc;
    EditorWindow window;
    std::unique_ptr<juce::CodeDocument> codeDoc;
    std::unique_ptr<TextDocument> doc;
    std::unique_ptr<TextEditor> editor;
};

} // namespace test
} // namespace mcl
