// The LFO: waveforms and their mode mapping, restarts, fade-in, tempo sync
// and the master clock, its chains, display and state.

#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/TimeVariantModulatorFactoryType.h"
#include "tests/modules/modulators/TestModulators.h"

#include <cmath>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

// Attributes are set through this constant without notifying listeners; the tests read the results
// back from the LFO itself.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

// Drives an LfoModulator directly, without a synth around it. Most tests pick a frequency that
// advances the 512-point table by a whole number of points per sample, so phases and output values
// can be stated exactly.
class LfoModulatorTest : public ModulationTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 512;

    /** Hz for an increment of n table points per sample. */
    static float frequencyFor(double pointsPerSample) { return static_cast<float>(pointsPerSample * Rate / 512.0); }

    // Fade-in and smoothing are turned off, since their defaults of 1000 ms and 5 ms would blur
    // the raw waveform. A test that needs the defaults builds its own LfoModulator.
    std::unique_ptr<LfoModulator> makeLfo(int mode = Modulation::GainMode, double rate = Rate)
    {
        auto lfo = std::make_unique<LfoModulator>(mc.get(), "LFO", mode);
        lfo->setAttribute(LfoModulator::FadeIn, 0.0f, None);
        lfo->setAttribute(LfoModulator::SmoothingTime, 0.0f, None);
        lfo->prepareToPlay(rate, BlockSize);
        return lfo;
    }

    /** The raw values of n samples (before the modulator's intensity). */
    static std::vector<float> render(LfoModulator& lfo, int n)
    {
        std::vector<float> out(static_cast<size_t>(n));

        // Works in pieces no longer than the prepared block size: 47900 samples become 93 blocks
        // of 512 and one of 284. The LFO is pointed at the matching slice before each piece, so
        // calculateBlock starts at 0 every time, while the phase carries on between pieces.
        for (int start = 0; start < n; start += BlockSize)
        {
            const int num = juce::jmin(BlockSize, n - start);
            lfo.setModulationBuffer(out.data() + start, num);
            lfo.calculateBlock(0, num);
        }

        return out;
    }

    static void setSteps(LfoModulator& lfo, std::initializer_list<float> values)
    {
        // The number of steps is set first so that the pack has a slot for each index written
        // below.
        lfo.setAttribute(LfoModulator::NumSteps, static_cast<float>(values.size()), None);
        int i = 0;

        for (float v : values)
            lfo.getStepPack()->setValue(i++, v, juce::dontSendNotification);
    }
};

// At one table point per sample, sample n shows point n. The sine table starts at its peak, so
// gain and global mode begin at 1 and reach 0 at 256, while pitch mode shows it upside down.
// Bipolar makes no difference to these raw values.
TEST_F(LfoModulatorTest, TheSineInEachMode)
{
    struct Case
    {
        const char* name;
        int mode;
        bool bipolar;
        float first, half;
    };

    for (const auto& c : {Case{"gain: the table itself", Modulation::GainMode, false, 1.0f, 0.0f},
                          Case{"pitch unipolar", Modulation::PitchMode, false, 0.0f, 1.0f},
                          Case{"pitch bipolar", Modulation::PitchMode, true, 0.0f, 1.0f},
                          Case{"global unipolar", Modulation::GlobalMode, false, 1.0f, 0.0f}})
    {
        auto lfo = makeLfo(c.mode);
        lfo->setBipolar(c.bipolar);
        lfo->setAttribute(LfoModulator::Frequency, frequencyFor(1.0), None);
        lfo->handleEvent(noteOn(60));

        const auto v = render(*lfo, 512);
        EXPECT_NEAR(v[0], c.first, 1e-6f) << c.name;
        EXPECT_NEAR(v[256], c.half, 1e-6f) << c.name;
        EXPECT_NEAR(v[128], 0.5f, 1e-6f) << c.name;
    }

    // the other tables, raw (gain mode shows the stored points)
    struct Shape
    {
        int type;
        float at100;
    };

    // Expected values at point 100: triangle 1 - 200/512 = 0.609, saw 100/512 = 0.195, square 1 in
    // its first half. Type 99 doesn't exist and has to fall back to the sine, about 0.668.
    for (const auto& s :
         {Shape{LfoModulator::Triangle, 1.0f - 200.0f / 512.0f}, Shape{LfoModulator::Saw, 100.0f / 512.0f},
          Shape{LfoModulator::Square, 1.0f}, Shape{99, 0.5f * std::cos(100.0f * 3.14159265f / 256.0f) + 0.5f}})
    {
        auto lfo = makeLfo();
        lfo->setAttribute(LfoModulator::WaveFormType, static_cast<float>(s.type), None);
        lfo->setAttribute(LfoModulator::Frequency, frequencyFor(1.0), None);
        lfo->handleEvent(noteOn(60));
        EXPECT_NEAR(render(*lfo, 101)[100], s.at100, 1e-5f) << s.type;
    }
}

