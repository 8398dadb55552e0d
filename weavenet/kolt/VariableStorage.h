#pragma once

#include "core/events/RunaEvent.h"
#include "weavenet/kolt/Block.h"
#include "weavenet/kolt/Types.h"

#include <cstdint>

namespace kolt
{

/** The 16-byte tagged value of the Kolt type layer.

    Bytes 0..3 hold the type id (only the first byte is examined), bytes 4..7
    the element count of a block or pointer, bytes 8..15 the float, double,
    64-bit integer or address. When the first byte is 1..13 the 16 bytes are a
    whole RunaEvent and the type is Event; all zero bytes are Void.
*/
class VariableStorage
{
public:
    /** Void: all 16 bytes zero. */
    VariableStorage() noexcept;

    /** A value of a type from a script value: Event clears type and count,
        Float / Double / Integer / Pointer take the number, Block nothing. */
    VariableStorage(Types::ID type, const juce::var& value);

    VariableStorage(float f) noexcept;
    VariableStorage(double d) noexcept;
    VariableStorage(int i) noexcept;
    VariableStorage(const block& b) noexcept;
    VariableStorage(void* address, int numElements) noexcept;
    VariableStorage(const runa::RunaEvent& e) noexcept;

    VariableStorage(const VariableStorage& other) noexcept;
    VariableStorage& operator=(const VariableStorage& other) noexcept;

    /** Stores a double as the type: Float as float, Double as double, Integer
        truncated, Dynamic as a double tagged 255. Other types change nothing. */
    void setWithType(Types::ID type, double value) noexcept;

    /** The type, with event types 1..13 read as Event. */
    Types::ID getType() const noexcept;

    double toDouble() const noexcept;
    float toFloat() const noexcept;
    int toInt() const noexcept;
    void* toPtr() const noexcept;

    /** A block value unchanged, anything else an empty block. */
    block toBlock() const noexcept;

    /** The event when the first byte is 1..13, else an empty event. */
    runa::RunaEvent toEvent() const noexcept;

    int getSizeInBytes() const noexcept;

    /** Copies the samples of another block into this block's memory
        (the smaller of both counts). */
    void copyBlock(const block& source) noexcept;

    juce::String toString() const;

    /** Float with 7 and Double with 15 significant digits; empty otherwise. */
    juce::String toDebugString() const;

    /** "|", indent, type name, name, a tab, "{ " and the value text. */
    static juce::String getDebugLine(int level, const juce::String& name, const VariableStorage& v);

    bool operator==(const VariableStorage& other) const noexcept;
    bool operator!=(const VariableStorage& other) const noexcept { return !(*this == other); }

private:
    struct Data
    {
        std::int32_t type;
        std::int32_t size;

        union
        {
            float f;
            double d;
            std::int64_t i;
            void* p;
        };
    };

    union
    {
        Data data;
        runa::RunaEvent event;
        std::uint8_t bytes[16];
    };
};

static_assert(sizeof(VariableStorage) == 16, "VariableStorage is a 16-byte value");

} // namespace kolt
