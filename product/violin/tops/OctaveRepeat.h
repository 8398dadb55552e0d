#pragma once

#include <array>

namespace quarnorvel
{

/** How the frame repeats at the period of the octave over the detector's
    estimate, estimate by estimate. A note picked an octave over a ringing
    string brings a part that repeats at its own period, so the difference
    there falls as it comes in; the estimate's note picked again brings back
    its own period only, and the difference at the octave's stays as it
    was. */
class OctaveRepeat
{
public:
    /** Seconds back to the frame a reading is compared with: before the
        rise that named it. */
    static constexpr double compareTime = 0.05;
    /** The difference at or over which the frame does not repeat at a
        period at all. */
    static constexpr double unrepeated = 1.0;
    /** Semitones off the octave over the estimate, and between two
        estimates of one note. */
    static constexpr double span = 0.35;
    static constexpr double sameNote = 0.5;

    /** Estimates the detector makes in a second; forgets every estimate. */
    void prepare(double estimatesPerSecond) noexcept;
    /** Forgets every estimate. */
    void reset() noexcept;

    /** One estimate: its note (-1 for none) and the difference near the
        period of its octave in its frame. */
    void add(double estimate, double difference) noexcept;

    /** Whether reading n, an octave over the newest estimate, came with
        nothing that repeats at its period: the difference there is now at
        unrepeated or over, and no lower than at the estimate compareTime
        before, which read the same note. */
    bool noNoteAt(double n) const noexcept;

private:
    static constexpr int size = 64;

    std::array<double, size> differences{};
    std::array<double, size> estimates{};
    long long count = 0; ///< estimates added
    int back = 25;       ///< compareTime in estimates (under size)
};

} // namespace quarnorvel
