/*
 * Feeds display values to a modulator and calls the meter's timer callback by hand, so that the
 * shown level can be read without waiting for the timer. The modulator is destroyed before the
 * meter, which must cope with that.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "modules/modulators/ConstantModulator.h"
#include "scripting/wrappers/ModulatorPeakMeter.h"
#include "ui/data/VuMeter.h"

namespace runa
{
namespace
{

/** A modulator whose display values the test sets. */
struct ShownModulator : public ConstantModulator
{
    // Modulation is a virtual base, so this most derived class has to initialise it itself.
    explicit ShownModulator(MainController* mc) : Modulation(0), ConstantModulator(mc, "Shown", 1, 0) {}
    void show(float v) { setDisplayValues({0.0f, v, 0.0f, 0.0f}); }
};

class ModulatorPeakMeterTest : public test::ScriptModuleTest
{
};

TEST_F(ModulatorPeakMeterTest, ShowsTheSecondDisplayValueAndKeepsItAfterTheModulatorGoes)
{
    auto modulator = std::make_unique<ShownModulator>(&mc);
    ModulatorPeakMeter meter(modulator.get());
    meter.setSize(80, 10);

    auto* vu = meter.getMeter();
    EXPECT_EQ(vu->getType(), 1);
    EXPECT_EQ(vu->getColour(1), juce::Colour(0x88dddddd));
    EXPECT_EQ(vu->getBounds(), meter.getLocalBounds());
    EXPECT_TRUE(meter.isTimerRunning());
    EXPECT_EQ(meter.getTimerInterval(), 40);

    modulator->show(0.75f);
    meter.timerCallback();
    EXPECT_FLOAT_EQ(vu->getLeftValue(), 0.75f);

    // The tick after the deletion must leave 0.75 standing instead of dropping to zero.
    modulator = nullptr;
    meter.timerCallback();
    EXPECT_FLOAT_EQ(vu->getLeftValue(), 0.75f);
}

} // namespace
} // namespace runa
