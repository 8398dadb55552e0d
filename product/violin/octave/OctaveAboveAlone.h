#pragma once

#include "product/violin/NoteIntervals.h"

namespace quarnorvel
{
/** A reading an octave or two above the held note while the frame repeats
    at the reading's own period and the level has fallen far under the held
    note's peak: the held note's partials between the reading's (its
    fundamental and its odd partials) have gone from the frame with the
    note itself, so the reading is a note that sounds alone, not the held
    note's own upper partial. A note that only thins out to its octave
    partial as it rings falls less. */
class OctaveAboveAlone
{
public:
    /** The frame's difference at the reading's period under which that
        period holds the frame by itself. */
    static constexpr double heldDifference = 0.05;
    /** dB under the held note's peak from which the held note has died
        away. */
    static constexpr double fallenDb = 20.0;

    /** True when a reading `offset` semitones from the held note lies one
        or two octaves above it, the frame's difference at its period is
        under heldDifference and the level (dB) lies at least fallenDb under
        the held note's peak. */
    static bool soundsAlone(double offset, double differenceAtReading, double levelDb, double peakDb) noexcept
    {
        return notes::onOctavesAbove(offset) && differenceAtReading < heldDifference && levelDb < peakDb - fallenDb;
    }
};
} // namespace quarnorvel