// One LFO goes through all the cases, so held keys and settings carry over from one section to the
// next. At one point per sample the phase equals the number of samples rendered since the last
// restart.
TEST_F(LfoModulatorTest, RestartsOnNoteOn)
{
    auto lfo = makeLfo();
    lfo->setAttribute(LfoModulator::Frequency, frequencyFor(1.0), None);

    // legato: an overlapping note keeps the phase
    lfo->handleEvent(noteOn(60));
    render(*lfo, 100);
    lfo->handleEvent(noteOn(62));
    EXPECT_EQ(lfo->getPhase(), 100.0);
    lfo->handleEvent(noteOff(60));
    lfo->handleEvent(noteOff(62));
    EXPECT_EQ(lfo->getNumHeldKeys(), 0);
    lfo->handleEvent(noteOn(64));
    EXPECT_EQ(lfo->getPhase(), 0.0) << "after all keys were released the next note restarts";

    // without legato every note restarts
    lfo->setAttribute(LfoModulator::Legato, 0.0f, None);
    render(*lfo, 50);
    // Note 64 is still held here, so with legato on the phase would have stayed at 50.
    lfo->handleEvent(noteOn(65));
    EXPECT_EQ(lfo->getPhase(), 0.0);

    // ignoring note-ons: switching it on restarts once, notes never
    render(*lfo, 70);
    lfo->setAttribute(LfoModulator::IgnoreNoteOn, 1.0f, None);
    render(*lfo, 10);
    // The restart takes effect when rendering begins: the phase goes to 0 and then advances by the
    // 10 samples, instead of reaching 80.
    EXPECT_EQ(lfo->getPhase(), 10.0) << "the restart comes at the start of the next block";
    lfo->handleEvent(noteOn(66));
    EXPECT_EQ(lfo->getPhase(), 10.0);

    // a phase offset of 0.5 starts half way
    lfo->setAttribute(LfoModulator::IgnoreNoteOn, 0.0f, None);
    lfo->setAttribute(LfoModulator::PhaseOffset, 0.5f, None);
    lfo->handleEvent(noteOn(67));
    // The offset is a fraction of the 512-point table: 0.5 * 512 = 256.
    EXPECT_EQ(lfo->getPhase(), 256.0);

    // Notes such as 64 and 65 never got a note-off, so bypassing must clear the held keys itself.
    // Otherwise, the next note would count as legato.
    lfo->setBypassed(true, None);
    EXPECT_EQ(lfo->getNumHeldKeys(), 0);
}

