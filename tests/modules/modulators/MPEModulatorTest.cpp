/*
 * Feeds notes, pressure, controllers and pitch bends to an MPEModulator and checks the per-voice
 * blocks it computes, along with its defaults, units, stored state and bypass rules. GestureRig
 * holds one prepared modulator and a sample buffer: start() ties a voice to a channel through a
 * note-on, send() and bend() move the gesture of a channel, and render() computes the next block.
 * That order matters, because an event moves voices that are already playing and a change of
 * gesture resets them. Many expected values go through lookUp(), since the table sits between the
 * gesture and the output.
 */
#include "modules/modulators/MPEModulator.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/modulators/TestModulators.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

using MPEModulatorTest = ModulationTest;

constexpr auto none = dispatch::DispatchType::dontSendNotification;

/** A prepared modulator with a voice per call of start(). */
struct GestureRig
{
    GestureRig(MainController* mc, int mode = Modulation::GainMode, int gesture = MPEModulator::Press,
               float smoothingMs = 0.0f)
        : m(mc, "MPE", 8, mode)
    {
        m.prepareToPlay(44100.0, 512);
        // Changing the gesture resets the voices and writes that gesture's own default value, so
        // it is set before a test starts a voice or sets DefaultValue.
        m.setAttribute(MPEModulator::GestureCC, (float)gesture, none);
        m.setAttribute(MPEModulator::SmoothingTime, smoothingMs, none);
    }

    // startVoice() receives only the voice index, so the channel and velocity have to reach the
    // modulator through the note-on before it. Returns the value the voice starts from, which need
    // not be the gesture's target yet.
    float start(int voice, int channel, int velocity = 100)
    {
        m.handleEvent(RunaEvent(RunaEvent::Type::NoteOn, 60, (std::uint8_t)velocity, (std::uint8_t)channel));
        m.setLastStartedVoice(voice);
        return m.startVoice(voice);
    }

    void send(RunaEvent::Type t, int number, int value, int channel)
    {
        m.handleEvent(RunaEvent(t, (std::uint8_t)number, (std::uint8_t)value, (std::uint8_t)channel));
    }

    // A bend has 14 bits, 0 to 16383 with the centre at 8192, and would be cut off in the 8-bit
    // value argument, so it is set on the event afterwards.
    void bend(int value, int channel)
    {
        RunaEvent e(RunaEvent::Type::PitchBend, 0, 0, (std::uint8_t)channel);
        e.setPitchWheelValue(value);
        m.handleEvent(e);
    }

    /** The raw values of one block of the voice. */
    const std::vector<float>& render(int voice, int numSamples = 64)
    {
        // The -1 lies outside the 0 to 1 range of the gestures, so a sample that calculateBlock()
        // leaves out stands out. assign() reuses the capacity of the vector, which keeps a second
        // block of the same size free of allocations.
        values.assign((size_t)numSamples, -1.0f);
        m.setCurrentVoice(voice);
        m.setModulationBuffer(values.data(), numSamples);
        m.calculateBlock(0, numSamples);
        m.setCurrentVoice(-1);
        return values;
    }

    // Computes a new block on every call, so with smoothing on two calls in a row may give
    // different values until the target is reached.
    float last(int voice) { return render(voice).back(); }

    MPEModulator m;
    std::vector<float> values;
};

TEST_F(MPEModulatorTest, StrokeStartsAtTheDefaultAndMovesToTheVelocity)
{
    GestureRig smooth(mc.get(), Modulation::GainMode, MPEModulator::Stroke, 10.0f);
    EXPECT_EQ(smooth.start(0, 3, 127), 0.0f);

    // first refers to the rig's own buffer, which the next render() overwrites, so its checks come
    // before the loop.
    const auto& first = smooth.render(0);
    const float b = smooth.m.getSmoothingCoefficient();
    EXPECT_NEAR(b, std::exp(-2.0 * juce::MathConstants<double>::pi * 1000.0 / (10.0 * 44100.0)), 1e-6);
    // One step covers 1 - b of the way from 0 to the target 1. With 10 ms at 44100 Hz, b is
    // exp(-0.01425), about 0.9859, so the first sample is about 0.014.
    EXPECT_NEAR(first[0], 1.0f - b, 1e-6);
    EXPECT_GT(first[63], first[0]);

    for (int i = 0; i < 20; ++i)
        smooth.render(0);

    EXPECT_NEAR(smooth.last(0), 1.0f, 1e-3);

    GestureRig jump(mc.get(), Modulation::GainMode, MPEModulator::Stroke, 0.0f);
    jump.start(0, 3, 127);
    EXPECT_EQ(jump.render(0)[0], 1.0f) << "without smoothing the voice starts at the target";
}

