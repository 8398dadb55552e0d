/*
 * Tracks the least and latest energy for one note; a note half a semitone or more away restarts
 * both.
 */
#include "product/violin/octave/HeldPartialGrowth.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void HeldPartialGrowth::watch(double note, double energy) noexcept
{
    if (watched < 0.0 || std::abs(note - watched) >= 0.5)
    {
        watched = note;
        least = energy;
    }

    least = std::min(least, energy);
    latest = energy;
}

void HeldPartialGrowth::reset() noexcept
{
    watched = -1.0;
    least = 0.0;
    latest = 0.0;
}

bool HeldPartialGrowth::grew() const noexcept
{
    // From a least of 2.0, latest must reach 2.6; zero energy never counts as growth.
    return watched >= 0.0 && latest > 0.0 && latest >= grownRatio * least;
}

} // namespace quarnorvel
