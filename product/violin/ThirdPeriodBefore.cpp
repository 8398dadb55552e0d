/*
 * Writes estimates into a fixed ring and counts those that name a given note.
 */
#include "product/violin/ThirdPeriodBefore.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void ThirdPeriodBefore::watch(double p, double c) noexcept
{
    notes[static_cast<std::size_t>(next)] = p;
    confidences[static_cast<std::size_t>(next)] = c;
    // Slot 15 wraps to 0, overwriting the oldest.
    next = (next + 1) % kept;
    count = std::min(kept, count + 1);
}

bool ThirdPeriodBefore::read(double note) const noexcept
{
    int readings = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto k = static_cast<std::size_t>(i);

        // For note 64, 64.4 can count but 64.5 does not, however confident.
        if (confidences[k] >= leastConfidence && std::abs(notes[k] - note) < offNote)
            ++readings;
    }

    return readings >= leastCount;
}

} // namespace quarnorvel