// Each step lasts one full cycle, here 128 samples. Sample 600 is in cycle 4, which wraps to the
// first step when looping and stays on the last one when not. The final sample of a cycle lies
// halfway to the next step: 0.15 at 127, and 0.25 at 511 between 0.4 and 0.1.
TEST_F(LfoModulatorTest, StepsAndCustomTableEnds)
{
    struct Case
    {
        const char* name;
        int waveform;
        bool loop;
        std::vector<std::pair<int, float>> expected; // sample, gain-mode value
    };

    // 128 samples per cycle
    const Case cases[] = {
        {"steps looping",
         LfoModulator::Steps,
         true,
         {{64, 0.1f}, {127, 0.15f}, {200, 0.2f}, {500, 0.4f}, {511, 0.25f}, {600, 0.1f}, {700, 0.2f}}},
        {"steps stop at the last", LfoModulator::Steps, false, {{500, 0.4f}, {639, 0.4f}, {1000, 0.4f}}},
        {"custom looping", LfoModulator::Custom, true, {{32, 0.25f}, {192, 0.5f}}},
        {"custom holds its last point", LfoModulator::Custom, false, {{32, 0.25f}, {192, 1.0f}, {900, 1.0f}}},
    };

    for (const auto& c : cases)
    {
        auto lfo = makeLfo();
        setSteps(*lfo, {0.1f, 0.2f, 0.3f, 0.4f});
        lfo->setAttribute(LfoModulator::WaveFormType, static_cast<float>(c.waveform), None);
        lfo->setAttribute(LfoModulator::LoopEnabled, c.loop ? 1.0f : 0.0f, None);
        // Four points per sample run through the 512-point table in 128 samples. The custom table
        // rises linearly, so sample 32 is at point 128 and gives 0.25.
        lfo->setAttribute(LfoModulator::Frequency, frequencyFor(4.0), None);
        lfo->handleEvent(noteOn(60));

        // Eight cycles, enough for two passes through the four steps.
        const auto v = render(*lfo, 1024);

        for (const auto& [sample, value] : c.expected)
            EXPECT_NEAR(v[static_cast<size_t>(sample)], value, 3e-3f) << c.name << " at " << sample;
    }
}

// At 48 kHz a fade of 1000 ms takes 48000 samples: after 47900 it must still be below 1, after
// 48100 exactly 1. The exact comparison also shows that the value is clamped and doesn't creep
// past full depth.
TEST_F(LfoModulatorTest, FadeInReachesFullDepthAfterItsTime)
{
    auto lfo = makeLfo(Modulation::GainMode, 48000.0);
    lfo->setAttribute(LfoModulator::FadeIn, 1000.0f, None);
    lfo->handleEvent(noteOn(60));

    render(*lfo, 47900);
    EXPECT_LT(lfo->getFadeValue(), 1.0f);
    render(*lfo, 200);
    EXPECT_EQ(lfo->getFadeValue(), 1.0f);
    render(*lfo, 1000);
    EXPECT_EQ(lfo->getFadeValue(), 1.0f) << "and stays";

    // before the first prepare the fade aims at 1.3 and clamps at once
    LfoModulator fresh(mc.get(), "Fresh", Modulation::GainMode);
    std::vector<float> one(1);
    fresh.setModulationBuffer(one.data(), 1);
    fresh.calculateBlock(0, 1);
    EXPECT_EQ(fresh.getFadeValue(), 1.0f);
}

// With tempo sync on, the Frequency attribute is an index into the note divisions instead of a
// value in Hz. The increments are checked as cycles per second / Rate * 512.
TEST_F(LfoModulatorTest, TempoSyncAndTheMasterClock)
{
    mc->setBpm(120.0);
    auto lfo = makeLfo();
    lfo->setAttribute(LfoModulator::TempoSync, 1.0f, None);
    EXPECT_NEAR(lfo->getPhaseIncrement(), 3.0 / Rate * 512.0, 1e-12) << "switching alone keeps the speed";

    lfo->setAttribute(LfoModulator::Frequency, 8.0f, None);
    // At 120 bpm there are two quarters and thus four eighths per second, so the LFO runs at 4 Hz.
    EXPECT_NEAR(lfo->getPhaseIncrement(), 4.0 / Rate * 512.0, 1e-9) << "1/8 at 120 bpm";

    // The attribute isn't set again; the LFO has to pick up the new tempo by itself, and the
    // eighths drop to 2 Hz.
    mc->setBpm(60.0);
    EXPECT_NEAR(lfo->getPhaseIncrement(), 2.0 / Rate * 512.0, 1e-9) << "a tempo change follows";

    // the phase locks to the position within the division
    lfo->setAttribute(LfoModulator::Frequency, 5.0f, None);
    lfo->onResync(2.5);
    EXPECT_NE(lfo->getPhase(), 256.0) << "only with master-clock sync";
    lfo->setAttribute(LfoModulator::SyncToMasterClock, 1.0f, None);
    lfo->onResync(2.5);
    // Position 2.5 is halfway through a division of length 1, and 0.5 * 512 = 256. In the same way
    // 3.25 gives 0.25 * 512 = 128 below.
    EXPECT_EQ(lfo->getPhase(), 256.0);
    lfo->onTransportChange(false, 3.25);
    EXPECT_EQ(lfo->getPhase(), 256.0) << "a stop keeps the phase";
    lfo->onTransportChange(true, 3.25);
    EXPECT_EQ(lfo->getPhase(), 128.0);

    // a restored frequency lands in the tempo index
    auto tree = lfo->saveToValueTree();
    tree.setProperty("Frequency", 11, nullptr);
    // The copy starts without tempo sync, so loading has to restore the sync state as well for the
    // stored 11 to act as a division and not as 11 Hz.
    auto copy = makeLfo();
    copy->loadFromValueTree(tree);
    EXPECT_EQ(copy->getAttribute(LfoModulator::Frequency), 11.0f);
    EXPECT_NEAR(copy->getPhaseIncrement(), 4.0 / Rate * 512.0, 1e-9) << "1/16 at 60 bpm";
    EXPECT_EQ(LfoModulator::getFrequencyText(copy.get(), 0.5f), "50% of 1/16");
}

