/*
 * Stores runs of signed 16-bit samples in as few bits as their largest value needs, and restores
 * them. A scan of the run yields its required width, and a table turns that width into one of the
 * stateless packers. Three encodings are in use: the narrowest widths set bits or
 * sign-and-magnitude fields, the middle ones add a bias and join the bits into words, and 8 and 16
 * bits store plain two's complement. Packing does not check the range, so a width too small for
 * the run alters values while still returning true. Unpacking needs the same width and count as
 * packing, because neither is written into the packed bytes.
 */
#include "modules/sampler/RlacBitCompressors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace runa
{
namespace rlac
{
namespace BitCompressors
{
namespace
{

// The low byte goes first whatever the host's byte order, and byte access leaves the destination
// free of any alignment need.
void writeWord(uint8_t* d, uint16_t w)
{
    d[0] = static_cast<uint8_t>(w & 0xFF);
    d[1] = static_cast<uint8_t>(w >> 8);
}

uint16_t readWord(const uint8_t* d)
{
    return static_cast<uint16_t>(d[0] | (d[1] << 8));
}

/** Biased values in groups, concatenated most significant bit first into
    little-endian words; the values after the last whole group follow as raw words. */
template <int Width, int Group>
struct BiasedPacker
{
    // The bias makes the symmetric range non-negative: at width 6 it is 31, so -31..31 becomes
    // 0..62.
    static constexpr uint16_t bias = static_cast<uint16_t>((1 << (Width - 1)) - 1);
    // Width * Group must be a multiple of 16, so that a group ends on a word boundary and no bits
    // carry into the next. Six bits times eight values gives 48 bits, or 6 bytes.
    static constexpr int groupBytes = Width * Group / 8;

    static void pack(uint8_t* d, const int16_t* v, int count)
    {
        const int groups = count / Group;

        for (int g = 0; g < groups; ++g)
        {
            uint8_t* out = d + g * groupBytes;
            uint32_t acc = 0;
            int bits = 0;
            int word = 0;

            for (int i = 0; i < Group; ++i)
            {
                // The mask keeps a value from spilling into its neighbours, but one out of range
                // wraps: at width 6, 33 becomes 64, is stored as 0 and reads back as -31.
                const uint32_t u = static_cast<uint16_t>(v[g * Group + i] + bias) & ((1u << Width) - 1u);
                acc = (acc << Width) | u;
                bits += Width;

                // At most 15 bits wait here before a value of up to 14 joins them, so 32 bits
                // suffice. Bits already written stay in the upper part of acc, and the cast to 16
                // bits drops them. At width 6, the values 1, -1, 0 become 32, 30, 31; their first
                // 16 bits form 0x81E7, and two bits wait for the next word.
                while (bits >= 16)
                {
                    bits -= 16;
                    writeWord(out + 2 * word++, static_cast<uint16_t>(acc >> bits));
                }
            }
        }

        const int rest = count - groups * Group;
        uint8_t* tail = d + groups * groupBytes;

        for (int i = 0; i < rest; ++i)
            writeWord(tail + 2 * i, static_cast<uint16_t>(v[groups * Group + i]));
    }

    static void unpack(int16_t* d, const uint8_t* s, int count)
    {
        const int groups = count / Group;

        for (int g = 0; g < groups; ++g)
        {
            const uint8_t* in = s + g * groupBytes;
            uint32_t acc = 0;
            int bits = 0;
            int word = 0;

            for (int i = 0; i < Group; ++i)
            {
                // One word is enough for a refill, since each width used here is below 16. Loading
                // only when bits run short keeps the reads inside the group.
                if (bits < Width)
                {
                    acc = (acc << 16) | readWord(in + 2 * word++);
                    bits += 16;
                }

                bits -= Width;
                const auto u = static_cast<uint16_t>((acc >> bits) & ((1u << Width) - 1u));
                // The subtraction wraps in 16 bits, so a stored 0 at width 6 gives 65505, which is
                // -31 as a signed value.
                d[g * Group + i] = static_cast<int16_t>(static_cast<uint16_t>(u - bias));
            }
        }

        const int rest = count - groups * Group;
        const uint8_t* tail = s + groups * groupBytes;

        for (int i = 0; i < rest; ++i)
            d[groups * Group + i] = static_cast<int16_t>(readWord(tail + 2 * i));
    }
};

} // namespace

// The 6-, 10-, 12- and 14-bit packers differ only in width, group and size.
#define RUNA_RLAC_BIASED_PACKER(Name, width, group, sizeExpression)                                                    \
    int Name::getBitWidth() const                                                                                      \
    {                                                                                                                  \
        return width;                                                                                                  \
    }                                                                                                                  \
    bool Name::pack(uint8_t* d, const int16_t* v, int count) const                                                     \
    {                                                                                                                  \
        BiasedPacker<width, group>::pack(d, v, count);                                                                 \
        return true;                                                                                                   \
    }                                                                                                                  \
    bool Name::unpack(int16_t* d, const uint8_t* s, int count) const                                                   \
    {                                                                                                                  \
        BiasedPacker<width, group>::unpack(d, s, count);                                                               \
        return true;                                                                                                   \
    }                                                                                                                  \
    int Name::getPackedSize(int count) const                                                                           \
    {                                                                                                                  \
        return sizeExpression;                                                                                         \
    }

int ZeroBit::getBitWidth() const
{
    return 0;
}
bool ZeroBit::pack(uint8_t*, const int16_t*, int) const
{
    return true;
}
// The destination is left untouched, so it reads as a run of zeros only if the caller has cleared
// it.
bool ZeroBit::unpack(int16_t*, const uint8_t*, int) const
{
    return true;
}
int ZeroBit::getPackedSize(int) const
{
    return 0;
}

int OneBit::getBitWidth() const
{
    return 1;
}

// The first value takes the lowest bit: 1, 0, 1, 1 gives 0x0D. Bits are ORed in, so leftovers in
// the destination would corrupt the result. Only 0 and 1 survive; -1 would come back as 1.
bool OneBit::pack(uint8_t* d, const int16_t* v, int count) const
{
    for (int i = 0; i < count; ++i)
        d[i / 8] = static_cast<uint8_t>(d[i / 8] | ((v[i] & 1) << (i % 8)));

    return true;
}

bool OneBit::unpack(int16_t* d, const uint8_t* s, int count) const
{
    for (int i = 0; i < count; ++i)
        d[i] = static_cast<int16_t>((s[i / 8] >> (i % 8)) & 1);

    return true;
}

int OneBit::getPackedSize(int count) const
{
    return (count + 7) / 8;
}

int TwoBit::getBitWidth() const
{
    return 2;
}

// The low bit of each pair is the magnitude and the high bit the sign, which covers -1, 0 and 1.
// The values 1, -1, 0, -1 give the pairs 1, 3, 0, 3 and so the byte 0xCD.
bool TwoBit::pack(uint8_t* d, const int16_t* v, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        const auto u = static_cast<uint16_t>(v[i]);
        const int bits = (u & 1) | ((u >> 15) << 1);
        d[i / 4] = static_cast<uint8_t>(d[i / 4] | (bits << (2 * (i % 4))));
    }

    return true;
}

bool TwoBit::unpack(int16_t* d, const uint8_t* s, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        // Higher pairs remain in bits after the shift; the tests below look at the lowest two bits
        // only.
        const int bits = s[i / 4] >> (2 * (i % 4));
        const int magnitude = bits & 1;
        d[i] = static_cast<int16_t>((bits & 2) != 0 ? -magnitude : magnitude);
    }

    return true;
}

int TwoBit::getPackedSize(int count) const
{
    return (count + 3) / 4;
}

int FourBit::getBitWidth() const
{
    return 4;
}

// Three magnitude bits and a sign bit cover -7..7, with the first value in the low nibble: 5, -3
// gives 0xB5. A value of -8 would lose its magnitude and read back as 0.
bool FourBit::pack(uint8_t* d, const int16_t* v, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        const int x = v[i];
        const int nibble = (std::abs(x) & 7) | (x < 0 ? 8 : 0);
        d[i / 2] = static_cast<uint8_t>(d[i / 2] | (nibble << (4 * (i % 2))));
    }

    return true;
}

