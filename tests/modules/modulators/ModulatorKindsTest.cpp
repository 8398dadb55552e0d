/*
 * Pins down the behaviour that separates voice-start, time-variant and envelope modulators, using
 * small test modulators with predictable output. Events and attributes go in first, then the tests
 * read voice values, key counts or rendered buffers. Rendering works on a sub-range of a
 * destination buffer that already holds values, so samples outside the range must survive. The
 * later tests cover which properties each kind saves, what a load falls back to when they are
 * missing, and how a colour travels down to child processors.
 */
#include "tests/modules/modulators/TestModulators.h"

#include <vector>

namespace runa
{
namespace test
{
namespace
{

using ModulatorKinds = ModulationTest;

// A note-on stores a pending value and startVoice copies it into the voice. With consuming
// enabled, the first voice start uses the value up and a second one gets -1, the marker for no
// value.
TEST_F(ModulatorKinds, VoiceStartValueComesFromTheLastNoteOn)
{
    struct Case
    {
        const char* name;
        bool consume;
        float secondVoice;
    };

    for (const auto& c : {Case{"kept pending value", false, 0.4f}, Case{"consumed pending value", true, -1.0f}})
    {
        TestVoiceStartModulator m(mc.get(), "VS", NumVoices, Modulation::GainMode);
        m.useVelocity = true;
        m.setConsumePendingValue(c.consume);

        // Before any note-on the pending value is 1, even when consuming is enabled.
        EXPECT_EQ(m.getPendingValue(), 1.0f) << c.name;

        m.handleEvent(noteOn(60, 0));
        // 0.4 x 127 + 0.5 = 51.3 is cut to velocity 51, so the checks below compare with 51 / 127,
        // about 0.4016, and not with 0.4.
        m.handleEvent(noteOn(61, static_cast<int>(0.4f * 127.0f + 0.5f))); // the later note-on wins
        m.handleEvent(noteOff(61));                                        // ignored

        EXPECT_NEAR(m.startVoice(0), 51.0f / 127.0f, 1e-6f) << c.name;
        EXPECT_EQ(m.hasNoPendingValue(), c.consume) << c.name;

        const float expectedSecond = c.consume ? -1.0f : 51.0f / 127.0f;
        EXPECT_NEAR(m.startVoice(1), expectedSecond, 1e-6f) << c.name;
        EXPECT_NEAR(m.getVoiceStartValue(1), expectedSecond, 1e-6f) << c.name;

        m.stopVoice(0);
        EXPECT_EQ(m.getVoiceStartValue(0), -1.0f) << c.name;
        // NumVoices is one past the last voice index and reads as -1, like a stopped voice.
        EXPECT_EQ(m.getVoiceStartValue(NumVoices), -1.0f) << "outside the voices";
    }
}

// Held keys behave as a set of note numbers, not a counter: a repeated note-on adds nothing, and a
// note-off for a key that is not held removes nothing. In the fourth case the count goes 1, 0, 0,
// 0.
TEST_F(ModulatorKinds, MonophonicEnvelopeCountsHeldKeys)
{
    struct Case
    {
        const char* name;
        bool monophonic;
        std::vector<RunaEvent> events;
        int expectedKeys;
    };

    const std::vector<Case> cases = {
        {"the same note twice counts once", true, {noteOn(60), noteOn(60)}, 1},
        {"two notes", true, {noteOn(60), noteOn(62)}, 2},
        {"a note-off of a note never held", true, {noteOn(60), noteOff(64)}, 1},
        {"never below zero", true, {noteOn(60), noteOff(60), noteOff(60), noteOff(61)}, 0},
        {"all notes off empties", true, {noteOn(60), noteOn(61), allNotesOff()}, 0},
        {"polyphonic envelopes keep no keys", false, {noteOn(60), noteOn(62)}, 0},
    };

    for (const auto& c : cases)
    {
        // A new envelope for each case keeps held keys from carrying over into the next.
        TestEnvelope e(mc.get(), "Env", NumVoices, Modulation::GainMode);
        e.setAttribute(EnvelopeModulator::Monophonic, c.monophonic ? 1.0f : 0.0f,
                       dispatch::DispatchType::dontSendNotification);

        for (const auto& ev : c.events)
            e.handleEvent(ev);

        EXPECT_EQ(e.getNumPressedKeys(), c.expectedKeys) << c.name;
    }
}

TEST_F(ModulatorKinds, AllNotesOffStopsEveryVoiceInBothModes)
{
    for (bool monophonic : {false, true})
    {
        TestEnvelope e(mc.get(), "Env", NumVoices, Modulation::GainMode);
        e.setAttribute(EnvelopeModulator::Monophonic, monophonic ? 1.0f : 0.0f,
                       dispatch::DispatchType::dontSendNotification);

        e.handleEvent(noteOn(60));
        EXPECT_EQ(e.numStops, 0);

        e.handleEvent(allNotesOff());
        // No voice was started here, yet the stop count equals NumVoices, so the stop goes to
        // every voice whether or not it is sounding.
        EXPECT_EQ(e.numStops, NumVoices) << "monophonic " << monophonic;
    }
}

TEST_F(ModulatorKinds, EnvelopeAttributesAreSwitches)
{
    TestEnvelope e(mc.get(), "Env", NumVoices, Modulation::GainMode);

    EXPECT_EQ(e.getAttribute(EnvelopeModulator::Monophonic), 0.0f);
    EXPECT_EQ(e.getAttribute(EnvelopeModulator::Retrigger), 1.0f);
    EXPECT_EQ(e.getDefaultAttribute(EnvelopeModulator::Retrigger), 1.0f);
    EXPECT_EQ(e.getDefaultAttribute(EnvelopeModulator::Monophonic), 0.0f);
    EXPECT_EQ(e.getNumParameters(), 2);

    // The threshold lies strictly above 0.5: 0.6 switches on and exactly 0.5 switches off. Index 7
    // is no parameter, so writing it has no effect and reading it gives 0.
    e.setAttribute(EnvelopeModulator::Monophonic, 0.6f, dispatch::DispatchType::dontSendNotification);
    e.setAttribute(EnvelopeModulator::Retrigger, 0.5f, dispatch::DispatchType::dontSendNotification);
    e.setAttribute(7, 1.0f, dispatch::DispatchType::dontSendNotification);

    EXPECT_EQ(e.getAttribute(EnvelopeModulator::Monophonic), 1.0f);
    EXPECT_EQ(e.getAttribute(EnvelopeModulator::Retrigger), 0.0f);
    EXPECT_EQ(e.getAttribute(7), 0.0f);
}

TEST_F(ModulatorKinds, EnvelopeRendersPerVoiceAndRestartsOnReset)
{
    TestEnvelope e(mc.get(), "Env", NumVoices, Modulation::GainMode);
    e.prepareToPlay(44100.0, 16);
    e.setVoiceValue(3, 0.25f);

    std::vector<float> destination(8, 1.0f), scratch(8, 0.0f);
    // Starting at sample 2 for 4 samples touches indices 2 to 5. In gain mode the voice value
    // multiplies the destination, 1.0 x 0.25, while neighbours 1 and 6 keep their 1.0.
    e.render(3, destination.data(), scratch.data(), 2, 4);

    EXPECT_EQ(e.lastRenderedVoice, 3);
    // The current voice is only set during a render call and is back to -1 afterwards.
    EXPECT_EQ(e.getCurrentVoice(), -1);
    EXPECT_EQ(destination[1], 1.0f);
    EXPECT_FLOAT_EQ(destination[2], 0.25f);
    EXPECT_FLOAT_EQ(destination[5], 0.25f);
    EXPECT_EQ(destination[6], 1.0f);

    // With true as the first argument the voice is not restarted; with false it is started once
    // and counts as playing.
    e.resetVoiceState(true, 2);
    EXPECT_EQ(e.numStarts, 0);
    e.resetVoiceState(false, 2);
    EXPECT_EQ(e.numStarts, 1);
    EXPECT_TRUE(e.isPlaying(2));
}

// The ramp yields 0.5, 0.75 and 1.0 for samples 2 to 4. Pan mode adds value times intensity to the
// destination, so sample 2 becomes 0.1 + 0.25 = 0.35 and sample 4 becomes 0.1 + 0.5 = 0.6.
TEST_F(ModulatorKinds, TimeVariantRenderKeepsTheFirstDestinationValue)
{
    TestRampModulator m(mc.get(), "TV", Modulation::PanMode, 0.5f, 0.25f);
    m.setBipolar(false);
    m.setIntensity(0.5f);
    EXPECT_EQ(m.getLastValue(), 0.0f) << "pan starts at 0";

    std::vector<float> destination(6, 0.1f), scratch(6, 0.0f);
    m.render(destination.data(), scratch.data(), 2, 3);

    EXPECT_FLOAT_EQ(destination[2], 0.1f + 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(destination[4], 0.1f + 0.5f * 1.0f);
    EXPECT_EQ(destination[5], 0.1f);
    // The last value is the first sample of the rendered range after modulation, so it includes
    // the 0.1 that was already in the destination.
    EXPECT_FLOAT_EQ(m.getLastValue(), destination[2]);
    // The size is the end of the rendered range, 2 + 3 = 5, not the number of samples rendered.
    EXPECT_EQ(m.getModulationBufferSize(), 5);
}

// Both modulators output a constant 0, which turns the gain formula into 1 - intensity, so the
// rendered buffer shows the intensity directly.
TEST_F(ModulatorKinds, EnvelopeIntensityJumpsWhileTimeVariantIntensityRamps)
{
    TestRampModulator tv(mc.get(), "TV", Modulation::GainMode, 0.0f, 0.0f);
    TestEnvelope env(mc.get(), "Env", NumVoices, Modulation::GainMode, 0.0f);

    tv.prepareToPlay(1000.0, 64);
    env.prepareToPlay(1000.0, 64);

    std::vector<float> scratch(64, 0.0f);
    auto renderTv = [&]()
    {
        std::vector<float> d(64, 1.0f);
        tv.render(d.data(), scratch.data(), 0, 64);
        return d;
    };

    auto renderEnv = [&]()
    {
        std::vector<float> d(64, 1.0f);
        env.render(0, d.data(), scratch.data(), 0, 64);
        return d;
    };

    // The 64 samples outlast the 50-sample ramp, so the intensity has settled at 1 before it is
    // changed. Otherwise the next block would not start from a known value.
    renderTv(); // the ramp of the first preparation
    tv.setIntensity(0.0f);
    env.setIntensity(0.0f);

    const auto t = renderTv();
    const auto e = renderEnv();

    EXPECT_NEAR(t[0], 0.02f, 1e-5f) << "1 - I one step into the 50-sample ramp";
    // Each sample moves the intensity by 1 / 50 = 0.02, and index 24 is the 25th step: 25 x 0.02 =
    // 0.5.
    EXPECT_NEAR(t[24], 0.5f, 1e-5f);
    EXPECT_NEAR(t[49], 1.0f, 1e-5f);

    for (float v : e)
        EXPECT_FLOAT_EQ(v, 1.0f) << "intensity 0 at once";
}

TEST_F(ModulatorKinds, StateOfTheKinds)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Modulator>()> create;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };

