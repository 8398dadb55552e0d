/*
 * Records estimates in a ring and copies it at a rise, so estimates added later leave the copy
 * that is searched unchanged.
 */
#include "product/violin/picks/ReadBeforeRise.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void ReadBeforeRise::add(double p, double c) noexcept
{
    // An unclear estimate still takes a slot, as -1, and so pushes older readings out.
    newest[static_cast<std::size_t>(index)] = p > 0.0 && c >= leastConfidence ? p : -1.0;
    index = (index + 1) % window;
    count = std::min(window, count + 1);
}

void ReadBeforeRise::rise() noexcept
{
    before = newest;
    beforeCount = count;
}

bool ReadBeforeRise::readBefore(double p) const noexcept
{
    int read = 0;

    for (int i = 0; i < beforeCount; ++i)
    {
        const double q = before[static_cast<std::size_t>(i)];
        read += q > 0.0 && std::abs(q - p) < step ? 1 : 0;
    }

    return read >= readings;
}

} // namespace quarnorvel