TEST_F(MPEModulatorTest, GesturesVoicesAndBlocksAllocateNothing)
{
    for (const int gesture : {(int)MPEModulator::Press, (int)MPEModulator::Slide, (int)MPEModulator::Glide})
    {
        SCOPED_TRACE(gesture);
        GestureRig r(mc.get(), Modulation::GainMode, gesture, 20.0f);
        r.render(0); // sizes the value buffer
        long allocations = 0;

        {
            ScopedAllocationCounter counter;

            // Voices 0 to 7 play on channels 2 to 9, so each event below is sent to the channel of
            // one voice, and it matters only under the gesture it belongs to: pressure for Press,
            // controller 74 for Slide, bend for Glide.
            for (int v = 0; v < 8; ++v)
                r.start(v, 2 + v);

            r.send(RunaEvent::Type::Aftertouch, 90, 90, 3);
            r.send(RunaEvent::Type::Controller, 74, 20, 4);
            r.bend(10000, 5);

            for (int v = 0; v < 8; ++v)
            {
                r.render(v);
                r.m.stopVoice(v);
                r.m.reset(v);
            }

            // Copied out so that the check, which may allocate when it reports, runs after the
            // counter is gone.
            allocations = counter.getNumAllocations();
        }

        EXPECT_EQ(allocations, 0);
    }
}

TEST_F(MPEModulatorTest, PressScalesTheStartValueByTheVelocity)
{
    GestureRig r(mc.get());
    // Press has a default of 0, which would hide the velocity, so another default is needed here:
    // 0.5 * 64 / 127 is about 0.252.
    r.m.setAttribute(MPEModulator::DefaultValue, 0.5f, none);
    EXPECT_FLOAT_EQ(r.start(0, 1, 64), 0.5f * 64.0f / 127.0f);
}

TEST_F(MPEModulatorTest, GesturesMapTheirEventsToZeroToOne)
{
    struct Case
    {
        int gesture;
        std::function<void(GestureRig&)> send;
        float expected;
    };

    const auto bend = [](int v) { return [v](GestureRig& r) { r.bend(v, 1); }; };
    const auto event = [](RunaEvent::Type t, int n, int v) { return [=](GestureRig& r) { r.send(t, n, v, 1); }; };

    // Glide maps 2048 steps either side of the centre to the full range, 0.5 + (bend - 8192) /
    // 4096, and clamps beyond it: 9216 gives 0.5 + 1024 / 4096 = 0.75. Slide follows controller 74
    // and stays at its default 0.5 for controller 1, while Press does not react to controller 74
    // and stays at 0.
    const std::vector<Case> cases{
        {MPEModulator::Glide, bend(6144), 0.0f},
        {MPEModulator::Glide, bend(8192), 0.5f},
        {MPEModulator::Glide, bend(10240), 1.0f},
        {MPEModulator::Glide, bend(0), 0.0f},
        {MPEModulator::Glide, bend(16383), 1.0f},
        {MPEModulator::Glide, bend(9216), 0.75f},
        {MPEModulator::Press, event(RunaEvent::Type::Aftertouch, 127, 127), 1.0f},
        {MPEModulator::Slide, event(RunaEvent::Type::Controller, 74, 127), 1.0f},
        {MPEModulator::Slide, event(RunaEvent::Type::Controller, 1, 127), 0.5f},
        {MPEModulator::Press, event(RunaEvent::Type::Controller, 74, 127), 0.0f},
    };

    for (const auto& c : cases)
    {
        GestureRig r(mc.get(), Modulation::GainMode, c.gesture);
        SCOPED_TRACE(juce::String(c.gesture) + " expects " + juce::String(c.expected));
        r.start(0, 1);
        c.send(r);
        EXPECT_NEAR(r.last(0), c.expected, 3e-3) << "the default table is close to a line";
    }
}

