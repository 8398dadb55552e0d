#pragma once

#include <array>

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

    void reset() noexcept { count = 0; }

    /** Keeps estimate p (confidence c). */
    void watch(double p, double c) noexcept;

    /** True when at least leastCount of the kept estimates read note
        (within offNote), each at leastConfidence or more. */
    bool read(double note) const noexcept;

private:
    std::array<double, kept> notes{}, confidences{};
    int next = 0, count = 0;
};

} // namespace quarnorvel
