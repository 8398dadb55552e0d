// The MIDI controller and pitch-wheel modulators: their sources, table and
// inversion, the glide, MPE mode and their state.

#include "modules/modulators/ControlModulator.h"
#include "frontend/MainController.h"
#include "modules/modulators/PitchwheelModulator.h"
#include "modules/modulators/TimeVariantModulatorFactoryType.h"
#include "tests/modules/modulators/TestModulators.h"

#include <vector>

namespace runa
{
namespace test
{
namespace
{

// Attribute changes in these tests need no listeners, so they are made without notification.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

// Drives the modulators directly, without a synth or a chain: events go in through handleEvent,
// and the result is read as rendered samples or as the follower's target.
class ControlModulatorTest : public ModulationTest
{
protected:
    static constexpr double Rate = 44100.0;

    // Works for both modulator types because each has its own SmoothTime attribute. The default of
    // 0 switches the glide off, so a test sees the target in the first rendered sample.
    template <typename T>
    std::unique_ptr<T> makeModulator(float smoothTime = 0.0f)
    {
        auto m = std::make_unique<T>(mc.get(), "M", Modulation::GainMode);
        m->setAttribute(T::SmoothTime, smoothTime, None);
        m->prepareToPlay(Rate, 256);
        return m;
    }

    // The modulator writes into the vector given here, and each call replaces that buffer before
    // calculating. Callers keep n within the 256 samples prepared in makeModulator.
    static std::vector<float> render(TimeModulation& m, int n)
    {
        std::vector<float> out(static_cast<size_t>(n));
        m.setModulationBuffer(out.data(), n);
        m.calculateBlock(0, n);
        return out;
    }

    static RunaEvent controller(int number, int value, int channel = 1)
    {
        return RunaEvent(RunaEvent::Type::Controller, static_cast<std::uint8_t>(number),
                         static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(channel));
    }

