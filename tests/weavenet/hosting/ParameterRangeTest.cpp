/*
 * Pins down how a ParameterRange maps between 0..1 positions and values, and how it is read from
 * and written to value trees, script objects and display text. Most tests run a table of cases
 * whose label is printed on failure. Trees and objects are addressed through numbered id sets,
 * each with its own property names and its own way of marking inversion, so a range must be read
 * with the set it was stored with. The expected results cover odd input as well: missing
 * properties, equal or swapped bounds, out-of-range skews, NaN and infinity.
 */
#include "weavenet/hosting/ParameterRange.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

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

    // Snapping drops the part beyond the last step toward zero: 0.55 gives 5.5 and then 5, while
    // -5.5 becomes -5. Steps count from 0 and not from the start, so 0.5 + 0.3 * 10 = 3.5 lands on
    // 3. A skew of 0.2 raises the position to the power 1 / 0.2 = 5, so 0.5 gives 20 + 19980 / 32
    // = 644.375, which a step of 100 leaves as it is.
    const Case cases[] = {
        {"linear", {0.0, 10.0}, false, 0.25, 2.5},
        {"steps snap down", {0.0, 10.0, 1.0}, false, 0.55, 5.0},
        {"grid anchored at 0", {0.5, 10.5, 1.0}, false, 0.3, 3.0},
        {"value on a fine step", {0.0, 1.0, 0.01}, false, 0.5, 0.5},
        {"negative values snap toward zero", {-10.0, 0.0, 1.0}, false, 0.45, -5.0},
        {"inverted", {0.0, 10.0}, true, 0.0, 10.0},
        {"skewed", {20.0, 20000.0, 0.0, 0.2}, false, 0.5, 20.0 + 19980.0 * std::pow(0.5, 5.0)},
        {"skew ignores steps", {20.0, 20000.0, 100.0, 0.2}, false, 0.5, 20.0 + 19980.0 * std::pow(0.5, 5.0)},
    };

    for (const auto& c : cases)
    {
        auto r = c.range;
        // Inversion is a plain field, not a constructor argument in these cases, so it is set on a
        // copy.
        r.inverted = c.inverted;
        EXPECT_NEAR(r.convertFrom0to1(c.position, true), c.value, 1e-9) << c.what;
    }

    // Inversion only counts when asked for.
    ParameterRange inverted(0.0, 10.0);
    inverted.inverted = true;
    EXPECT_DOUBLE_EQ(inverted.convertFrom0to1(0.0, false), 0.0);
    // 2 lies at 0.2 of the range, and inversion mirrors that to 1 - 0.2 = 0.8.
    EXPECT_DOUBLE_EQ(inverted.convertTo0to1(2.0, true), 0.8);
    EXPECT_DOUBLE_EQ(inverted.convertTo0to1(2.0, false), 0.2);

    // A skewed range converts back without snapping, even with an interval.
    ParameterRange skewed(20.0, 20000.0, 100.0, 0.2);

    for (double p : {0.01, 0.3, 0.77, 1.0})
        EXPECT_NEAR(skewed.convertTo0to1(skewed.convertFrom0to1(p, true), true), p, 1e-9) << p;

    // A stepped value is snapped before it is normalised; nothing is clamped.
    ParameterRange stepped(0.0, 10.0, 2.0);
    // With steps of 2, 5 snaps to 4 and so gives 0.4. Position 1.5 goes past the end to 15, so
    // callers that need a bounded value have to limit it themselves.
    EXPECT_DOUBLE_EQ(stepped.convertTo0to1(5.0, true), 0.4);
    EXPECT_DOUBLE_EQ(ParameterRange(0.0, 10.0).convertFrom0to1(1.5, true), 15.0);
}

TEST(ParameterRange, IdentityReturnsItsInput)
{
    ParameterRange r;
    // The flag is worked out here from the current fields, so call this again after changing one.
    r.checkIfIdentity();
    EXPECT_TRUE(r.identity);
    EXPECT_DOUBLE_EQ(r.convertFrom0to1(0.37, true), 0.37);
    EXPECT_DOUBLE_EQ(r.convertTo0to1(0.37, true), 0.37);

    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // hold three different types and could not be deduced. Each change alone is enough to end the
    // identity.
    for (auto change : {+[](ParameterRange& x) { x.end = 2.0; }, +[](ParameterRange& x) { x.skew = 0.5; },
                        +[](ParameterRange& x) { x.inverted = true; }})
    {
        ParameterRange other;
        change(other);
        other.checkIfIdentity();
        EXPECT_FALSE(other.identity);
    }
}

