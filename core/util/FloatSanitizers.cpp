/*
 * Clears values unfit for audio to +0.0 and switches the processor's own denormal handling for a
 * scope.
 */
#include "core/util/FloatSanitizers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define RUNA_HAS_SSE_CSR 1
#else
#define RUNA_HAS_SSE_CSR 0
#endif

namespace runa
{

void FloatSanitizers::sanitizeDoubleNumber(double& value) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));

    const std::uint64_t exponent = (bits >> 52) & 0x7FFu;
    // 1 for a normal number, else 0, so the multiplication keeps all bits or clears them, sign
    // included, without a branch.
    const std::uint64_t keep = static_cast<std::uint64_t>(exponent != 0 && exponent != 0x7FFu);

    bits *= keep;
    std::memcpy(&value, &bits, sizeof(bits));
}

void FloatSanitizers::sanitizeArray(float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        sanitizeFloatNumber(data[i]);
}

FloatSanitizers::ScopedFloatingPointGuard::ScopedFloatingPointGuard() noexcept
{
#if RUNA_HAS_SSE_CSR
    savedRegister = _mm_getcsr();
    // Or-ing keeps the rounding mode and exception masks. The register belongs to the thread, so
    // the guard must end on the thread that made it.
    _mm_setcsr(savedRegister | flushToZeroMask);
#endif
}

FloatSanitizers::ScopedFloatingPointGuard::~ScopedFloatingPointGuard() noexcept
{
#if RUNA_HAS_SSE_CSR
    _mm_setcsr(savedRegister);
#endif
}

} // namespace runa
