/*
 * Tests one reading against the run's note and the rise's period, keeping no state.
 */
#include "product/violin/legato/RunOctaveBelow.h"

#include <cmath>

namespace quarnorvel
{

bool RunOctaveBelow::passesOver(double p, double runNote, double periodNote, double confidence) noexcept
{
    if (p <= 0.0 || runNote < 0.0 || periodNote < 0.0 || confidence < periodConfidence)
        return false;

    // With runNote 64, p must lie between 51.5 and 52.5.
    return std::abs(p + 12.0 - runNote) < within && std::abs(periodNote - runNote) < within;
}

} // namespace quarnorvel
