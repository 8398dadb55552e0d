#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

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

    /** A number for a whole-number setting or index: fallback when it is
        not finite, otherwise clamped to [minimum, maximum] in floating point
        and then truncated, so the cast never sees a value the type cannot
        hold. */
    template <typename Integer>
    static Integer toClampedInteger(double value, Integer minimum, Integer maximum, Integer fallback) noexcept
    {
        static_assert(std::is_integral_v<Integer>, "a whole-number type");

        if (!std::isfinite(value))
            return fallback;

        // the bounds themselves are returned: a large bound may round up in double
        if (value <= static_cast<double>(minimum))
            return minimum;

        if (value >= static_cast<double>(maximum))
            return maximum;

        return static_cast<Integer>(value);
    }

    static int toClampedInt(double value, int minimum, int maximum, int fallback) noexcept
    {
        return toClampedInteger<int>(value, minimum, maximum, fallback);
    }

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