TEST_F(MPEModulatorTest, ChannelPressureMovesOnlyThePlayingVoiceOfItsChannel)
{
    GestureRig r(mc.get());
    r.start(0, 2);
    r.start(1, 5);

    r.send(RunaEvent::Type::Aftertouch, 100, 100, 5);
    EXPECT_EQ(r.last(0), 0.0f);
    EXPECT_NEAR(r.last(1), r.m.lookUp(100.0f / 127.0f), 1e-6);

    r.m.stopVoice(1);
    r.send(RunaEvent::Type::Aftertouch, 20, 20, 5);
    EXPECT_NEAR(r.last(1), r.m.lookUp(100.0f / 127.0f), 1e-6) << "a released voice keeps its target";

    r.m.reset(1);
    r.send(RunaEvent::Type::Aftertouch, 20, 20, 2);
    EXPECT_NEAR(r.last(0), r.m.lookUp(20.0f / 127.0f), 1e-6);
}

TEST_F(MPEModulatorTest, MonophonicModeCombinesTheChannels)
{
    GestureRig glide(mc.get(), Modulation::GainMode, MPEModulator::Glide);
    glide.m.setAttribute(MPEModulator::Monophonic, 1.0f, none);
    glide.start(0, 1);

    glide.bend(8192 + (int)(0.1f * 4096), 1); // 0.6
    glide.bend(8192 - (int)(0.3f * 4096), 2); // 0.2
    EXPECT_NEAR(glide.last(0), glide.m.lookUp(0.2f), 1e-3) << "the larger distance from the centre wins";

    glide.bend(8192 + (int)(0.3f * 4096), 3); // 0.8: same distance, higher channel
    EXPECT_NEAR(glide.last(0), glide.m.lookUp(0.8f), 1e-3);

    // A bend of 0 is as far from the centre as a gesture can get, so it would win if channel 17
    // took part.
    glide.bend(0, 17);
    EXPECT_NEAR(glide.last(0), glide.m.lookUp(0.8f), 1e-3) << "channels outside 1..16 are ignored";

    GestureRig lift(mc.get(), Modulation::GainMode, MPEModulator::Lift);
    lift.m.setAttribute(MPEModulator::Monophonic, 1.0f, none);
    lift.start(0, 1);
    lift.send(RunaEvent::Type::NoteOff, 60, 10, 1);
    EXPECT_EQ(lift.last(0), 1.0f);

    GestureRig press(mc.get());
    press.m.setAttribute(MPEModulator::Monophonic, 1.0f, none);
    press.start(0, 1);
    press.send(RunaEvent::Type::Aftertouch, 90, 90, 1);
    press.send(RunaEvent::Type::Aftertouch, 30, 30, 2);
    EXPECT_NEAR(press.last(0), press.m.lookUp(90.0f / 127.0f), 1e-6) << "the highest pressure of all channels";
}

TEST_F(MPEModulatorTest, TheTableShapesTheGesture)
{
    GestureRig r(mc.get(), Modulation::GainMode, MPEModulator::Slide);
    auto* t = r.m.getTableUnchecked(0);
    t->addTablePoint(0.5f, 1.0f);
    r.start(0, 1);
    r.send(RunaEvent::Type::Controller, 74, 64, 1);
    EXPECT_NEAR(r.last(0), r.m.lookUp(64.0f / 127.0f), 1e-6);
    // The raw position 64 / 127 is about 0.504, so the output exceeds 0.9 only if the new peak at
    // 0.5 is in use; the comparison with lookUp() alone would also hold for an unchanged table.
    EXPECT_GT(r.last(0), 0.9f);
}

TEST_F(MPEModulatorTest, ChangingTheGestureResetsVoicesAndTheDefaultValue)
{
    GestureRig r(mc.get(), Modulation::GainMode, MPEModulator::Press);
    r.start(0, 1);
    r.send(RunaEvent::Type::Aftertouch, 127, 127, 1);

    r.m.setAttribute(MPEModulator::GestureCC, MPEModulator::Slide, none);
    EXPECT_EQ(r.m.getAttribute(MPEModulator::DefaultValue), 0.5f);
    r.send(RunaEvent::Type::Controller, 74, 127, 1);
    EXPECT_EQ(r.last(0), 0.0f) << "the voice was reset and follows nothing";

    auto v = r.m.saveToValueTree();
    v.setProperty("DefaultValue", 0.25f, nullptr);
    r.m.loadFromValueTree(v);
    EXPECT_EQ(r.m.getAttribute(MPEModulator::DefaultValue), 0.25f) << "the stored default wins over the gesture's";
}

