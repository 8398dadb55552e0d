/*
 * Checks how a preset list is loaded from, and written to, an XML file below a root folder. A list
 * does its file work while it is constructed: it reads the file if there is a usable one, and
 * otherwise takes the built-in presets and writes them out. Any fixture therefore has to be on
 * disk before the list is created. The tests then compare the presets in memory with the file's
 * text or elements. Presets added later stay in memory and leave the file alone.
 */
#include "weavenet/node/RangePresets.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

// Gives each test a root folder of its own, so no list can see a file left behind by another test.
class RangePresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks a free name and creates nothing, so the folder has to be made
        // in a second step.
        root = juce::File::createTempFile("range-presets");
        root.createDirectory();
    }

    void TearDown() override { root.deleteRecursively(); }

    // Spells out the path that the list derives from its root. The two must agree, or fixtures
    // would go unread.
    juce::File getFile() const { return root.getChildFile("RUNA").getChildFile("RangePresets.xml"); }

    void writeFixture(const juce::String& content) const
    {
        // The subfolder does not exist in a fresh root, because normally the list creates it when
        // it writes.
        getFile().getParentDirectory().createDirectory();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(getFile().replaceWithText(content));
    }

    juce::File root;
};

// A preset as its attributes appear in the file. A minimum above the maximum marks an inverted
// range.
struct BuiltIn
{
    const char* id;
    double minValue, maxValue, step, skew;
};

