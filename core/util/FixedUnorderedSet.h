#pragma once

#include <cstdint>
#include <type_traits>

namespace runa
{

/** A set of at most NumSlots small values (thread ids, pointers) kept in
    fixed storage with a count. Never allocates; the order of the elements is
    not kept by removal. Not thread-safe. */
template <typename ElementType = void*, int NumSlots = 32>
class FixedUnorderedSet
{
public:
    static_assert(std::is_trivially_copyable<ElementType>::value, "FixedUnorderedSet holds plain values");

    static constexpr int Capacity = NumSlots;

    FixedUnorderedSet() noexcept = default;

    /** Adds the value unless it is already present; false when it was present
        or the set is full. */
    bool insert(ElementType value) noexcept
    {
        if (contains(value) || numUsed >= NumSlots)
            return false;

        data[numUsed++] = value;
        return true;
    }

    /** When the value is present, the slot holding it receives the last
        element, the last slot is cleared and the count drops by one. Returns
        whether the value was present. */
    bool remove(ElementType value) noexcept
    {
        const int i = indexOf(value);

        if (i < 0)
            return false;

        data[i] = data[numUsed - 1];
        data[numUsed - 1] = ElementType{};
        --numUsed;
        return true;
    }

    /** Removal by position: the last element moves into the slot, the last
        slot is cleared. False for an index outside 0 .. size() - 1. */
    bool removeAt(int index) noexcept
    {
        if (index < 0 || index >= numUsed)
            return false;

        data[index] = data[numUsed - 1];
        data[numUsed - 1] = ElementType{};
        --numUsed;
        return true;
    }

    /** Adds the value without looking for an equal one; false when full. */
    bool append(ElementType value) noexcept
    {
        if (numUsed >= NumSlots)
            return false;

        data[numUsed++] = value;
        return true;
    }

    bool contains(ElementType value) const noexcept { return indexOf(value) >= 0; }

    int indexOf(ElementType value) const noexcept
    {
        for (int i = 0; i < numUsed; ++i)
            if (data[i] == value)
                return i;

        return -1;
    }

    /** Empties the set and clears every used slot. */
    void clear() noexcept
    {
        for (int i = 0; i < numUsed; ++i)
            data[i] = ElementType{};

        numUsed = 0;
    }

    int size() const noexcept { return numUsed; }
    bool isEmpty() const noexcept { return numUsed == 0; }

    /** The element in a used slot (index below size()). */
    ElementType operator[](int index) const noexcept { return data[index]; }

    /** All NumSlots slots, used or not, for views that read and write them
        in place. */
    ElementType* getSlots() noexcept { return data; }
    const ElementType* getSlots() const noexcept { return data; }

    const ElementType* begin() const noexcept { return data; }
    const ElementType* end() const noexcept { return data + numUsed; }

private:
    ElementType data[NumSlots]{};
    int numUsed = 0;
};

} // namespace runa
