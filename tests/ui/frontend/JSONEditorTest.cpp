/*
 * Edits the editor's document as if text had been typed, then applies it by key or by call. The
 * same class serves an object with default properties, a plain value handed to a callback and a
 * read-only script, and the tests check what these modes write, report or refuse. Parse failures
 * arrive through showError, replaced here by a collector of messages.
 */
#include "ui/frontend/JSONEditor.h"

#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

/** A panel with two defaultable properties. */
struct Panel : public juce::Component, public ObjectWithDefaultProperties
{
    Panel()
    {
        // These defaults equal the initial values, which is why the editor opens on {}: properties
        // at their default are left out.
        juce::NamedValueSet defaults;
        defaults.set("Colour", "red");
        defaults.set("Size", 10);
        setDefaults(defaults);
        setValueList({colour, size});
    }

    juce::Value colour{juce::var("red")}, size{juce::var(10)};
};

TEST(JSONEditor, ChangesAreHintedOnlyAfterTheFirstSecond)
{
    JSONEditor e(juce::var(new juce::DynamicObject()));
    e.setEditable(true);
    e.getDocument().insertText(0, " ");
    EXPECT_TRUE(e.getStatusLabel().getText().isEmpty());

    // Just over the one-second limit. No message loop runs here, so it is the second insertion
    // that brings up the hint.
    std::this_thread::sleep_for(std::chrono::milliseconds(1010));
    e.getDocument().insertText(0, " ");
    EXPECT_EQ(e.getStatusLabel().getText(), "Press F5 or Apply to apply the changes");
}

TEST(JSONEditor, ApplyWritesThePanelAndBadTextChangesNothing)
{
    Panel p;
    JSONEditor e(&p);
    EXPECT_EQ(e.getName(), "JSON Editor");
    EXPECT_EQ(e.getDocument().getAllContent().removeCharacters(" \r\n\t"), "{}") << "all defaults";

    juce::StringArray errors;
    e.showError = [&](const juce::String& m) { errors.add(m); };

    e.getDocument().replaceAllContent("{\"Size\": 12");
    // The closing brace is missing, so the text does not parse. The key still counts as handled,
    // Size stays 10 and one message is reported.
    EXPECT_TRUE(e.keyPressed(juce::KeyPress(juce::KeyPress::F5Key)));
    EXPECT_EQ((int)p.size.getValue(), 10);
    EXPECT_EQ(errors.size(), 1);

    e.getDocument().replaceAllContent("{\"Size\": 12}");
    EXPECT_TRUE(e.apply());
    EXPECT_EQ((int)p.size.getValue(), 12);
}

TEST(JSONEditor, CallbackGetsParsedValuesOnly)
{
    JSONEditor e(juce::var(juce::Array<juce::var>{1, 2}));
    EXPECT_TRUE(e.getCodeEditor().isReadOnly());
    EXPECT_FALSE(e.apply()) << "a value editor without a callback does nothing";
    EXPECT_FALSE(e.keyPressed(juce::KeyPress(juce::KeyPress::F5Key)));

    juce::Array<juce::var> received;
    juce::StringArray errors;
    e.showError = [&](const juce::String& m) { errors.add(m); };
    e.setCallback([&](const juce::var& v) { received.add(v); }, false);

    e.getDocument().replaceAllContent("[1, 2, 3]");
    EXPECT_TRUE(e.apply());
    e.getDocument().replaceAllContent("[1, 2,");
    // True although the text does not parse, so the result does not tell whether the callback ran;
    // received keeps its single entry.
    EXPECT_TRUE(e.apply());

    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].size(), 3);
    EXPECT_EQ(errors.size(), 1);
}

TEST(JSONEditor, ScriptPreviewIsReadOnlyTextAsGiven)
{
    JSONEditor e("function f() {}\n", std::make_unique<juce::CPlusPlusCodeTokeniser>());
    EXPECT_EQ(e.getName(), "External Script Preview");
    EXPECT_EQ(e.getDocument().getAllContent(), "function f() {}\n");
    EXPECT_TRUE(e.getCodeEditor().isReadOnly());

    e.setSize(400, 300);
    editor_test::savePicture(e, "json_editor.png");
}

} // namespace
} // namespace runa
