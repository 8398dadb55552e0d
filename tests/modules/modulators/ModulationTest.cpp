/*
 * Checks the arithmetic of Modulation and TimeModulation: how raw values, intensity and polarity
 * combine into a destination, how pitch units convert, how an intensity change ramps, and how mode
 * listeners and plotters are served. RawBlock copies a given list into the modulation buffer, and
 * its apply() runs a block through in the required order: set the buffer, calculate, apply. The
 * intensity ramp moves on as samples are applied, so tests that measure a ramp first use up the
 * one started by prepareToPlay(). The plotter tests call pushPlotterValues() directly, the last of
 * them from a second thread.
 */
#include "modules/modulators/TimeModulation.h"
#include "tests/AllocationCounting.h"
#include "ui/data/Plotter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** A bare time modulation whose block is a given list of raw values. */
class RawBlock : public TimeModulation
{
public:
    // Modulation is a virtual base, so the most derived class initialises it; the mode passed
    // through TimeModulation alone would not reach it.
    explicit RawBlock(int mode) : Modulation(mode), TimeModulation(mode) {}

    Processor* getProcessor() override { return nullptr; }

    // Both indexes start at startSample, so raw must hold at least startSample + numSamples
    // values.
    void calculateBlock(int startSample, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            getCalculatedValues()[startSample + i] = raw[static_cast<size_t>(startSample + i)];
    }

    /** Applies the raw values onto the destination and returns it. */
    std::vector<float> apply(std::vector<float> rawValues, std::vector<float> destination)
    {
        // raw stays as the source while scratch is the buffer the modulation works in. The buffer
        // has to be set before calculateBlock(), which writes through getCalculatedValues().
        raw = rawValues;
        scratch = rawValues;
        const int n = static_cast<int>(rawValues.size());
        setModulationBuffer(scratch.data(), n);
        calculateBlock(0, n);
        applyTimeModulation(destination.data(), 0, n);
        return destination;
    }

    bool isRamping() const { return intensitySmoother.isSmoothing(); }

    std::vector<float> raw;
    std::vector<float> scratch;
};

struct ModeCase
{
    const char* name;
    int mode;
    bool bipolar;
    float intensity;
    float raw;
    float destination;
    float expected;
};

class ModeArithmetic : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(ModeArithmetic, CombinesRawValueIntoDestination)
{
    const auto& c = GetParam();
    RawBlock m(c.mode);
    m.setBipolar(c.bipolar);
    m.setIntensity(c.intensity);

    const auto result = m.apply(std::vector<float>(4, c.raw), std::vector<float>(4, c.destination));

    for (float v : result)
        EXPECT_NEAR(v, c.expected, 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modulation, ModeArithmetic,
    ::testing::Values(
        ModeCase{"gain at intensity 0 leaves the destination", Modulation::GainMode, false, 0.0f, 0.3f, 0.8f, 0.8f},
        ModeCase{"gain at intensity 1 multiplies by the value", Modulation::GainMode, false, 1.0f, 0.3f, 0.8f, 0.24f},
        ModeCase{"gain at half intensity", Modulation::GainMode, false, 0.5f, 0.5f, 1.0f, 0.75f},
        ModeCase{"bipolar gain is read as unipolar", Modulation::GainMode, true, 0.5f, 0.5f, 1.0f, 0.75f},
        ModeCase{"unipolar pitch, full value doubles", Modulation::PitchMode, false, 1.0f, 1.0f, 1.0f, 2.0f},
        ModeCase{"unipolar pitch, half an octave", Modulation::PitchMode, false, 0.5f, 1.0f, 1.0f, std::sqrt(2.0f)},
        ModeCase{"bipolar pitch centre leaves the factor", Modulation::PitchMode, true, 1.0f, 0.5f, 1.5f, 1.5f},
        ModeCase{"bipolar pitch bottom halves", Modulation::PitchMode, true, 1.0f, 0.0f, 2.0f, 1.0f},
        ModeCase{"unipolar pan adds", Modulation::PanMode, false, 0.5f, 1.0f, 0.1f, 0.6f},
        ModeCase{"bipolar pan bottom adds -intensity", Modulation::PanMode, true, 1.0f, 0.0f, 0.0f, -1.0f},
        ModeCase{"bipolar pan above centre", Modulation::PanMode, true, 0.5f, 0.75f, 0.2f, 0.45f},
        ModeCase{"bipolar global copies the raw value", Modulation::GlobalMode, true, 0.3f, 0.25f, 0.9f, 0.25f},
        ModeCase{"unipolar global as gain", Modulation::GlobalMode, false, 0.5f, 0.5f, 1.0f, 0.75f},
        ModeCase{"unknown mode leaves the destination", 7, false, 1.0f, 0.2f, 0.4f, 0.4f}));

struct PitchLineCase
{
    const char* name;
    std::vector<float> octaves;
    std::vector<float> expectedFactors;
};

class PitchConversion : public ::testing::TestWithParam<PitchLineCase>
{
};

// The first and last octave are turned into factors and a line is drawn between them in steps of
// (end - start) / n, so the end itself is not reached: 0 and 1 octave give 1 and 2, and four
// samples step by 0.25 up to 1.75. The values in between are ignored.
TEST_P(PitchConversion, UsesOnlyTheEndsOfTheBlock)
{
    const auto& c = GetParam();
    auto values = c.octaves;
    Modulation::convertOctavesToPitchFactors(values.data(), static_cast<int>(values.size()));

    ASSERT_EQ(values.size(), c.expectedFactors.size());

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], c.expectedFactors[i], 1e-6f) << c.name << " at " << i;
}

