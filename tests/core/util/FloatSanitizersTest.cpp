/*
 * Checks the functions that clean numbers before they are used. Infinite, NaN and denormal values
 * have to become zero, in single numbers and in arrays, while normal ones pass unchanged. Other
 * tests cover the border of silence, the conversion of doubles to whole numbers within bounds and,
 * on SSE machines, the guard that sets the processor's handling of denormals for a scope.
 */
#include "core/util/FloatSanitizers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace runa
{
namespace
{

// Compares the bits, since -0.0f == 0.0f is true and would let a negative zero pass: its sign bit
// makes the bits 0x80000000. The copy by memcpy reads them without breaking the aliasing rules.
bool isPositiveZero(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits == 0;
}

bool isPositiveZero(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    return bits == 0;
}

TEST(FloatSanitizers, IllegalValuesBecomePositiveZeroInEveryForm)
{
    using fl = std::numeric_limits<float>;
    using dl = std::numeric_limits<double>;

    const std::vector<float> floats = {fl::infinity(),   -fl::infinity(),   fl::quiet_NaN(),
                                       fl::denorm_min(), -fl::denorm_min(), -0.0f};
    const std::vector<double> doubles = {dl::infinity(),   -dl::infinity(),   dl::quiet_NaN(),
                                         dl::denorm_min(), -dl::denorm_min(), -0.0};

    for (float f : floats)
    {
        float v = f;
        FloatSanitizers::sanitizeFloatNumber(v);
        EXPECT_TRUE(isPositiveZero(v)) << f;
    }

    for (double d : doubles)
    {
        double v = d;
        FloatSanitizers::sanitizeDoubleNumber(v);
        EXPECT_TRUE(isPositiveZero(v)) << d;
    }

    auto array = floats;
    FloatSanitizers::sanitizeArray(array.data(), static_cast<int>(array.size()));

    for (float v : array)
        EXPECT_TRUE(isPositiveZero(v));
}

TEST(FloatSanitizers, LegalValuesPassUnchanged)
{
    // numeric_limits<float>::min() is the smallest normal number, right above the denormals, so it
    // catches a test that flushes too much.
    for (float f : {24.0f, 0.0052f, -3.5f, std::numeric_limits<float>::min()})
    {
        float v = f;
        FloatSanitizers::sanitizeFloatNumber(v);
        EXPECT_EQ(v, f);

        double d = f;
        FloatSanitizers::sanitizeDoubleNumber(d);
        EXPECT_EQ(d, static_cast<double>(f));

        float a[3] = {f, f, f};
        FloatSanitizers::sanitizeArray(a, 3);
        EXPECT_EQ(a[2], f);
    }

    // A count of zero or less has to leave the array alone; the infinity would turn to zero if
    // even one element were touched.
    float untouched = std::numeric_limits<float>::infinity();
    FloatSanitizers::sanitizeArray(&untouched, 0);
    FloatSanitizers::sanitizeArray(&untouched, -4);
    EXPECT_TRUE(std::isinf(untouched));
}

TEST(FloatSanitizers, SilenceIsStrictlyInsideMinus60Decibels)
{
    // 20 * log10(0.001) = -60 dB, and the bound itself does not count as silence.
    EXPECT_FALSE(FloatSanitizers::isSilence(0.001f));
    EXPECT_FALSE(FloatSanitizers::isSilence(-0.001f));
    EXPECT_TRUE(FloatSanitizers::isSilence(0.000999f));
    EXPECT_TRUE(FloatSanitizers::isSilence(-0.000999f));
    EXPECT_TRUE(FloatSanitizers::isSilence(0.0f));
    EXPECT_TRUE(FloatSanitizers::isNotSilence(0.5f));
    EXPECT_FALSE(FloatSanitizers::isNotSilence(0.0f));
}

// Whole numbers from stored settings: not finite gives the fallback, the rest
// is clamped before the cast, so huge values land on the bound of the type.
TEST(FloatSanitizers, WholeNumbersAreClampedBeforeTheCast)
{
    using dl = std::numeric_limits<double>;
    constexpr int intMax = std::numeric_limits<int>::max(), intMin = std::numeric_limits<int>::min();

    struct Case
    {
        double value;
        int minimum, maximum, fallback, expected;
    };

    // The cast cuts towards zero, so -3.9 gives -3. A cast of a double outside the type's range is
    // undefined, which is why 4294967296.0 has to be clamped to intMax first. When the bounds are
    // the wrong way round, as in 10..0, the minimum is the result.
    const Case cases[] = {
        {3.9, 0, 10, -1, 3},
        {-3.9, -10, 10, 0, -3},
        {-0.5, 0, 10, 7, 0},
        {11.0, 0, 10, 7, 10},
        {dl::quiet_NaN(), 0, 10, 7, 7},
        {dl::infinity(), 0, 10, 7, 7},
        {-dl::infinity(), 0, 10, 7, 7},
        {1.0e300, intMin, intMax, 0, intMax},
        {-1.0e300, intMin, intMax, 0, intMin},
        {4294967296.0, 0, intMax, 0, intMax},
        {2147483647.5, 0, intMax, 0, intMax},
        {5.0, 10, 0, 1, 10},
    };

    for (const auto& c : cases)
        EXPECT_EQ(FloatSanitizers::toClampedInt(c.value, c.minimum, c.maximum, c.fallback), c.expected)
            << c.value << " in " << c.minimum << ".." << c.maximum;

    // 64 bits: the largest value rounds up to 2^63 in double, the bound is kept
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(FloatSanitizers::toClampedInteger<std::int64_t>(9.3e18, 0, int64Max, 0), int64Max);
    EXPECT_EQ(FloatSanitizers::toClampedInteger<std::int64_t>(-1.0e19, -int64Max, int64Max, 0), -int64Max);
    EXPECT_EQ(FloatSanitizers::toClampedInteger<std::int64_t>(dl::quiet_NaN(), 0, int64Max, 5), 5);
    EXPECT_EQ(FloatSanitizers::toClampedInteger<std::int64_t>(6.0e9, 0, int64Max, 0), 6000000000);
}

#if defined(__SSE__) || defined(__x86_64__)
TEST(FloatSanitizers, GuardSetsFlushToZeroAndRestoresTheRegister)
{
    const auto before = _mm_getcsr();

    {
        FloatSanitizers::ScopedFloatingPointGuard guard;
        EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);

        // The volatile variables keep the compiler from working out the product itself, without
        // the register's flags. Half of the smallest normal number is a denormal, which the guard
        // has flushed to 0.
        volatile float tiny = std::numeric_limits<float>::min();
        volatile float result = tiny * 0.5f;
        EXPECT_EQ(result, 0.0f) << "denormal results are flushed";
    }

    // The whole register is compared, so status flags raised inside the scope have to be gone too.
    EXPECT_EQ(_mm_getcsr(), before);
}
#endif

} // namespace
} // namespace runa
