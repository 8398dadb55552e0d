// The sampler properties a sample file's metadata gives: WAV loops, AIFF
// mapping and loops through cue markers.

#include "modules/sampler/SampleFileMetadata.h"

#include "core/util/CheckedAudioReader.h"
#include "tests/CraftedAudioFiles.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Runs the pairs through createSamplePropertiesFromMetadata and flattens the tree to "name=value"
// words parted by single spaces. A ValueTree keeps its properties in the order they were first
// set, so an expected string fixes the order as well as the values. A tree with no properties
// gives "".
juce::String propertiesOf(std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::StringPairArray meta;

    for (const auto& [k, v] : values)
        meta.set(k, v);

    const auto tree = createSamplePropertiesFromMetadata(meta);
    // These hold even when nothing in the metadata is usable: the result is then a "Metadata" tree
    // without properties, not an invalid tree.
    EXPECT_TRUE(tree.hasType("Metadata"));
    EXPECT_EQ(tree.getNumChildren(), 0);

    juce::StringArray out;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        out.add(tree.getPropertyName(i).toString() + "=" + tree.getProperty(tree.getPropertyName(i)).toString());

    return out.joinIntoString(" ");
}

TEST(SampleFileMetadata, PropertiesOfWavAndAiffFiles)
{
    // In the cue case the start identifier 7 matches CueLabel1Identifier, so the start is
    // Cue1Offset, 250; identifier 9 sits at label 0 and gives 4000. Labels are thus matched by
    // value, not by position. In the WAV cases LoopEnabled appears with a start of 100 but not of
    // 0, and it still appears when the clamped end lies below the start.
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
        {"numbers beyond the int range are its ends",
         {{"MetaDataSource", "WAV"}, {"Loop0Start", "99999999999"}, {"Loop0End", "-99999999999"}},
         "LoopEnabled=1 LoopStart=2147483647 LoopEnd=-2147483648"},
        {"a marker of the lowest int",
         {{"MetaDataSource", "AIFF"},
          {"Loop0StartIdentifier", "-2147483648"},
          {"NumCuePoints", "1"},
          {"CueLabel0Identifier", "-2147483648"},
          {"Cue0Offset", "250"}},
         "LoopStart=250"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(propertiesOf(c.values), c.expected) << c.name;
}

/** A mono 16-bit AIFF of the given markers (identifiers 1 up, ten frames
    apart, no names) whose sustain loop runs between two of them. */
juce::MemoryBlock aiffWithMarkers(int numMarkers, int loopStartMarker, int loopEndMarker)
{
    using namespace test::crafted_audio;
    constexpr std::uint32_t numFrames = 100;
    // Ten bytes, which bring the COMM body to 2 + 4 + 2 + 10 = 18, the size written for it below.
    const std::vector<std::uint8_t> rate = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

    // The chunk body is a 16-bit count, then eight bytes a marker: identifier (2), position (4)
    // and name (2). Identifier m stands at frame (m - 1) * 10, and 65535 markers make 2 + 65535 *
    // 8 = 524282 bytes.
    std::vector<std::uint8_t> marks = be(static_cast<std::uint32_t>(numMarkers), 2);

    for (int i = 0; i < numMarkers; ++i)
    {
        for (auto part : {be(static_cast<std::uint32_t>(i + 1), 2), be(static_cast<std::uint32_t>(i * 10), 4)})
            marks.insert(marks.end(), part.begin(), part.end());

        marks.push_back(0); // an empty name, padded
        marks.push_back(0);
    }

    // The first byte is the base note, which the test below reads back as Root.
    std::vector<std::uint8_t> inst = {60, 0, 0, 127, 1, 127, 0, 0};

    // Play mode 1 and the two marker identifiers form the sustain loop; six zero bytes leave the
    // release loop off. With the eight bytes above, the body has 20 bytes.
    for (auto part : {be(1, 2), be(static_cast<std::uint32_t>(loopStartMarker), 2),
                      be(static_cast<std::uint32_t>(loopEndMarker), 2), be(0, 6)})
        inst.insert(inst.end(), part.begin(), part.end());

    // Eight bytes of offset and block size stand before the samples, so 100 frames of two bytes
    // give 208.
    const auto ssnd = 8 + numFrames * 2;
    // The FORM size leaves out its own eight-byte header but counts the "AIFF" tag (4) and an
    // eight-byte header for each chunk. The chunk bodies all have even sizes, so no pad bytes come
    // into the sum.
    const auto formSize = 4 + (8 + 18) + (8 + marks.size()) + (8 + inst.size()) + (8 + ssnd);
    return bytes({text("FORM"), be(static_cast<std::uint32_t>(formSize), 4), text("AIFF"), text("COMM"), be(18, 4),
                  be(1, 2), be(numFrames, 4), be(16, 2), rate, text("MARK"),
                  be(static_cast<std::uint32_t>(marks.size()), 4), marks, text("INST"),
                  be(static_cast<std::uint32_t>(inst.size()), 4), inst, text("SSND"), be(ssnd, 4),
                  std::vector<std::uint8_t>(ssnd, 0)});
}

TEST(SampleFileMetadata, AnAiffOfTheMostMarkersGivesItsLoopInOnePass)
{
    // the marker count is 16 bits; looking each cue's label and offset up by
    // name took over three minutes here
    constexpr int n = 65535;
    const auto file = aiffWithMarkers(n, 65000, n);
    juce::AiffAudioFormat aiff;
    // The stream is told not to copy the block, so file must outlive the reader.
    const auto reader = CheckedAudioReader::open(aiff, std::make_unique<juce::MemoryInputStream>(file, false));
    ASSERT_NE(reader, nullptr);
    // the toolkit's reader sees the most markers it is given, those of the loop among them
    ASSERT_EQ(reader->metadataValues["NumCuePoints"], juce::String(CheckedAudioReader::maxMarkers));

    const auto tree = createSamplePropertiesFromMetadata(reader->metadataValues);
    // Markers 65000 and 65535 stand at frames 649990 and 655340. The audio has only 100 frames, so
    // this also shows that the offsets are passed on without being limited to the file's length.
    EXPECT_EQ(static_cast<int>(tree["LoopStart"]), 64999 * 10);
    EXPECT_EQ(static_cast<int>(tree["LoopEnd"]), (n - 1) * 10);
    EXPECT_EQ(static_cast<int>(tree["LoopEnabled"]), 1);
    EXPECT_EQ(static_cast<int>(tree["Root"]), 60);
}

} // namespace
} // namespace runa