// The factors 1 and 2^0.0002 differ by about 0.00014, which counts as flat and gives the mean,
// about 1.00007. A difference of 0.0004 still gives a line, so the limit lies between the two.
const float nearlyFlat = std::exp2(0.0002f);
const float justSteep = 1.0004f;

INSTANTIATE_TEST_SUITE_P(Modulation, PitchConversion,
                         ::testing::Values(PitchLineCase{"one value is exact", {0.5f}, {std::sqrt(2.0f)}},
                                           PitchLineCase{"rising line stops one step short of the end",
                                                         {0.0f, 0.9f, 0.1f, 1.0f},
                                                         {1.0f, 1.25f, 1.5f, 1.75f}},
                                           PitchLineCase{"falling line from the first factor",
                                                         {1.0f, 0.0f, 0.0f, 0.0f},
                                                         {2.0f, 1.75f, 1.5f, 1.25f}},
                                           PitchLineCase{"nearly constant block becomes the mean",
                                                         {0.0f, 0.7f, -0.3f, 0.0002f},
                                                         std::vector<float>(4, (1.0f + nearlyFlat) * 0.5f)},
                                           PitchLineCase{"nearly constant falling block becomes the mean",
                                                         {0.0002f, 0.0f, 0.0f, 0.0f},
                                                         std::vector<float>(4, (1.0f + nearlyFlat) * 0.5f)},
                                           PitchLineCase{"a difference of 0.0004 is a line",
                                                         {0.0f, 0.0f, 0.0f, std::log2(justSteep)},
                                                         {1.0f, 1.0001f, 1.0002f, 1.0003f}}));

TEST(Modulation, PitchUnitsConvertIntoEachOther)
{
    struct Case
    {
        float semitones, octaves, factor;
    };

    const Case cases[] = {{0.0f, 0.0f, 1.0f},     {12.0f, 1.0f, 2.0f},
                          {-12.0f, -1.0f, 0.5f},  {7.0f, 7.0f / 12.0f, 1.4983071f},
                          {-24.0f, -2.0f, 0.25f}, {1.0f, 1.0f / 12.0f, 1.0594631f}};

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(Modulation::semitonesToOctaves(c.semitones), c.octaves) << c.semitones;
        EXPECT_FLOAT_EQ(Modulation::octavesToPitchFactor(c.octaves), c.factor) << c.semitones;
        // The logarithm of a rounded factor can miss by more than the few units in the last place
        // that EXPECT_FLOAT_EQ allows, hence an absolute bound.
        EXPECT_NEAR(Modulation::pitchFactorToOctaves(c.factor), c.octaves, 1e-6f) << c.semitones;
        EXPECT_FLOAT_EQ(Modulation::semitonesToPitchFactor(c.semitones), c.factor) << c.semitones;
    }
}

TEST(Modulation, DefaultsDependOnTheMode)
{
    struct Expected
    {
        int mode;
        float intensity;
        bool bipolar;
        // The value that changes nothing: 1 where the modulation multiplies, 0 for pan, where it
        // adds.
        float neutral;
    };

    for (const auto& e :
         {Expected{Modulation::GainMode, 1.0f, false, 1.0f}, Expected{Modulation::PitchMode, 0.0f, true, 1.0f},
          Expected{Modulation::PanMode, 1.0f, true, 0.0f}, Expected{Modulation::GlobalMode, 1.0f, false, 1.0f}})
    {
        RawBlock m(e.mode);
        EXPECT_EQ(m.getIntensity(), e.intensity) << e.mode;
        EXPECT_EQ(m.isBipolar(), e.bipolar) << e.mode;
        EXPECT_EQ(m.getNeutralValue(), e.neutral) << e.mode;
    }
}

