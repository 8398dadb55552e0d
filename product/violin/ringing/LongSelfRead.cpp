/*
 * Counts sure estimates on the note played; others leave the count standing, and a negative played
 * clears it.
 */
#include "product/violin/ringing/LongSelfRead.h"

#include <cmath>

namespace quarnorvel
{

void LongSelfRead::watch(double p, double c, double played) noexcept
{
    if (played < 0.0)
        count = 0;
    else if (std::abs(p - played) < 0.5 && c >= sureConfidence)
        ++count;
}

} // namespace quarnorvel