/** What the readers of stored and script ranges fill; neither sets the
    symmetric skew. */
struct ReadRange
{
    double start, end, interval, skew;
    bool inverted;
};

// The label is added to each message because the tables call this from one place, where a line
// number alone would not tell the failing case.
void expectReadRange(const ParameterRange& r, const ReadRange& expected, const char* what)
{
    EXPECT_DOUBLE_EQ(r.start, expected.start) << what;
    EXPECT_DOUBLE_EQ(r.end, expected.end) << what;
    EXPECT_DOUBLE_EQ(r.interval, expected.interval) << what;
    EXPECT_DOUBLE_EQ(r.skew, expected.skew) << what;
    EXPECT_EQ(r.inverted, expected.inverted) << what;
    EXPECT_FALSE(r.symmetricSkew) << what;
}

TEST(ParameterRange, FromScriptValues)
{
    auto object = [](std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::DynamicObject::Ptr o(new juce::DynamicObject());

        for (const auto& p : properties)
            o->setProperty(p.first, p.second);

        // The var takes its own reference to the object, which therefore survives when o goes out
        // of scope.
        return juce::var(o.get());
    };

    struct Case
    {
        const char* what;
        juce::var value;
        ReadRange expected;
    };

    // The skew that puts 1000 at position 0.5 of 20 to 20000: (1000 - 20) / (20000 - 20) raised to
    // it gives 0.5.
    const double middleSkew = std::log(0.5) / std::log(980.0 / 19980.0);

    // The name sets are not mixed: once MaxValue is found, min and max are ignored, and the start
    // falls back to 0 and not to 50. Start and End go with StepSize here, unlike in the id sets
    // for trees. Inverted counts even when no bound is recognised, and a value that is not an
    // object gives the default range of 0 to 1.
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
        expectReadRange(r, c.expected, c.what);
        // The reader leaves the flag unset even for a plain 0 to 1 range; only the speed of a
        // conversion could depend on it, not its result.
        EXPECT_FALSE(r.identity) << c.what;
    }

    const auto inverted =
        ParameterRange::fromScriptValue(object({{"MinValue", 0}, {"MaxValue", 10}, {"Inverted", true}}));
    EXPECT_DOUBLE_EQ(inverted.convertFrom0to1(0.0, true), 10.0);
}

// Properties that are not listed stay absent from the tree, so the cases also show which defaults
// the reader fills in.
juce::ValueTree makeRangeTree(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree v("Parameter");

    for (const auto& p : properties)
        v.setProperty(p.first, p.second, nullptr);

    return v;
}

TEST(ParameterRange, RangeIdSets)
{
    auto names = [](int set, bool withValue)
    {
        juce::StringArray s;

        for (const auto& id : ParameterRange::getRangeIds(set, withValue))
            s.add(id.toString());

        return s.joinIntoString(",");
    };

    // A set number outside 0 to 3 gives an empty list, even when the value id is asked for.
    EXPECT_EQ(names(0, false), "MinValue,MaxValue,StepSize,SkewFactor");
    EXPECT_EQ(names(1, false), "min,max,stepSize,middlePosition");
    EXPECT_EQ(names(2, false), "Start,End,Interval,Skew");
    EXPECT_EQ(names(3, true), "FullStart,FullEnd,Interval,Skew,Value");
    EXPECT_EQ(names(4, true), "");
    EXPECT_EQ(names(-1, false), "");

    // Called with the id alone, this matches only the names of set 0, and the value id does not
    // count as part of the range.
    EXPECT_TRUE(ParameterRange::isRangeId("SkewFactor"));
    EXPECT_FALSE(ParameterRange::isRangeId("min"));
    EXPECT_FALSE(ParameterRange::isRangeId("Value"));
}

