#pragma once

#include "scripting/interpreter/VarKind.h"

#include <juce_core/juce_core.h>

#include <type_traits>
#include <utility>

namespace juce
{
class VariantBuffer;
}

namespace runa
{

/** Work on values that hold arrays and objects of any depth, without
    recursion: comparing, copying, writing as JSON and letting go of them.

    juce::var does all of these recursively, one stack frame per level, so a
    script that builds deep (or self-containing) data could exhaust the stack
    with it. These walk the values with a work list instead.
*/
class VarGraph
{
public:
    /** The loose equality of var (a == b): arrays equal when their elements
        are, element by element, anything else as var compares it. Arrays that
        contain themselves compare equal when no element pair differs. */
    static bool equals(const juce::var& a, const juce::var& b);

    /** The equality of equalsWithSameType: same value type, then equals(). */
    static bool equalsWithSameType(const juce::var& a, const juce::var& b);

    /** Index of the first element that equals the value, or -1. */
    static int indexOf(const juce::Array<juce::var>& array, const juce::var& value, int start = 0);

    /** A deep copy, as var::clone() makes it: arrays and plain objects are
        copied at every level, other objects are cloned by their own clone().
        The value must not contain itself. */
    static juce::var clone(const juce::var& value);

    /** The JSON text juce::JSON::toString writes, or false when it would take
        more than the given number of bytes. The value must not contain
        itself. */
    static bool toJSON(const juce::var& value, bool allOnOneLine, size_t maximumBytes, juce::String& text);

    /** Empties the value. When it held the last reference to an array or a
        plain object, that and everything only it held is freed with a work
        list. */
    static void release(juce::var& value) noexcept
    {
        if (VarKind::mayHoldValues(value))
            releaseObject(value);
        else
            value = juce::var();
    }

    /** Moves the value into the slot; the old value is released as by
        release(). */
    static void take(juce::var& slot, juce::var&& value) noexcept
    {
        if (&slot == &value)
            return;

        VarKind::swap(slot, value);

        if (VarKind::mayHoldValues(value))
            freeIfLastHolder(value);
    }

    /** Puts the value in the slot; the old value is released as by
        release(). */
    static void replace(juce::var& slot, const juce::var& value)
    {
        if (VarKind::assignIfPlain(slot, value))
            return;

        if (slot.isObject())
            replaceObject(slot, value);
        else
            slot = value;
    }

    /** Stores the value in the set (added when missing) without comparing it
        with the old one; the old value is released as by release(). */
    static void assign(juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& value);

    /** Adds a name the set does not hold, without searching the set for it
        (NamedValueSet::set() always does). */
    static void append(juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& value);

    /** Sets a property: plain objects are written as assign() does, others
        through their own setProperty(). */
    static void setProperty(juce::DynamicObject& object, const juce::Identifier& name, const juce::var& value);

    /** Releases every value of the set and empties it. */
    static void clear(juce::NamedValueSet& set) noexcept;

    /** Releases every value and removes the names from the last. */
    static void empty(juce::NamedValueSet& set) noexcept { truncate(set, 0); }

    /** Releases the values past the first numKept and removes their names,
        from the last (the storage shrinks as MemoryGuard::truncate() has
        it). */
    static void truncate(juce::NamedValueSet& set, int numKept) noexcept;

    /** Releases the values of a scope object when the pointer holds its last
        reference, as clear() does. */
    static void releaseIfLast(juce::DynamicObject& object) noexcept
    {
        if (object.getReferenceCount() == 1 && holdsContainer(object.getProperties()))
            clear(object.getProperties());
    }

    /** True when a value of the set is an array or an object. */
    static bool holdsContainer(const juce::NamedValueSet& set) noexcept;

    /** True for a juce::DynamicObject itself or a call's variables (a
        CallScope), not another class derived from it. */
    static bool isPlainObject(const juce::DynamicObject& object) noexcept;

    /** getDynamicObject() with the plain object taken without the cast. */
    static juce::DynamicObject* asDynamicObject(const juce::var& value) noexcept;

    /** The float buffer the value holds, or null: a type comparison (the
        class has no subclasses), cheaper than a failing dynamic_cast. */
    static juce::VariantBuffer* asBuffer(const juce::var& value) noexcept;

private:
    friend class ReleasingVar;

    /** Frees with the work list what the value holds when no other value
        holds it and it holds arrays or objects; the value is void then, and
        as it was otherwise (shared, or holding nothing that nests). */
    static void freeIfLastHolder(juce::var& value) noexcept;

    static void releaseObject(juce::var& value) noexcept
    {
        freeIfLastHolder(value);
        value = juce::var();
    }

    static void replaceObject(juce::var& slot, const juce::var& value);
};

/** A juce::var that lets go of what it holds as VarGraph::release() does,
    when it goes and when it is given another value, so deep data it held
    last is freed without recursion. The interpreter's holders of values are
    of this type: what evaluation gives, the values of calls and what the
    nodes keep. Through a juce::var reference it is a plain var again, so a
    slot written that way is written with VarGraph::replace() or take(). */
class ReleasingVar : public juce::var
{
public:
    ReleasingVar() noexcept = default;
    ReleasingVar(const ReleasingVar&) = default;
    ReleasingVar(ReleasingVar&&) noexcept = default;
    ReleasingVar(const juce::var& v) : juce::var(v) {}
    ReleasingVar(juce::var&& v) noexcept : juce::var(std::move(v)) {}

    /** Anything a var is made from. */
    template <typename Value, typename = std::enable_if_t<!std::is_base_of_v<juce::var, std::decay_t<Value>>>>
    ReleasingVar(Value&& v) : juce::var(std::forward<Value>(v))
    {
    }

    // Inlined: what evaluation gives is mostly a number, a text or a copy of
    // a stored array or object, for which this is a few comparisons.
    forcedinline ~ReleasingVar()
    {
        if (VarKind::holdsLastContainer(*this))
            VarGraph::freeIfLastHolder(*this);
    }

    ReleasingVar& operator=(const ReleasingVar& v)
    {
        VarGraph::replace(*this, v);
        return *this;
    }

    ReleasingVar& operator=(ReleasingVar&& v) noexcept
    {
        VarGraph::take(*this, std::move(v));
        return *this;
    }

    ReleasingVar& operator=(const juce::var& v)
    {
        VarGraph::replace(*this, v);
        return *this;
    }

    ReleasingVar& operator=(juce::var&& v) noexcept
    {
        VarGraph::take(*this, std::move(v));
        return *this;
    }
};

static_assert(sizeof(ReleasingVar) == sizeof(juce::var), "a ReleasingVar is a var and nothing more");

} // namespace runa
