/*
 * Tracks how long confidence has kept climbing within one narrow pitch span; add keeps the tally
 * that startsShort reads.
 */
#include "product/violin/picks/RisingRun.h"

#include "product/violin/picks/EarlyRun.h"

#include <algorithm>

namespace quarnorvel
{

void RisingRun::add(double p, double c, bool away) noexcept
{
    // p itself is included in the span, so a slow glide ends the run.
    const bool risesOn =
        away && rising > 0 && c > lastConfidence && std::max(highest, p) - std::min(lowest, p) <= EarlyRun::spread;
    // An away estimate that breaks the rise begins a new run.
    rising = risesOn ? rising + 1 : away ? 1 : 0;
    lowest = risesOn ? std::min(lowest, p) : p;
    highest = risesOn ? std::max(highest, p) : p;
    firstConfidence = risesOn ? firstConfidence : c;
    lastConfidence = c;
}

bool RisingRun::startsShort(int count, int full) const noexcept
{
    return count == full - 1 && rising >= count && lastConfidence - firstConfidence >= EarlyRun::leastRise;
}

} // namespace quarnorvel
