#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace runa
{

/** Tests of the IEEE 754 exponent field (or of the magnitude range it
    stands for) that keep denormal, infinite and NaN values out of audio,
    modulation and script numbers, and the silence test of the voices. */
struct FloatSanitizers
{
    /** +0.0 when the exponent field is 0 (zero, denormal) or 255 (infinity,
        NaN); the value otherwise. */
    static void sanitizeFloatNumber(float& value) noexcept
    {
        // a compare, not a trip through the bits: cheap inside recursions
        const float magnitude = std::abs(value);

        if (!(magnitude >= std::numeric_limits<float>::min() && magnitude <= std::numeric_limits<float>::max()))
            value = 0.0f;
    }

    /** The same for a double: exponent field 0 or 2047 gives +0.0. */
    static void sanitizeDoubleNumber(double& value) noexcept;

    /** The float rule on each of numSamples values in place. */
    static void sanitizeArray(float* data, int numSamples) noexcept;

    /** A stored number for a whole-number setting: fallback when it is not
        finite, otherwise clamped to [minimum, maximum] and truncated. */
    static int toClampedInt(double value, int minimum, int maximum, int fallback) noexcept;

    /** True strictly between -0.001 and +0.001 (-60 dB). */
    static bool isSilence(float value) noexcept
    {
        static const float upperLimit = std::pow(10.0f, -3.0f);
        return value > -upperLimit && value < upperLimit;
    }
    static bool isNotSilence(float value) noexcept { return !isSilence(value); }

    /** Sets the SSE flush-to-zero and denormals-are-zero bits for its
        lifetime and then restores the saved control and status register.
        Does nothing on processors without SSE. */
    class ScopedFloatingPointGuard
    {
    public:
        ScopedFloatingPointGuard() noexcept;
        ~ScopedFloatingPointGuard() noexcept;

        ScopedFloatingPointGuard(const ScopedFloatingPointGuard&) = delete;
        ScopedFloatingPointGuard& operator=(const ScopedFloatingPointGuard&) = delete;

        static constexpr std::uint32_t flushToZeroMask = 0x8040u;

    private:
        std::uint32_t savedRegister = 0;
    };
};

} // namespace runa