TEST(ParameterRange, ReadsStoredRanges)
{
    struct Case
    {
        const char* what;
        juce::ValueTree tree;
        int idSet;
        ReadRange expected;
    };

    // Stored values are repaired while reading. Equal bounds of 5 are widened to 5.01, so the
    // range never has zero width to divide by. Steps are limited to 1 and skews to 0.001 to 100. A
    // middle position at or beyond a bound has no usable skew and ends at one of those limits: -5
    // gives 0.001 and the end itself gives 100. Inversion comes from swapped bounds in the node
    // set, but from the Inverted property in the Start and End set.
    const Case cases[] = {
        {"equal bounds", makeRangeTree({{"MinValue", 5}, {"MaxValue", 5}}), 0, 5, 5.01, 0, 1, false},
        {"swapped bounds", makeRangeTree({{"MinValue", 10}, {"MaxValue", 0}}), 0, 0, 10, 0, 1, true},
        {"step above 1", makeRangeTree({{"MaxValue", 10}, {"StepSize", 2}}), 0, 0, 10, 1, 1, false},
        {"skew 0", makeRangeTree({{"SkewFactor", 0}}), 0, 0, 1, 0, 0.001, false},
        {"skew 500", makeRangeTree({{"SkewFactor", 500}}), 0, 0, 1, 0, 100, false},
        {"node sets ignore Inverted", makeRangeTree({{"Inverted", true}}), 0, 0, 1, 0, 1, false},
        {"component names", makeRangeTree({{"min", 20}, {"max", 20000}, {"middlePosition", 1000}}), 1, 20, 20000, 0,
         std::log(0.5) / std::log(980.0 / 19980.0), false},
        {"middle clamped to start", makeRangeTree({{"min", 0}, {"max", 10}, {"middlePosition", -5}}), 1, 0, 10, 0,
         0.001, false},
        {"middle on the end", makeRangeTree({{"min", 0}, {"max", 10}, {"middlePosition", 10}}), 1, 0, 10, 0, 100,
         false},
        {"start and end", makeRangeTree({{"Start", 2}, {"End", 4}, {"Interval", 0.5}, {"Skew", 3}, {"Inverted", 1}}), 2,
         2, 4, 0.5, 3, true},
        {"full start and end", makeRangeTree({{"FullStart", -1}, {"FullEnd", 1}}), 3, -1, 1, 0, 1, false},
        {"unknown set", makeRangeTree({{"MinValue", 3}}), 7, 0, 1, 0, 1, false},
    };

    for (const auto& c : cases)
    {
        expectReadRange(ParameterRange::fromValueTree(c.tree, c.idSet), c.expected, c.what);
    }
}

