// A sampler sound's properties: their ranges, defaults and texts, the
// dependencies of the sample range, what a change does to the values voices
// read, normalisation, velocity crossfades and the sound's files.

#include "modules/sampler/ModulatorSampler.h"

#include "core/util/CheckedAudioReader.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "tests/CraftedAudioFiles.h"
#include "tests/frontend/FrontendTestHelpers.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace runa
{
namespace
{

using Props = std::initializer_list<std::pair<const char*, juce::var>>;

// GoogleTest builds a new fixture for each test, so pool entries, undo history and files written
// by one test are not seen through another's members. Tests load a map through load() or loadOne()
// and then work on the sounds they get back.
class ModulatorSamplerSoundTest : public ::testing::Test
{
protected:
    // The loudest sample is negative and all others are 0.1, so a peak scan has to take absolute
    // values: 0.25 gives a normalising gain of 1 / 0.25 = 4, while a scan that ignored the sign
    // would give 10. Tests for normalisation, lengths and ranges rely on these numbers.
    ModulatorSamplerSoundTest()
    {
        sampler = new ModulatorSampler(&mc, "Sampler", 4);
        mc.getChain().getHandler()->add(sampler, nullptr);

        // 10000 samples with a peak of 0.25 at sample 5000
        tone = files.write("tone.wav", 10000, [](int, int i) { return i == 5000 ? -0.25f : 0.1f; });
    }

    // The file name is set first, so a "FileName" among the props would replace it. Props are
    // written as they are, without any range check, which lets tests feed broken values to the
    // loader.
    static juce::ValueTree sample(const juce::File& f, Props props)
    {
        juce::ValueTree v("sample");
        v.setProperty("FileName", f.getFullPathName(), nullptr);

        for (const auto& [id, value] : props)
            v.setProperty(id, value, nullptr);

        return v;
    }

    /** Loads a map of the samples and gives its sounds. */
    juce::ReferenceCountedArray<ModulatorSamplerSound> load(std::initializer_list<juce::ValueTree> samples,
                                                            Props mapProps = {})
    {
        juce::ValueTree map("samplemap");

        for (const auto& [id, value] : mapProps)
            map.setProperty(id, value, nullptr);

        // Copying a ValueTree copies a handle to the same node, so the caller's tree itself
        // becomes a child of the map. A node has one parent at a time, so build a new tree for
        // each load.
        for (auto s : samples)
            map.appendChild(s, nullptr);

        // The sounds are read straight after the load, in the order of the samples, and tests
        // index them by that order. The returned array holds references, so its sounds outlive a
        // later load for as long as the caller keeps it.
        sampler->getSampleMap()->load(map);
        return sampler->getSounds();
    }

    // The returned pointer keeps the sound alive after the temporary array is gone. An index
    // beyond the array gives null, so a map that loaded nothing shows up as a null pointer here.
    ModulatorSamplerSound::Ptr loadOne(Props props) { return load({sample(tone, props)})[0]; }

    // Declared first and so destroyed last: the folder outlives the controller and the sampler's
    // sounds that refer to its files.
    test::SampleFolder files{"ModulatorSamplerSoundTest"};
    test::MasterChainController mc;
    // A plain pointer: the fixture hands the sampler to the chain's handler and does not delete it
    // itself.
    ModulatorSampler* sampler = nullptr;
    juce::File tone;
};

TEST_F(ModulatorSamplerSoundTest, RangesFollowTheOtherProperties)
{
    // Every value differs, so a limit taken from the wrong property shows up as a wrong number in
    // the table.
    auto s = loadOne({{"LoKey", 40},
                      {"HiKey", 70},
                      {"LoVel", 10},
                      {"HiVel", 100},
                      {"LowerVelocityXFade", 5},
                      {"UpperVelocityXFade", 20},
                      {"SampleStart", 1000},
                      {"SampleEnd", 9000},
                      {"LoopStart", 3000},
                      {"LoopEnd", 8000},
                      {"LoopXFade", 500}});

    struct Case
    {
        const char* id;
        int start, end;
    };

    // Velocity limits leave room for both fades: HiVel starts at 10 + 5 + 20 = 35 and LoVel ends
    // at 100 - 5 - 20 = 75. The loop start stays a crossfade away from both sides, 1000 + 500 to
    // 8000 - 500. The crossfade takes the smaller of the room before the loop, 3000 - 1000 = 2000,
    // and the loop length, 5000. Start modulation may use 9000 - 1000 = 8000. Unknown ids and text
    // properties give 0 to 0.
    const Case cases[] = {
        {"ID", 0, std::numeric_limits<int>::max()},
        {"FileName", 0, 0},
        {"Root", 0, 127},
        {"HiKey", 40, 127},
        {"LoKey", 0, 70},
        {"HiVel", 35, 127},
        {"LoVel", 0, 75},
        {"Volume", -100, 18},
        {"Pan", -100, 100},
        {"Pitch", -100, 100},
        {"RRGroup", 1, 1},
        {"Normalized", 0, 1},
        {"SampleStart", 0, 9000},
        {"SampleEnd", 1000, 10000},
        {"SampleStartMod", 0, 8000},
        {"LoopStart", 1500, 7500},
        {"LoopEnd", 3500, 9000},
        {"LoopXFade", 0, 2000},
        {"ReleaseStart", 1000, 9000},
        {"LowerVelocityXFade", 0, 70},
        {"UpperVelocityXFade", 0, 85},
        {"SampleState", 0, 2},
        {"NumQuarters", 0, 128},
        {"GainTable", 0, 0},
        {"SomethingElse", 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(s->getPropertyRange(c.id), std::make_pair(c.start, c.end));
    }

    // an end below its start is raised to it
    juce::ValueTree(s->getData()).setProperty("LoopXFade", 4000, nullptr);
    // A crossfade of 4000 puts the lowest loop start at 1000 + 4000 = 5000 and the highest at 8000
    // - 4000 = 4000. Without raising the end, the pair would be inverted and useless for clamping.
    // The value had to go straight into the tree, since the crossfade's own range ends at 2000.
    EXPECT_EQ(s->getPropertyRange("LoopStart"), std::make_pair(5000, 5000));
}

TEST_F(ModulatorSamplerSoundTest, DefaultsAndTexts)
{
    auto s = loadOne({{"Root", 60}, {"Pitch", -7}, {"LoopEnabled", true}});

    struct Case
    {
        const char* id;
        juce::var value; // written first unless void
        juce::var property;
        const char* text;
    };

    // Rows run in order on one sound, so written values stay for the rows after them. Note names
    // count middle C, key 60, as C3, which makes key 127 G8 and key 0 C-2. SampleEnd and LoopEnd
    // are not in the tree and fall back to the file's 10000 samples. An unset RRGroup reads as 0
    // although its range starts at 1: the default is not clamped.
    const Case cases[] = {
        {"Root", {}, 60, "C3"},
        {"HiKey", {}, 127, "G8"},
        {"LoKey", {}, 0, "C-2"},
        {"Volume", -100, -100, "-100.0 dB"},
        {"Volume", -6, -6, "-6.0 dB"},
        {"Pan", 0, 0, "C"},
        {"Pan", 35, 35, "35 R"},
        {"Pan", -20, -20, "20 L"},
        {"Pitch", {}, -7, "-7 ct"},
        {"Normalized", {}, false, "Disabled"},
        {"LoopEnabled", {}, true, "Enabled"},
        {"SampleEnd", {}, 10000, "10000"},
        {"LoopEnd", {}, 10000, "10000"},
        {"SampleState", {}, false, "Normal"},
        {"RRGroup", {}, 0, "0"},
        {"ID", {}, 0, "0"},
        {"GainTable", "abc", "abc", "abc"},
        {"FileName", {}, tone.getFullPathName(), tone.getFullPathName().toRawUTF8()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " " + c.value.toString());

        // A void value leaves the property unwritten, so the row checks the default or what was
        // loaded.
        if (!c.value.isVoid())
            s->setSampleProperty(c.id, c.value, false);

        EXPECT_EQ(s->getSampleProperty(c.id), c.property);
        EXPECT_EQ(s->getPropertyAsString(c.id), c.text);
    }

    // the mapping values are clamped when read
    juce::ValueTree(s->getData()).setProperty("HiVel", 300, nullptr);
    // The temporary ValueTree shares the sound's node, so this write skips the setter's clamping.
    // The tree then holds 300 and the limit of 127 is applied on reading.
    EXPECT_EQ(s->getSampleProperty("HiVel"), juce::var(127));
    EXPECT_EQ(s->getSampleProperty("").isUndefined(), true);

    // the read-only properties are not written
    s->setSampleProperty("FileName", "other.wav", false);
    s->setSampleProperty("ID", 5, false);
    EXPECT_EQ(s->getData().getProperty("FileName").toString(), tone.getFullPathName());
    // ID read as 0 in the table although the tree never held it, so it does not come from the
    // tree, and a write must not leave a property there.
    EXPECT_FALSE(s->getData().hasProperty("ID"));
}

TEST_F(ModulatorSamplerSoundTest, ChangesReachTheValuesVoicesRead)
{
    auto s = loadOne({{"LoKey", 40}, {"HiKey", 50}});

    struct Case
    {
        const char* id;
        int value;
        std::function<bool(ModulatorSamplerSound&)> holds;
    };

    // The order matters, since each row acts on what the earlier ones left. -100 dB must be
    // exactly silent, not a gain of 0.00001, while -6 dB is 10^(-6/20), about 0.501. A pitch of
    // 100 cents is one semitone. Full right pan gives about 1.414 on the right and nothing on the
    // left. LoKey 60 is limited to the high key 50, and HiKey 55 then widens the keys to 50 to 55.
    // Group 5 becomes 1, as the map has one group.
    const Case cases[] = {
        {"Volume", -100, [](ModulatorSamplerSound& x) { return x.getPropertyVolume() == 0.0f; }},
        {"Volume", -6, [](ModulatorSamplerSound& x) { return std::abs(x.getPropertyVolume() - 0.501f) < 0.001f; }},
        {"Pitch", 100,
         [](ModulatorSamplerSound& x) { return std::abs(x.getPropertyPitch() - std::pow(2.0, 1.0 / 12.0)) < 1e-9; }},
        {"Pan", 100,
         [](ModulatorSamplerSound& x) { return std::abs(x.getBalance(false)) < 1e-6f && x.getBalance(true) > 1.4f; }},
        {"Root", 45, [](ModulatorSamplerSound& x) { return x.getRootNote() == 45; }},
        {"NumQuarters", 16, [](ModulatorSamplerSound& x) { return x.getNumQuarters() == 16.0; }},
        // above the current high key: the high key is stored
        {"LoKey", 60, [](ModulatorSamplerSound& x) { return x.appliesToNote(50) && !x.appliesToNote(49); }},
        {"HiKey", 55, [](ModulatorSamplerSound& x) { return x.appliesToNote(55) && !x.appliesToNote(56); }},
        {"HiVel", 90, [](ModulatorSamplerSound& x) { return x.appliesToVelocity(90) && !x.appliesToVelocity(91); }},
        {"LoVel", 20, [](ModulatorSamplerSound& x) { return x.appliesToVelocity(20) && !x.appliesToVelocity(19); }},
        {"RRGroup", 5, [](ModulatorSamplerSound& x) { return x.getRRGroup() == 1; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " " + juce::String(c.value));
        s->setSampleProperty(c.id, c.value, false);
        EXPECT_TRUE(c.holds(*s));
    }

    EXPECT_EQ(s->getSampleProperty("HiKey"), juce::var(55));
    EXPECT_EQ(s->getSampleProperty("LoKey"), juce::var(50));
    // juce::Range excludes its end, so keys 50 to 55 read as 50 to 56 and velocities 20 to 90 as
    // 20 to 91.
    EXPECT_EQ(s->getNoteRange(), juce::Range<int>(50, 56));
    EXPECT_EQ(s->getVelocityRange(), juce::Range<int>(20, 91));

    // written straight into the tree, a low key above the high key maps that key alone
    juce::ValueTree(s->getData()).setProperty("LoKey", 70, nullptr);

    // The high key is still 55 here. Of the keys tried only 70 may sound, so neither the old span
    // nor the gap between 55 and 70 stays mapped.
    for (int key : {55, 69, 70, 71})
        EXPECT_EQ(s->appliesToNote(key), key == 70) << key;

    // a high key below 0 empties the key set; a high key then maps from 0
    juce::ValueTree(s->getData()).setProperty("HiKey", -5, nullptr);
    EXPECT_FALSE(s->appliesToNote(0));
    juce::ValueTree(s->getData()).setProperty("HiKey", 20, nullptr);

    // The tree still says LoKey 70, yet keys from 0 upwards sound. The key set is therefore
    // changed step by step rather than rebuilt from both properties, and emptying it loses the low
    // end. The order of these writes is part of the result.
    for (int key : {0, 20, 21})
        EXPECT_EQ(s->appliesToNote(key), key <= 20) << key;

    // undoable steps go through the controller's undo manager
    auto* um = s->getUndoManager();
    ASSERT_EQ(um, mc.getControlUndoManager());
    // A new transaction makes undo() take back only the volume change, so the value returns to the
    // -6 left by the table above.
    um->beginNewTransaction();
    s->setSampleProperty("Volume", 3, true);
    um->undo();
    EXPECT_EQ(s->getSampleProperty("Volume"), juce::var(-6));

    // values of a broken tree are applied within their ranges
    const std::pair<const char*, juce::var> broken[] = {{"Volume", 100000}, {"Pitch", 1e7}};

    // Each value gets a sound of its own, so one broken property cannot hide the effect of
    // another.
    for (const auto& [id, value] : broken)
    {
        auto b = loadOne({{id, value}});
        EXPECT_TRUE(std::isfinite(b->getPropertyVolume()) && std::isfinite(b->getPropertyPitch())) << id;
        // 100000 dB is limited to the range's 18 dB, a gain of 10^(18/20), about 7.94. Below, 1e7
        // cents are limited to 100, a ratio of about 1.0595.
        EXPECT_LE(b->getPropertyVolume(), 8.0f) << id;
        EXPECT_LE(b->getPropertyPitch(), 1.06) << id;
    }

    auto huge = loadOne({{"SampleStart", std::numeric_limits<int>::min()}, {"SampleEnd", 10000}});
    EXPECT_EQ(huge->getPropertyRange("SampleStartMod").first, 0);
    // The end minus the start is 10000 + 2147483648, which does not fit an int, so the limit has
    // to be worked out in a wider type and then capped. In plain int arithmetic the subtraction
    // would overflow, which C++ leaves undefined.
    EXPECT_EQ(huge->getPropertyRange("SampleStartMod").second, std::numeric_limits<int>::max());
    huge->setSampleProperty("SampleStart", 1e12, false);
    // 1e12 is beyond int as well, so it must be limited before it is converted. The start's upper
    // limit is the sample end, 10000.
    EXPECT_EQ(huge->getSampleProperty("SampleStart"), juce::var(10000));
}

// Numbers of a map beyond any whole number (or not numbers at all) are read at
// the nearest bound, as the largest value a property takes; NaN reads as 0.
TEST_F(ModulatorSamplerSoundTest, NumbersBeyondAnyWholeNumberReadAtTheirBound)
{
    // Converting a double to an int that cannot hold it is undefined in C++. A value this large
    // therefore has to be limited while it is still a double.
    const double huge = 4.5e93;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pitch is in cents, 1200 to the octave: 100 gives 2^(1/12) and -100 its reciprocal.
    const auto pitchOf = [](double cents) { return std::pow(2.0, cents / 1200.0); };

    struct Case
    {
        const char* id;
        juce::var value;
        std::function<bool(ModulatorSamplerSound&)> holds;
    };

    // A huge volume stops at 18 dB, a gain of about 7.943, also when it arrives as text, and a
    // huge negative one is silent. NaN reads as 0 dB and so as a gain of 1. NaN fails every
    // ordered comparison, so plain min and max limits cannot be relied on to catch it.
    const Case cases[] = {
        {"Volume", huge, [](ModulatorSamplerSound& x) { return std::abs(x.getPropertyVolume() - 7.943f) < 0.001f; }},
        {"Volume", "4.5e93",
         [](ModulatorSamplerSound& x) { return std::abs(x.getPropertyVolume() - 7.943f) < 0.001f; }},
        {"Volume", -huge, [](ModulatorSamplerSound& x) { return x.getPropertyVolume() == 0.0f; }},
        {"Volume", nan, [](ModulatorSamplerSound& x) { return x.getPropertyVolume() == 1.0f; }},
        {"Pitch", huge, [&](ModulatorSamplerSound& x) { return std::abs(x.getPropertyPitch() - pitchOf(100)) < 1e-9; }},
        {"Pitch", -huge,
         [&](ModulatorSamplerSound& x) { return std::abs(x.getPropertyPitch() - pitchOf(-100)) < 1e-9; }},
        {"Root", huge, [](ModulatorSamplerSound& x) { return x.getRootNote() == 127; }},
        {"Root", -huge, [](ModulatorSamplerSound& x) { return x.getRootNote() == 0; }},
        {"NumQuarters", huge, [](ModulatorSamplerSound& x) { return x.getNumQuarters() == 128.0; }},
        {"HiKey", huge,
         [](ModulatorSamplerSound& x)
         { return x.appliesToNote(127) && x.getSampleProperty("HiKey") == juce::var(127); }},
        {"LoopStart", huge, [](ModulatorSamplerSound& x) { return x.getReferenceToSound(0)->getLoopStart() <= 10000; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " " + c.value.toString());
        auto s = loadOne({{c.id, c.value}, {"LoopEnabled", true}});
        EXPECT_TRUE(c.holds(*s));
    }

    // a setter given such a number clamps it into the property's range
    auto s = loadOne({});
    s->setSampleProperty("SampleStart", huge, false);
    // With no start or end in the map the range is the whole file, 0 to 10000, and the two
    // infinite-looking values land on its two ends.
    EXPECT_EQ(s->getSampleProperty("SampleStart"), juce::var(10000));
    s->setSampleProperty("SampleStart", -huge, false);
    EXPECT_EQ(s->getSampleProperty("SampleStart"), juce::var(0));
}

TEST_F(ModulatorSamplerSoundTest, GroupsAreLimitedByTheGroupAmount)
{
    // The map claims three groups but one sample asks for group 5. The third sample names no
    // group.
    const auto sounds = load({sample(tone, {{"RRGroup", 5}}), sample(tone, {{"RRGroup", 2}}), sample(tone, {})},
                             {{"RRGroupAmount", 3}});

    // the highest group raises the amount of the sampler
    EXPECT_EQ(sampler->getNumGroups(), 5);
    EXPECT_EQ(sounds[0]->getRRGroup(), 5);

    // The limit is applied when the group is read: 5 becomes 3. The sound without a group reads as
    // 1 here, although its property defaults to 0.
    sounds[0]->setMaxRRGroupIndex(3);
    sounds[2]->setMaxRRGroupIndex(3);
    EXPECT_EQ(sounds[0]->getRRGroup(), 3);
    EXPECT_EQ(sounds[2]->getRRGroup(), 1);
    EXPECT_EQ(sounds[0]->getPropertyRange("RRGroup"), std::make_pair(1, 3));

    // A limit of 0 would make the range 1 to 0, so it is held at 1.
    sounds[1]->setMaxRRGroupIndex(0);
    EXPECT_EQ(sounds[1]->getPropertyRange("RRGroup"), std::make_pair(1, 1));
}

TEST_F(ModulatorSamplerSoundTest, TheSampleRangeKeepsItsDependentsInside)
{
    struct Case
    {
        const char* name;
        const char* id;
        int value;
        // SampleStart, SampleEnd, LoopStart, LoopEnd, LoopXFade, SampleStartMod, ReleaseStart
        std::array<int, 7> expected;
    };

    // The loop start needs room for its crossfade after the sample start. Moving the start to 1800
    // leaves 2000 - 1800 = 200, so only the crossfade shrinks. At 2500 no room is left: the
    // crossfade drops to 0 and the loop start follows to 2500. With the end at 3000 the loop is
    // still 1000 long and 1000 lie before it, so the crossfade of 500 survives.
    const Case cases[] = {
        {"a start past the loop start moves it and shrinks the crossfade first",
         "SampleStart",
         2500,
         {2500, 9000, 2500, 8000, 0, 1000, 4000}},
        {"a start within the crossfade only shrinks it",
         "SampleStart",
         1800,
         {1800, 9000, 2000, 8000, 200, 1000, 4000}},
        {"a start past the release start moves it", "SampleStart", 4500, {4500, 9000, 4500, 8000, 0, 1000, 4500}},
        {"a start below 0 is 0", "SampleStart", -50, {0, 9000, 2000, 8000, 500, 1000, 4000}},
        {"an end before the loop end moves it", "SampleEnd", 6000, {1000, 6000, 2000, 6000, 500, 1000, 4000}},
        {"an end before the release start moves it", "SampleEnd", 3000, {1000, 3000, 2000, 3000, 500, 1000, 3000}},
        {"an end past the file is the file's length", "SampleEnd", 20000, {1000, 10000, 2000, 8000, 500, 1000, 4000}},
    };

    // The order must match the columns of Case::expected, as both are read with the same index.
    const char* ids[] = {"SampleStart", "SampleEnd",      "LoopStart",   "LoopEnd",
                         "LoopXFade",   "SampleStartMod", "ReleaseStart"};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh sound, because one change can move several properties and
        // would alter the starting point of the next.
        auto s = loadOne({{"SampleStart", 1000},
                          {"SampleEnd", 9000},
                          {"LoopStart", 2000},
                          {"LoopEnd", 8000},
                          {"LoopXFade", 500},
                          {"SampleStartMod", 1000},
                          {"ReleaseStart", 4000}});

        s->setSampleProperty(c.id, c.value, false);

        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(static_cast<int>(s->getSampleProperty(ids[i])), c.expected[i]) << ids[i];
    }

    // a start close to the end shrinks the start modulation; a release start of 0 (off) stays off
    auto s = loadOne({{"SampleEnd", 9000}, {"LoopEnd", 9000}, {"SampleStartMod", 3000}});
    s->setSampleProperty("SampleStart", 7000, false);
    // Between start and end 9000 - 7000 = 2000 samples remain, which caps the modulation of 3000.
    EXPECT_EQ(static_cast<int>(s->getSampleProperty("SampleStartMod")), 2000);
    EXPECT_EQ(static_cast<int>(s->getSampleProperty("ReleaseStart")), 0);
}

TEST_F(ModulatorSamplerSoundTest, RangePropertiesReachTheStreamingSounds)
{
    // LoopEnd is left out on purpose: it must follow the sample end, 9000, and not the file's
    // length.
    auto s = loadOne({{"SampleStart", 100}, {"SampleEnd", 9000}, {"LoopEnabled", true}, {"LoopStart", 2000}});
    auto* st = s->getReferenceToSound(0);
    ASSERT_NE(st, nullptr);

    // applied while the sound was made
    EXPECT_EQ(st->getSampleStart(), 100);
    EXPECT_EQ(st->getSampleEnd(), 9000);
    EXPECT_TRUE(st->isLoopEnabled());
    EXPECT_EQ(st->getLoopStart(false), 2000);
    EXPECT_EQ(st->getLoopEnd(false), 9000);
    // With true the loop is mirrored about the sample end: the old end becomes the start, 9000 -
    // 9000 = 0, and the old start becomes the end, 9000 - 2000 = 7000. The file length of 10000
    // plays no part.
    EXPECT_EQ(st->getLoopStart(true), 0);
    EXPECT_EQ(st->getLoopEnd(true), 7000);

    s->setSampleProperty("LoopEnd", 6000, false);
    s->setSampleProperty("LoopXFade", 300, false);
    s->setSampleProperty("SampleStartMod", 50, false);
    s->setSampleProperty("ReleaseStart", 5000, false);
    // State 1 purges the sound. The range changes further down must still reach the streaming
    // sound while it is purged.
    s->setSampleProperty("SampleState", 1, false);

    EXPECT_EQ(st->getLoopEnd(false), 6000);
    EXPECT_EQ(st->getLoopCrossfade(), 300);

    // with the loop on, the range may move onto the loop, which moves first
    s->setSampleProperty("SampleStart", 2500, false);
    s->setSampleProperty("SampleEnd", 5000, false);
    // The start passes the loop start of 2000 and takes it along to 2500, and the end pulls the
    // loop end from 6000 to 5000. The modulation of 50 and the release start of 5000 still fit the
    // new range, so they stay.
    EXPECT_EQ(st->getSampleStart(), 2500);
    EXPECT_EQ(st->getSampleEnd(), 5000);
    EXPECT_EQ(st->getLoopStart(false), 2500);
    EXPECT_EQ(st->getLoopEnd(false), 5000);
    EXPECT_EQ(st->getSampleStartModulation(), 50);
    EXPECT_EQ(st->getReleaseStart(), 5000);
    EXPECT_TRUE(s->isPurged());
    EXPECT_TRUE(st->isPurged());
    EXPECT_EQ(s->getPropertyAsString("SampleState"), "Purged");
    // Key 60 lies within the default key range, so only the purge can be what silences it.
    EXPECT_FALSE(s->appliesToNote(60));
}

TEST_F(ModulatorSamplerSoundTest, WhileAudioRunsRangeChangesWaitForTheLoadingThread)
{
    auto s = loadOne({{"SampleEnd", 9000}});
    auto* st = s->getReferenceToSound(0);
    test::BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous();

    s->setSampleProperty("SampleStart", 500, false);
    // The setter may return before the streaming sound has changed, so the test keeps the message
    // loop running until the new start arrives. The limit turns a change that never comes into a
    // failure instead of a hang.
    EXPECT_TRUE(test::runMessageLoopUntil([st] { return st->getSampleStart() == 500; }, 20000));

    // a sound dropped before its change runs is left alone
    s->setSampleProperty("SampleStart", 700, false);
    // Both references have to go, the test's here and the sampler's through the empty load, or the
    // sound would still be alive when its queued change runs. The plain pointer st must not be
    // used from here on.
    s = nullptr;
    load({});
    // Waiting for the queue to empty makes the leftover change run, or be dropped, while the test
    // is still there to notice trouble.
    EXPECT_TRUE(test::runMessageLoopUntil(
        [this] { return !mc.getSampleManager().hasQueuedFunction(mc.getMainSynthChain()); }, 20000));
    pump.stopContinuous();
}

TEST_F(ModulatorSamplerSoundTest, VelocityCrossfadesOfTwoLayersSumToOne)
{
    // The first layer fades out over velocities 80 to 100 and the second fades in over the same 20
    // steps.
    const auto sounds = load({sample(tone, {{"HiVel", 100}, {"UpperVelocityXFade", 20}}),
                              sample(tone, {{"LoVel", 80}, {"LowerVelocityXFade", 20}})});

    struct Case
    {
        int velocity;
        float upper, lower;
    };

    // At 90 the first layer gives (100 - 90) / 20 = 0.5 and the second (90 - 80) / 20 = 0.5.
    // Outside the fades the gain is 1 even where a layer does not play, such as the second at 70,
    // so the gains sum to one only from 80 to 100 and appliesToVelocity() must decide whether a
    // layer sounds at all.
    for (const auto& c : {Case{70, 1.0f, 1.0f}, Case{80, 1.0f, 0.0f}, Case{90, 0.5f, 0.5f}, Case{100, 0.0f, 1.0f},
                          Case{110, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(c.velocity);
        EXPECT_FLOAT_EQ(sounds[0]->getGainValueForVelocityXFade(c.velocity), c.upper);
        EXPECT_FLOAT_EQ(sounds[1]->getGainValueForVelocityXFade(c.velocity), c.lower);
    }

    // a width set directly leaves the tree alone
    sounds[0]->setVelocityXFade(0, false);
    // The width went to the upper fade, which the false selects: without it, velocity 90 has full
    // gain instead of 0.5.
    EXPECT_FLOAT_EQ(sounds[0]->getGainValueForVelocityXFade(90), 1.0f);
    EXPECT_EQ(sounds[0]->getSampleProperty("UpperVelocityXFade"), juce::var(20));
}

TEST_F(ModulatorSamplerSoundTest, NormalisationGain)
{
    const auto silent = files.write("silent.wav", 100);
    const auto loud = files.write("loud.wav", 100, [](int, int i) { return i == 50 ? 0.5f : 0.0f; });

    struct Case
    {
        const char* name;
        juce::File file;
        juce::var storedPeak;
        float expected;
    };

    // Despite its name the normalised peak is a gain, the reciprocal of the file's peak: 1 / 0.5 =
    // 2. A silent file would divide by zero and gives 0 instead. A stored 2.5 is already a gain
    // and is not inverted again. NaN becomes 0 so that it cannot spread into the audio.
    const Case cases[] = {
        {"the largest absolute sample sets the gain", tone, {}, 4.0f},
        {"a half-scale file is doubled", loud, {}, 2.0f},
        {"a silent file gives no gain", silent, {}, 0.0f},
        {"a stored peak is taken as it is", tone, 2.5, 2.5f},
        {"a broken stored peak is silence", tone, std::numeric_limits<double>::quiet_NaN(), 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto tree = sample(c.file, {});

        if (!c.storedPeak.isVoid())
            tree.setProperty("NormalizedPeak", c.storedPeak, nullptr);

        auto s = load({tree})[0];
        // While normalisation is off the gain is 1, even if the tree already holds a stored or
        // broken value.
        EXPECT_FLOAT_EQ(s->getNormalizedPeak(), 1.0f) << "off";

        s->setSampleProperty("Normalized", 1, false);
        EXPECT_FLOAT_EQ(s->getNormalizedPeak(), c.expected);

        if (c.storedPeak.isVoid())
        {
            // The gain that was worked out is also written into the tree, where it counts as a
            // stored peak.
            EXPECT_FLOAT_EQ(static_cast<float>(s->getSampleProperty("NormalizedPeak")), c.expected);
        }
    }

    // removing the information is one undoable step
    auto s = loadOne({{"Normalized", 1}});
    EXPECT_FLOAT_EQ(s->getNormalizedPeak(), 4.0f);
    juce::UndoManager um;
    s->removeNormalisationInfo(&um);
    EXPECT_FALSE(s->getData().hasProperty("NormalizedPeak"));
    EXPECT_FLOAT_EQ(s->getNormalizedPeak(), 1.0f);
    // undo() takes back the whole transaction, so the stored gain returns together with the factor
    // of 4.
    um.undo();
    EXPECT_TRUE(s->getData().hasProperty("NormalizedPeak"));
    EXPECT_FLOAT_EQ(s->getNormalizedPeak(), 4.0f);
}

// The sound's range and its peak scan once ran over all the frames a header
// claims: two billion for a FLAC of a hundred bytes.
TEST_F(ModulatorSamplerSoundTest, AFileEndsWhereItsBytesDoWhateverItsHeaderClaims)
{
    const auto f = files.dir.getChildFile("claiming.flac");
    const auto bytes = test::crafted_audio::flacClaimingFrames(0xffffffffu);
    ASSERT_TRUE(f.replaceWithData(bytes.getData(), bytes.getSize()));

    auto s = load({sample(f, {{"Normalized", 1}})})[0];
    ASSERT_NE(s->getReferenceToSound(0), nullptr);
    // The product is formed in 64 bits, so the bound itself cannot overflow an int. It ties the
    // length to the bytes really present and not to the frame count in the header.
    EXPECT_LE(static_cast<juce::int64>(s->getReferenceToSound(0)->getSampleEnd()),
              static_cast<juce::int64>(bytes.getSize()) * CheckedAudioReader::maxFramesPerByte);
    // A gain of 0 is what a silent file gets, so the scan must end having found no signal.
    EXPECT_FLOAT_EQ(s->getNormalizedPeak(), 0.0f);
}

TEST_F(ModulatorSamplerSoundTest, FilesMicrophonesAndPurging)
{
    const auto shortMic = files.write(
        "short.wav", 300, [](int, int) { return 0.0f; }, 2);

    // A sample with several microphones has one "file" child for each and no FileName of its own.
    // Reading FileName then gives the first microphone's file.
    juce::ValueTree multi("sample");
    for (const auto& f : {tone, shortMic})
    {
        juce::ValueTree mic("file");
        mic.setProperty("FileName", f.getFullPathName(), nullptr);
        multi.appendChild(mic, nullptr);
    }

    const auto missingFile = files.dir.getChildFile("missing.wav");
    const auto sounds = load({multi, sample(missingFile, {})});
    // A plain reference: the array above holds the sounds and must live as long as s and missing
    // are used.
    auto& s = *sounds[0];

    ASSERT_EQ(s.getNumMultiMicSamples(), 2);
    EXPECT_EQ(s.getReferenceToSound(2), nullptr);
    EXPECT_EQ(s.getPropertyAsString("FileName"), tone.getFullPathName());
    EXPECT_EQ(s.getReferenceToSound(1)->getSampleRate(), 44100.0);
    EXPECT_TRUE(s.getReferenceToSound(1)->isStereo());

    // the index is clamped to the microphones
    for (const auto& [mic, length] : std::initializer_list<std::pair<int, int>>{{-1, 10000}, {1, 300}, {7, 300}})
    {
        // The caller owns the reader it is given, hence the unique_ptr. -1 falls to the first
        // microphone with 10000 samples and 7 to the last with 300.
        std::unique_ptr<juce::AudioFormatReader> r(s.createAudioReader(mic));
        ASSERT_NE(r, nullptr) << mic;
        EXPECT_EQ(r->lengthInSamples, length) << mic;
    }

    // a missing file maps no key and gives no reader
    auto& missing = *sounds[1];
    EXPECT_TRUE(s.allFilesFound());
    EXPECT_TRUE(s.appliesToNote(60));
    EXPECT_FALSE(missing.allFilesFound());
    // Both sounds have the default key range, so only the missing file can be what keeps this one
    // from key 60.
    EXPECT_FALSE(missing.appliesToNote(60));
    EXPECT_EQ(std::unique_ptr<juce::AudioFormatReader>(missing.createAudioReader(0)), nullptr);
    EXPECT_EQ(missing.getPropertyAsString("SampleState"), "Missing");
    EXPECT_EQ(missing.getPropertyRange("SampleEnd"), std::make_pair(0, 0));

    // the file appears: the next check finds it
    ASSERT_TRUE(test::writeWav(missingFile, 50, 44100.0, 1, [](int, int) { return 0.0f; }));
    // The check also takes over the new length, so the range of the end grows from 0 to 50.
    missing.checkFileReference();
    EXPECT_TRUE(missing.allFilesFound());
    EXPECT_EQ(missing.getPropertyRange("SampleEnd"), std::make_pair(0, 50));

    // channels are purged one by one unless the whole sound is
    s.setChannelPurged(1, true);
    EXPECT_TRUE(s.isChannelPurged(1));
    EXPECT_TRUE(s.getReferenceToSound(1)->isPurged());
    EXPECT_FALSE(s.getReferenceToSound(0)->isPurged());
    s.setChannelPurged(-1, true);
    s.setChannelPurged(9, true);
    // Channel 9 keeps its flag although there are only two microphones, so a flag does not prove
    // that a microphone exists.
    EXPECT_TRUE(s.isChannelPurged(9));

    s.setPurged(true);
    s.setChannelPurged(0, true);
    // While the whole sound is purged the request for a single channel is not recorded. The
    // channel flag stays false though its streaming sound is purged, so the flag alone does not
    // tell whether the audio is loaded.
    EXPECT_FALSE(s.isChannelPurged(0));
    EXPECT_TRUE(s.getReferenceToSound(0)->isPurged());
    EXPECT_FALSE(s.appliesToNote(60));

    s.setReversed(true);
    EXPECT_TRUE(s.getReferenceToSound(0)->isReversed() && s.getReferenceToSound(1)->isReversed());
}

TEST_F(ModulatorSamplerSoundTest, SoundsOfOneFileShareItWhileThePoolAllowsIt)
{
    auto* pool = mc.getSampleManager().getProjectHandler().getPoolCollection()->getSamplerSoundPool();

    for (const bool allow : {true, false})
    {
        SCOPED_TRACE(allow);
        // The setting has to be made before the load, since sharing is decided while the sounds
        // are made.
        pool->setAllowDuplicateSamples(allow);
        const auto sounds = load({sample(tone, {}), sample(tone, {{"SampleStart", 10}})});

        // The second sound has another start, which does not keep it from sharing. Only the later
        // of two sharing sounds is marked as a duplicate.
        EXPECT_EQ(sounds[0]->getReferenceToSound(0) == sounds[1]->getReferenceToSound(0), allow);
        EXPECT_EQ(sounds[0]->getSampleProperty("Duplicate"), juce::var(false));
        EXPECT_EQ(sounds[1]->getSampleProperty("Duplicate"), juce::var(allow));
    }

    // one entry per file; a sound that is gone is neither listed nor handed out
    EXPECT_EQ(pool->getNumEntries(), 2);
    EXPECT_EQ(pool->getReferenceAt(0).getFile(), tone);
    // The arrays of the loop are gone by now, so clearing the map drops the last references. The
    // pool must not keep the sounds alive by itself.
    sampler->getSampleMap()->clear(false);
    EXPECT_EQ(pool->getNumEntries(), 0);
    EXPECT_EQ(pool->getReferenceAt(0).getFile(), juce::File());
    // Sharing is switched on again so that the null result below comes from the sound being gone
    // and not from the setting.
    pool->setAllowDuplicateSamples(true);
    EXPECT_EQ(pool->findSharedSound(PoolReference(&mc, tone.getFullPathName(), FileHandlerBase::Samples)), nullptr);
}

TEST_F(ModulatorSamplerSoundTest, AWideKeySpanLoadsTheWholeSample)
{
    struct Case
    {
        int root, hiKey;
        double ratio;
        bool entire;
    };

    // The ratio is 2^((hiKey - root) / 12). A span of 40 keys gives about 10.08 and loads
    // everything, while 36 keys give exactly 8, which is still streamed.
    for (const auto& c :
         {Case{60, 100, std::pow(2.0, 40.0 / 12.0), true}, Case{60, 96, 8.0, false}, Case{60, 60, 1.0, false}})
    {
        SCOPED_TRACE(c.hiKey);
        auto s = loadOne({{"Root", c.root}, {"HiKey", c.hiKey}});
        EXPECT_NEAR(s->getMaxPitchRatio(), c.ratio, 1e-9);
        EXPECT_EQ(s->getReferenceToSound(0)->isEntireSampleLoaded(), c.entire);
    }
}

TEST_F(ModulatorSamplerSoundTest, PatternsSelectSubtractAddAndIntersect)
{
    // The 40 equal letters can be split between the branches of (a|a)* in 2^40 ways, and since the
    // name ends in C3 and not D3, a backtracking matcher would have to try them all.
    const auto longName = juce::String::repeatedString("a", 40) + "_C3";

    for (const auto& name : {juce::String("Piano_soft_C3"), juce::String("Piano_hard_C3"),
                             juce::String("Piano_soft_D3"), juce::String("Organ_soft_C3"), longName})
        files.write(name + ".wav", 100);

    std::initializer_list<juce::ValueTree> samples = {sample(files.dir.getChildFile("Piano_soft_C3.wav"), {}),
                                                      sample(files.dir.getChildFile("Piano_hard_C3.wav"), {}),
                                                      sample(files.dir.getChildFile("Piano_soft_D3.wav"), {}),
                                                      sample(files.dir.getChildFile("Organ_soft_C3.wav"), {}),
                                                      sample(files.dir.getChildFile(longName + ".wav"), {})};
    load(samples);

    // The selection carries over from step to step, so inserting or reordering steps changes what
    // the later ones expect.
    ModulatorSamplerSound::Selection selection;

    auto picked = [&]
    {
        juce::StringArray out;

        for (const auto& s : selection)
            out.add(juce::File(s->getPropertyAsString("FileName")).getFileNameWithoutExtension());

        return out.joinIntoString(",");
    };

    // A parser that calls itself for each parenthesis would go 20000 calls deep here and could
    // exhaust the stack.
    const auto deeplyNested =
        juce::String::repeatedString("(", 20000) + "Piano" + juce::String::repeatedString(")", 20000);

    // A plain pattern replaces the selection, so an invalid one leaves it empty, while an invalid
    // one after "sub:" removes nothing. Added sounds go to the end, which is why Organ comes last.
    // Patterns see the file name with its extension, as the one ending in wav shows. When told is
    // false the expected text repeats the previous step's.
    const struct
    {
        juce::String pattern;
        const char* expected;
        bool told = true;
    } steps[] = {
        {"Piano", "Piano_soft_C3,Piano_hard_C3,Piano_soft_D3"},
        {"sub:hard", "Piano_soft_C3,Piano_soft_D3"},
        {"add:Organ", "Piano_soft_C3,Piano_soft_D3,Organ_soft_C3"},
        {"soft&C3", "Piano_soft_C3,Organ_soft_C3"},
        {"sub:Piano&hard", "Piano_soft_C3,Organ_soft_C3,Piano_hard_C3"},
        {"[unclosed", ""},
        {"^.*D3\\.wav$", "Piano_soft_D3"},
        {deeplyNested, ""},
        // hits a limit on the long name, where the matcher without backtracking tells
        {"(a|a)*_D3|Piano", "Piano_soft_C3,Piano_hard_C3,Piano_soft_D3"},
        // a lookahead keeps that matcher from telling: no answer, and nothing changes
        {"(?=a)(a|a)*_D3|Organ", "Piano_soft_C3,Piano_hard_C3,Piano_soft_D3", false},
        {"Organ&(?=a)(a|a)*_D3", "Piano_soft_C3,Piano_hard_C3,Piano_soft_D3", false},
        {"D3", "Piano_soft_D3"},
        {"sub:" + deeplyNested, "Piano_soft_D3"},
    };

    for (const auto& step : steps)
    {
        EXPECT_EQ(ModulatorSamplerSound::selectSoundsBasedOnRegex(step.pattern, *sampler, selection), step.told)
            << step.pattern;
        EXPECT_EQ(picked(), step.expected) << step.pattern;
    }

    // while another thread writes the sound list nothing is found
    {
        ReadWriteSpinLock::ScopedWriteLock sl(sampler->getSoundLock());
        std::thread t([&] { ModulatorSamplerSound::selectSoundsBasedOnRegex("Piano", *sampler, selection); });
        // The join happens while the write lock is still held, so the selection must give up at
        // once: if it waited for the lock, neither thread could go on.
        t.join();
    }

    // The last step left Piano_soft_D3 selected, so the empty result shows that the call cleared
    // the selection and did not merely skip its work.
    EXPECT_EQ(picked(), "");
}

TEST_F(ModulatorSamplerSoundTest, EditingFunctionsToggleRestoreCreateAndCopy)
{
    auto s = loadOne({{"LoopStart", 100}, {"LoopEnd", 5000}, {"Volume", -6}});
    auto* um = s->getUndoManager();
    ASSERT_NE(um, nullptr);

    // All the toggles fall into one transaction, so the single undo further down takes them back
    // together.
    um->beginNewTransaction();
    s->toggleBoolProperty("LoopEnabled");
    EXPECT_TRUE(static_cast<bool>(s->getSampleProperty("LoopEnabled")));
    EXPECT_TRUE(s->getReferenceToSound(0)->isLoopEnabled());

    s->toggleBoolProperty("Normalized");
    EXPECT_TRUE(static_cast<bool>(s->getSampleProperty("Normalized")));
    EXPECT_NEAR(s->getNormalizedPeak(), 4.0f, 1e-3f);

    s->toggleBoolProperty("Reversed");
    EXPECT_FALSE(s->getData().hasProperty("Reversed")) << "other ids do nothing";

    ASSERT_TRUE(um->undo());
    EXPECT_FALSE(static_cast<bool>(s->getSampleProperty("LoopEnabled")));

    // restoring writes every property, each limited to its range
    um->beginNewTransaction();
    juce::ValueTree props("sample");
    props.setProperty("Pan", 300, nullptr);
    props.setProperty("Root", 50, nullptr);
    s->restoreFromValueTree(props);
    EXPECT_EQ(static_cast<int>(s->getSampleProperty("Pan")), 100);
    EXPECT_EQ(static_cast<int>(s->getSampleProperty("Root")), 50);
    ASSERT_TRUE(um->undo());
    // Root was not in the loaded sample, so undoing the restore brings back its default of 0.
    EXPECT_EQ(static_cast<int>(s->getSampleProperty("Root")), 0);

    const auto created = ModulatorSamplerSound::createSampleTree(60, 58, 62, 10, 100, 3);
    EXPECT_TRUE(created.hasType("sample"));
    EXPECT_EQ(created.getNumProperties(), 6);
    // The second argument becomes the low key and the last one the group.
    EXPECT_EQ(static_cast<int>(created["LoKey"]), 58);
    EXPECT_EQ(static_cast<int>(created["RRGroup"]), 3);

    // the loop is copied only while it is on
    juce::ValueTree target("sample");
    ModulatorSamplerSound::copyPropertiesTo(target, *s);
    EXPECT_EQ(static_cast<int>(target["Volume"]), -6);
    // After the undo Pan is unset again, and the copy leaves it out instead of writing its
    // default.
    EXPECT_FALSE(target.hasProperty("Pan"));
    EXPECT_FALSE(target.hasProperty("LoopStart"));

    s->setSampleProperty("LoopEnabled", true, false);
    // Copying into the same target again adds the loop points to what is already there.
    ModulatorSamplerSound::copyPropertiesTo(target, *s);
    EXPECT_EQ(static_cast<int>(target["LoopStart"]), 100);
    EXPECT_EQ(static_cast<int>(target["LoopEnd"]), 5000);
}

} // namespace
} // namespace runa
