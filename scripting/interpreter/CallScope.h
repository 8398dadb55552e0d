#pragma once

#include "scripting/interpreter/IndexedObject.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace runa
{

/** The variables of one call of a script function.

    While no script value refers to it, names get into it only from the
    call's parameters and captures, "this" and the var statements run in
    it, and those register their names first. A name never registered can
    then not be in it, so lookups along the call chain pass over it.

    Once the object is handed out as a value (read as "this", given to a
    native function) anything may write to it: it is marked escaped, and
    lookups look into it again.

    Its names are found as an indexed object's, so that a call of many
    variables declares each at the same cost. */
class CallScope : public IndexedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CallScope>;

    /** The call scope an object is, or null: a type comparison. */
    static CallScope* cast(juce::ReferenceCountedObject* o) noexcept
    {
        return o != nullptr && &typeid(*o) == &typeid(CallScope) ? static_cast<CallScope*>(o) : nullptr;
    }

    bool hasEscaped() const noexcept { return escaped.load(std::memory_order_relaxed); }

    /** The escape mark of an object that is a call scope, or null. */
    static const std::atomic<bool>* escapeMarkOf(juce::ReferenceCountedObject* o) noexcept
    {
        auto* s = cast(o);
        return s != nullptr ? &s->escaped : nullptr;
    }

    /** Marks the call scope a value holds, and those its "this" leads to, as
        escaped. */
    static void markEscaped(const juce::var& value);

    /** Set while the scope holds an empty "this" that a finished call left
        in place for the next one; guarded by the function's scope lock. */
    bool keepsPlaceOfThis = false;

    /** The function whose names an emptied scope keeps in place (its
        layout number), or 0; set and read by the thread that holds the
        scope alone. */
    std::uint64_t keptLayout = 0;

    /** For a scope nothing else holds any more, before it is used again. */
    void clearEscaped() noexcept { escaped.store(false, std::memory_order_relaxed); }

    /** Counts the escapes so far: a walk planned at one count stays valid
        while it is unchanged. */
    static std::uint32_t getEscapeCount() noexcept { return escapeCount.load(std::memory_order_relaxed); }

    /** Records that call scopes may hold the name; call before writing it. */
    static void registerName(const juce::Identifier& name);

    /** Remembers per node whether a name may be in call scopes. */
    class NameState
    {
    public:
        bool mayBeInCallScopes(const juce::Identifier& name) const
        {
            const auto known = state.load(std::memory_order_relaxed);

            if (known != 0 && (known >> 1) == nameCount.load(std::memory_order_acquire) + 1)
                return (known & 1) != 0;

            return recheck(name);
        }

    private:
        bool recheck(const juce::Identifier& name) const;

        // The registry's count of names when last checked, times two, plus
        // the answer; zero: never checked.
        mutable std::atomic<std::uint64_t> state{0};
    };

private:
    std::atomic<bool> escaped{false};

    static std::atomic<std::uint32_t> escapeCount;
    static std::atomic<std::uint64_t> nameCount; // names registered

    struct Registry;
    static Registry& registry();
};

} // namespace runa