TEST_F(MPEModulatorTest, PitchAndPanModesConvertTheirUnits)
{
    MPEModulator pitch(mc.get(), "Pitch", NumVoices, Modulation::PitchMode);
    pitch.setAttribute(MPEModulator::DefaultValue, 12.0f, none);
    // Pitch intensity is set in semitones and kept in octaves: 6 / 12 = 0.5.
    pitch.setAttribute(MPEModulator::SmoothedIntensity, 6.0f, none);
    EXPECT_FLOAT_EQ(pitch.getAttribute(MPEModulator::DefaultValue), 12.0f);
    EXPECT_FLOAT_EQ(pitch.getIntensity(), 0.5f);
    EXPECT_FLOAT_EQ(pitch.getAttribute(MPEModulator::SmoothedIntensity), 6.0f);

    pitch.prepareToPlay(44100.0, 512);
    pitch.setAttribute(MPEModulator::SmoothingTime, 0.0f, none);
    EXPECT_EQ(pitch.startVoice(0), 1.0f) << "12 semitones are stored as 1.0";

    MPEModulator pan(mc.get(), "Pan", NumVoices, Modulation::PanMode);
    pan.setAttribute(MPEModulator::DefaultValue, -100.0f, none);
    EXPECT_FLOAT_EQ(pan.getAttribute(MPEModulator::DefaultValue), -100.0f);
    EXPECT_EQ(pan.getAttribute(MPEModulator::numParameters), 0.0f);
}

TEST_F(MPEModulatorTest, BrokenValuesFromAPasteOrStateStayUsable)
{
    GestureRig r(mc.get(), Modulation::GainMode, MPEModulator::Press, 10.0f);
    auto v = r.m.saveToValueTree();
    v.setProperty("GestureCC", 1.0e30, nullptr);
    v.setProperty("SmoothingTime", std::numeric_limits<double>::quiet_NaN(), nullptr);
    v.setProperty("DefaultValue", -5.0, nullptr);
    r.m.loadFromValueTree(v);

    EXPECT_EQ(r.m.getAttribute(MPEModulator::SmoothingTime), 0.0f);
    EXPECT_EQ(r.m.getAttribute(MPEModulator::DefaultValue), 0.0f);
    r.start(0, 1);

    // A NaN smoothing time that got through would make the filter coefficient NaN, and feedback
    // would carry it into every later sample.
    for (float x : r.render(0))
        EXPECT_TRUE(std::isfinite(x));
}

TEST_F(MPEModulatorTest, BypassedUnlessMpeIsOnAndTheModulatorIsListed)
{
    auto& mpe = mc->getMidiAutomationHandler()->getMPEData();
    GestureRig r(mc.get());
    EXPECT_TRUE(r.m.isBypassed()) << "a new modulator is not listed";

    mpe.setMpeEnabled(true);
    EXPECT_TRUE(r.m.isBypassed());

    // Without this pressure the voice would read 0 anyway, and the reset further down would not
    // show.
    r.start(0, 1);
    r.send(RunaEvent::Type::Aftertouch, 127, 127, 1);
    mpe.connectModulator(&r.m, juce::dontSendNotification);
    EXPECT_FALSE(r.m.isBypassed());

    mpe.setMpeEnabled(false);
    EXPECT_TRUE(r.m.isBypassed());
    EXPECT_EQ(r.last(0), 0.0f) << "switching the mode resets every voice";

    // The MPE data belongs to the controller of the fixture while the rig is local, so the
    // modulator leaves the list before it is destroyed.
    mpe.disconnectModulator(&r.m, juce::dontSendNotification);
}

TEST_F(MPEModulatorTest, AReleasedVoiceAtZeroStopsPlayingOnceItReachesZero)
{
    GestureRig r(mc.get());
    r.start(0, 1);
    r.render(0);
    r.m.stopVoice(0);
    EXPECT_FALSE(r.m.isPlaying(0)) << "target and last value are exactly 0";

    r.start(1, 1);
    r.send(RunaEvent::Type::Aftertouch, 64, 64, 1);
    r.render(1);
    r.m.stopVoice(1);
    EXPECT_TRUE(r.m.isPlaying(1));

    // At intensity 0.9 a gain modulator still lets 1 - 0.9 = 0.1 through at value 0, so the voice
    // stays audible. The answer holds for index 100 too, past the rig's eight voices.
    r.m.setIntensity(0.9f);
    EXPECT_TRUE(r.m.isPlaying(0)) << "below full intensity a voice always plays";
    EXPECT_TRUE(r.m.isPlaying(100));
}