    static RunaEvent pitchBend(int value, int channel = 1)
    {
        // A wheel position has 14 bits (0 to 16383) and does not fit the 8-bit number and value
        // arguments, so these stay 0 and the position is set separately.
        RunaEvent e(RunaEvent::Type::PitchBend, 0, 0, static_cast<std::uint8_t>(channel));
        e.setPitchWheelValue(value);
        return e;
    }
};

TEST_F(ControlModulatorTest, TheSourcesOfTheControllerModulator)
{
    struct Case
    {
        const char* name;
        int number;
        RunaEvent event;
        float expected;
    };

    RunaEvent aftertouch(RunaEvent::Type::Aftertouch, 100, 100, 1);

    // Number 300 is paired with controller 44 because 300 - 256 = 44: a number cut to 8 bits would
    // match and pull the output to 0. The wheel's centre gives 8192 / 16383 = 0.50003, as the
    // range has no exact middle step.
    const Case cases[] = {
        {"its controller", 1, controller(1, 127), 1.0f},
        {"another controller changes nothing", 1, controller(2, 0), 1.0f},
        {"aftertouch as 128", 128, aftertouch, 100.0f / 127.0f},
        {"the pitch wheel as 129, centre just above 0.5", 129, pitchBend(8192), 8192.0f / 16383.0f},
        {"a number outside 0..129 matches nothing", 300, controller(44, 0), 1.0f},
    };

    for (const auto& c : cases)
    {
        auto m = makeModulator<ControlModulator>();
        // Rendering before the event fixes the starting output, so the cases that expect 1
        // afterwards prove that a message of value 0 was ignored.
        EXPECT_EQ(render(*m, 4)[0], 1.0f) << c.name << ": a fresh modulator outputs 1";

        m->setAttribute(ControlModulator::ControllerNumber, static_cast<float>(c.number), None);
        m->handleEvent(c.event);
        EXPECT_NEAR(render(*m, 4)[3], c.expected, 1e-6f) << c.name;
    }

    // the pitch-wheel modulator follows only the wheel
    auto wheel = makeModulator<PitchwheelModulator>();
    EXPECT_EQ(render(*wheel, 4)[0], 0.5f) << "a fresh pitch wheel outputs 0.5";
    wheel->handleEvent(controller(1, 0));
    // A controller message of 0 would pull the output down if the wheel modulator listened to it.
    EXPECT_EQ(render(*wheel, 4)[0], 0.5f);
    wheel->handleEvent(pitchBend(16383));
    EXPECT_EQ(render(*wheel, 4)[0], 1.0f);
}

TEST_F(ControlModulatorTest, TableInversionAndDefaultValue)
{
    auto m = makeModulator<ControlModulator>();
    m->setAttribute(ControlModulator::Inverted, 1.0f, None);
    m->setAttribute(ControlModulator::DefaultValue, 64.0f, None);
    // Setting the default moves the target at once and passes through the inversion: 1 - 0.504 =
    // 0.496. Reading the target instead of samples keeps the glide out of the comparison.
    EXPECT_NEAR(m->getFollower().getTarget(), 1.0f - 64.0f / 127.0f, 1e-6f) << "as if the message had come";

    // through a flat table at 0.25, then inverted
    juce::Array<Table::CurvePoint> flat;
    // Both points lie at 0.25, so any input gives 0.25 and the expected 0.75 can only come from
    // inverting after the table. Inverting first would leave 0.25.
    flat.add({0.0f, 0.25f, 0.5f});
    flat.add({1.0f, 0.25f, 0.5f});
    m->getTableUnchecked(0)->replacePoints(flat);
    // A switch value of 2 counts as on, not just exactly 1.
    m->setAttribute(ControlModulator::UseTable, 2.0f, None);
    m->handleEvent(controller(1, 10));
    EXPECT_NEAR(m->getFollower().getTarget(), 0.75f, 1e-6f);
    // The last input is the raw controller value, 10 / 127 = 0.079, before table and inversion.
    EXPECT_NEAR(m->getFollower().getLastInput(), 10.0f / 127.0f, 1e-6f);

    EXPECT_EQ(m->getTableUnchecked(0)->formatX(0.5f), "64");

    auto wheel = makeModulator<PitchwheelModulator>();
    // The same position reads 64 on the controller's table and 0 on the wheel's, so each modulator
    // supplies its own axis text.
    EXPECT_EQ(wheel->getTableUnchecked(0)->formatX(0.5f), "0");
}

TEST_F(ControlModulatorTest, TheOutputGlidesToTheTarget)
{
    auto m = makeModulator<ControlModulator>(100.0f);
    m->handleEvent(controller(1, 0));

    const auto glide = render(*m, 256);
    // The glide is a one-pole low-pass whose cutoff is 1000 / time in ms, so 100 ms gives 10 Hz
    // and b = exp(-0.001425) = 0.99858. With target 0 and a start at 1, sample n is b to the power
    // n + 1: 0.99858, then 0.99715.
    const float b = std::exp(-juce::MathConstants<float>::twoPi * 1000.0f / (100.0f * 44100.0f));
    EXPECT_NEAR(glide[0], b, 1e-6f) << "the first glide starts from the output (1), not from 0";
    EXPECT_NEAR(glide[1], b * b, 1e-6f);

    // a change below 0.001 is taken at once
    auto still = makeModulator<PitchwheelModulator>(100.0f);
    // From 0.5 to 8200 / 16383 = 0.50052 is a change of 0.0005, below the limit, so the first
    // sample is already on target despite the 100 ms.
    still->handleEvent(pitchBend(8200));
    EXPECT_EQ(render(*still, 4)[0], 8200.0f / 16383.0f);

    // a time of 0 switches the glide off
    auto sharp = makeModulator<ControlModulator>(0.0f);
    sharp->handleEvent(controller(1, 0));
    EXPECT_EQ(render(*sharp, 4)[0], 0.0f);
}

// In MPE mode the other channels carry the expression of single notes, so these modulators react
// to channel 1 alone.
TEST_F(ControlModulatorTest, InMpeModeOnlyChannelOneCounts)
{
    auto m = makeModulator<ControlModulator>();
    auto wheel = makeModulator<PitchwheelModulator>();
    // The mode is switched after both modulators were made, so they have to follow the current
    // setting and not the one at construction.
    mc->getMidiAutomationHandler()->getMPEData().setMpeEnabled(true);

    m->handleEvent(controller(1, 0, 2));
    wheel->handleEvent(pitchBend(0, 2));
    EXPECT_EQ(m->getFollower().getTarget(), 1.0f);
    EXPECT_EQ(wheel->getFollower().getTarget(), 0.5f);

    m->handleEvent(controller(1, 0, 1));
    EXPECT_EQ(m->getFollower().getTarget(), 0.0f);

    mc->getMidiAutomationHandler()->getMPEData().setMpeEnabled(false);
    // The same channel 2 event that was ignored above now counts, which ties the difference to the
    // mode alone.
    wheel->handleEvent(pitchBend(0, 2));
    EXPECT_EQ(wheel->getFollower().getTarget(), 0.0f);
}

TEST_F(ControlModulatorTest, AttributesAndState)
{
    auto m = makeModulator<ControlModulator>();
    // Fractions are cut, not rounded: 74.9 is stored as 74.
    m->setAttribute(ControlModulator::ControllerNumber, 74.9f, None);
    m->setAttribute(ControlModulator::SmoothTime, 50.0f, None);
    m->setAttribute(ControlModulator::UseTable, 1.0f, None);
    EXPECT_EQ(m->getAttribute(ControlModulator::ControllerNumber), 74.0f);
    // An index without an attribute gives -1 here.
    EXPECT_EQ(m->getAttribute(5), -1.0f);
    EXPECT_EQ(m->getDefaultAttribute(2), 1.0f) << "the base default";

    const auto tree = m->saveToValueTree();
    auto copy = makeModulator<ControlModulator>();
    copy->loadFromValueTree(tree);
    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(tree));

    // the default value is restored before the table
    auto bare = tree.createCopy();
    bare.removeProperty("ControllerNumber", nullptr);
    copy->loadFromValueTree(bare);
    // A missing property loads as 0. It neither keeps the 74 that the copy held from the earlier
    // load nor falls back to a fresh modulator's number.
    EXPECT_EQ(copy->getAttribute(ControlModulator::ControllerNumber), 0.0f);

    auto wheel = makeModulator<PitchwheelModulator>();
    wheel->setAttribute(PitchwheelModulator::Inverted, 1.0f, None);
    const auto wheelTree = wheel->saveToValueTree();
    // The table is part of the saved state even though the test never sets UseTable on the wheel.
    EXPECT_TRUE(wheelTree.hasProperty("PitchwheelTableData"));
    auto wheelCopy = makeModulator<PitchwheelModulator>();
    wheelCopy->loadFromValueTree(wheelTree);
    EXPECT_TRUE(wheelCopy->saveToValueTree().isEquivalentTo(wheelTree));

    TimeVariantModulatorFactoryType f(Modulation::GainMode, parent);

    for (const auto* type : {"MidiController", "PitchWheel"})
    {
        // The factory returns a raw pointer that the caller has to delete, so it is wrapped at
        // once.
        std::unique_ptr<Processor> created(f.createProcessor(juce::Identifier(type), "C"));
        ASSERT_NE(created, nullptr) << type;
        EXPECT_EQ(created->getType().toString(), type);
    }
}

} // namespace
} // namespace test
} // namespace runa