// A constant 0.5 in both internal chains should halve the depth of the output and the speed of the
// phase.
TEST_F(LfoModulatorTest, ChainsScaleTheDepthAndTheSpeed)
{
    auto lfo = makeLfo();
    lfo->setAttribute(LfoModulator::Frequency, frequencyFor(1.0), None);
    for (int chain : {LfoModulator::IntensityChain, LfoModulator::FrequencyChain})
    {
        auto* half = new TestRampModulator(mc.get(), "Half" + juce::String(chain), Modulation::GainMode, 0.5f);
        half->setIntensity(1.0f);
        lfo->getInternalChain(chain)->getHandler()->add(half, nullptr);
    }
    // The chains were filled after makeLfo() had prepared the LFO, so it is prepared again to
    // include the new modulators.
    lfo->prepareToPlay(Rate, BlockSize);
    lfo->handleEvent(noteOn(60));

    // Seven blocks are 3584 samples, just short of the 4096 after which the speed is updated. At
    // sample 256 the plain sine would be 0, so half depth gives 0.5 * 0 + 0.5.
    const auto v = render(*lfo, BlockSize * 7);
    EXPECT_NEAR(v[256], 0.5f, 1e-6f) << "half depth in gain mode: 0.5 v + 0.5";
    EXPECT_EQ(lfo->getPhaseIncrement(), 1.0) << "the speed chain is read every 4096 samples";

    // The eighth block reaches 4096 samples, and the increment drops from 1 to 0.5.
    render(*lfo, BlockSize);
    EXPECT_NEAR(lfo->getPhaseIncrement(), 0.5, 1e-9);

    // the chains refuse global envelopes
    EXPECT_FALSE(lfo->getInternalChain(0)->getFactoryType()->isTypeAllowed("GlobalEnvelopeModulator"));
    EXPECT_EQ(lfo->getChild(1)->getId(), "LFO Frequency Mod");
    EXPECT_EQ(lfo->getChild(2), nullptr);
}

TEST_F(LfoModulatorTest, TheDisplayFollowsTheWaveform)
{
    auto lfo = makeLfo();
    const float* values = nullptr;
    int numValues = 0;
    float normalise = 0.0f;

    lfo->getWaveformTableValues(0, values, numValues, normalise);
    EXPECT_EQ(numValues, 512);
    // Compares pointers: the display gets the shared sine table itself, not a copy.
    EXPECT_EQ(values, LfoModulator::getTables().sine);
    EXPECT_EQ(lfo->getInterpolationMode(), 1);
    EXPECT_EQ(lfo->transformValue(1.0f), 1.0f);
    EXPECT_EQ(lfo->transformValue(0.0f), -1.0f);

    setSteps(*lfo, {0.2f, 0.9f});
    lfo->setAttribute(LfoModulator::WaveFormType, static_cast<float>(LfoModulator::Steps), None);
    lfo->getWaveformTableValues(0, values, numValues, normalise);
    // Two steps share the 512 display points, so the first covers 0 to 255 and the second the
    // rest; interpolation is off to keep the edges sharp.
    EXPECT_EQ(values[100], 0.2f);
    EXPECT_EQ(values[300], 0.9f);
    EXPECT_EQ(lfo->getInterpolationMode(), 0);

    lfo->setAttribute(LfoModulator::WaveFormType, static_cast<float>(LfoModulator::Random), None);
    lfo->getWaveformTableValues(0, values, numValues, normalise);
    EXPECT_EQ(values, LfoModulator::getTables().randomDisplay);
}

