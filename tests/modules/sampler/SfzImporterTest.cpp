/*
 * Checks the import of SFZ text into a sample map, held as a value tree with one child per region.
 * Each case is written to a real file in a folder of its own, since the importer takes a file and
 * resolves sample paths against that file's folder. The result is then compared property by
 * property, or the thrown error is compared by message and line. The later tests feed very deep or
 * very long input and check that it is refused or handled in reasonable time.
 */
#include "modules/sampler/SfzImporter.h"

#include "tests/CostGrowth.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace runa
{
namespace
{

struct SfzImporterTest : public ::testing::Test
{
    void SetUp() override
    {
        folder = test::uniqueTempFolder("SfzImporterTest");
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File write(const juce::String& text)
    {
        // Each call overwrites the same file, so a test can import many texts in a loop; the check
        // of the map's FileName relies on this name.
        auto f = folder.getChildFile("test.sfz");
        f.replaceWithText(text);
        return f;
    }

    juce::ValueTree import(const juce::String& text)
    {
        juce::ValueTree map;
        SfzImporter importer(write(text));
        // An error thrown here is not caught, so it fails the test that expected a map.
        importer.importSfzFile(map);
        return map;
    }

    SfzImporter::SfzParsingError importError(const juce::String& text)
    {
        juce::ValueTree map;
        SfzImporter importer(write(text));

        try
        {
            importer.importSfzFile(map);
        }
        catch (const SfzImporter::SfzParsingError& e)
        {
            return e;
        }

        // ASSERT macros return void and cannot be used in a method with a result, so the failure
        // is only recorded and an empty error goes back to the caller's comparisons.
        ADD_FAILURE() << "no error for " << text;
        return {};
    }

    juce::File folder;
};

TEST_F(SfzImporterTest, NoteNames)
{
    // Octaves count from -2, so c4 is (4 + 2) * 12 = 72 and C#3 is (3 + 2) * 12 + 1 = 61. Letters
    // may have either case, plain digits are taken as the number itself, text without a note gives
    // 0, and a number too large for an int stops at INT_MAX.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {{"c4", 72}, {"60", 60}, {"g8", -1}, {"C#3", 61}, {"C-2", 0}, {"x", 0}, {"99999999999999", INT_MAX}};

    for (const auto& c : cases)
        EXPECT_EQ(SfzImporter::parseNoteNumber(c.text), c.expected) << c.text;
}

TEST_F(SfzImporterTest, RegionOpcodesBecomeSampleProperties)
{
    // The sample name runs over its spaces up to the next opcode, a region goes on over several
    // lines, and the trailing comment and the unknown opcode must leave no trace.
    const auto map = import("<group> group_label=Strings\n"
                            "<region> sample=my  long name.wav lokey=c4 hikey=74 lovel=10 hivel=100 // a comment\n"
                            "offset=5 end=400 loop_mode=loop_continuous loop_start=10 loop_end=300 tune=-12\n"
                            "volume=-6 group_volume=-3 pan=20 pitch_keycenter=73 unknown=4\n"
                            "<region> sample=sub\\dir\\b.wav key=c4 group_volume=-3\n");

    EXPECT_TRUE(map.hasType("samplemap"));
    EXPECT_EQ(static_cast<int>(map["SaveMode"]), 1);
    EXPECT_EQ(map["FileName"].toString(), folder.getChildFile("test.sfz").getFullPathName());
    ASSERT_EQ(map.getNumChildren(), 2);

    const auto a = map.getChild(0);
    // The two spaces in the text are folded into one.
    EXPECT_EQ(a["FileName"].toString(), folder.getChildFile("my long name.wav").getFullPathName());
    EXPECT_EQ(static_cast<int>(a["ID"]), 1);
    EXPECT_EQ(static_cast<int>(a["LoKey"]), 72);
    EXPECT_EQ(static_cast<int>(a["HiKey"]), 74);
    EXPECT_EQ(static_cast<int>(a["LoVel"]), 10);
    EXPECT_EQ(static_cast<int>(a["HiVel"]), 100);
    EXPECT_EQ(static_cast<int>(a["SampleStart"]), 5);
    EXPECT_EQ(static_cast<int>(a["SampleEnd"]), 400);
    EXPECT_EQ(static_cast<int>(a["LoopEnabled"]), 1);
    EXPECT_EQ(static_cast<int>(a["LoopStart"]), 10);
    EXPECT_EQ(static_cast<int>(a["LoopEnd"]), 300);
    EXPECT_EQ(static_cast<int>(a["Pitch"]), -12);
    EXPECT_EQ(static_cast<int>(a["Root"]), 73);
    // The region's volume and group_volume are added: -6 + -3 = -9.
    EXPECT_EQ(static_cast<int>(a["Volume"]), -9);
    EXPECT_EQ(static_cast<int>(a["Pan"]), 20);
    EXPECT_EQ(static_cast<int>(a["RRGroup"]), 1);

    const auto b = map.getChild(1);
    // Backslashes in a sample path become folder separators.
    EXPECT_EQ(b["FileName"].toString(), folder.getChildFile("sub/dir/b.wav").getFullPathName());
    EXPECT_EQ(static_cast<int>(b["Root"]), 0) << "a note name given to key";
    EXPECT_EQ(static_cast<int>(b["LoKey"]), 0);
    EXPECT_EQ(static_cast<int>(b["Volume"]), -3);
    // Without velocity opcodes the region covers the full range.
    EXPECT_EQ(static_cast<int>(b["LoVel"]), 0);
    EXPECT_EQ(static_cast<int>(b["HiVel"]), 127);
}

TEST_F(SfzImporterTest, SectionsGroupsAndInheritance)
{
    // the second global drops the first with all below it
    auto map = import("<global> volume=1\n<group>\n<region> sample=a.wav\n"
                      "<global> default_path=samples\\ pan=5\n<group> lokey=40\n<region> sample=/b.wav pan=7\n");
    ASSERT_EQ(map.getNumChildren(), 1);
    // The default path's trailing backslash and the slash before b.wav meet here and must fold
    // into one separator.
    EXPECT_EQ(map.getChild(0)["FileName"].toString(), folder.getChildFile("samples/b.wav").getFullPathName());
    EXPECT_EQ(static_cast<int>(map.getChild(0)["LoKey"]), 40);
    EXPECT_EQ(static_cast<int>(map.getChild(0)["Pan"]), 7) << "the region's own value wins";
    // The volume belonged to the dropped first global, so it must not reach this region.
    EXPECT_FALSE(map.getChild(0).hasProperty("Volume"));

    // regions without a group get "Group 1"; the second group's regions RR group 2
    map = import("<region> sample=a.wav\n<group>\n<region> sample=b.wav\n<group>\n<region> sample=c.wav\n");
    ASSERT_EQ(map.getNumChildren(), 3);
    // The implicit group takes number 1, which moves the two written groups to 2 and 3.
    EXPECT_EQ(static_cast<int>(map.getChild(0)["RRGroup"]), 1);
    EXPECT_EQ(static_cast<int>(map.getChild(1)["RRGroup"]), 2);
    EXPECT_EQ(static_cast<int>(map.getChild(2)["RRGroup"]), 3);
    EXPECT_EQ(static_cast<int>(map["RRGroupAmount"]), 3);

    // a control before the first group takes group number 1
    map = import("<control> volume=2\n<group>\n<region> sample=a.wav\n");
    ASSERT_EQ(map.getNumChildren(), 1);
    EXPECT_EQ(static_cast<int>(map.getChild(0)["RRGroup"]), 2);
    // The group is not placed under the control, so the control's volume is not inherited.
    EXPECT_FALSE(map.getChild(0).hasProperty("Volume"));

    // unknown and capitalised headers open nothing; their opcodes go to the current section
    map = import("<group>\n<region> sample=a.wav\n<Region> lokey=30\n<master> hikey=31\n");
    ASSERT_EQ(map.getNumChildren(), 1);
    EXPECT_EQ(static_cast<int>(map.getChild(0)["LoKey"]), 30);
    EXPECT_EQ(static_cast<int>(map.getChild(0)["HiKey"]), 31);

    // an empty file maps nothing
    map = import("// nothing\n\n");
    EXPECT_EQ(map.getNumChildren(), 0);
    // The group count stays at 1 even with no samples.
    EXPECT_EQ(static_cast<int>(map["RRGroupAmount"]), 1);
}

TEST_F(SfzImporterTest, TheNearestSectionWins)
{
    // Each case leaves out one more pan value from the inside, so the result falls back from 4 to
    // 3 to 2.
    const struct
    {
        const char* text;
        int pan;
    } cases[] = {
        {"<global> pan=2\n<group> pan=3\n<region> sample=a.wav pan=4\n", 4},
        {"<global> pan=2\n<group> pan=3\n<region> sample=a.wav\n", 3},
        {"<global> pan=2\n<group>\n<region> sample=a.wav\n", 2},
    };

    for (const auto& c : cases)
    {
        const auto map = import(c.text);
        ASSERT_EQ(map.getNumChildren(), 1) << c.text;
        EXPECT_EQ(static_cast<int>(map.getChild(0)["Pan"]), c.pan) << c.text;
    }
}

TEST_F(SfzImporterTest, RoundRobinGroups)
{
    // For random ranges the group is the slot the range starts in, with its width as the slot
    // size: 0.5 / 0.25 = 2 slots lie before it, so group 3. A seq_position counts only together
    // with a seq_length. The last case has a width so small that a group count derived from it
    // would not fit an int.
    const struct
    {
        const char* opcodes;
        int expected;
    } cases[] = {{"lorand=0 hirand=0.25", 1},        {"lorand=0.25 hirand=0.5", 2}, {"lorand=0.5 hirand=0.75", 3},
                 {"seq_length=4 seq_position=2", 2}, {"seq_position=2", 1},         {"lorand=0 hirand=1e-300", 1}};

    for (const auto& c : cases)
    {
        const auto map = import(juce::String("<group>\n<region> sample=a.wav ") + c.opcodes + "\n");
        ASSERT_EQ(map.getNumChildren(), 1);
        EXPECT_EQ(static_cast<int>(map.getChild(0)["RRGroup"]), c.expected) << c.opcodes;
        // A lower bound only, since the amount comes from the range width or sequence length and
        // may exceed the sample's own group.
        EXPECT_GE(static_cast<int>(map["RRGroupAmount"]), c.expected);
    }
}

TEST_F(SfzImporterTest, ErrorsCarryTheirLine)
{
    const struct
    {
        const char* text;
        const char* message;
        int line;
    } cases[] = {
        {"<group>\n<region>\n#include \"x.sfz\"\n", "Invalid token!", 3},
        {"<group>\n\n// c\n<region> lokey=1\thikey=2\n", "No opcode found", 4},
        {"lokey=3\n", "No Region for opcode", 1},
        {"group_label=x\n", "type mismatch", 0},
        {"<control>\n<global>\n<group>\n<region> sample=a.wav\n", "type mismatch", 0},
        {"<region>\n<global>\n<region>\n", "no valid parent for group", 3},
        {"\n\n\n\n\n\n\n\n<region> sample=a.wav\n<group>", "Empty Group", 9},
    };

    for (const auto& c : cases)
    {
        const auto e = importError(c.text);
        EXPECT_EQ(e.message, c.message) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
    }
}

TEST_F(SfzImporterTest, DeeplyNestedSectionsAreRefused)
{
    // each <control> nests under the one before it
    const auto e = importError(juce::String::repeatedString("<control>\n", 100000));
    EXPECT_EQ(e.message, "Sections nested too deep");
}

TEST_F(SfzImporterTest, SamplePathsOfManyStepsAreFoldedInOnePass)
{
    // the toolkit folds "//" by replacing it again and again and drops "."
    // and ".." steps one at a time: these take minutes there
    constexpr int n = 800000;
    // The third case drops only the "." steps and doubled slashes, so all 800000 "x" folders must
    // survive in the result.
    const auto deep = juce::String::repeatedString("x/", n);
    const struct
    {
        juce::String path;
        juce::String expected;
    } cases[] = {
        {juce::String::repeatedString("\\", n) + "a.wav", "/a.wav"},
        {juce::String::repeatedString("x\\..\\", n) + "a.wav", folder.getChildFile("a.wav").getFullPathName()},
        {juce::String::repeatedString("x/./", n) + "a.wav", folder.getFullPathName() + "/" + deep + "a.wav"},
    };

    for (const auto& c : cases)
    {
        const auto map = import("<group>\n<region> sample=" + c.path + "\n");
        ASSERT_EQ(map.getNumChildren(), 1);
        // Compared inside EXPECT_TRUE and labelled with 12 characters, because EXPECT_EQ would
        // print paths of over a million characters on failure.
        EXPECT_TRUE(map.getChild(0)["FileName"].toString() == c.expected) << c.path.substring(0, 12);
    }
}

TEST_F(SfzImporterTest, ALongKeyValueIsReadInTimeThatGrowsWithIt)
{
    // a key opcode is searched for a note name; indexing the text one
    // character at a time walked it from the start at every step
    const auto growth = test::costGrowthAtFourTimes(
        [this](int n)
        {
            const auto map =
                import("<region> sample=a.wav lokey=" + juce::String::repeatedString("x", n) + " hikey=74\n");
            // A failed assert leaves only this lambda, so the measuring goes on after it.
            ASSERT_EQ(map.getNumChildren(), 1);
            // Reading hikey correctly shows that the parser found the end of the long value before
            // it.
            EXPECT_EQ(static_cast<int>(map.getChild(0)["HiKey"]), 74);
        },
        20000);

    // For four times the text, linear work costs about 4 times as much and quadratic work about 16
    // times.
    EXPECT_LT(growth, test::linearGrowthBound);
}

} // namespace
} // namespace runa