TEST(ParameterRange, StoresRanges)
{
    // The step of 0.5 is below the limit of 1 that reading applies, so the range can come back
    // unchanged.
    ParameterRange inverted(0.0, 10.0, 0.5, 2.0);
    inverted.inverted = true;

    // Node parameters store inversion as swapped bounds.
    juce::ValueTree node("Parameter");
    ParameterRange::storeToValueTree(node, inverted, nullptr, ParameterRange::NodeParameters);
    EXPECT_EQ(static_cast<double>(node["MinValue"]), 10.0);
    EXPECT_EQ(static_cast<double>(node["MaxValue"]), 0.0);
    EXPECT_FALSE(node.hasProperty("Inverted"));
    EXPECT_TRUE(ParameterRange::isInverted(node, ParameterRange::NodeParameters));
    // Without a set argument the tree is read with the node names, which turns the swapped bounds
    // back into 0 to 10 plus the flag.
    EXPECT_TRUE(ParameterRange::fromValueTree(node) == inverted);

    for (int set : {ParameterRange::StartEnd, ParameterRange::FullStartEnd})
    {
        juce::ValueTree v("Range");
        ParameterRange::storeToValueTree(v, inverted, nullptr, set);
        EXPECT_TRUE(static_cast<bool>(v["Inverted"])) << set;
        EXPECT_TRUE(ParameterRange::isInverted(v, set)) << set;
        EXPECT_TRUE(ParameterRange::fromValueTree(v, set) == inverted) << set;
    }

    // Script components store the middle position, so the skew reads back.
    for (double skew : {1.0, 0.3})
    {
        // The middle is 10010 for skew 1 and about 2002.3 for skew 0.3. It has to be stored
        // unrounded despite the step of 1, or the skew would miss the tolerance of 1e-9.
        ParameterRange r(20.0, 20000.0, 1.0, skew);
        juce::ValueTree v("Component");
        ParameterRange::storeToValueTree(v, r, nullptr, ParameterRange::ScriptComponents);
        EXPECT_NEAR(ParameterRange::fromValueTree(v, ParameterRange::ScriptComponents).skew, skew, 1e-9) << skew;
    }

    juce::UndoManager um;
    // These are set without the undo manager, so the removal below is the only thing that undo()
    // can take back.
    node.setProperty("Enabled", true, nullptr);
    node.setProperty("ID", "Gain", nullptr);
    // Enabled goes together with the range properties; only ID is left.
    ParameterRange::removeRangeProperties(node, &um, ParameterRange::NodeParameters);
    EXPECT_EQ(node.getNumProperties(), 1);
    EXPECT_TRUE(node.hasProperty("ID"));
    um.undo();
    EXPECT_TRUE(node.hasProperty("Enabled") && node.hasProperty("SkewFactor"));

    // An invalid tree has no properties and counts as not inverted.
    EXPECT_FALSE(ParameterRange::isInverted(juce::ValueTree(), ParameterRange::StartEnd));
}

TEST(ParameterRange, ScriptObjects)
{
    ParameterRange inverted(1.0, 3.0, 0.25, 1.5);
    inverted.inverted = true;

    juce::var empty;
    // A var that holds no object is given a new one, so callers can pass an empty var.
    ParameterRange::storeToVar(empty, inverted, ParameterRange::StartEnd);
    ASSERT_NE(empty.getDynamicObject(), nullptr);
    EXPECT_EQ(static_cast<double>(empty["Start"]), 1.0);
    EXPECT_TRUE(static_cast<bool>(empty["Inverted"]));

    // Objects carry no inversion into the range except through swapped node bounds.
    const auto read = ParameterRange::fromVar(empty, ParameterRange::StartEnd);
    EXPECT_EQ(read.start, 1.0);
    EXPECT_EQ(read.skew, 1.5);
    EXPECT_FALSE(read.inverted);

    juce::var node;
    // The bounds are written as 3 and 1, and reading recognises the inversion by their order, so
    // this set keeps it where the Start and End names do not.
    ParameterRange::storeToVar(node, inverted, ParameterRange::NodeParameters);
    EXPECT_EQ(static_cast<double>(node["MinValue"]), 3.0);
    EXPECT_TRUE(ParameterRange::fromVar(node, ParameterRange::NodeParameters) == inverted);

    EXPECT_TRUE(ParameterRange::fromVar(juce::var(5), ParameterRange::NodeParameters) == ParameterRange());
}

