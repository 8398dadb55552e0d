/*
 * Parses each sheet in the corpus folder, prints the resulting collection and compares the text
 * with the ".expected" file of the same name beside it.
 */
#include "css/Parser.h"
#include "css/StyleSheetCollection.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

juce::File corpusFolder()
{
    return juce::File(RUNA_CSS_CORPUS_DIR);
}

// RUNA_UPDATE_CSS_CORPUS=1 writes the expected texts of new or changed sheets
TEST(CorpusTest, EverySheetPrintsItsExpectedCollection)
{
    const auto files = corpusFolder().findChildFiles(juce::File::findFiles, false, "*.css");
    // Without this a wrong or empty folder would pass, as the loop would check nothing.
    ASSERT_GE(files.size(), 5);
    const auto update = juce::SystemStats::getEnvironmentVariable("RUNA_UPDATE_CSS_CORPUS", {}).isNotEmpty();

    for (const auto& f : files)
    {
        Parser p(f.loadFileAsString());
        const auto r = p.parse();
        EXPECT_TRUE(r.wasOk()) << f.getFileName() << ": " << r.getErrorMessage();

        auto text = p.getCSSValues().toString();

        // Warnings become part of the compared text, so a change in them fails too.
        if (!p.getWarnings().isEmpty())
            text << "/* warnings:\n" << p.getWarnings().joinIntoString("\n") << "\n*/\n";

        const auto expectedFile = f.withFileExtension("expected");

        // The file is written before it is read back below, so an updating run compares the text
        // with itself. The fixed "\n" keeps line ends alike on every platform.
        if (update)
            expectedFile.replaceWithText(text, false, false, "\n");

        EXPECT_EQ(text, expectedFile.loadFileAsString()) << f.getFileName();
    }
}

} // namespace
} // namespace runa::simple_css
