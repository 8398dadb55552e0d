/*
 * Checks the parameter that stands between a host, which works with values from 0 to 1, and an
 * automation slot, which keeps its value in its own range. Slots are built from JSON and the
 * parameter attaches to one in its constructor. A call on the slot travels through the parameter
 * to the host's listeners, and a change by the host travels back through the inverse conversion
 * into the slot. The parameter has to detach from the slot when it is deleted, as the slot can
 * live longer.
 */
#include "modules/plugin/CustomAutomationParameter.h"

#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

using Slot = MainController::UserPresetHandler::CustomAutomationData;

// The slot gets an empty list of earlier slots and index 0, so the JSON given here cannot connect
// to another slot. Errors in it do not throw but show in getResult.
Slot::Ptr makeSlot(MainController& mc, const juce::String& json)
{
    return new Slot({}, &mc, 0, juce::JSON::parse(json));
}

/** Records what the host is told. */
struct HostListener : public juce::AudioProcessorParameter::Listener
{
    // Values are kept in the order they arrive, so the size of the list also tells how often the
    // host was called.
    void parameterValueChanged(int, float newValue) override { values.push_back(newValue); }
    void parameterGestureChanged(int, bool) override {}

    std::vector<float> values;
};

} // namespace

TEST(CustomAutomationParameter, ConvertsToTheHostRangeLikeTheToolkitRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    juce::NormalisableRange<float> linear(0.0f, 10.0f);
    juce::NormalisableRange<float> bipolar(-12.0f, 12.0f);
    juce::NormalisableRange<float> skewed(0.0f, 100.0f, 0.0f, 0.5f);
    // The symmetric skew bends the distance from the middle: 0.75 is half way from the middle to
    // the top, 0.5 squared is 0.25, and (1 + 0.25) / 2 gives 0.625.
    juce::NormalisableRange<float> symmetric(0.0f, 1.0f, 0.0f, 2.0f, true);
    // Start and end are equal, so a plain division by the length would be 0 / 0; the expected
    // answer is 0.
    juce::NormalisableRange<float> empty(5.0f, 5.0f);
    // The second function squares the value and does not limit it: 3 becomes 9, and the conversion
    // has to bring that down to 1.
    juce::NormalisableRange<float> custom(
        0.0f, 4.0f, [](float s, float e, float p) { return s + p * (e - s); },
        [](float, float, float v) { return v * v; });

    struct Case
    {
        const char* name;
        const juce::NormalisableRange<float>& range;
        float value;
        float expected;
    };

    // NaN and infinity are replaced by the value 0 before the conversion, not by the host value 0.
    // In the range -12 to 12 that is the middle, so 0.5 is expected.
    const Case cases[] = {
        {"linear quarter", linear, 2.5f, 0.25f},
        {"linear above", linear, 11.0f, 1.0f},
        {"linear below", linear, -1.0f, 0.0f},
        {"bipolar", bipolar, 6.0f, 0.75f},
        {"bipolar NaN is 0", bipolar, nan, 0.5f},
        {"bipolar infinity is 0", bipolar, inf, 0.5f},
        {"bipolar denormal is 0", bipolar, 1.0e-40f, 0.5f},
        {"skew 0.5 at 4", skewed, 4.0f, 0.2f},
        {"skew 0.5 at 25", skewed, 25.0f, 0.5f},
        {"skew 0.5 at 64", skewed, 64.0f, 0.8f},
        {"skew 0.5 above", skewed, 150.0f, 1.0f},
        {"symmetric skew above middle", symmetric, 0.75f, 0.625f},
        {"symmetric skew below middle", symmetric, 0.25f, 0.375f},
        {"symmetric skew at middle", symmetric, 0.5f, 0.5f},
        {"own function", custom, 0.5f, 0.25f},
        {"own function limited", custom, 3.0f, 1.0f},
        {"empty range", empty, 5.0f, 0.0f},
    };

    for (const auto& c : cases)
        EXPECT_NEAR(CustomAutomationParameter::convertToHostRange(c.range, c.value), c.expected, 1.0e-6f) << c.name;
}