TEST(ParameterRange, EqualityAndTolerance)
{
    const ParameterRange a(0.0, 10.0, 0.1, 0.5);

    auto b = a;
    EXPECT_TRUE(a == b);
    // The symmetric skew takes no part in the comparison, so equal ranges can still differ in it.
    b.symmetricSkew = true;
    EXPECT_TRUE(a == b);

    b = a;
    b.inverted = true;
    EXPECT_FALSE(a == b);
    // Inversion has to match exactly; no tolerance makes up for it.
    EXPECT_FALSE(a.equalsWithTolerance(b, 100.0));

    auto nan = a;
    // NaN differs from itself, so a range that holds one is not even equal to itself.
    nan.skew = std::nan("");
    EXPECT_FALSE(nan == nan);

    struct Case
    {
        const char* what;
        ParameterRange other;
        double tolerance;
        bool expected;
    };

    // The tolerance applies to each number separately and by its size, so -0.1 accepts a
    // difference of 0.05. The difference must be smaller than the tolerance: 0.2 against 0.1 with
    // a tolerance of 0.1 fails.
    const Case cases[] = {
        {"close", {0.001, 10.002, 0.1, 0.5}, 0.01, true},
        {"end too far", {0.0, 10.5, 0.1, 0.5}, 0.1, false},
        {"negative tolerance", {0.0, 10.05, 0.1, 0.5}, -0.1, true},
        {"skew too far", {0.0, 10.0, 0.1, 0.6}, 0.05, false},
        {"tolerance equals difference", {0.0, 10.0, 0.2, 0.5}, 0.1, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(a.equalsWithTolerance(c.other, c.tolerance), c.expected) << c.what;
}

TEST(ParameterRange, DisplayString)
{
    // The step decides the decimals: -log10(0.01) = 2. Without a step, a range wider than 2 gets
    // one decimal and a narrower one gets two.
    ParameterRange fine(0.0, 1.0, 0.01);
    EXPECT_EQ(fine.toDisplayString(), "[0.00 - 0.50 - 1.00]");

    EXPECT_EQ(ParameterRange(0.0, 100.0).toDisplayString(), "[0.0 - 50.0 - 100.0]");
    EXPECT_EQ(ParameterRange(0.0, 2.0).toDisplayString(), "[0.00 - 1.00 - 2.00]");
    // The middle is position 0.5 converted to a value. Steps of 1 or more leave no decimals, as
    // the count is not allowed below 0.
    EXPECT_EQ(ParameterRange(0.0, 10.0, 1.0).toDisplayString(), "[0 - 5 - 10]");
    EXPECT_EQ(ParameterRange(0.0, 1000.0, 100.0).toDisplayString(), "[0 - 500 - 1000]");

    // No decimals means none, whatever the magnitude; skewed middles are not snapped.
    EXPECT_EQ(ParameterRange(0.0, 1.0e7, 1.0).toDisplayString(), "[0 - 5000000 - 10000000]");
    EXPECT_EQ(ParameterRange(0.0, 16.0, 1.0, 0.5).toDisplayString(), "[0 - 4 - 16]");
    // The middle is 11 * 0.5^2 = 2.75 and prints as 3 because formatting rounds it; snapping to
    // the step would have given 2.
    EXPECT_EQ(ParameterRange(0.0, 11.0, 1.0, 0.5).toDisplayString(), "[0 - 3 - 11]");

    ParameterRange inverted(0.0, 10.0, 1.0);
    inverted.inverted = true;
    // Inversion swaps the printed ends, so the text runs from position 0 to position 1.
    EXPECT_EQ(inverted.toDisplayString(), "[10 - 5 - 0]");

    ParameterRange identity;
    identity.checkIfIdentity();
    EXPECT_EQ(identity.toDisplayString(), "[0.00 - 0.50 - 1.00]");

    // the extremes a stored range may hold, as a "C" locale stream writes them
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const ParameterRange extremes[] = {
        {-1.0e300, 1.0e300, 1.0}, {0.0, 1.0e-3, 1.0e-15}, {-0.0, 0.0}, {-inf, inf}, {nan, 1.0}, {0.125, 0.375, 0.25}};

    for (const auto& r : extremes)
    {
        // The count is cut to a whole number: a step of 0.25 gives 0.6 and so no decimals, and
        // 0.125 to 0.375 prints as 0 throughout. jmax makes an end below the start count as zero
        // width.
        const int decimals = r.interval != 0.0 ? static_cast<int>(juce::jlimit(0.0, 15.0, -std::log10(r.interval)))
                                               : ((juce::jmax(r.end, r.start) - r.start) > 2.0 ? 1 : 2);
        const auto write = [decimals](double v)
        {
            std::ostringstream o;
            // A new stream takes the global locale, which could bring a decimal comma or digit
            // grouping into the expected text.
            o.imbue(std::locale::classic());
            o << std::fixed << std::setprecision(decimals) << v;
            return o.str();
        };

        // None of these ranges is inverted, so the start can be written first. The middle comes
        // from the range itself, which leaves only the formatting under test here.
        const auto expected =
            "[" + write(r.start) + " - " + write(r.convertFrom0to1(0.5, true)) + " - " + write(r.end) + "]";
        EXPECT_EQ(r.toDisplayString().toStdString(), expected);
    }
}

} // namespace
} // namespace runa
