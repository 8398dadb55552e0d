#pragma once

#include <cstdint>

namespace kolt
{

/** A single-channel view of float samples with the layout of a block-typed
    Kolt value: type tag (always 128), sample count, float pointer. Does not
    own its samples. */
struct block
{
    static constexpr std::int32_t TypeTag = 128;

    block() = default;
    block(float* samples, int numSamples) noexcept : size(numSamples), data(samples) {}

    void referTo(float* samples, int numSamples) noexcept
    {
        data = samples;
        size = numSamples;
    }

    int getSize() const noexcept { return size; }
    bool isEmpty() const noexcept { return size == 0; }

    float* begin() const noexcept { return data; }
    float* end() const noexcept { return data + size; }
    float* getData() const noexcept { return data; }
    float& operator[](int i) const noexcept { return data[i]; }

    std::int32_t type = TypeTag;
    std::int32_t size = 0;
    float* data = nullptr;
};

static_assert(sizeof(block) == 16, "kolt::block has the layout of a 16-byte Kolt value");

} // namespace kolt
