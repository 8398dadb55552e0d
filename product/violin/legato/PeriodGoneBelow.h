#pragma once

#include <vector>

namespace quarnorvel
{

/** Confident estimates in a row an octave or two below the played note
    while the frame no longer repeats at that note's period at all: the
    played note has stopped, and the lower one sounds alone (its odd
    partials, off the played note's, break that period). Such a run moves
    the note sooner than one under a note that still holds its period,
    where the lower reading can be a period the two share. */
class PeriodGoneBelow
{
public:
    /** The frame's difference at the played note's period above which
        that period is gone: further than at a lag of no period, as the
        lower note's odd partials turn over there (with the played note
        still sounding under louder lower strings, it stays near 1). */
    static constexpr double goneDifference = 1.25;
    /** Estimates of the run that move the note, each at least this sure. */
    static constexpr int estimates = 3;
    static constexpr double sureConfidence = 0.7;

    /** One estimate `at` semitones from the played note (0 for one on it
        or within a bend), of confidence c, with the frame's difference at
        the played note's period. */
    void add(double at, double c, double playedDifference) noexcept;

    /** True when an estimate `at` semitones from the played note, of
        confidence c, lies an octave or two below it, sure, with that
        note's period gone from the frame (its difference there). */
    static bool gone(double at, double c, double playedDifference) noexcept
    {
        return (at == -12.0 || at == -24.0) && c >= sureConfidence && playedDifference > goneDifference;
    }
    /** True when the last estimates estimates lay on the same octave or two
        below, sure, with the played note's period gone. */
    bool moves() const noexcept { return count >= estimates; }

    /** The least of the normalised difference d around lag (a whole
        lag below it to two above), 0 outside it. */
    static double differenceAt(const std::vector<double>& d, double lag) noexcept;

    void reset() noexcept
    {
        count = 0;
        offset = 0.0;
    }

private:
    int count = 0;       ///< such estimates in a row
    double offset = 0.0; ///< the offset they lie at
};

} // namespace quarnorvel
