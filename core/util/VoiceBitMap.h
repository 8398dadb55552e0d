#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace runa
{

/** A fixed set of NumBits bits (voices, slots) packed into ElementType words.

    Bit n lives in bit (n % bitsPerElement) of element (n / bitsPerElement).
    With UseEmptyFlag the set also keeps a flag byte that is 1 while no bit has
    been set since construction or the last clear(), so that emptiness is one
    byte test.
*/
template <int NumBits, typename ElementType = std::uint32_t, bool UseEmptyFlag = false>
class VoiceBitMap
{
public:
    static_assert(std::is_unsigned<ElementType>::value, "VoiceBitMap needs an unsigned element type");

    static constexpr int BitsPerElement = static_cast<int>(sizeof(ElementType) * 8);
    static constexpr int NumElements = (NumBits + BitsPerElement - 1) / BitsPerElement;

    constexpr VoiceBitMap() noexcept = default;

    /** All bits 0 and, with the empty flag, the flag set. */
    void clear() noexcept
    {
        for (auto& d : data)
            d = 0;

        if constexpr (UseEmptyFlag)
            empty = 1;
    }

    /** Sets or clears bit index; indexes outside 0..NumBits-1 are ignored.
        Setting a bit clears the empty flag. */
    void setBit(int index, bool value = true) noexcept
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(NumBits))
            return;

        const auto mask = static_cast<ElementType>(ElementType(1) << (index % BitsPerElement));
        auto& d = data[index / BitsPerElement];

        if (value)
        {
            d = static_cast<ElementType>(d | mask);

            if constexpr (UseEmptyFlag)
                empty = 0;
        }
        else
        {
            d = static_cast<ElementType>(d & ~mask);
        }
    }

    bool isBitSet(int index) const noexcept
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(NumBits))
            return false;

        return (data[index / BitsPerElement] >> (index % BitsPerElement)) & 1;
    }

    /** With the empty flag: the flag; without it: whether no bit is set. */
    bool isEmpty() const noexcept
    {
        if constexpr (UseEmptyFlag)
            return empty != 0;
        else
            return !anyBitSet();
    }

    /** Whether at least one bit is set in both sets. */
    bool intersects(const VoiceBitMap& other) const noexcept
    {
        for (int i = 0; i < NumElements; ++i)
            if ((data[i] & other.data[i]) != 0)
                return true;

        return false;
    }

    /** The union of both sets. */
    VoiceBitMap& operator|=(const VoiceBitMap& other) noexcept
    {
        for (int i = 0; i < NumElements; ++i)
            data[i] = static_cast<ElementType>(data[i] | other.data[i]);

        if constexpr (UseEmptyFlag)
            empty = static_cast<std::uint8_t>(empty & other.empty);

        return *this;
    }

    bool operator==(const VoiceBitMap& other) const noexcept
    {
        for (int i = 0; i < NumElements; ++i)
            if (data[i] != other.data[i])
                return false;

        return isEmpty() == other.isEmpty();
    }

    bool operator!=(const VoiceBitMap& other) const noexcept { return !(*this == other); }

    /** The number of set bits. */
    int getNumSetBits() const noexcept
    {
        int n = 0;

        for (int i = 0; i < NumBits; ++i)
            n += isBitSet(i) ? 1 : 0;

        return n;
    }

    /** The lowest set bit at or above start, or -1. */
    int getNextSetBit(int start = 0) const noexcept
    {
        for (int i = start < 0 ? 0 : start; i < NumBits; ++i)
            if (isBitSet(i))
                return i;

        return -1;
    }

private:
    bool anyBitSet() const noexcept
    {
        for (const auto d : data)
            if (d != 0)
                return true;

        return false;
    }

    ElementType data[NumElements]{};
    std::uint8_t empty = 1; // used only with UseEmptyFlag: 1 while nothing was set since the last clear
};

} // namespace runa
