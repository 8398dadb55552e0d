#include "weavenet/hosting/ParameterRange.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

TEST(ParameterRange, Conversions)
{
    struct Case
    {
        const char* what;
        ParameterRange range;
        bool inverted;
        double position;
        double value;
    };

    const Case cases[] = {
        {"linear", {0.0, 10.0}, false, 0.25, 2.5},
        {"steps snap down", {0.0, 10.0, 1.0}, false, 0.55, 5.0},
        {"grid anchored at 0", {0.5, 10.5, 1.0}, false, 0.3, 3.0},
        {"inverted", {0.0, 10.0}, true, 0.0, 10.0},
        {"skewed", {20.0, 20000.0, 0.0, 0.2}, false, 0.5, 20.0 + 19980.0 * std::pow(0.5, 5.0)},
        {"skew ignores steps", {20.0, 20000.0, 100.0, 0.2}, false, 0.5, 20.0 + 19980.0 * std::pow(0.5, 5.0)},
    };

    for (const auto& c : cases)
    {
        auto r = c.range;
        r.inverted = c.inverted;
        EXPECT_NEAR(r.convertFrom0to1(c.position, true), c.value, 1e-9) << c.what;
    }

    // Inversion only counts when asked for.
    ParameterRange inverted(0.0, 10.0);
    inverted.inverted = true;
    EXPECT_DOUBLE_EQ(inverted.convertFrom0to1(0.0, false), 0.0);
    EXPECT_DOUBLE_EQ(inverted.convertTo0to1(2.0, true), 0.8);
    EXPECT_DOUBLE_EQ(inverted.convertTo0to1(2.0, false), 0.2);

    // A skewed range converts back without snapping, even with an interval.
    ParameterRange skewed(20.0, 20000.0, 100.0, 0.2);

    for (double p : {0.01, 0.3, 0.77, 1.0})
        EXPECT_NEAR(skewed.convertTo0to1(skewed.convertFrom0to1(p, true), true), p, 1e-9) << p;

    // A stepped value is snapped before it is normalised; nothing is clamped.
    ParameterRange stepped(0.0, 10.0, 2.0);
    EXPECT_DOUBLE_EQ(stepped.convertTo0to1(5.0, true), 0.4);
    EXPECT_DOUBLE_EQ(ParameterRange(0.0, 10.0).convertFrom0to1(1.5, true), 15.0);
}

TEST(ParameterRange, IdentityReturnsItsInput)
{
    ParameterRange r;
    r.checkIfIdentity();
    EXPECT_TRUE(r.identity);
    EXPECT_DOUBLE_EQ(r.convertFrom0to1(0.37, true), 0.37);
    EXPECT_DOUBLE_EQ(r.convertTo0to1(0.37, true), 0.37);

    for (auto change : {+[](ParameterRange& x) { x.end = 2.0; }, +[](ParameterRange& x) { x.skew = 0.5; },
                        +[](ParameterRange& x) { x.inverted = true; }})
    {
        ParameterRange other;
        change(other);
        other.checkIfIdentity();
        EXPECT_FALSE(other.identity);
    }
}

TEST(ParameterRange, FromScriptValues)
{
    auto object = [](std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::DynamicObject::Ptr o(new juce::DynamicObject());

        for (const auto& p : properties)
            o->setProperty(p.first, p.second);

        return juce::var(o.get());
    };

    struct Case
    {
        const char* what;
        juce::var value;
        double start, end, interval, skew;
        bool inverted;
    };

    const double middleSkew = std::log(0.5) / std::log(980.0 / 19980.0);

    const Case cases[] = {
        {"node names", object({{"MinValue", 0}, {"MaxValue", 10}, {"SkewFactor", 0.5}, {"Inverted", true}}), 0, 10, 0,
         0.5, true},
        {"node names with step", object({{"MinValue", 2}, {"MaxValue", 4}, {"StepSize", 0.5}}), 2, 4, 0.5, 1, false},
        {"node names win", object({{"MaxValue", 5}, {"max", 100}, {"min", 50}}), 0, 5, 0, 1, false},
        {"component names", object({{"min", 20}, {"max", 20000}, {"middlePosition", 1000}}), 20, 20000, 0, middleSkew,
         false},
        {"component step", object({{"min", 1}, {"max", 3}, {"stepSize", 1}}), 1, 3, 1, 1, false},
        {"start and end", object({{"Start", -1}, {"End", 1}, {"StepSize", 0.25}, {"Skew", 2}}), -1, 1, 0.25, 2, false},
        {"no known names", object({{"lower", 3}, {"Inverted", true}}), 0, 1, 0, 1, true},
        {"number", juce::var(5), 0, 1, 0, 1, false},
        {"text", juce::var("0..10"), 0, 1, 0, 1, false},
        {"array", juce::var(juce::Array<juce::var>{1, 2}), 0, 1, 0, 1, false},
    };

    for (const auto& c : cases)
    {
        const auto r = ParameterRange::fromScriptValue(c.value);
        EXPECT_DOUBLE_EQ(r.start, c.start) << c.what;
        EXPECT_DOUBLE_EQ(r.end, c.end) << c.what;
        EXPECT_DOUBLE_EQ(r.interval, c.interval) << c.what;
        EXPECT_DOUBLE_EQ(r.skew, c.skew) << c.what;
        EXPECT_EQ(r.inverted, c.inverted) << c.what;
        EXPECT_FALSE(r.symmetricSkew) << c.what;
        EXPECT_FALSE(r.identity) << c.what;
    }

    const auto inverted =
        ParameterRange::fromScriptValue(object({{"MinValue", 0}, {"MaxValue", 10}, {"Inverted", true}}));
    EXPECT_DOUBLE_EQ(inverted.convertFrom0to1(0.0, true), 10.0);
}

} // namespace
} // namespace runa
