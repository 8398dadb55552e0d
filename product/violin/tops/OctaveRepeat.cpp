/*
 * Keeps recent estimates in a ring and compares the newest with one a fixed number of steps back,
 * to tell whether the difference at the octave fell.
 */
#include "product/violin/tops/OctaveRepeat.h"

#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void OctaveRepeat::prepare(double estimatesPerSecond) noexcept
{
    // At 500 estimates a second this gives 25. The upper limit keeps the older entry from being
    // overwritten before it is compared.
    back = std::clamp(notes::nearestInt(compareTime * estimatesPerSecond), 1, size - 1);
    reset();
}

void OctaveRepeat::reset() noexcept
{
    count = 0;
    differences.fill(0.0);
    estimates.fill(-1.0);
}

void OctaveRepeat::add(double estimate, double difference) noexcept
{
    const auto k = static_cast<std::size_t>(count++ % size);
    differences[k] = difference;
    estimates[k] = estimate;
}

bool OctaveRepeat::noNoteAt(double n) const noexcept
{
    // Until more than back estimates are in, the older index would be negative.
    if (count <= back || n < 0.0)
        return false;

    const auto now = static_cast<std::size_t>((count - 1) % size);
    const auto before = static_cast<std::size_t>((count - 1 - back) % size);
    const double p = estimates[now];

    return p >= 0.0 && std::abs(n - p - 12.0) < span && estimates[before] >= 0.0 &&
           std::abs(estimates[before] - p) < sameNote && differences[now] >= unrepeated &&
           differences[now] >= differences[before];
}

} // namespace quarnorvel
