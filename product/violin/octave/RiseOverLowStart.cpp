/*
 * Keeps one note between calls: take stores it, and holds and moves compare the sounding note with
 * it exactly.
 */
#include "product/violin/octave/RiseOverLowStart.h"

#include <cmath>

namespace quarnorvel
{

double RiseOverLowStart::take(double lowStart, double sounding, double note) noexcept
{
    // A failed test also clears a note taken earlier.
    taken = lowStart >= 0.0 && note >= 0.0 && lowStart == sounding ? note : -1.0;
    return taken >= 0.0 ? lowStart : -1.0;
}

bool RiseOverLowStart::moves(double named, double sounding) const noexcept
{
    return !holds(sounding) || std::abs(named - sounding - 12.0) < onOctave;
}

} // namespace quarnorvel
