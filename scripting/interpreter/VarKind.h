#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace runa
{

/** Kind tests and number reads of a juce::var without calls into it: the hot
    paths of the interpreter test the kind of every operand, and var's own
    tests are out-of-line functions.

    A var holds a pointer to its kind's type record, then the value. At start
    the layout is checked against values made by var itself; when it does not
    match, every function here takes var's own path, with the same results.
*/
class VarKind
{
public:
    static bool isInt64(const juce::var& v) noexcept { return layout.known ? typeOf(v) == layout.int64 : v.isInt64(); }
    static bool isDouble(const juce::var& v) noexcept { return layout.known ? typeOf(v) == layout.real : v.isDouble(); }

    static bool isUndefined(const juce::var& v) noexcept
    {
        return layout.known ? typeOf(v) == layout.undefined : v.isUndefined();
    }

    /** True for an int or a 64-bit integer, whose value goes to the result. */
    forcedinline static bool getInteger(const juce::var& v, juce::int64& result) noexcept
    {
        if (!layout.known)
        {
            if (!(v.isInt() || v.isInt64()))
                return false;

            result = static_cast<juce::int64>(v);
            return true;
        }

        const auto type = typeOf(v);

        if (type == layout.int64)
            result = valueOf<juce::int64>(v);
        else if (type == layout.int32)
            result = valueOf<int>(v);
        else
            return false;

        return true;
    }

    /** The value of a var for which isInt64() is true. */
    static juce::int64 int64Of(const juce::var& v) noexcept
    {
        return layout.known ? valueOf<juce::int64>(v) : static_cast<juce::int64>(v);
    }

    /** The value of a var for which isDouble() is true. */
    static double doubleOf(const juce::var& v) noexcept
    {
        return layout.known ? valueOf<double>(v) : static_cast<double>(v);
    }

    /** The object of a var of the object kind (not an array), or null; on
        var's own path, the object of any var. */
    static juce::ReferenceCountedObject* objectOf(const juce::var& v) noexcept
    {
        if (!layout.known)
            return v.getObject();

        return typeOf(v) == layout.object ? valueOf<juce::ReferenceCountedObject*>(v) : nullptr;
    }

    static bool isString(const juce::var& v) noexcept
    {
        return layout.known ? typeOf(v) == layout.string : v.isString();
    }

    /** The UTF-8 bytes of a string value, read in place (no copy of the
        text object), or null for any other value. They stay valid while the
        value holds the text. */
    static const char* textOf(const juce::var& v) noexcept
    {
        if (layout.known && layout.textInPlace)
            return typeOf(v) == layout.string ? valueOf<const char*>(v) : nullptr;

        // the copy shares the value's text, which outlives it
        return v.isString() ? v.toString().toRawUTF8() : nullptr;
    }

    /** True for an array or an object: a value that may hold others. True
        when unsure. */
    forcedinline static bool mayHoldValues(const juce::var& v) noexcept
    {
        if (!layout.known)
            return v.isObject() || v.isArray();

        const auto type = typeOf(v);
        return type == layout.object || type == layout.array;
    }

    /** How many values hold the array or object this one holds (juce::var
        offers no access to an array's count, so it is read from the value's
        layout, which the probe at start confirms); 0 for any other value,
        -1 for an array whose count cannot be read. */
    forcedinline static int holderCount(const juce::var& v) noexcept
    {
        if (!layout.known)
        {
            if (v.isArray())
                return -1;

            auto* o = v.getObject();
            return o != nullptr ? o->getReferenceCount() : 0;
        }

        const auto type = typeOf(v);

        if (type != layout.object && type != layout.array)
            return 0;

        if (type == layout.array && !layout.arrayCountReadable)
            return -1;

        auto* shared = valueOf<juce::ReferenceCountedObject*>(v);
        return shared != nullptr ? shared->getReferenceCount() : 0;
    }

    /** The counted object an array or object value holds (for an array the
        toolkit's holder of its elements), or null; null for an array whose
        holder cannot be read. */
    static juce::ReferenceCountedObject* sharedOf(const juce::var& v) noexcept
    {
        if (!layout.known)
            return v.getObject();

        const auto type = typeOf(v);

        if (type == layout.object || (type == layout.array && layout.arrayCountReadable))
            return valueOf<juce::ReferenceCountedObject*>(v);

        return nullptr;
    }

    /** True for an array or an object that no other value holds: a value
        whose destruction frees what it holds. True when unsure. */
    forcedinline static bool holdsLastContainer(const juce::var& v) noexcept
    {
        const int count = holderCount(v);
        return count == 1 || count < 0;
    }

    /** True for a number, a boolean, undefined or void: a value whose
        destruction does nothing. False when unsure. */
    forcedinline static bool holdsNothing(const juce::var& v) noexcept
    {
        return layout.known && isPlainType(typeOf(v));
    }

    /** Makes a value that holds nothing to let go of (a number, a boolean,
        undefined or void) void without calls into var; false, and the value
        unchanged, for other kinds. */
    static bool clearIfPlain(juce::var& v) noexcept
    {
        if (!layout.known)
            return false;

        if (!isPlainType(typeOf(v)))
            return false;

        std::memcpy(static_cast<void*>(&v), &layout.empty, sizeof(layout.empty));
        return true;
    }

    /** Copies a value into a slot when neither holds anything to let go of
        (as clearIfPlain() tells), without calls into var; false, and the
        slot unchanged, otherwise. */
    static bool assignIfPlain(juce::var& slot, const juce::var& value) noexcept
    {
        if (!layout.known || !isPlainType(typeOf(slot)) || !isPlainType(typeOf(value)))
            return false;

        std::memcpy(static_cast<void*>(&slot), static_cast<const void*>(&value), sizeof(juce::var));
        return true;
    }

    /** Exchanges two values without copying what they hold: every kind of
        var can be moved as bytes. */
    static void swap(juce::var& a, juce::var& b) noexcept
    {
        if (&a == &b)
            return;

        if (!layout.known)
        {
            std::swap(a, b);
            return;
        }

        unsigned char bytes[sizeof(juce::var)];
        std::memcpy(bytes, static_cast<void*>(&a), sizeof(juce::var));
        std::memcpy(static_cast<void*>(&a), static_cast<const void*>(&b), sizeof(juce::var));
        std::memcpy(static_cast<void*>(&b), bytes, sizeof(juce::var));
    }

    /** The value as a condition, as var converts it. */
    static bool isTrue(const juce::var& v) noexcept
    {
        if (layout.known)
        {
            const auto type = typeOf(v);

            if (type == layout.boolean)
                return valueOf<bool>(v);

            if (type == layout.int32)
                return valueOf<int>(v) != 0;
        }

        return static_cast<bool>(v);
    }

    /** a.equals(b) for two values of one plain kind (numbers, booleans,
        texts, void, undefined), told without calls into var: 1 or 0; -1
        where var must tell (other kinds, two kinds, texts whose bytes differ
        beyond ASCII). With sameType, values of two kinds are unequal, as
        var::equalsWithSameType() has them. */
    static int plainEquals(const juce::var& a, const juce::var& b, bool sameType) noexcept
    {
        if (!layout.known)
            return -1;

        const auto type = typeOf(a);

        if (type != typeOf(b))
            return sameType ? 0 : -1;

        if (type == layout.int32)
            return valueOf<int>(a) == valueOf<int>(b) ? 1 : 0;

        if (type == layout.real)
            return std::abs(valueOf<double>(b) - valueOf<double>(a)) < std::numeric_limits<double>::epsilon() ? 1 : 0;

        if (type == layout.int64)
            return valueOf<juce::int64>(a) == valueOf<juce::int64>(b) ? 1 : 0;

        if (type == layout.boolean)
            return valueOf<bool>(a) == valueOf<bool>(b) ? 1 : 0;

        if (type == layout.empty || type == layout.undefined)
            return 1;

        if (type == layout.string && layout.textInPlace)
        {
            const auto* x = valueOf<const unsigned char*>(a);
            const auto* y = valueOf<const unsigned char*>(b);

            while (*x == *y && *x != 0)
            {
                ++x;
                ++y;
            }

            // the same bytes, or a first difference of two characters
            if (*x == *y)
                return 1;

            return *x < 0x80 && *y < 0x80 ? 0 : -1;
        }

        return -1;
    }

    /** A script number as an int: the nearest one. A double gives its
        integer part, the nearest int beyond the range (an infinity too) and
        0 for NaN; a 64-bit integer beyond the range the nearest int; a text
        the number of its leading digits (after white space and a minus
        sign), likewise; any other value as var converts it (true 1, void and
        objects 0). var's own conversion of such a number is undefined, or
        cuts it to its low 32 bits. */
    static int toInt(const juce::var& v) noexcept
    {
        juce::int64 i = 0;

        if (!getInteger(v, i))
            i = toInt64(v);

        return static_cast<int>(
            juce::jlimit<juce::int64>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), i));
    }

    /** A script number as a 64-bit integer: the nearest one, as toInt()
        gives an int. */
    static juce::int64 toInt64(const juce::var& v) noexcept
    {
        juce::int64 i = 0;
        return getInteger(v, i) ? i : otherToInt64(v);
    }

    /** The number of a text's leading digits (after white space and a
        minus sign) as a 64-bit integer, the nearest one when it has more;
        0 without digits. The toolkit's own reading overflows. */
    static juce::int64 leadingInt64(const juce::String& text) noexcept;

    /** As leadingInt64(), the nearest int. */
    static int leadingInt(const juce::String& text) noexcept;

private:
    struct Layout
    {
        bool known = false, textInPlace = false, arrayCountReadable = false;
        std::uintptr_t int32 = 0, int64 = 0, real = 0, undefined = 0, object = 0, array = 0, boolean = 0, string = 0,
                       empty = 0;
    };

    forcedinline static bool isPlainType(std::uintptr_t type) noexcept
    {
        return type == layout.int32 || type == layout.int64 || type == layout.real || type == layout.boolean ||
               type == layout.undefined || type == layout.empty;
    }

    forcedinline static std::uintptr_t typeOf(const juce::var& v) noexcept
    {
        std::uintptr_t type;
        std::memcpy(&type, &v, sizeof(type));
        return type;
    }

    template <typename Value>
    forcedinline static Value valueOf(const juce::var& v) noexcept
    {
        Value value;
        std::memcpy(&value, reinterpret_cast<const char*>(&v) + sizeof(std::uintptr_t), sizeof(value));
        return value;
    }

    static juce::int64 otherToInt64(const juce::var& v) noexcept;

    static Layout probe() noexcept;
    static const Layout layout;
};

} // namespace runa
