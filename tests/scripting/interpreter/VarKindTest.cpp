/*
 * Compares VarKind's quick tests, conversions, comparison, assignment and swap for juce::var with
 * what var itself answers, over tables that mix the kinds of value. Some functions may decline:
 * clearIfPlain() and assignIfPlain() return false for texts and objects, and plainEquals() has a
 * negative result for pairs it cannot tell. The tests therefore check the answer and also that a
 * declined clear or assignment changed nothing. Where numbers are converted to integers, the
 * expected results are written out in the table.
 */
#include "scripting/interpreter/VarKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace runa
{
namespace
{

TEST(VarKind, AgreesWithTheVarOwnTestsAndConversions)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());

    // 5000000000 lies above the int range, and zero appears as int, int64 and double, so that
    // equal numbers of different kinds have to be told apart.
    const juce::var values[] = {juce::var(),
                                juce::var::undefined(),
                                juce::var(true),
                                juce::var(false),
                                juce::var(0),
                                juce::var(-3),
                                juce::var(static_cast<juce::int64>(0)),
                                juce::var(std::numeric_limits<juce::int64>::min()),
                                juce::var(static_cast<juce::int64>(5000000000)),
                                juce::var(0.0),
                                juce::var(-2.75),
                                juce::var(std::numeric_limits<double>::infinity()),
                                juce::var("12"),
                                juce::var(juce::Array<juce::var>{1, 2}),
                                juce::var(o.get())};

    for (const auto& v : values)
    {
        SCOPED_TRACE(v.toString());
        EXPECT_EQ(VarKind::isInt64(v), v.isInt64());
        EXPECT_EQ(VarKind::isDouble(v), v.isDouble());
        EXPECT_EQ(VarKind::isUndefined(v), v.isUndefined());
        EXPECT_EQ(VarKind::isTrue(v), static_cast<bool>(v));
        EXPECT_EQ(VarKind::isString(v), v.isString());

        // Only values that hold nothing to let go of are cleared.
        auto copy = v;
        // Works on a copy, as v is still the reference for the checks that follow.
        const bool cleared = VarKind::clearIfPlain(copy);
        EXPECT_EQ(cleared, !(v.isString() || v.isObject() || v.isArray()));
        EXPECT_EQ(VarKind::holdsNothing(v), cleared);

        if (cleared)
            EXPECT_TRUE(copy.isVoid());
        else
            EXPECT_TRUE(copy.hasSameTypeAs(v) && copy.toString() == v.toString());

        juce::int64 integer = 0;
        // Both integer kinds are accepted and widened to int64; a bool or a double such as -2.75
        // is refused.
        EXPECT_EQ(VarKind::getInteger(v, integer), v.isInt() || v.isInt64());

        if (v.isInt() || v.isInt64())
        {
            EXPECT_EQ(integer, static_cast<juce::int64>(v));
        }

        // int64Of() and doubleOf() are asked only once the kind is known.
        if (v.isInt64())
        {
            EXPECT_EQ(VarKind::int64Of(v), static_cast<juce::int64>(v));
        }

        if (v.isDouble())
        {
            EXPECT_EQ(VarKind::doubleOf(v), static_cast<double>(v));
        }

        // Arrays are objects to var, but not of the object kind.
        if (!v.isArray())
        {
            // For a value that holds no object both sides give null.
            EXPECT_EQ(VarKind::objectOf(v), v.getObject());
        }
    }
}

TEST(VarKind, ANumberBecomesTheNearestInteger)
{
    constexpr auto intMin = std::numeric_limits<int>::min();
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto int64Min = std::numeric_limits<juce::int64>::min();
    constexpr auto int64Max = std::numeric_limits<juce::int64>::max();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    struct Case
    {
        juce::var value;
        int asInt;
        juce::int64 asInt64;
    };

    // Fractions are cut towards zero: -2.75 gives -2. Values beyond a type's range stop at its
    // limit, so 5000000000 becomes 2147483647 as int but stays whole as int64. In a text, leading
    // spaces are skipped and reading stops at the first character that is no digit: "  -7x" gives
    // -7. "+5" gives 0, because only a minus is taken as a sign. Not-a-number, void, undefined and
    // arrays give 0.
    const Case cases[] = {
        {-3, -3, -3},
        {static_cast<juce::int64>(5000000000), intMax, 5000000000},
        {int64Min, intMin, int64Min},
        {-2.75, -2, -2},
        {2147483647.9, intMax, 2147483647},
        {-2147483648.9, intMin, -2147483648},
        {1e300, intMax, int64Max},
        {-1e300, intMin, int64Min},
        {9.3e18, intMax, int64Max},
        {infinity, intMax, int64Max},
        {-infinity, intMin, int64Min},
        {std::nan(""), 0, 0},
        {"12", 12, 12},
        {"  -7x", -7, -7},
        {"-99999999999", intMin, -99999999999},
        {"99999999999999999999999", intMax, int64Max},
        {"-99999999999999999999999", intMin, int64Min},
        {"+5", 0, 0},
        {true, 1, 1},
        {juce::var(), 0, 0},
        {juce::var::undefined(), 0, 0},
        {juce::Array<juce::var>{1, 2}, 0, 0},
    };

    // C++ leaves a cast from double undefined when the number does not fit the target, so the rows
    // with 1e300, infinity and NaN pin down answers that a bare cast would not guarantee.
    for (const auto& c : cases)
    {
        EXPECT_EQ(VarKind::toInt(c.value), c.asInt) << c.value.toString();
        EXPECT_EQ(VarKind::toInt64(c.value), c.asInt64) << c.value.toString();
    }
}

