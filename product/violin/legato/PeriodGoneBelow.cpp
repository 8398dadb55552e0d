/*
 * Counts sure estimates in a row on one exact offset below the played note.
 */
#include "product/violin/legato/PeriodGoneBelow.h"

#include <algorithm>
#include <cstddef>

namespace quarnorvel
{

void PeriodGoneBelow::add(double at, double c, double playedDifference) noexcept
{
    if (!gone(at, c, playedDifference))
    {
        reset();
        return;
    }

    // Going from -12 to -24 starts a new run at 1.
    count = at == offset ? count + 1 : 1;
    offset = at;
}

double PeriodGoneBelow::differenceAt(const std::vector<double>& d, double lag) noexcept
{
    const int centre = static_cast<int>(lag);

    // Keeps centre - 1 to centre + 2 inside d; the 0 returned otherwise never passes
    // goneDifference.
    if (centre < 2 || centre + 2 >= static_cast<int>(d.size()))
        return 0.0;

    double least = d[static_cast<std::size_t>(centre - 1)];

    for (int tau = centre; tau <= centre + 2; ++tau)
        least = std::min(least, d[static_cast<std::size_t>(tau)]);

    return least;
}

} // namespace quarnorvel
