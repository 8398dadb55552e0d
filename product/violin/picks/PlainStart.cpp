/*
 * Keeps the newest three estimates in a ring and judges them together; the count since the last
 * dip runs apart from the ring and outlives a reset.
 */
#include "product/violin/picks/PlainStart.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void PlainStart::add(double p, double c) noexcept
{
    afterDip = c < dipConfidence ? 0 : std::min(1000, afterDip + 1);

    if (p <= 0.0)
    {
        count = 0;
        return;
    }

    notes[static_cast<std::size_t>(index)] = p;
    confidences[static_cast<std::size_t>(index)] = c;
    index = (index + 1) % estimates;
    count = std::min(estimates, count + 1);
}

bool PlainStart::plain() const noexcept
{
    if (count < estimates)
        return false;

    double lowest = 1e9, highest = -1e9, sum = 0.0, before = 0.0;

    // Oldest first.
    for (int k = 0; k < estimates; ++k)
    {
        // With the ring full, index is the slot written next, so it holds the oldest estimate.
        const auto j = static_cast<std::size_t>((index + k) % estimates);

        // Confidence must rise strictly: 0.6, 0.7, 0.8 passes, 0.6, 0.6, 0.7 does not.
        if (confidences[j] < leastConfidence || confidences[j] <= before)
            return false;

        before = confidences[j];
        lowest = std::min(lowest, notes[j]);
        highest = std::max(highest, notes[j]);
        sum += notes[j];
    }

    const double mean = sum / estimates;
    return highest - lowest <= spread && std::abs(mean - std::round(mean)) < offSemitone;
}

} // namespace quarnorvel