TEST(VarKind, PlainEqualsIsTheVarOwnComparisonWhereItTells)
{
    // 1.0 + 1e-17 rounds to exactly 1.0, and the two accented texts have the same length and
    // differ only in their last byte.
    const juce::var values[] = {juce::var(),
                                juce::var::undefined(),
                                1,
                                2,
                                static_cast<juce::int64>(1),
                                1.0,
                                1.0 + 1e-17,
                                1.5,
                                true,
                                false,
                                "1",
                                "abc",
                                "abd",
                                std::numeric_limits<double>::infinity(),
                                juce::String::fromUTF8("ab\xc3\xa9"),
                                juce::String::fromUTF8("ab\xc3\xa8"),
                                juce::Array<juce::var>{}};

    for (const auto& a : values)
    {
        for (const auto& b : values)
        {
            for (const bool sameType : {false, true})
            {
                const int quick = VarKind::plainEquals(a, b, sameType);

                // A negative result means that the pair was not decided and var itself has to be
                // asked; 1 means equal and 0 different.
                if (quick >= 0)
                {
                    EXPECT_EQ(quick == 1, sameType ? a.equalsWithSameType(b) : a.equals(b))
                        << a.toString() << " and " << b.toString();
                }
            }
        }
    }

    // one kind: told at once
    EXPECT_EQ(VarKind::plainEquals(juce::var(7), juce::var(7), false), 1);
    // The fixed answers here make sure that plainEquals() does not pass the loop above by
    // declining every pair.
    EXPECT_EQ(VarKind::plainEquals(juce::var("abc"), juce::var("abd"), false), 0);
    EXPECT_EQ(VarKind::plainEquals(juce::var(1), juce::var(1.0), true), 0);
}

TEST(VarKind, PlainAssignmentsCopyLikeVarAndLeaveOthersToIt)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());
    const juce::var values[] = {juce::var(),
                                juce::var::undefined(),
                                juce::var(false),
                                juce::var(7),
                                juce::var(static_cast<juce::int64>(-5000000000)),
                                juce::var(0.5),
                                juce::var("x"),
                                juce::var(o.get())};

    for (const auto& from : values)
    {
        for (const auto& to : values)
        {
            auto slot = to;
            const bool plain = !(from.isString() || from.isObject() || to.isString() || to.isObject());
            EXPECT_EQ(VarKind::assignIfPlain(slot, from), plain) << from.toString() << " into " << to.toString();

            // A refused assignment leaves slot as it was.
            const auto& expected = plain ? from : to;
            EXPECT_TRUE(slot.hasSameTypeAs(expected) && slot.toString() == expected.toString());
        }
    }

    // One reference is o itself, the other the last entry of values. A copy in slot that was not
    // released, or released twice, would change the count.
    EXPECT_EQ(o->getReferenceCount(), 2);
}

TEST(VarKind, SwapExchangesValuesAndKeepsTheirOwners)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());
    juce::var a(o.get()), b("text");

    VarKind::swap(a, b);
    EXPECT_EQ(b.getObject(), o.get());
    EXPECT_EQ(a.toString(), "text");
    // The reference moves along with the pointer, so the swap leaves the count alone.
    EXPECT_EQ(o->getReferenceCount(), 2);

    VarKind::swap(a, a);
    EXPECT_EQ(a.toString(), "text");

    // b owns the reference now; dropping it leaves only o.
    b = juce::var();
    EXPECT_EQ(o->getReferenceCount(), 1);
}

} // namespace
} // namespace runa
