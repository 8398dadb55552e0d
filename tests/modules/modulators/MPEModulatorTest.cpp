#include "modules/modulators/MPEModulator.h"
#include "tests/modules/modulators/TestModulators.h"

namespace runa
{
namespace test
{
namespace
{

using MPEModulatorTest = ModulationTest;

TEST_F(MPEModulatorTest, DefaultsFollowTheModeAndTheGesture)
{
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
