/*
 * Types into a live editor to check that a Faust document completes names qualified by a library
 * prefix. The steps depend on each other: the language manager is installed twice, the second
 * token collection is awaited, and only then is text typed and the popup read.
 */
#include "editors/code/FaustLanguageManager.h"
#include "tests/editors/code/EditorFixture.h"

namespace mcl
{
namespace test
{
namespace
{

TEST_F(EditorTest, FaustEditorCompletesDottedLibraryNames)
{
    open("import(\"stdfaust.lib\");\nprocess = fi.lowpass(2, 1000);\n\n", 800, 600);
    editor->setLanguageManager(new FaustLanguageManager());

    auto* tokens = editor->getTokenCollection();
    ASSERT_NE(tokens, nullptr);
    EXPECT_TRUE(tokens->hasTokenProviders());
    EXPECT_TRUE(editor->getAutocompleteMatchesPrefix());

    // a new set-up replaces the collection
    editor->setLanguageManager(new FaustLanguageManager());
    ASSERT_NE(editor->getTokenCollection(), nullptr);
    EXPECT_NE(editor->getTokenCollection(), tokens);
    tokens = editor->getTokenCollection();
    // The entries may arrive after the set-up returns, so the test runs the loop for up to five
    // seconds before it types.
    ASSERT_TRUE(loopUntil([&] { return tokens->hasEntries("lowpass", "fi", 2); }, 5000));

    // Row 2 is the empty line after the process line.
    caretsAt({{2, 0}});
    editor->grabKeyboardFocus();
    type("fi.lo");
    editor->showAutocomplete(true);
    ASSERT_TRUE(
        loopUntil([&] { return editor->getAutocomplete() != nullptr && editor->getAutocomplete()->getNumRows() > 0; }));

    juce::StringArray rows;
    auto* popup = editor->getAutocomplete();

    for (int i = 0; i < popup->getNumRows(); ++i)
        rows.add(popup->getToken(i)->text);

    EXPECT_TRUE(rows.contains("fi.lowpass")) << rows.joinIntoString(", ");
}

} // namespace
} // namespace test
} // namespace mcl
