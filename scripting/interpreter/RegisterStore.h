#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** The register variables of one script namespace: 32 named slots, filled
    from 0 upwards and never freed. A slot's value never moves while the
    store exists, so register expressions keep a pointer to it. Not locked:
    it is used on the thread that runs the script. */
class RegisterStore
{
public:
    static constexpr int numSlots = 32;

    RegisterStore() = default;
    RegisterStore(const RegisterStore& other);
    RegisterStore& operator=(const RegisterStore&) = delete;

    /** Empties every slot. */
    ~RegisterStore();

    /** Assigns the slot of that name, else takes the first free slot; with
        all slots holding other names the value is dropped. */
    void add(const juce::Identifier& name, const juce::var& value);

    /** Assigns slot index; nothing for an index outside the store. */
    void set(int index, const juce::var& value);

    /** Slot index; the spare value for an index outside the store. */
    juce::var& valueAt(int index) noexcept
    {
        return juce::isPositiveAndBelow(index, numSlots) ? values[index] : spareValue;
    }

    const juce::var& valueAt(int index) const noexcept
    {
        return juce::isPositiveAndBelow(index, numSlots) ? values[index] : spareValue;
    }

    /** Slot index; null for an index outside the store. */
    juce::var* valuePointer(int index) noexcept
    {
        return juce::isPositiveAndBelow(index, numSlots) ? values + index : nullptr;
    }

    /** The first slot of that name, or -1. */
    int indexOf(const juce::Identifier& name) const noexcept;

    /** The used slots (the first empty name ends them). */
    int countUsed() const noexcept;

    /** The slot's name, empty outside the store. */
    juce::Identifier nameAt(int index) const noexcept
    {
        return juce::isPositiveAndBelow(index, numSlots) ? names[index] : juce::Identifier();
    }

private:
    juce::var values[numSlots];
    juce::Identifier names[numSlots];
    juce::var spareValue;
};

} // namespace runa