    auto* c = mc.get();
    // Bipolar is written for pitch and pan but not for gain. The chain leaves it out even in pitch
    // mode, and it also writes neither of the envelope switches.
    const std::vector<Case> cases = {
        {"gain voice-start",
         [c] { return std::make_unique<TestVoiceStartModulator>(c, "A", 4, Modulation::GainMode); },
         {"Intensity"},
         {"Bipolar"}},
        {"pitch voice-start",
         [c] { return std::make_unique<TestVoiceStartModulator>(c, "A", 4, Modulation::PitchMode); },
         {"Intensity", "Bipolar"},
         {}},
        {"pan time-variant",
         [c] { return std::make_unique<TestRampModulator>(c, "A", Modulation::PanMode); },
         {"Intensity", "Bipolar"},
         {"Monophonic"}},
        {"gain envelope",
         [c] { return std::make_unique<TestEnvelope>(c, "A", 4, Modulation::GainMode); },
         {"Monophonic", "Retrigger", "Intensity"},
         {"Bipolar"}},
        {"chain",
         [this, c] { return std::make_unique<ModulatorChain>(c, "A", 4, Modulation::PitchMode, parent); },
         {"Intensity"},
         {"Monophonic", "Retrigger", "Bipolar"}},
    };

    for (const auto& cs : cases)
    {
        auto m = cs.create();
        const auto v = m->saveToValueTree();

        EXPECT_EQ(v.getType(), juce::Identifier("Processor")) << cs.name;

        for (auto* p : cs.present)
            EXPECT_TRUE(v.hasProperty(p)) << cs.name << " writes " << p;

        for (auto* p : cs.absent)
            EXPECT_FALSE(v.hasProperty(p)) << cs.name << " does not write " << p;
    }
}

TEST_F(ModulatorKinds, RestoredDefaults)
{
    // a tree with nothing but the processor base
    juce::ValueTree bare("Processor");
    bare.setProperty("Type", "TestEnvelope", nullptr);
    bare.setProperty("ID", "A", nullptr);

    TestEnvelope env(mc.get(), "A", 4, Modulation::PanMode);
    // Intensity and polarity are moved away from the expected results first, so the checks prove
    // that loading resets them rather than leaving them alone.
    env.setIntensity(0.3f);
    env.setBipolar(false);
    ASSERT_EQ(env.getAttribute(EnvelopeModulator::Retrigger), 1.0f);
    env.loadFromValueTree(bare);

    // The fallback for a missing property is not the default attribute: a new envelope has
    // Retrigger on, but loading a tree without it switches it off.
    EXPECT_EQ(env.getAttribute(EnvelopeModulator::Retrigger), 0.0f) << "missing Retrigger reads as off";
    EXPECT_EQ(env.getAttribute(EnvelopeModulator::Monophonic), 0.0f);
    EXPECT_TRUE(env.isBipolar());
    EXPECT_EQ(env.getIntensity(), 1.0f);

    TestVoiceStartModulator global(mc.get(), "G", 4, Modulation::GlobalMode);
    global.setBipolar(true);
    // The same tree serves the other kinds too, although its Type names an envelope.
    global.loadFromValueTree(bare);
    EXPECT_FALSE(global.isBipolar()) << "global mode reads false";

    TestRampModulator pitch(mc.get(), "P", Modulation::PitchMode);
    pitch.setBipolar(false);
    pitch.loadFromValueTree(bare);
    EXPECT_TRUE(pitch.isBipolar());
    EXPECT_EQ(pitch.getIntensity(), 1.0f);
}

TEST_F(ModulatorKinds, StateRoundTrip)
{
    TestEnvelope source(mc.get(), "E", 4, Modulation::PitchMode);
    // Monophonic and Retrigger are both flipped from the values a new envelope starts with, so the
    // target can only match them through the saved tree.
    source.setAttribute(EnvelopeModulator::Monophonic, 1.0f, dispatch::DispatchType::dontSendNotification);
    source.setAttribute(EnvelopeModulator::Retrigger, 0.0f, dispatch::DispatchType::dontSendNotification);
    source.setBipolar(false);
    source.setIntensity(0.75f);
    source.setBypassed(true, dispatch::DispatchType::dontSendNotification);

    TestEnvelope target(mc.get(), "E", 4, Modulation::PitchMode);
    target.loadFromValueTree(source.saveToValueTree());

    EXPECT_EQ(target.getAttribute(EnvelopeModulator::Monophonic), 1.0f);
    EXPECT_EQ(target.getAttribute(EnvelopeModulator::Retrigger), 0.0f);
    EXPECT_FALSE(target.isBipolar());
    EXPECT_FLOAT_EQ(target.getIntensity(), 0.75f);
    EXPECT_TRUE(target.isBypassed());
}

/** A time-variant modulator with one internal chain as its child. */
class RampWithChain : public TestRampModulator
{
public:
    // Modulation is a virtual base, so it is constructed from here and needs the same mode that is
    // passed to TestRampModulator.
    RampWithChain(MainController* mc, Processor* owner)
        : Modulation(Modulation::GainMode), TestRampModulator(mc, "Outer", Modulation::GainMode),
          chain(mc, "Inner", 4, Modulation::GainMode, owner)
    {
    }