bool FourBit::unpack(int16_t* d, const uint8_t* s, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        const int nibble = (s[i / 2] >> (4 * (i % 2))) & 0xF;
        const int magnitude = nibble & 7;
        d[i] = static_cast<int16_t>((nibble & 8) != 0 ? -magnitude : magnitude);
    }

    return true;
}

int FourBit::getPackedSize(int count) const
{
    return (count + 1) / 2;
}

// Eight values fill 6 bytes. Values after the last whole group add two bytes each to a
// rounded-down share for the whole run, so the size is never less than what pack writes.
RUNA_RLAC_BIASED_PACKER(SixBit, 6, 8, (6 * count) / 8 + 2 * (count % 8))

int EightBit::getBitWidth() const
{
    return 8;
}

bool EightBit::pack(uint8_t* d, const int16_t* v, int count) const
{
    for (int i = 0; i < count; ++i)
        d[i] = static_cast<uint8_t>(v[i] & 0xFF);

    return true;
}

bool EightBit::unpack(int16_t* d, const uint8_t* s, int count) const
{
    // The cast to int8_t restores the sign: the byte 0xFF becomes -1, not 255.
    for (int i = 0; i < count; ++i)
        d[i] = static_cast<int8_t>(s[i]);

    return true;
}

int EightBit::getPackedSize(int count) const
{
    return count;
}

