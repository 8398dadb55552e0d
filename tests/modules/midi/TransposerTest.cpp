/*
 * These tests check that Transposer adds its amount to the transpose value of note-ons, leaves
 * other events as they are, and saves and restores that amount. Amounts arrive through
 * setAttribute or a ValueTree, and processEvent then applies the stored one. The amount is a float
 * at the interface but acts as a whole number.
 */
#include "modules/midi/Transposer.h"
#include "tests/modules/core/TestModules.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace runa
{
namespace test
{

class TransposerTest : public ModuleTest
{
protected:
    Transposer* transposer = make<Transposer>("T");
};

// One transposer serves all rows, each replacing the amount of the row before.
TEST_F(TransposerTest, TransposesOnlyNoteOns)
{
    using Type = RunaEvent::Type;

    struct Case
    {
        float amount;
        Type type;
        int startTranspose;
        int expectedTranspose;
    };

    // Fractions are cut towards zero, so 12.9 acts as 12 and -3.7 as -3. In the last row 100 + 100
    // is 200, which as a signed byte is 200 - 256 = -56.
    const Case cases[] = {
        {12.0f, Type::NoteOn, 0, 12},     {12.0f, Type::NoteOff, 0, 0}, {12.0f, Type::Controller, 0, 0},
        {-5.0f, Type::NoteOn, 2, -3},     {12.9f, Type::NoteOn, 0, 12}, {-3.7f, Type::NoteOn, 0, -3},
        {100.0f, Type::NoteOn, 100, -56}, // 8-bit signed addition wraps
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.amount) + " " + RunaEvent::getTypeString(c.type));

        transposer->setAttribute(Transposer::TransposeAmount, c.amount, dispatch::DispatchType::dontSendNotification);

        RunaEvent e(c.type, 60, 100, 1);
        e.setTransposeAmount(static_cast<std::int8_t>(c.startTranspose));
        transposer->processEvent(e);

        EXPECT_EQ(e.getTransposeAmount(), c.expectedTranspose);
        // The note number itself stays at 60, since the shift is kept in a separate field of the
        // event.
        EXPECT_EQ(e.getNoteNumber(), 60);
    }
}

TEST_F(TransposerTest, IdentityAndAttribute)
{
    EXPECT_EQ(transposer->getType().toString(), "Transposer");
    EXPECT_EQ(transposer->getName(), "Transposer");
    EXPECT_EQ(transposer->getDescription(), "Transposes all midi note messages by the specified amount.");
    EXPECT_EQ(transposer->getNumParameters(), 1);
    EXPECT_EQ(transposer->getParameterId(0).toString(), "TransposeAmount");

    transposer->setAttribute(0, 4.6f, dispatch::DispatchType::dontSendNotification);
    EXPECT_FLOAT_EQ(transposer->getAttribute(0), 4.0f);
    // The index is not checked on reading: 3 is no parameter, yet it returns the amount.
    EXPECT_FLOAT_EQ(transposer->getAttribute(3), 4.0f);
}

TEST_F(TransposerTest, StateCarriesTheAmount)
{
    transposer->setAttribute(0, -7.0f, dispatch::DispatchType::dontSendNotification);
    auto tree = transposer->saveToValueTree();

    ASSERT_TRUE(tree.hasProperty("TransposeAmount"));
    EXPECT_DOUBLE_EQ(static_cast<double>(tree["TransposeAmount"]), -7.0);

    auto* other = make<Transposer>("T");
    // A value different from both the default and the saved one, so -7 can only come from the
    // tree.
    other->setAttribute(0, 3.0f, dispatch::DispatchType::dontSendNotification);
    other->loadFromValueTree(tree);
    EXPECT_FLOAT_EQ(other->getAttribute(0), -7.0f);

    // a tree without the property restores 0
    tree.removeProperty("TransposeAmount", nullptr);
    other->loadFromValueTree(tree);
    EXPECT_FLOAT_EQ(other->getAttribute(0), 0.0f);

    // not finite: 0; finite: clamped to the 8-bit transpose range
    const float inf = std::numeric_limits<float>::infinity();

    // Converting a float that an int cannot hold is undefined in C++, so values like 6.9e10 must
    // be limited before they become whole numbers.
    for (const auto& [stored, expected] :
         {std::pair{-inf, 0.0f}, std::pair{inf, 0.0f}, std::pair{std::numeric_limits<float>::quiet_NaN(), 0.0f},
          std::pair{6.9e10f, 127.0f}, std::pair{-6.9e10f, -128.0f}})
    {
        tree.setProperty("TransposeAmount", stored, nullptr);
        other->loadFromValueTree(tree);
        EXPECT_FLOAT_EQ(other->getAttribute(0), expected) << stored;
    }
}

} // namespace test
} // namespace runa
