/*
 * Runs the settings help texts through the Markdown classes. The first test collects the keys of
 * all categories, renders each non-empty text and compares its first element with the readable key
 * name. The second parses two chosen texts and compares their code blocks with literal source, so
 * an edit to those examples has to be repeated there.
 */
#include "MarkdownTestHelpers.h"
#include "resources/settings/RunaSettings.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Settings = RunaSettings::Data;

// The settings help texts render as a headline and body, with their fenced
// examples as code blocks.
TEST(MarkdownSettingsHelpTest, EveryHelpTextRenders)
{
    juce::Array<juce::Identifier> keys;

    for (auto& category : Settings::getAllCategoryIds())
        for (auto& key : Settings::getKeysForCategory(category))
            keys.addIfNotAlreadyThere(key);

    // Added by hand, so its text is checked whether or not a category lists it.
    keys.add("ExportSetup");

    int rendered = 0;

    for (auto& key : keys)
    {
        const auto text = Settings::getHelpMarkdown(key);

        if (text.isEmpty())
            continue;

        SCOPED_TRACE(key.toString());
        MarkdownRenderer r({});
        r.setNewText(text);

        EXPECT_TRUE(r.getParseResult().wasOk()) << r.getParseResult().getErrorMessage();
        // Fatal on failure, because element 0 is dereferenced below.
        ASSERT_GE(r.getNumElements(), 2);
        EXPECT_EQ(juce::String("headline"), markdown_test::kindOf(r.getElement(0)));
        EXPECT_EQ(Settings::makeReadableName(key), r.getElement(0)->getTextToCopy());
        EXPECT_GT(r.getHeightForWidth(400.0f), 0.0f);
        ++rendered;
    }

    // Without this count the test would pass if all texts came back empty.
    EXPECT_GT(rendered, 0);
}

TEST(MarkdownSettingsHelpTest, ExamplesBecomeCodeBlocks)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CompileTimeout", "while(true)\n x++;"},
        {"GlobalScriptPath", "// Includes 'File.js'\ninclude(\"{GLOBAL_SCRIPT_FOLDER}File.js\");"},
    };

    for (auto& [key, code] : cases)
    {
        MarkdownParser r;
        r.setNewText(Settings::getHelpMarkdown(juce::Identifier(key)));
        int codeBlocks = 0;

        for (int i = 0; i < r.getNumElements(); ++i)
        {
            if (markdown_test::kindOf(r.getElement(i)) == "code")
            {
                ++codeBlocks;
                EXPECT_EQ(juce::String(code), r.getElement(i)->getTextToCopy()) << key;
            }
        }

        // The comparison in the loop does not run for a text without a code block, so the count
        // has to be checked too.
        EXPECT_EQ(1, codeBlocks) << key;
    }
}

} // namespace
} // namespace runa