TEST_F(LfoModulatorTest, AttributesAndState)
{
    auto lfo = makeLfo();

    struct Default
    {
        int index;
        float value;
    };

    // The defaults are read from a fresh LFO because makeLfo() changes FadeIn and SmoothingTime.
    LfoModulator fresh(mc.get(), "Fresh", Modulation::GainMode);

    for (const auto& d :
         {Default{LfoModulator::Frequency, 3.0f}, Default{LfoModulator::FadeIn, 1000.0f},
          Default{LfoModulator::WaveFormType, 1.0f}, Default{LfoModulator::SmoothingTime, 5.0f},
          Default{LfoModulator::NumSteps, 16.0f}, Default{LfoModulator::LoopEnabled, 1.0f}, Default{11, -1.0f}})
    {
        EXPECT_EQ(fresh.getDefaultAttribute(d.index), d.value) << d.index;

        // Index 11 is out of range, and the two getters differ there: the default is -1 but the
        // current value is 0, so it is checked separately below.
        if (d.index < LfoModulator::numParameters)
        {
            EXPECT_EQ(fresh.getAttribute(d.index), d.value) << d.index;
        }
    }

    EXPECT_EQ(fresh.getAttribute(11), 0.0f);

    lfo->setAttribute(LfoModulator::NumSteps, 0.0f, None);
    EXPECT_EQ(lfo->getAttribute(LfoModulator::NumSteps), 1.0f) << "at least one step";

    // The waveform is a whole number, so 3.7 is cut to 3, as the restored copy shows.
    lfo->setAttribute(LfoModulator::WaveFormType, 3.7f, None);
    lfo->setAttribute(LfoModulator::Frequency, 0.5f, None);
    lfo->setAttribute(LfoModulator::LoopEnabled, 0.0f, None);
    lfo->setAttribute(LfoModulator::SmoothingTime, 12.0f, None);

    const auto tree = lfo->saveToValueTree();
    EXPECT_TRUE(tree.hasProperty("WaveformType")) << "spelled as stored";
    EXPECT_FALSE(tree.hasProperty("WaveFormType"));

    auto copy = makeLfo();
    copy->loadFromValueTree(tree);
    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(tree));
    EXPECT_EQ(copy->getAttribute(LfoModulator::WaveFormType), 3.0f);

    // missing keys: 0, or the defaults of the three that have them
    juce::ValueTree bare("Processor");
    // The copy still holds the values loaded above, which shows the difference: Frequency falls
    // from 0.5 to 0, but LoopEnabled keeps its 0 instead of going to its default of 1.
    copy->loadFromValueTree(bare);
    EXPECT_EQ(copy->getAttribute(LfoModulator::Frequency), 0.0f);
    EXPECT_EQ(copy->getAttribute(LfoModulator::SmoothingTime), 0.0f);
    EXPECT_EQ(copy->getAttribute(LfoModulator::LoopEnabled), 0.0f) << "kept when the key is missing";

    TimeVariantModulatorFactoryType f(Modulation::GainMode, parent);
    // The factory looks the type up by "LFO" and hands over a new object, which the unique_ptr
    // deletes. "L" is just the id; the name comes from the type.
    std::unique_ptr<Processor> created(f.createProcessor(juce::Identifier("LFO"), "L"));
    ASSERT_NE(dynamic_cast<LfoModulator*>(created.get()), nullptr);
    EXPECT_EQ(created->getName(), "LFO Modulator");
}

} // namespace
} // namespace test
} // namespace runa
