// The sampler properties a sample file's metadata gives: WAV loops, AIFF
// mapping and loops through cue markers.

#include "modules/sampler/SampleFileMetadata.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::String propertiesOf(std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::StringPairArray meta;

    for (const auto& [k, v] : values)
        meta.set(k, v);

    const auto tree = createSamplePropertiesFromMetadata(meta);
    EXPECT_TRUE(tree.hasType("Metadata"));
    EXPECT_EQ(tree.getNumChildren(), 0);

    juce::StringArray out;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        out.add(tree.getPropertyName(i).toString() + "=" + tree.getProperty(tree.getPropertyName(i)).toString());

    return out.joinIntoString(" ");
}

TEST(SampleFileMetadata, PropertiesOfWavAndAiffFiles)
{
    const struct
    {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> values;
        const char* expected;
    } cases[] = {
        {"a WAV loop",
         {{"MetaDataSource", "WAV"}, {"Loop0Start", "100"}, {"Loop0End", "5000"}},
         "LoopEnabled=1 LoopStart=100 LoopEnd=5000"},
        {"a WAV loop from 0 is not switched on",
         {{"MetaDataSource", "WAV"}, {"Loop0Start", "0"}, {"Loop0End", "5000"}},
         "LoopStart=0 LoopEnd=5000"},
        {"no source", {{"Loop0Start", "100"}, {"MidiUnityNote", "60"}}, ""},
        {"an AIFF mapping",
         {{"MetaDataSource", "AIFF"},
          {"LowVelocity", "1"},
          {"HighVelocity", "100"},
          {"LowNote", "60"},
          {"HighNote", "64"},
          {"MidiUnityNote", "62"},
          {"Loop0Type", "2"}},
         "LoVel=1 HiVel=100 LoKey=60 HiKey=64 Root=62 LoopEnabled=2"},
        {"AIFF loop points from the cues at the labels' places",
         {{"MetaDataSource", "AIFF"},
          {"Loop0StartIdentifier", "7"},
          {"Loop0EndIdentifier", "9"},
          {"NumCuePoints", "2"},
          {"CueLabel0Identifier", "9"},
          {"Cue0Offset", "4000"},
          {"CueLabel1Identifier", "7"},
          {"Cue1Offset", "250"}},
         "LoopStart=250 LoopEnd=4000"},
        {"a marker that names no cue",
         {{"MetaDataSource", "AIFF"},
          {"Loop0StartIdentifier", "7"},
          {"Loop0EndIdentifier", "8"},
          {"NumCuePoints", "1"},
          {"CueLabel0Identifier", "7"},
          {"Cue0Offset", "250"}},
         "LoopStart=250"},
        {"a cue count the file does not hold", {{"MetaDataSource", "AIFF"}, {"NumCuePoints", "2000000000"}}, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(propertiesOf(c.values), c.expected) << c.name;
}

} // namespace
} // namespace runa
