/*
 * Runs a table of reference strings through the parser and checks that absolute paths give that
 * file, while relative paths, wildcard references and empty text give an empty one.
 */
#include "resources/pools/FileReferenceParser.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(FileReferenceParser, OnlyAbsolutePathsGiveAFile)
{
    struct Case
    {
        const char* text;
        bool givesFile;
    };

    // The drive letter makes a path absolute on Windows only, so that row's expectation depends on
    // the platform.
    const Case cases[] = {
        {"/samples/violin/a3.wav", true},
        {"samples/a3.wav", false},
        {"{PROJECT_FOLDER}a3.wav", false},
        {"{XYZ::SFZ}/x.sfz", false},
        {"", false},
#if JUCE_WINDOWS
        {"C:\\samples\\a3.wav", true},
#else
        {"C:\\samples\\a3.wav", false},
#endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto file = FileReferenceParser::parseFileReference(c.text);

        if (c.givesFile)
            EXPECT_EQ(file, juce::File(c.text));
        else
            EXPECT_EQ(file, juce::File());
    }
}

} // namespace
} // namespace runa
