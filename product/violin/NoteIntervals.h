#pragma once

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

/** Conversions between notes and frequencies and the intervals the note
    tracker tells apart. */
namespace notes
{

/** Semitones from a note to its third partial (a twelfth, 12 log2 3). */
constexpr double twelfth = 19.019550008653873;

/** Nearest integer, halves away from zero; kept to a sane note range so a
    degenerate estimate can never overflow the conversion. */
inline int nearestInt(double v) noexcept
{
    if (!(v == v))
        return 0;

    return static_cast<int>(std::lround(std::clamp(v, -10000.0, 10000.0)));
}

inline double noteToFrequency(double note) noexcept
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

inline double frequencyToNote(double f) noexcept
{
    return 12.0 * std::log2(f / 440.0) + 69.0;
}

/** The note of a natural log of a frequency, without a call to exp or log. */
inline double logFrequencyToNote(double logFrequency) noexcept
{
    constexpr double log440 = 6.0867747269123065;            // ln 440
    constexpr double semitonesPerNeper = 17.312340490667562; // 12 / ln 2
    return (logFrequency - log440) * semitonesPerNeper + 69.0;
}

/** Semitones from a whole number of octaves (0 to 6). */
inline double fromOctaves(double semitones) noexcept
{
    return std::abs(semitones - 12.0 * nearestInt(semitones / 12.0));
}

/** True when a note this many semitones (below 0) from another lies on that
    note's period taken two, three or four times. */
inline bool onSubharmonic(double semitones) noexcept
{
    for (const double k : {2.0, 3.0, 4.0})
        if (std::abs(semitones + 12.0 * std::log2(k)) < 0.5)
            return true;

    return false;
}

/** True when a note this many semitones from the sounding one lies an octave
    below it. */
inline bool onOctaveBelow(double semitones) noexcept
{
    return std::abs(semitones + 12.0) < 0.7;
}

/** True when a reading this many semitones from a note lies one or two
    octaves above it. */
inline bool onOctavesAbove(double semitones) noexcept
{
    return std::abs(semitones - 12.0) < 0.5 || std::abs(semitones - 24.0) < 0.5;
}

/** True when frequency x lies on a harmonic of g (from its fundamental up). */
inline bool onHarmonic(double x, double g) noexcept
{
    const double q = x / g;
    return q > 0.9 && std::abs(q - std::round(q)) < 0.1;
}

/** True when either frequency lies on a harmonic of the other. */
inline bool harmonicallyRelated(double a, double b) noexcept
{
    return onHarmonic(a, b) || onHarmonic(b, a);
}

/** True when a note this many semitones above another has a whole
    multiple (the from-th to the to-th) of its period, to within the
    given semitones. */
inline bool onPeriodMultiple(double semitones, int from = 2, int to = 8, double within = 0.35) noexcept
{
    for (int k = from; k <= to; ++k)
        if (std::abs(semitones - 12.0 * std::log2(static_cast<double>(k))) < within)
            return true;

    return false;
}

} // namespace notes
} // namespace quarnorvel