// Sixteen values at 10 bits take 20 bytes, in two groups of five words each.
RUNA_RLAC_BIASED_PACKER(TenBit, 10, 8, (5 * count) / 4 + 2 * (count % 8))

RUNA_RLAC_BIASED_PACKER(TwelveBit, 12, 4, (6 * count) / 4 + count % 4)

RUNA_RLAC_BIASED_PACKER(FourteenBit, 14, 8, (14 * count) / 8 + 2 * (count % 8))

int SixteenBit::getBitWidth() const
{
    return 16;
}

bool SixteenBit::pack(uint8_t* d, const int16_t* v, int count) const
{
    for (int i = 0; i < count; ++i)
        writeWord(d + 2 * i, static_cast<uint16_t>(v[i]));

    return true;
}

bool SixteenBit::unpack(int16_t* d, const uint8_t* s, int count) const
{
    for (int i = 0; i < count; ++i)
        d[i] = static_cast<int16_t>(readWord(s + 2 * i));

    return true;
}

int SixteenBit::getPackedSize(int count) const
{
    return 2 * count;
}

// Widths from 2 up count a symmetric range, because the sign-and-magnitude and biased packers rely
// on it: 127 needs 8 bits, but -128 needs 9. An empty run counts as all zero and gives 0.
uint8_t getRequiredBitWidth(const int16_t* values, int count)
{
    bool allZero = true;
    bool allBinary = true;
    int32_t magnitude = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto u = static_cast<uint16_t>(values[i]);
        allZero = allZero && u == 0;
        // The unsigned comparison rules out negatives, since -1 is 65535 here; a run of 1 and -1
        // therefore needs width 2.
        allBinary = allBinary && u <= 1;
        // Widening to 32 bits first lets -32768 have the magnitude 32768, which falls through to
        // width 16.
        magnitude = std::max(magnitude, std::abs(static_cast<int32_t>(values[i])));
    }

    if (allZero)
        return 0;

    if (allBinary)
        return 1;

    for (int k = 2; k < 16; ++k)
    {
        if (magnitude <= (1 << (k - 1)) - 1)
            return static_cast<uint8_t>(k);
    }

    return 16;
}

Table::Table()
{
    packers[0] = std::make_unique<ZeroBit>();
    packers[1] = std::make_unique<OneBit>();
    packers[2] = std::make_unique<TwoBit>();

    for (int w = 3; w <= 16; ++w)
    {
        // Odd widths round up, so the packer's own getBitWidth() can exceed its index: entry 9
        // holds the 10-bit packer. Packing and unpacking agree whether they look up 9 or 10.
        const int even = w + (w % 2);

        switch (even)
        {
        case 4:
            packers[static_cast<size_t>(w)] = std::make_unique<FourBit>();
            break;
        case 6:
            packers[static_cast<size_t>(w)] = std::make_unique<SixBit>();
            break;
        case 8:
            packers[static_cast<size_t>(w)] = std::make_unique<EightBit>();
            break;
        case 10:
            packers[static_cast<size_t>(w)] = std::make_unique<TenBit>();
            break;
        case 12:
            packers[static_cast<size_t>(w)] = std::make_unique<TwelveBit>();
            break;
        case 14:
            packers[static_cast<size_t>(w)] = std::make_unique<FourteenBit>();
            break;
        default:
            packers[static_cast<size_t>(w)] = std::make_unique<SixteenBit>();
            break;
        }
    }
}

// The table keeps ownership, so the pointer is valid only as long as the table exists.
const Base* Table::getPacker(int width) const
{
    if (width < 0 || width >= static_cast<int>(packers.size()))
        return nullptr;

    return packers[static_cast<size_t>(width)].get();
}

// The required width lies within 0 to 16, so the result is never null.
const Base* Table::getPackerFor(const int16_t* values, int count) const
{
    return getPacker(getRequiredBitWidth(values, count));
}

#undef RUNA_RLAC_BIASED_PACKER

} // namespace BitCompressors
} // namespace rlac
} // namespace runa