// The odd skews place a chosen value at the half-way point. In 0.5..2.0 the value 1.0 lies a third
// of the way in, and ln 0.5 / ln(1/3) = 0.6309 is the power that turns 1/3 into 0.5.
TEST_F(RangePresetsTest, WithoutFileWritesTheTenBuiltInsInOrder)
{
    const BuiltIn expected[] = {
        {"0-1", 0.0, 1.0, 0.0, 1.0},
        {"Inverted 0-1", 1.0, 0.0, 0.0, 1.0},
        {"Decibel Gain", -100.0, 0.0, 0.1, 5.422270979580217},
        {"1-16 steps", 1.0, 16.0, 1.0, 1.0},
        {"Osc LFO", 0.0, 10.0, 0.0, 1.0},
        {"Osc Freq", 20.0, 20000.0, 0.0, 0.22990455846863825},
        {"Linear 0-20k Hz", 0.0, 20000.0, 0.0, 1.0},
        {"Freq Ratio Harmonics", 1.0, 16.0, 1.0, 1.0},
        {"Freq Ratio Detune Coarse", 0.5, 2.0, 0.0, 0.6309297535714574},
        {"Freq Ratio Detune Fine", 1.0 / 1.1, 1.1, 0.0, 0.9342395088803239},
    };

    RangePresets presets(root);
    ASSERT_EQ(presets.getNumPresets(), 10);

    const auto text = getFile().loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    // Lines end in a bare line feed on every platform, so the file's text does not depend on where
    // it was written.
    EXPECT_FALSE(text.containsChar('\r'));

    auto xml = juce::XmlDocument::parse(getFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Ranges"));
    ASSERT_EQ(xml->getNumChildElements(), 10);

    for (int i = 0; i < 10; ++i)
    {
        const auto& e = expected[i];
        const auto* c = xml->getChildElement(i);
        SCOPED_TRACE(e.id);

        EXPECT_TRUE(c->hasTagName("Range"));
        // Exactly five attributes are written, so the symmetric flag of a range has no place in
        // the file.
        ASSERT_EQ(c->getNumAttributes(), 5);

        // An inverted range writes its MaxValue ahead of its MinValue, and attribute order is part
        // of the check. Of the ten, only "Inverted 0-1" takes that branch.
        const bool inverted = e.minValue > e.maxValue;
        const juce::StringArray order{"ID", inverted ? "MaxValue" : "MinValue", inverted ? "MinValue" : "MaxValue",
                                      "StepSize", "SkewFactor"};

        for (int a = 0; a < 5; ++a)
            EXPECT_EQ(c->getAttributeName(a), order[a]);

        EXPECT_EQ(c->getStringAttribute("ID"), e.id);
        EXPECT_DOUBLE_EQ(c->getDoubleAttribute("MinValue"), e.minValue);
        EXPECT_DOUBLE_EQ(c->getDoubleAttribute("MaxValue"), e.maxValue);
        EXPECT_DOUBLE_EQ(c->getDoubleAttribute("StepSize"), e.step);
        EXPECT_DOUBLE_EQ(c->getDoubleAttribute("SkewFactor"), e.skew);

        const auto& p = presets.getPreset(i);
        // The index stored in a preset counts from 1, while getPreset counts from 0.
        EXPECT_EQ(p.index, i + 1);
        EXPECT_EQ(p.id, e.id);
        EXPECT_EQ(p.range.inverted, inverted);
        EXPECT_DOUBLE_EQ(p.range.skew, e.skew);
    }

    EXPECT_FALSE(presets.getPreset(2).range.symmetricSkew);
}

// A file's content and what loading it must give. The range fields describe the first preset and
// are not looked at when numPresets is 0. The last flag says whether loading replaces the file.
struct FixtureCase
{
    const char* name;
    juce::String content;
    int numPresets;
    double start, end, step, skew;
    bool inverted;
    bool rewritten;
};

// Odd but well-formed files are repaired in memory and left as they are on disk. Content that
// cannot be used is replaced by the ten built-ins, and the file is overwritten with them.
TEST_F(RangePresetsTest, FixtureFilesLoadByTheReadingRules)
{
    // Bounds of 10 and 0 load as 0..10 with the inverted flag, and equal bounds of 5 open to
    // 5..5.01. A step of 2 is cut to 1, and a skew of 0 is raised to 0.001. Missing bounds become
    // 0..1, and text that is no number reads as 0. Tag names are not checked, so Any and Other
    // load too. An empty root is a valid list of no presets and is not refilled.
    const FixtureCase cases[] = {
        {"swapped bounds", "<Ranges><Range ID=\"a\" MinValue=\"10\" MaxValue=\"0\"/></Ranges>", 1, 0.0, 10.0, 0.0, 1.0,
         true, false},
        {"equal bounds", "<Ranges><Range ID=\"a\" MinValue=\"5\" MaxValue=\"5\"/></Ranges>", 1, 5.0, 5.01, 0.0, 1.0,
         false, false},
        {"step clamped", "<Ranges><Range MinValue=\"0\" MaxValue=\"4\" StepSize=\"2\"/></Ranges>", 1, 0.0, 4.0, 1.0,
         1.0, false, false},
        {"skew clamped", "<Ranges><Range MinValue=\"0\" MaxValue=\"4\" SkewFactor=\"0\"/></Ranges>", 1, 0.0, 4.0, 0.0,
         0.001, false, false},
        {"missing bounds", "<Any><Other ID=\"x\"/></Any>", 1, 0.0, 1.0, 0.0, 1.0, false, false},
        {"not a number", "<Ranges><Range MinValue=\"abc\" MaxValue=\"3\"/></Ranges>", 1, 0.0, 3.0, 0.0, 1.0, false,
         false},
        {"root only", "<Ranges/>", 0, 0.0, 0.0, 0.0, 0.0, false, false},
        {"not XML", "this is not a presets file", 10, 0.0, 1.0, 0.0, 1.0, false, true},
        // text the toolkit's parser hangs on, reads past or recurses through
        {"a processing instruction inside the root", "<a> <?x?>b</a>", 10, 0.0, 1.0, 0.0, 1.0, false, true},
        {"an unknown entity", "<0>&<O>&#x;>", 10, 0.0, 1.0, 0.0, 1.0, false, true},
        {"deep nesting", juce::String::repeatedString("<a>", 100000) + juce::String::repeatedString("</a>", 100000), 10,
         0.0, 1.0, 0.0, 1.0, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Replaces the previous case's file, since all cases share one root. It must run before
        // the list below is constructed.
        writeFixture(c.content);

        RangePresets presets(root);
        ASSERT_EQ(presets.getNumPresets(), c.numPresets);

        const bool rewritten = getFile().loadFileAsString() != c.content;
        EXPECT_EQ(rewritten, c.rewritten);

        // There is no first preset to compare.
        if (c.numPresets == 0)
            continue;

        const auto& r = presets.getPreset(0).range;
        EXPECT_EQ(presets.getPreset(0).index, 1);
        EXPECT_DOUBLE_EQ(r.start, c.start);
        EXPECT_DOUBLE_EQ(r.end, c.end);
        EXPECT_DOUBLE_EQ(r.interval, c.step);
        EXPECT_DOUBLE_EQ(r.skew, c.skew);
        EXPECT_EQ(r.inverted, c.inverted);
    }
}

TEST_F(RangePresetsTest, SecondListReadsTheFileTheFirstWrote)
{
    // This list keeps its ranges in memory, so it can still serve as the reference after the file
    // has been edited below.
    RangePresets first(root);
    ASSERT_TRUE(getFile().existsAsFile());

    // A marker only the file carries shows the second list read it.
    auto xml = juce::XmlDocument::parse(getFile());
    // Only the ID is changed, which leaves the ranges free to be compared with those of the first
    // list.
    xml->getChildElement(0)->setAttribute("ID", "from file");
    ASSERT_TRUE(xml->writeTo(getFile()));

    RangePresets second(root);
    ASSERT_EQ(second.getNumPresets(), 10);
    EXPECT_EQ(second.getPreset(0).id, "from file");

    // The file keeps 16 decimals, so skews come back within a few ulps.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(second.getPreset(i).range.equalsWithTolerance(first.getPreset(i).range, 1e-12)) << i;
}

TEST_F(RangePresetsTest, CreatePresetSkewFromMiddleValue)
{
    struct Case
    {
        // The value that should sit half-way along the slider. 25 lies a quarter into 0..100, and
        // ln 0.5 / ln 0.25 gives a skew of 0.5. It also clears the symmetric flag.
        double middle;
        double skew;
        bool symmetric;
    };

    // Inside the range the middle sets the skew; on or outside a bound the
    // range's own skew and symmetric flag stay.
    const Case cases[] = {{25.0, 0.5, false}, {100.0, 2.0, true}, {0.0, 2.0, true}, {-10000000.0, 2.0, true}};

    // An empty but valid file keeps the built-ins out, so the list holds only what the test
    // creates.
    writeFixture("<Ranges/>");
    RangePresets presets(root);

    // A skew of 2 and a set flag both differ from the defaults, so it shows when they are kept.
    runa::ParameterRange r(0.0, 100.0, 0.0, 2.0);
    r.symmetricSkew = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.middle);
        presets.createPreset("user", r, c.middle);

        // New presets go to the end of the list, and their one-based index equals the new count.
        const auto& p = presets.getPreset(presets.getNumPresets() - 1);
        EXPECT_EQ(p.index, presets.getNumPresets());
        EXPECT_DOUBLE_EQ(p.range.skew, c.skew);
        EXPECT_EQ(p.range.symmetricSkew, c.symmetric);
    }

    EXPECT_EQ(getFile().loadFileAsString(), "<Ranges/>");
}

} // namespace
} // namespace test
} // namespace weavenet
