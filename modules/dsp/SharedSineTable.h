#pragma once

#include "core/util/FloatSanitizers.h"

#include <cmath>
#include <cstdint>

namespace runa
{

/** One period of sin() in 2048 floats, sin(2 pi i / 2048), shared by the
    sine voices and the oscillator nodes: the first acquire() creates it, the
    release() that matches the last acquire() deletes it. Both take a spin
    lock, so any thread may create or release it. */
class SharedSineTable
{
public:
    static constexpr int Size = 2048;
    static constexpr int Mask = Size - 1;

    /** The table; every call must be matched by one release(). */
    static const float* acquire();
    static void release() noexcept;
    static int getUseCount() noexcept;

    /** A read position in table entries split into its whole entry (masked
        by the reader, so negative positions wrap too) and the fraction past
        it: split() truncates towards zero, splitDown() rounds down. A
        position that is not finite, or beyond 2^52 entries where no fraction
        is left, reads entry 0. */
    struct Position
    {
        std::int64_t index;
        double fraction;
    };

    static Position split(double position) noexcept { return splitAt(std::trunc(position), position); }
    static Position splitDown(double position) noexcept { return splitAt(std::floor(position), position); }

    SharedSineTable() = delete;

private:
    static Position splitAt(double whole, double position) noexcept
    {
        constexpr std::int64_t limit = std::int64_t(1) << 52;
        const auto i = FloatSanitizers::toClampedInteger<std::int64_t>(whole, -limit, limit, 0);
        const auto f = position - static_cast<double>(i);

        if (!(std::abs(f) < 1.0))
            return {0, 0.0};

        return {i, f};
    }
};

} // namespace runa