TEST(Modulation, DisplayIntensityUsesTheModeUnits)
{
    struct Case
    {
        int mode;
        float display;
        float stored;
    };

    // Pitch shows semitones and stores octaves, -6 / 12 = -0.5; pan shows percent, 50 / 100 = 0.5;
    // gain and global show the stored value.
    for (const auto& c : {Case{Modulation::PitchMode, 12.0f, 1.0f}, Case{Modulation::PitchMode, -6.0f, -0.5f},
                          Case{Modulation::PanMode, 50.0f, 0.5f}, Case{Modulation::GainMode, 0.3f, 0.3f},
                          Case{Modulation::GlobalMode, 0.7f, 0.7f}})
    {
        RawBlock m(c.mode);
        m.setDisplayIntensity(c.display);
        EXPECT_NEAR(m.getIntensity(), c.stored, 1e-6f) << c.mode;
        EXPECT_NEAR(m.getDisplayIntensity(), c.display, 1e-5f) << c.mode;
    }

    // With a mode that has no unit, setting is ignored and reading gives 0, whatever is stored.
    RawBlock unknown(9);
    unknown.setIntensity(0.4f);
    unknown.setDisplayIntensity(3.0f);
    EXPECT_EQ(unknown.getIntensity(), 0.4f);
    EXPECT_EQ(unknown.getDisplayIntensity(), 0.0f);
}