TEST_F(MPEModulatorTest, DefaultsFollowTheModeAndTheGesture)
{
    // In gain mode defaultGesture stays 1 even when Slide is selected, while defaultValue changes
    // with the gesture: 0 for Press and 0.5 for Slide.
    struct Case
    {
        int mode, gesture;
        float defaultGesture, defaultValue, defaultIntensity;
    };

    for (const auto& c : {Case{Modulation::GainMode, MPEModulator::Press, 1.0f, 0.0f, 1.0f},
                          Case{Modulation::GainMode, MPEModulator::Slide, 1.0f, 0.5f, 1.0f},
                          Case{Modulation::PanMode, MPEModulator::Glide, 3.0f, 0.5f, 0.0f},
                          Case{Modulation::PitchMode, MPEModulator::Glide, 3.0f, 0.0f, 0.0f}})
    {
        SCOPED_TRACE(juce::String(c.mode) + " " + juce::String(c.gesture));
        MPEModulator m(mc.get(), "MPE", NumVoices, c.mode);
        m.setAttribute(MPEModulator::GestureCC, (float)c.gesture, dispatch::DispatchType::dontSendNotification);

        EXPECT_EQ(m.getDefaultAttribute(MPEModulator::GestureCC), c.defaultGesture);
        EXPECT_EQ(m.getDefaultAttribute(MPEModulator::SmoothingTime), 200.0f);
        EXPECT_EQ(m.getDefaultAttribute(MPEModulator::DefaultValue), c.defaultValue);
        EXPECT_EQ(m.getDefaultAttribute(MPEModulator::SmoothedIntensity), c.defaultIntensity);
    }
}

TEST_F(MPEModulatorTest, StateKeepsTheGestureSettingsAndMissingKeysReadAsZero)
{
    MPEModulator source(mc.get(), "MPE", NumVoices, Modulation::GainMode);
    const auto none = dispatch::DispatchType::dontSendNotification;
    source.setAttribute(MPEModulator::GestureCC, MPEModulator::Lift, none);
    source.setAttribute(MPEModulator::SmoothingTime, 30.0f, none);
    source.setAttribute(MPEModulator::DefaultValue, 0.25f, none);
    source.setAttribute(MPEModulator::SmoothedIntensity, 0.75f, none);
    source.getTableUnchecked(0)->addTablePoint(0.5f, 0.9f);

    MPEModulator target(mc.get(), "MPE", NumVoices, Modulation::GainMode);
    target.loadFromValueTree(source.saveToValueTree());

    for (int i = MPEModulator::GestureCC; i < MPEModulator::numParameters; ++i)
        EXPECT_EQ(target.getAttribute(i), source.getAttribute(i)) << i;

    EXPECT_EQ(target.getTableUnchecked(0)->toBase64String(), source.getTableUnchecked(0)->toBase64String());

    // The target holds Lift and 30 ms at this point, so reading 0 shows that a missing key neither
    // keeps the old value nor falls back to the defaults 1 and 200.
    auto bare = source.saveToValueTree();
    bare.removeProperty("GestureCC", nullptr);
    bare.removeProperty("SmoothingTime", nullptr);
    target.loadFromValueTree(bare);
    EXPECT_EQ(target.getAttribute(MPEModulator::GestureCC), 0.0f) << "no gesture";
    EXPECT_EQ(target.getAttribute(MPEModulator::SmoothingTime), 0.0f) << "smoothing off";

    target.resetToDefault();
    EXPECT_EQ(target.getAttribute(MPEModulator::GestureCC), 1.0f);
    EXPECT_EQ(target.getAttribute(MPEModulator::SmoothingTime), 200.0f);
    EXPECT_EQ(target.getTableUnchecked(0)->getNumPoints(), 2) << "the table goes back to its two points";
}

} // namespace
} // namespace test
} // namespace runa
