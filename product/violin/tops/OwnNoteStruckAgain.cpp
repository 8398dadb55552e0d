/*
 * Tells a reading off the octave, twelfth and double octave that comes from the sounding note's
 * own attack.
 */
#include "product/violin/tops/OwnNoteStruckAgain.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

bool OwnNoteStruckAgain::reads(double p, double n, double heard, double confidence, double ownChange) noexcept
{
    if (p < 0.0 || n < 0.0 || ownChange < ownChangeShare)
        return false;

    const double up = n - p;

    if (std::abs(up - 12.0) < harmonicSpan || std::abs(up - notes::twelfth) < harmonicSpan ||
        std::abs(up - 24.0) < harmonicSpan)
        return false;

    // Either ground is enough: the detector surely reads the estimate's note, or n lies well
    // between two semitones.
    const bool readSurely = heard >= 0.0 && std::abs(p - heard) < 0.5 && confidence >= sureConfidence;
    return readSurely || std::abs(n - std::round(n)) >= offScale;
}

} // namespace quarnorvel
