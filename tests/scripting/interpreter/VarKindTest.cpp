#include "scripting/interpreter/VarKind.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

TEST(VarKind, AgreesWithTheVarOwnTestsAndConversions)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());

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
        EXPECT_EQ(VarKind::toInt(v), static_cast<int>(v));
        EXPECT_EQ(VarKind::isTrue(v), static_cast<bool>(v));
        EXPECT_EQ(VarKind::isString(v), v.isString());

        // Only values that hold nothing to let go of are cleared.
        auto copy = v;
        const bool cleared = VarKind::clearIfPlain(copy);
        EXPECT_EQ(cleared, !(v.isString() || v.isObject() || v.isArray()));
        EXPECT_EQ(VarKind::holdsNothing(v), cleared);

        if (cleared)
            EXPECT_TRUE(copy.isVoid());
        else
            EXPECT_TRUE(copy.hasSameTypeAs(v) && copy.toString() == v.toString());

        juce::int64 integer = 0;
        EXPECT_EQ(VarKind::getInteger(v, integer), v.isInt() || v.isInt64());

        if (v.isInt() || v.isInt64())
        {
            EXPECT_EQ(integer, static_cast<juce::int64>(v));
        }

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
            EXPECT_EQ(VarKind::objectOf(v), v.getObject());
        }
    }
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

            const auto& expected = plain ? from : to;
            EXPECT_TRUE(slot.hasSameTypeAs(expected) && slot.toString() == expected.toString());
        }
    }

    EXPECT_EQ(o->getReferenceCount(), 2);
}

TEST(VarKind, SwapExchangesValuesAndKeepsTheirOwners)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());
    juce::var a(o.get()), b("text");

    VarKind::swap(a, b);
    EXPECT_EQ(b.getObject(), o.get());
    EXPECT_EQ(a.toString(), "text");
    EXPECT_EQ(o->getReferenceCount(), 2);

    VarKind::swap(a, a);
    EXPECT_EQ(a.toString(), "text");

    b = juce::var();
    EXPECT_EQ(o->getReferenceCount(), 1);
}

} // namespace
} // namespace runa