TEST(Modulation, IntensityBeforePreparationTakesEffectAtOnce)
{
    RawBlock m(Modulation::GainMode);
    m.setIntensity(0.5f);

    EXPECT_FALSE(m.isRamping());

    // A raw value of 0 gives 1 - I, so the output shows the intensity directly; 0.5 from the first
    // sample on means no ramp.
    for (float v : m.apply(std::vector<float>(8, 0.0f), std::vector<float>(8, 1.0f)))
        EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(Modulation, PreparedIntensityChangeRampsOverFiftyMilliseconds)
{
    RawBlock m(Modulation::GainMode);
    m.setIntensity(1.0f);
    m.prepareToPlay(1000.0, 64); // 50 samples of ramp

    m.apply(std::vector<float>(50, 0.0f), std::vector<float>(50, 1.0f)); // the flat ramp of the preparation
    ASSERT_FALSE(m.isRamping());

    m.setIntensity(0.0f);
    // The block is 14 samples longer than the ramp, so its end shows the intensity resting at the
    // target: sample 0 gives 0.02, sample 24 gives 0.5, and from sample 49 on it is 1.
    const auto block = m.apply(std::vector<float>(64, 0.0f), std::vector<float>(64, 1.0f));

    // gain at raw 0 gives 1 - I: the intensity falls by 0.02 per sample and
    // lands on the target with the 50th sample
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(block[static_cast<size_t>(i)], juce::jmin(1.0f, 0.02f * static_cast<float>(i + 1)), 1e-5f) << i;

    EXPECT_FALSE(m.isRamping());
}

TEST(Modulation, PitchRampConvertsTheWholeBlockOnce)
{
    RawBlock m(Modulation::PitchMode);
    m.setBipolar(false);
    m.setIntensity(1.0f);
    m.prepareToPlay(10000.0, 1024); // 500 samples of ramp
    m.apply(std::vector<float>(500, 0.0f), std::vector<float>(500, 1.0f));

    m.setIntensity(0.0f);
    const int n = 600; // longer than one piece of the intensity array
    const auto block =
        m.apply(std::vector<float>(static_cast<size_t>(n), 1.0f), std::vector<float>(static_cast<size_t>(n), 1.0f));

    // first octave value is 1 - 1/500, last is 0: one line over the block
    const float a = std::exp2(1.0f - 1.0f / 500.0f);
    const float b = 1.0f;

    // The probes sit at both ends and around sample 256. Converting the first 256 samples on their
    // own would give about 1.40 at sample 255, while the single line gives about 1.57.
    for (int i : {0, 255, 256, 599})
        EXPECT_NEAR(block[static_cast<size_t>(i)], a + static_cast<float>(i) * (b - a) / static_cast<float>(n), 1e-4f)
            << i;
}

TEST(Modulation, PreparingAgainOnlyRestartsTheRampForANewLength)
{
    RawBlock m(Modulation::GainMode);
    m.setIntensity(0.5f);
    m.prepareToPlay(1000.0, 64);
    // Uses up the flat ramp of the first preparation, otherwise isRamping() below would still
    // report that one.
    m.apply(std::vector<float>(50, 0.0f), std::vector<float>(50, 1.0f));

    m.prepareToPlay(1000.0, 64);
    EXPECT_FALSE(m.isRamping()) << "same rate, same intensity";

    // 50 ms are now 100 samples instead of 50.
    m.prepareToPlay(2000.0, 64);
    EXPECT_TRUE(m.isRamping()) << "a new ramp length";

    // the restarted ramp leads to the unchanged intensity
    for (float v : m.apply(std::vector<float>(100, 0.0f), std::vector<float>(100, 1.0f)))
        EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(Modulation, ModeChangesReachListenersAsAsked)
{
    struct Receiver
    {
        int lastMode = -1;
        int calls = 0;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Receiver)
    };

    RawBlock m(Modulation::GainMode);
    Receiver r;
    m.getModeBroadcaster().addListener(r,
                                       [](Receiver& rec, int mode)
                                       {
                                           rec.lastMode = mode;
                                           ++rec.calls;
                                       });

    ASSERT_EQ(r.lastMode, Modulation::GainMode); // the initial value

    m.setMode(Modulation::PanMode, juce::dontSendNotification);
    // The one call is the initial value from addListener(), so the silent change was stored but
    // not sent.
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(m.getMode(), Modulation::PanMode);

    m.setMode(Modulation::PitchMode, juce::sendNotificationSync);
    EXPECT_EQ(r.calls, 2);
    EXPECT_EQ(r.lastMode, Modulation::PitchMode);
}

TEST(ModulationPlotter, ValuesReachTheAttachedPlotterUntilItGoes)
{
    RawBlock m(Modulation::PitchMode);
    auto p = std::make_unique<Plotter>(nullptr);
    m.attachPlotter(p.get());
    EXPECT_TRUE(m.hasPlotter());
    EXPECT_EQ(p->getMode(), Modulation::PitchMode);
    EXPECT_EQ(p->getLabelText(false), "-100%");

    // The halves differ so that the start offset shows: pushing 32 values from index 32 must fill
    // the ring from its index 0 with 0.5, not with the zeros of the first half.
    std::vector<float> v(64, 0.0f);
    std::fill(v.begin() + 32, v.end(), 0.5f);
    m.pushPlotterValues(v.data(), 32, 32);

    const auto& ring = p->getRingBuffer()->getWriteBuffer();
    EXPECT_EQ(p->getRingBuffer()->getWriteIndex(), 32);
    EXPECT_EQ(ring.getMagnitude(0, 0, 32), 0.5f);

    // what the audio thread does allocates nothing
    {
        test::ScopedAllocationCounter counter;
        m.pushPlotterValues(v.data(), 0, 64);
        EXPECT_EQ(counter.getNumAllocations(), 0);
    }

    // the plotter detaches itself when it goes
    p.reset();
    EXPECT_FALSE(m.hasPlotter());
    // With no plotter attached the values go nowhere, and the call must still return normally.
    m.pushPlotterValues(v.data(), 0, 64);
}

TEST(ModulationPlotter, EitherSideMayGoFirst)
{
    auto a = std::make_unique<Plotter>(nullptr);
    auto b = std::make_unique<Plotter>(nullptr);

    {
        RawBlock m(Modulation::GainMode);
        m.attachPlotter(a.get());
        m.attachPlotter(b.get());

        // the replaced plotter no longer detaches the new one
        a.reset();
        EXPECT_EQ(m.getPlotter(), b.get());

        m.setPlotter(nullptr);
        EXPECT_FALSE(m.hasPlotter());
        // Attached again so that the modulation is destroyed first while it still holds a plotter.
        m.attachPlotter(b.get());
    }

    // the modulation took its callback back
    b.reset();
}

TEST(ModulationPlotter, FedWhilePlottersArePaintedResizedAndDestroyed)
{
    RawBlock m(Modulation::GainMode);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    // Plays the part of the audio thread: it pushes blocks without pause while the main thread
    // attaches, paints and destroys plotters, so a push can meet any of these steps.
    std::thread audio(
        [&]
        {
            std::vector<float> v(512);

            while (!stop.load())
            {
                for (size_t i = 0; i < v.size(); ++i)
                    v[i] = static_cast<float>((blocks.load() + static_cast<int>(i)) % 100) / 100.0f;

                m.pushPlotterValues(v.data(), 0, 512);
                ++blocks;
            }
        });

    for (int round = 0; round < 40; ++round)
    {
        auto p = std::make_unique<Plotter>(nullptr);
        p->setSize(120, 60);
        m.attachPlotter(p.get());

        for (int frame = 0; frame < 4; ++frame)
        {
            p->getRingBuffer()->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
            juce::Image img(juce::Image::ARGB, 120, 60, true);
            juce::Graphics g(img);
            p->paintEntireComponent(g, true);
            // Alternates between items 1 and 2, and begins each round with the other one.
            p->performMenuItem(1 + (frame + round) % 2);
        }

        // destroyed mid-stream, attached or not
        if (round % 2 == 0)
            m.attachPlotter(nullptr);
    }

    // The thread uses m, stop and blocks by reference, so it has to end before they do; destroying
    // a std::thread that was not joined would also terminate the program.
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    // Round 39, the last, is odd and skips attachPlotter(nullptr), so an empty slot here comes
    // from the plotter detaching itself.
    EXPECT_FALSE(m.hasPlotter());
}

} // namespace
} // namespace runa
