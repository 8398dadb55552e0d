#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace runa
{
namespace rlac
{
namespace BitCompressors
{

/** Packs a run of signed 16-bit values at one fixed bit width and back. The
    destination of pack() is zero-filled by the caller and getPackedSize() long. */
class Base
{
public:
    virtual ~Base() = default;
    virtual int getBitWidth() const = 0;
    virtual bool pack(uint8_t* destination, const int16_t* values, int count) const = 0;
    virtual bool unpack(int16_t* destination, const uint8_t* source, int count) const = 0;
    virtual int getPackedSize(int count) const = 0;
};

#define RUNA_RLAC_PACKER(Name)                                                                                         \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        int getBitWidth() const override;                                                                              \
        bool pack(uint8_t* destination, const int16_t* values, int count) const override;                              \
        bool unpack(int16_t* destination, const uint8_t* source, int count) const override;                            \
        int getPackedSize(int count) const override;                                                                   \
    };

RUNA_RLAC_PACKER(ZeroBit)
RUNA_RLAC_PACKER(OneBit)
RUNA_RLAC_PACKER(TwoBit)
RUNA_RLAC_PACKER(FourBit)
RUNA_RLAC_PACKER(SixBit)
RUNA_RLAC_PACKER(EightBit)
RUNA_RLAC_PACKER(TenBit)
RUNA_RLAC_PACKER(TwelveBit)
RUNA_RLAC_PACKER(FourteenBit)
RUNA_RLAC_PACKER(SixteenBit)

#undef RUNA_RLAC_PACKER

/** The low 16 bits of a 32-bit result, as the format's wrapping arithmetic. */
inline int16_t wrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

/** The smallest width (0 to 16) whose range holds every value of the run. */
uint8_t getRequiredBitWidth(const int16_t* values, int count);

/** The packers indexed by bit width 0 to 16; odd widths use the next even packer. */
class Table
{
public:
    Table();

    /** The packer at this width, or nullptr for widths outside 0 to 16. */
    const Base* getPacker(int width) const;

    /** The packer of the run's required width. */
    const Base* getPackerFor(const int16_t* values, int count) const;

private:
    std::array<std::unique_ptr<Base>, 17> packers;
};

} // namespace BitCompressors
} // namespace rlac
} // namespace runa