TEST(CustomAutomationParameter, FollowsItsSlotThroughTheSkewedRange)
{
    MainController mc;

    // centre 25 of 0..100 gives the skew 0.5
    auto slot = makeSlot(mc, R"({"ID": "Drive", "min": 0, "max": 100, "middlePosition": 25, "connections": []})");
    ASSERT_TRUE(slot->getResult().wasOk()) << slot->getResult().getErrorMessage();

    CustomAutomationParameter parameter(slot);
    EXPECT_EQ(parameter.paramID, "Drive");
    EXPECT_EQ(parameter.getName(100), "Drive");

    HostListener host;
    parameter.addListener(&host);

    struct Case
    {
        float slotValue;
        float hostValue;
    };

    // With skew 0.5 the host value is the square root of the proportion: 4 of 100 is 0.04 and
    // gives 0.2. 250 lies above the range and is limited to 1. Neighbouring entries differ in
    // their host value, so each call is a real change.
    const Case cases[] = {{25.0f, 0.5f}, {4.0f, 0.2f}, {64.0f, 0.8f}, {100.0f, 1.0f}, {0.0f, 0.0f}, {250.0f, 1.0f}};

    for (const auto& c : cases)
    {
        host.values.clear();
        slot->call(c.slotValue, juce::sendNotificationSync);

        // told at once, on this thread, exactly once
        ASSERT_EQ(host.values.size(), 1u) << c.slotValue;
        EXPECT_NEAR(host.values.front(), c.hostValue, 1.0e-6f) << c.slotValue;
        EXPECT_NEAR(parameter.getValue(), c.hostValue, 1.0e-6f) << c.slotValue;
    }

    // values that reach the source without the slot's own checks are sanitized
    host.values.clear();
    // The last case left the host at 1, so the 0 expected here is a new value that must be
    // reported.
    slot->getValueSource().setValue(std::numeric_limits<float>::quiet_NaN(),
                                    dispatch::DispatchType::sendNotificationSync);
    ASSERT_EQ(host.values.size(), 1u);
    EXPECT_EQ(host.values.front(), 0.0f);

    // host is declared after parameter and so is destroyed before it; without this line the
    // parameter would be left with a dangling listener.
    parameter.removeListener(&host);
}

TEST(CustomAutomationParameter, HostChangesDriveTheSlotWithoutEcho)
{
    MainController mc;
    auto slot = makeSlot(mc, R"({"ID": "Mix", "min": 0, "max": 100, "middlePosition": 25, "connections": []})");
    CustomAutomationParameter parameter(slot);

    HostListener host;
    parameter.addListener(&host);

    parameter.setValueNotifyingHost(0.5f);

    // The way back squares the proportion: 0.5 * 0.5 * 100 = 25.
    EXPECT_NEAR(slot->getLastValue(), 25.0f, 1.0e-4f);
    EXPECT_NEAR(slot->getValueSource().getValue(), 25.0f, 1.0e-4f);
    EXPECT_NEAR(parameter.getValue(), 0.5f, 1.0e-6f);

    // the host's own change and the slot's echo of it; no loop beyond that
    ASSERT_LE(host.values.size(), 2u);

    // An echo converted without the skew would arrive as 25 / 100 = 0.25 and fail here.
    for (auto v : host.values)
        EXPECT_NEAR(v, 0.5f, 1.0e-6f);

    parameter.removeListener(&host);
}

TEST(CustomAutomationParameter, AnswersHostQueriesFromTheSlot)
{
    MainController mc;
    Slot::List slots;
    slots.add(new Slot(slots, &mc, 0, juce::JSON::parse(R"({"ID": "Gain", "min": 0, "max": 10, "connections": []})")));
    // The connection names its target by id, which is looked up in the list passed in, so "Gain"
    // has to be added to slots before this slot is built.
    slots.add(new Slot(
        slots, &mc, 1,
        juce::JSON::parse(R"({"ID": "Both", "min": 0, "max": 10, "connections": [{"automationId": "Gain"}]})")));
    ASSERT_TRUE(slots[1]->getResult().wasOk()) << slots[1]->getResult().getErrorMessage();

    CustomAutomationParameter plain(slots[0]);
    CustomAutomationParameter meta(slots[1]);

    EXPECT_FALSE(plain.isMetaParameter());
    EXPECT_TRUE(meta.isMetaParameter());

    // a value stored without notification still shows to the host
    slots[0]->call(7.5f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ(plain.getValue(), 0.75f);
    EXPECT_EQ(plain.getDefaultValue(), 0.0f);

    // The text shows the host value itself and not the slot's value, which would be 2.5 in the
    // range 0 to 10. That lets getValueForText read it straight back.
    EXPECT_EQ(plain.getText(0.25f, 100), "0.25");
    EXPECT_FLOAT_EQ(plain.getValueForText(plain.getText(0.25f, 100)), 0.25f);
}

TEST(CustomAutomationParameter, StopsListeningWhenDeleted)
{
    MainController mc;
    auto slot = makeSlot(mc, R"({"ID": "Tone", "connections": []})");

    {
        // The inner block ends the parameter's life while the slot lives on, which is what the
        // call after it needs.
        CustomAutomationParameter parameter(slot);
        slot->call(0.5f, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(parameter.getValue(), 0.5f);
    }

    // no listener left that points to the deleted parameter
    slot->call(0.25f, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(slot->getLastValue(), 0.25f);
}

} // namespace test
} // namespace runa
