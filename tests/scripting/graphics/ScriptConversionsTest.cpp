/*
 * Checks the conversions between script values and key presses, mouse cursor types and
 * notification types. Each test runs a table of values against expected results. Key presses and
 * cursors can report a failure through a juce::Result slot while still returning a usable default,
 * so both the value and the message are compared; notification types report nothing and are
 * converted in both directions.
 */
#include "scripting/graphics/ScriptConversions.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The returned var takes a reference to the new object, so it is freed with the last copy of the
// value.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        o->setProperty(name, value);

    return juce::var(o);
}

TEST(ScriptConversions, KeyPresses)
{
    struct Case
    {
        juce::var value;
        juce::KeyPress expected;
        const char* error;
    };

    const auto shiftA = juce::KeyPress('a', juce::ModifierKeys::shiftModifier, 0);

    // In the object form, both "ctrl" and "cmd" are expected to set commandModifier, and only the
    // first character of "Ab" is used.
    const Case cases[] = {
        {"shift + A", shiftA, ""},
        {"F5", juce::KeyPress(juce::KeyPress::F5Key), ""},
        {"", juce::KeyPress(), "not a valid key press"},
        {object({{"keyCode", 65}, {"shift", true}, {"ctrl", true}, {"character", "Ab"}}),
         juce::KeyPress(65, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier, 'A'), ""},
        {object({{"keyCode", 66}, {"cmd", true}, {"alt", true}}),
         juce::KeyPress(66, juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0), ""},
        // a key code of 0 is reported, and the key press is built all the same
        {object({{"character", "x"}}), juce::KeyPress(0, juce::ModifierKeys(), 'x'), "not a valid key code"},
        {65, juce::KeyPress(), "invalid keypress information, use a JSON or a string"},
        {juce::var(), juce::KeyPress(), "invalid keypress information, use a JSON or a string"},
    };

    for (const auto& c : cases)
    {
        // A fresh result per case keeps an earlier failure from showing up in a later one.
        auto r = juce::Result::ok();
        const auto k = ScriptConversions::keyPressFromVar(c.value, &r);
        EXPECT_EQ(k, c.expected) << c.value.toString();
        // KeyPress equality lets a text character of 0 match any other, so the character needs its
        // own check.
        EXPECT_EQ(k.getTextCharacter(), c.expected.getTextCharacter()) << c.value.toString();
        EXPECT_EQ(r.getErrorMessage(), c.error) << c.value.toString();
    }

    // without a slot failures are silent
    EXPECT_EQ(ScriptConversions::keyPressFromVar(1.5), juce::KeyPress());
}

TEST(ScriptConversions, CursorNames)
{
    const auto names = ScriptConversions::getCursorNames();
    ASSERT_EQ(names.size(), 20);

    struct Case
    {
        const char* name;
        int type;
        bool ok;
    };

    // Names match by exact case: "pointingHandCursor" is unknown and falls back to NormalCursor
    // with the error set.
    for (const auto& c : {Case{"ParentCursor", juce::MouseCursor::ParentCursor, true},
                          Case{"PointingHandCursor", juce::MouseCursor::PointingHandCursor, true},
                          Case{"BottomRightCornerResizeCursor", juce::MouseCursor::BottomRightCornerResizeCursor, true},
                          Case{"pointingHandCursor", juce::MouseCursor::NormalCursor, false},
                          Case{"", juce::MouseCursor::NormalCursor, false}})
    {
        auto r = juce::Result::ok();
        EXPECT_EQ(ScriptConversions::cursorFromVar(c.name, &r), c.type) << c.name;
        EXPECT_EQ(r.getErrorMessage(), c.ok ? "" : "Unknown Cursor name. Use the JUCE enum as string") << c.name;
    }
}

TEST(ScriptConversions, NotificationTypes)
{
    using D = dispatch::DispatchType;

    struct Case
    {
        juce::var value;
        bool offWhenFalse;
        D type;
    };

    // The numbers 911 to 913 each name a mode, and other values are read as true or false. True or
    // 5 gives the synchronous type; a false value gives dontSendNotification when offWhenFalse is
    // set, and the asynchronous type otherwise.
    for (const auto& c : {Case{911, false, D::sendNotificationSync}, Case{912, true, D::sendNotificationAsync},
                          Case{913, false, D::sendNotificationAsyncHiPriority},
                          Case{true, false, D::sendNotificationSync}, Case{5, true, D::sendNotificationSync},
                          Case{false, true, D::dontSendNotification}, Case{false, false, D::sendNotificationAsync},
                          Case{0, true, D::dontSendNotification}, Case{juce::var(), false, D::sendNotificationAsync}})
        EXPECT_EQ(ScriptConversions::notificationTypeFromVar(c.value, c.offWhenFalse), c.type)
            << c.value.toString() << " " << c.offWhenFalse;

    struct Back
    {
        D type;
        juce::var value;
    };

    // The type is compared too, because a loose comparison would let false pass as 0. The trip is
    // not exact for sendNotification: it is written as true, which reads back as
    // sendNotificationSync.
    for (const auto& b :
         {Back{D::sendNotification, true}, Back{D::sendNotificationSync, 911}, Back{D::sendNotificationAsync, 912},
          Back{D::sendNotificationAsyncHiPriority, 913}, Back{D::dontSendNotification, false}})
        EXPECT_TRUE(ScriptConversions::notificationTypeToVar(b.type).equalsWithSameType(b.value))
            << static_cast<int>(b.type);
}

} // namespace
} // namespace runa
