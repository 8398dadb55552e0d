#pragma once

#include <array>
#include <cmath>

namespace quarnorvel
{

/** The last few estimates since a pick, for a start that took the lower of
    two readings the detector flipped between: the note picked and the
    period three times as long. Then the start's note is only that period,
    and the first sure reading of the note above moves it there. */
class ThirdPeriodBefore
{
public:
    static constexpr int kept = 16;
    /** Least confidence, and count among the kept estimates, of the
        readings that name a note. */
    static constexpr double leastConfidence = 0.65;
    static constexpr int leastCount = 2;
    /** Semitones off a note within which a reading names it. */
    static constexpr double offNote = 0.45;

    void reset() noexcept
    {
        count = 0;
        next = 0;
        after = -1.0;
    }

    /** Keeps estimate p (confidence c). */
    void watch(double p, double c) noexcept;

    /** True when at least leastCount of the kept estimates read note
        (within offNote), each at leastConfidence or more. */
    bool read(double note) const noexcept { return readings(note) >= leastCount; }

    /** True when at least one of them does. */
    bool readOnce(double note) const noexcept { return readings(note) >= 1; }

    /** True when estimate p (confidence c) is such a reading of note. */
    static bool reads(double p, double c, double note) noexcept
    {
        return c >= leastConfidence && std::abs(p - note) < offNote;
    }

    /** A start taken while note (the one a twelfth over it; -1 for none)
        was not read enough before it: the attack may still flip between
        the two after it. */
    void startWithout(double note) noexcept
    {
        after = note;
        afterTaken = false;
    }

    /** Forgets that start (its note changed or its time ran out). */
    void stopAfter() noexcept { after = -1.0; }

    /** At each estimate p (confidence c) after such a start, before it is
        watched: true once the estimates kept, those after the start
        included, read the note (then forgotten). Only while the estimate
        right after the start read it too: a start held on itself is not
        a flipping attack. */
    bool readAfterStart(double p, double c) noexcept;

private:
    /** The kept estimates that read note. */
    int readings(double note) const noexcept;

    std::array<double, kept> notes{}, confidences{};
    int next = 0, count = 0;
    double after = -1.0;     ///< the note over a start not read before it, until read or given up
    bool afterTaken = false; ///< the estimate right after that start was taken
};

} // namespace quarnorvel
