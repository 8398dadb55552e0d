/*
 * Allocates and zeroes the ring, whose power-of-two length lets indices wrap with a mask.
 */
#include "product/dsp/DelayLine.h"

#include <algorithm>

namespace quarnorvel
{

DelayLine::DelayLine() : samples(1, 0.0f) {}

int DelayLine::sizeFor(int count) noexcept
{
    int size = 1;

    // A count of 5 gives 8; the bound stops the shift overflowing int.
    while (size < count && size < (1 << 30))
        size <<= 1;

    return size;
}

void DelayLine::setSize(int count)
{
    const int size = sizeFor(count);
    samples.assign(static_cast<std::size_t>(size), 0.0f);
    writeIndex = 0;
    mask = size - 1;
}

void DelayLine::clear() noexcept
{
    std::fill(samples.begin(), samples.end(), 0.0f);
}

} // namespace quarnorvel
