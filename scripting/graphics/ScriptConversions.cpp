/*
 * Translates between script values and the JUCE types that drawing code needs. The readers do not
 * throw on bad input: they fall back to a default, and those with a Result parameter report the
 * reason there if the caller passes one. The element readers build on cleanFloat or StoredNumber,
 * and the rectangle readers share one template. Colours, rectangles and notification types also
 * have a writer for the way back to the script.
 */
#include "scripting/graphics/ScriptConversions.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/StoredNumber.h"
#include "scripting/graphics/PathObject.h"

namespace runa
{

float ScriptConversions::cleanFloat(float v)
{
    // Sanitises in place, which is why v is taken by value: the caller's number stays as it was.
    FloatSanitizers::sanitizeFloatNumber(v);
    return v;
}

float ScriptConversions::cleanFloat(const juce::var& v)
{
    return cleanFloat(static_cast<float>(static_cast<double>(v)));
}

// Gives the colour as 32 ARGB bits. Integers keep their low 32 bits, text starting with 0x is read
// as hex and other text as a decimal number, so "0xff0000ff" is opaque blue. Other types, doubles
// included, give 0, which is fully transparent.
juce::uint32 ScriptConversions::colourFromVar(const juce::var& v)
{
    if (v.isInt() || v.isInt64())
        return static_cast<juce::uint32>(StoredNumber::toInt64(v));

    if (v.isString())
    {
        const auto s = v.toString().trim();

        if (s.startsWith("0x"))
            return static_cast<juce::uint32>(s.substring(2).getHexValue64());

        return static_cast<juce::uint32>(StoredNumber::toInt64(s));
    }

    return 0;
}

juce::var ScriptConversions::colourToVar(juce::Colour c)
{
    // The result is a signed int, so opaque colours come out negative: white, 0xffffffff, becomes
    // -1. colourFromVar turns it back into the same bits.
    return static_cast<int>(c.getARGB());
}

namespace script_conversions_cpp
{

// an array of four elements, each converted by c; the empty rectangle and the error otherwise
template <typename T, typename Convert>
juce::Rectangle<T> rectangleFrom(const juce::var& v, juce::Result* r, Convert c)
{
    // A null error means success. The size must be exactly four, so an array of five fails too.
    auto* a = v.getArray();
    const char* error = a == nullptr ? "Rectangle data is not an array"
                                     : (a->size() != 4 ? "Rectangle array needs 4 elements" : nullptr);

    // Written on success as well, so a Result used for several calls does not keep an earlier
    // failure.
    if (r != nullptr)
        *r = error != nullptr ? juce::Result::fail(error) : juce::Result::ok();

    if (error != nullptr)
        return {};

    return {c(a->getReference(0)), c(a->getReference(1)), c(a->getReference(2)), c(a->getReference(3))};
}

} // namespace script_conversions_cpp

juce::Rectangle<float> ScriptConversions::rectangleFromVar(const juce::var& v, juce::Result* r)
{
    return script_conversions_cpp::rectangleFrom<float>(v, r, [](const juce::var& e) { return cleanFloat(e); });
}

juce::Rectangle<int> ScriptConversions::intRectangleFromVar(const juce::var& v, juce::Result* r)
{
    return script_conversions_cpp::rectangleFrom<int>(v, r, [](const juce::var& e) { return StoredNumber::toInt(e); });
}

juce::Point<float> ScriptConversions::pointFromVar(const juce::var& v, juce::Result* r)
{
    // Only an array of exactly two elements counts as a point; the two error texts tell a wrong
    // size from a wrong type.
    if (auto* a = v.getArray())
    {
        if (a->size() == 2)
        {
            if (r != nullptr)
                *r = juce::Result::ok();

            return {cleanFloat(a->getReference(0)), cleanFloat(a->getReference(1))};
        }

        if (r != nullptr)
            *r = juce::Result::fail("Point array needs 2 elements");

        return {};
    }

    if (r != nullptr)
        *r = juce::Result::fail("Point is not an array");

    return {};
}

// Does no sanitising and reports no error. A missing element is 0, and the rest of the array is
// still usable.
float ScriptConversions::elementAsFloat(const juce::var& v, int index)
{
    if (auto* a = v.getArray())
        if (juce::isPositiveAndBelow(index, a->size()))
            return static_cast<float>(static_cast<double>(a->getReference(index)));

    return 0.0f;
}

juce::Justification ScriptConversions::justificationFromVar(const juce::var& v, juce::Result* r)
{
    struct Entry
    {
        const char* name;
        int flags;
    };

    // The numbers are juce::Justification flags, and the corner entries are sums: topLeft 9 is top
    // 8 plus left 1. Names are matched exactly, including case.
    static const Entry entries[] = {{"left", 1},           {"right", 2},       {"top", 8},
                                    {"bottom", 16},        {"centred", 36},    {"centredTop", 12},
                                    {"centredBottom", 20}, {"topLeft", 9},     {"topRight", 10},
                                    {"bottomLeft", 17},    {"bottomRight", 18}};

    const auto name = v.toString();

    for (const auto& e : entries)
        if (name == e.name)
        {
            if (r != nullptr)
                *r = juce::Result::ok();

            return juce::Justification(e.flags);
        }

    if (r != nullptr)
        *r = juce::Result::fail("Justification not found: " + name);

    // 36 is the entry for "centred", used for unknown names.
    return juce::Justification(36);
}

juce::PathStrokeType ScriptConversions::strokeTypeFromVar(const juce::var& v)
{
    if (auto* o = v.getDynamicObject())
    {
        // The order of both lists must match the JUCE enums, because the index is cast straight to
        // the enum value: "curved" is at index 1, the value of PathStrokeType::curved. Unknown or
        // missing names give -1 and fall back to mitered and butt.
        static const juce::StringArray joints{"mitered", "curved", "beveled"};
        static const juce::StringArray caps{"butt", "square", "rounded"};

        const auto thickness = cleanFloat(o->getProperty("Thickness"));
        const int joint = joints.indexOf(o->getProperty("JointStyle").toString());
        const int cap = caps.indexOf(o->getProperty("EndCapStyle").toString());

        return juce::PathStrokeType(
            thickness, joint < 0 ? juce::PathStrokeType::mitered : static_cast<juce::PathStrokeType::JointStyle>(joint),
            cap < 0 ? juce::PathStrokeType::butt : static_cast<juce::PathStrokeType::EndCapStyle>(cap));
    }

    // Anything that is not an object is read as the thickness alone, with JUCE's default joint and
    // end cap.
    return juce::PathStrokeType(cleanFloat(v));
}

// Returns false, with p untouched, for a value of another kind or text that cannot be decoded.
// True means that p was replaced.
bool ScriptConversions::pathFromVar(juce::Path& p, const juce::var& v)
{
    if (v.isString())
    {
        juce::MemoryBlock mb;

        // the checked reader: a broken count never asks for a huge block
        if (!MemoryBlockText::decode(v.toString(), mb))
            return false;

        // Needed because loadPathFromData adds to what the path already holds.
        p.clear();
        p.loadPathFromData(mb.getData(), mb.getSize());
        return true;
    }

    if (auto* a = v.getArray())
    {
        // One byte for each element. The cast keeps the low 8 bits, so 255 stays 255 and 256
        // becomes 0. An empty array leaves an empty path.
        juce::MemoryBlock mb(static_cast<size_t>(a->size()));
        auto* bytes = static_cast<juce::uint8*>(mb.getData());

        for (int i = 0; i < a->size(); ++i)
            bytes[i] = static_cast<juce::uint8>(StoredNumber::toInt(a->getReference(i)));

        p.clear();
        p.loadPathFromData(mb.getData(), mb.getSize());
        return true;
    }

    if (auto* po = dynamic_cast<ScriptingObjects::PathObject*>(v.getObject()))
    {
        p = po->getPath();
        return true;
    }

    return false;
}

juce::var ScriptConversions::rectangleToVar(juce::Rectangle<float> area)
{
    juce::Array<juce::var> a;
    // The same order that rectangleFromVar reads: x, y, width, height.
    a.add(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    return a;
}

bool ScriptConversions::isSynchronousNotification(const juce::var& v)
{
    // the values of the script constants of these names
    constexpr int syncNotification = 911;
    constexpr int asyncNotification = 912;
    constexpr int asyncHiPriorityNotification = 913;

    if (v.isInt() || v.isInt64() || v.isDouble())
    {
        const auto n = StoredNumber::toInt64(v);

        if (n == syncNotification)
            return true;

        // Must be tested before the final cast, where these non-zero numbers would count as true
        // and so as synchronous.
        if (n == asyncNotification || n == asyncHiPriorityNotification)
            return false;
    }

    // Other values go by their truth: true or 1 is synchronous, false, 0 or undefined is not.
    return static_cast<bool>(v);
}

// The three constants select their type directly and any other true value means synchronous.
// offWhenFalse decides what a false value means: no notification at all, or an asynchronous one.
dispatch::DispatchType ScriptConversions::notificationTypeFromVar(const juce::var& v, bool offWhenFalse)
{
    using D = dispatch::DispatchType;

    if (v.isInt() || v.isInt64() || v.isDouble())
    {
        switch (StoredNumber::toInt64(v))
        {
        case 911:
            return D::sendNotificationSync;
        case 912:
            return D::sendNotificationAsync;
        case 913:
            return D::sendNotificationAsyncHiPriority;
        default:
            break;
        }
    }

    if (static_cast<bool>(v))
        return D::sendNotificationSync;

    return offWhenFalse ? D::dontSendNotification : D::sendNotificationAsync;
}

juce::var ScriptConversions::notificationTypeToVar(dispatch::DispatchType n)
{
    using D = dispatch::DispatchType;

    switch (n)
    {
    // Written as true, which notificationTypeFromVar reads back as sendNotificationSync, so this
    // type does not survive the round trip.
    case D::sendNotification:
        return true;
    case D::sendNotificationSync:
        return 911;
    case D::sendNotificationAsync:
        return 912;
    case D::sendNotificationAsyncHiPriority:
        return 913;
    default:
        return false;
    }
}

juce::KeyPress ScriptConversions::keyPressFromVar(const juce::var& v, juce::Result* r)
{
    // Writes r on failure only, so the caller must pass in a Result that already holds ok.
    const auto fail = [r](const char* text)
    {
        if (r != nullptr)
            *r = juce::Result::fail(text);
    };

    if (v.isString())
    {
        const auto k = juce::KeyPress::createFromDescription(v.toString());

        if (!k.isValid())
            fail("not a valid key press");

        // An invalid key press is returned as well; the failure in r is reported alongside it.
        return k;
    }

    auto* o = v.getDynamicObject();

    if (o == nullptr)
    {
        fail("invalid keypress information, use a JSON or a string");
        return {};
    }

    int mods = 0;

    if (static_cast<bool>(o->getProperty("shift")))
        mods |= juce::ModifierKeys::shiftModifier;

    // Both names set JUCE's command modifier, which is the command key on macOS and ctrl on other
    // desktop systems.
    if (static_cast<bool>(o->getProperty("cmd")) || static_cast<bool>(o->getProperty("ctrl")))
        mods |= juce::ModifierKeys::commandModifier;

    if (static_cast<bool>(o->getProperty("alt")))
        mods |= juce::ModifierKeys::altModifier;

    const auto keyCode = StoredNumber::toInt(o->getProperty("keyCode"));

    // Only reports the failure; a key press with code 0 and the modifiers is still returned below.
    if (keyCode == 0)
        fail("not a valid key code");

    const auto character = o->getProperty("character").toString();
    // Only the first character of the text is used; an empty one gives 0.
    return juce::KeyPress(keyCode, juce::ModifierKeys(mods), character.isEmpty() ? juce::juce_wchar(0) : character[0]);
}

juce::StringArray ScriptConversions::getCursorNames()
{
    // The order follows JUCE's standard cursor enum, because cursorFromVar returns the position in
    // this list as the cursor type. Moving a name would select another cursor.
    static const juce::StringArray names{"ParentCursor",
                                         "NoCursor",
                                         "NormalCursor",
                                         "WaitCursor",
                                         "IBeamCursor",
                                         "CrosshairCursor",
                                         "CopyingCursor",
                                         "PointingHandCursor",
                                         "DraggingHandCursor",
                                         "LeftRightResizeCursor",
                                         "UpDownResizeCursor",
                                         "UpDownLeftRightResizeCursor",
                                         "TopEdgeResizeCursor",
                                         "BottomEdgeResizeCursor",
                                         "LeftEdgeResizeCursor",
                                         "RightEdgeResizeCursor",
                                         "TopLeftCornerResizeCursor",
                                         "TopRightCornerResizeCursor",
                                         "BottomLeftCornerResizeCursor",
                                         "BottomRightCornerResizeCursor"};
    return names;
}

int ScriptConversions::cursorFromVar(const juce::String& name, juce::Result* r)
{
    // The match is exact: "WaitCursor" gives 3, its enum value. r is written only when the name is
    // unknown, and the normal cursor is returned then.
    const int index = getCursorNames().indexOf(name);

    if (index >= 0)
        return index;

    if (r != nullptr)
        *r = juce::Result::fail("Unknown Cursor name. Use the JUCE enum as string");

    return juce::MouseCursor::NormalCursor;
}

} // namespace runa
