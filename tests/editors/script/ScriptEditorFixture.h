#pragma once

// A script code editor in a window on the desktop (under Xvfb) with a holder
// whose provider lists a few plain rows and answers hover texts; keys go in
// through the window's peer.

#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"
#include "editors/script/AutoCompletePopup.h"
#include "editors/script/JavascriptCodeEditor.h"
#include "scripting/interpreter/DebugInformation.h"
#include "tests/ProductFonts.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/ui/data/EditorTestEvents.h"
#include "ui/widgets/JavascriptTokeniser.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace test
{

struct ScriptEditorWindow : public juce::Component, public TopLevelWindowWithOptionalOpenGL
{
};

/** Rows "counter" (12), "counterMax" and "name"; "counter" has a hover text. */
struct FixtureProvider : public ApiProviderBase
{
    FixtureProvider()
    {
        add("counter", 12);
        add("counterMax", 99);
        add("name", "abc");
    }

    void add(const juce::String& id, const juce::var& value)
    {
        rows.push_back(std::make_shared<LambdaValueInformation>([value] { return value; }, juce::Identifier(id),
                                                                juce::Identifier(), DebugInformation::Variables,
                                                                DebugLocation(), juce::String()));
    }

    int getNumDebugRows() const override { return static_cast<int>(rows.size()); }

    DebugInformationBase::Ptr getDebugRow(int index) const override
    {
        return index >= 0 && index < getNumDebugRows() ? rows[static_cast<size_t>(index)] : nullptr;
    }

    juce::String getHoverText(const juce::String& token) override
    {
        ++hoverQueries;
        return token == "counter" ? "counter: 12" : "";
    }

    std::vector<DebugInformationBase::Ptr> rows;
    int hoverQueries = 0;
};

struct FixtureHolder : public ApiProviderBase::Holder
{
    ApiProviderBase* getProviderBase() override { return withProvider ? &provider : nullptr; }

    bool withProvider = true;
    FixtureProvider provider;
};

using K = juce::KeyPress;
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

class ScriptEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasWindowDisplay())
            GTEST_SKIP() << noDisplayMessage();

        makeGlobalTypefaces(mc);
    }

    void TearDown() override
    {
        editor.reset();

        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    /** A fresh editor over the text; a "|" in it marks the caret. */
    JavascriptCodeEditor& open(const juce::String& textWithCaret, int width = 640, int height = 400)
    {
        editor.reset();
        const auto caret = textWithCaret.indexOfChar('|');
        doc.setNewLineCharacters("\n");
        doc.replaceAllContent(textWithCaret.removeCharacters("|"));
        doc.clearUndoHistory();
        tokeniser.setEnableScopedStatements(true);
        editor = std::make_unique<JavascriptCodeEditor>(doc, &tokeniser, &holder, "onInit");

        window.setSize(width, height);
        window.addAndMakeVisible(*editor);
        editor->setBounds(window.getLocalBounds());

        if (!window.isOnDesktop())
            window.addToDesktop(0);

        window.setVisible(true);
        editor->grabKeyboardFocus();

        if (caret >= 0)
            editor->moveCaretTo({doc, caret}, false);

        editor_test::runMessageLoop(20);
        return *editor;
    }

    bool press(int keyCode, int mods = 0, juce::juce_wchar text = 0)
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress(K(keyCode, juce::ModifierKeys(mods), text));
    }

    bool pressChar(juce::juce_wchar c) { return press(static_cast<int>(c), 0, c); }

    /** The text with "|" at the caret. */
    juce::String textWithCaret() const
    {
        const auto t = doc.getAllContent();
        const auto c = editor->getCaretPos().getPosition();
        return t.substring(0, c) + "|" + t.substring(c);
    }

    juce::String highlighted() const
    {
        const auto r = editor->getHighlightedRegion();
        return doc.getAllContent().substring(r.getStart(), r.getEnd());
    }

    static bool loopUntil(const std::function<bool()>& condition, int limitMs = 3000)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (!condition() && juce::Time::getMillisecondCounterHiRes() - start < limitMs)
            editor_test::runMessageLoop(5);

        return condition();
    }

    MainController mc;
    ScriptEditorWindow window;
    juce::CodeDocument doc;
    JavascriptTokeniser tokeniser;
    FixtureHolder holder;
    std::unique_ptr<JavascriptCodeEditor> editor;
};

} // namespace test
} // namespace runa