    int getNumChildren() const override { return 1; }
    // The chain is held by value, so the returned pointer is valid only as long as this object
    // lives.
    Processor* getChild(int i) override { return i == 0 ? &chain : nullptr; }
    const Processor* getChild(int i) const override { return i == 0 ? &chain : nullptr; }

    ModulatorChain chain;
};

TEST_F(ModulatorKinds, ColourFadesWithEachLevel)
{
    RampWithChain outer(mc.get(), parent);
    // The ramp joins the chain before the colour is set, so one setColour call on the outermost
    // modulator has to reach two levels down.
    auto* inner = addRamp(outer.chain, 1.0f, 0.0f, 1.0f);

    outer.setColour(juce::Colour(0xff102030u));

    EXPECT_EQ(outer.getColour().getARGB(), 0xff102030u);
    EXPECT_EQ(outer.chain.getColour().getAlpha(), 204) << "255 x 0.8";
    // Each level multiplies alpha by 0.8: 255 becomes 204, then 163.2, which is stored as 163. The
    // red component is passed on unchanged.
    EXPECT_EQ(inner->getColour().getAlpha(), 163) << "255 x 0.64";
    EXPECT_EQ(inner->getColour().getRed(), 0x10);
}

} // namespace
} // namespace test
} // namespace runa
