/*
 * Checks how a ParameterDescription holds its id, float range, default value, value names and
 * callback, and how it converts to and from runa::ParameterRange and juce::ValueTree. Ranges come
 * in through the constructor, withRange() or a tree, and go out through toRange() or
 * toValueTree(), where swapped bounds stand for inversion. Each test builds its own objects, so
 * the tests share no state and can run in any order.
 */
#include "weavenet/hosting/ParameterDescription.h"

#include "tests/CostGrowth.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cmath>

namespace weavenet
{
namespace
{

// Looks at the whole array, not just its first character, so a partly copied id is noticed too.
bool idIsAllZero(const ParameterDescription& d)
{
    return std::all_of(std::begin(d.id), std::end(d.id), [](char c) { return c == 0; });
}

TEST(ParameterDescription, StoresShortIdsOnly)
{
    struct Case
    {
        juce::String id;
        bool stored;
        bool hasId;
    };

    // 31 characters is the longest id kept. At 32 nothing is copied, not even a shortened start,
    // yet hasId stays true: it tells that an id was given, not that getId() can return it.
    const Case cases[] = {
        {"Gain", true, true},
        {juce::String::repeatedString("x", 31), true, true},
        {juce::String::repeatedString("x", 32), false, true},
        {juce::String::repeatedString("x", 40), false, true},
        {"", false, false},
    };

    for (const auto& c : cases)
    {
        ParameterDescription d(c.id);
        EXPECT_EQ(d.hasId, c.hasId) << c.id;
        EXPECT_EQ(idIsAllZero(d), !c.stored) << c.id;
        EXPECT_EQ(d.getId(), c.stored ? c.id : juce::String()) << c.id;
        EXPECT_EQ(d.index, -1);
        EXPECT_EQ(d.defaultValue, 0.0f);
    }
}

TEST(ParameterDescription, RangeRoundTrip)
{
    runa::ParameterRange r(20.0, 20000.0, 0.5, 0.3);
    r.inverted = true;

    // 20, 20000 and 0.5 are exact as floats and compare with EXPECT_EQ; 0.3 is not, so the skew
    // needs a tolerance.
    ParameterDescription d("Freq", r);
    EXPECT_EQ(d.min, 20.0f);
    EXPECT_EQ(d.max, 20000.0f);
    EXPECT_EQ(d.interval, 0.5f);
    EXPECT_FLOAT_EQ(d.skew, 0.3f);
    EXPECT_TRUE(d.inverted);

    d.defaultValue = 440.0f;
    const auto back = d.toRange();
    EXPECT_EQ(back.start, 20.0);
    EXPECT_EQ(back.end, 20000.0);
    EXPECT_TRUE(back.inverted);
    EXPECT_FALSE(back.symmetricSkew);
    EXPECT_FALSE(back.identity);

    // withRange() keeps the default and leaves the original alone.
    const auto other = d.withRange(runa::ParameterRange(0.0, 1.0));
    EXPECT_EQ(other.max, 1.0f);
    EXPECT_FALSE(other.inverted);
    EXPECT_EQ(other.defaultValue, 440.0f);
    EXPECT_EQ(d.max, 20000.0f);
}

TEST(ParameterDescription, SkewForCentre)
{
    ParameterDescription d("Freq", runa::ParameterRange(20.0, 20000.0));
    // The skew solves 0.5 = ((1000 - 20) / (20000 - 20))^skew, about 0.23. It is held as a float,
    // so the way back to 1000 is only checked to within 0.1.
    d.setSkewForCentre(1000.0);
    EXPECT_FLOAT_EQ(d.skew, static_cast<float>(std::log(0.5) / std::log(980.0 / 19980.0)));
    EXPECT_NEAR(d.toRange().convertFrom0to1(0.5, false), 1000.0, 0.1);
}

TEST(ParameterDescription, ValueNamesMakeADiscreteRange)
{
    ParameterDescription d("Mode", runa::ParameterRange(5.0, 10.0, 0.0, 2.0));

    // One name is not enough for a choice: the name is stored but the range stays 5 to 10.
    d.setValueNames({"Only"});
    EXPECT_EQ(d.valueNames.size(), 1);
    EXPECT_EQ(d.min, 5.0f);
    EXPECT_EQ(d.max, 10.0f);

    d.inverted = true;
    // Four names give the indices 0 to 3 in steps of 1. The earlier skew of 2 and the inversion
    // are reset as well, or positions would not map evenly and in order onto the names.
    d.setValueNames({"A", "B", "C", "D"});
    EXPECT_EQ(d.min, 0.0f);
    EXPECT_EQ(d.max, 3.0f);
    EXPECT_EQ(d.interval, 1.0f);
    EXPECT_EQ(d.skew, 1.0f);
    EXPECT_FALSE(d.inverted);
}

TEST(ParameterDescription, CallbackNeedsObjectAndFunction)
{
    struct Target
    {
        void set(double v) { value = v; }
        double value = -1.0;
    };

    Target t;
    ParameterDescription d("P");

    d.call(1.0); // nothing set: nothing happens

    d.setCallback(&t, nullptr);
    d.call(2.0);
    EXPECT_EQ(t.value, -1.0);

    // The copy calls the same t, not a copy of it, so t must outlive every description that points
    // to it.
    d.setCallback<Target, &Target::set>(t);
    const auto copy = d;
    copy.call(3.0);
    EXPECT_EQ(t.value, 3.0);

    d.callbackObject = nullptr;
    d.call(4.0);
    EXPECT_EQ(t.value, 3.0);
}

TEST(ParameterDescription, ValueTreeRoundTrip)
{
    juce::ValueTree parameters("Parameters");
    // This sibling takes index 0, so the index 1 expected for p has to come from its real place in
    // the parent.
    parameters.appendChild(juce::ValueTree("Parameter"), nullptr);

    juce::ValueTree p("Parameter");
    p.setProperty("ID", "Cutoff", nullptr);
    // MinValue above MaxValue means inverted: the bounds are read as 20 to 10000 and swapped again
    // on writing.
    p.setProperty("MinValue", 10000.0, nullptr);
    p.setProperty("MaxValue", 20.0, nullptr);
    p.setProperty("SkewFactor", 0.25, nullptr);
    p.setProperty("Value", 500.0, nullptr);
    parameters.appendChild(p, nullptr);

    const auto d = ParameterDescription::fromValueTree(p);
    EXPECT_EQ(d.index, 1);
    EXPECT_EQ(d.getId(), "Cutoff");
    EXPECT_TRUE(d.hasId);
    EXPECT_EQ(d.min, 20.0f);
    EXPECT_EQ(d.max, 10000.0f);
    EXPECT_TRUE(d.inverted);
    EXPECT_EQ(d.skew, 0.25f);
    EXPECT_EQ(d.defaultValue, 500.0f);

    const auto v = d.toValueTree();
    EXPECT_EQ(v.getType(), juce::Identifier("Parameter"));
    EXPECT_EQ(v["ID"].toString(), "Cutoff");
    EXPECT_EQ(static_cast<double>(v["MinValue"]), 10000.0);
    EXPECT_EQ(static_cast<double>(v["MaxValue"]), 20.0);
    EXPECT_EQ(static_cast<double>(v["Value"]), 500.0);
    EXPECT_EQ(static_cast<double>(v["DefaultValue"]), 500.0);

    // A tree without an id and outside a parent.
    const auto bare = ParameterDescription::fromValueTree(juce::ValueTree("Parameter"));
    EXPECT_FALSE(bare.hasId);
    EXPECT_EQ(bare.index, -1);
    EXPECT_EQ(bare.max, 1.0f);
}

// A network's host reads its parameters in turn; each read must not search
// its place among the others.
TEST(ParameterDescription, ParametersReadInTurnCostTheirCount)
{
    const auto readAll = [](int count)
    {
        juce::ValueTree parameters("Parameters");

        for (int i = 0; i < count; ++i)
            parameters.appendChild(juce::ValueTree("Parameter").setProperty("ID", "p" + juce::String(i), nullptr),
                                   nullptr);

        for (int i = 0; i < count; ++i)
        {
            // Passing i spares the lookup among the siblings. With a search in each read, four
            // times the parameters would cost about sixteen times the work instead of four.
            const auto d = ParameterDescription::fromValueTree(parameters.getChild(i), i);
            ASSERT_EQ(d.index, i);
            ASSERT_EQ(d.getId(), "p" + juce::String(i));
        }
    };

    EXPECT_LT(runa::test::costGrowthAtFourTimes(readAll, 20000), runa::test::linearGrowthBound);
}

} // namespace
} // namespace weavenet
