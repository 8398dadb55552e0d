#pragma once

#include <juce_core/juce_core.h>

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

    /** The value as an int, as var converts it; a number no int holds (an
        infinity, NaN, 1e20) gives the lowest int, as the processor's own
        conversion does, without the undefined cast. */
    static int toInt(const juce::var& v) noexcept
    {
        juce::int64 i = 0;

        if (getInteger(v, i))
            return static_cast<int>(i);

        if (v.isDouble())
        {
            const auto d = static_cast<double>(v);
            const bool fits = d > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
                              d < static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
            return fits ? static_cast<int>(d) : std::numeric_limits<int>::min();
        }

        return static_cast<int>(v);
    }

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

    static Layout probe() noexcept;
    static const Layout layout;
};

} // namespace runa
