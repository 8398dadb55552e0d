#pragma once

#include <array>

namespace quarnorvel
{

/** Tells when the newest estimates read a note plainly: the last few lie
    close together on one semitone, each more confident than the one
    before. Such a reading may start a note before the longer run a less
    certain one waits for. Also counts the estimates since the confidence
    last fell away (the note before gave way). */
class PlainStart
{
public:
    /** Estimates a plain reading takes. */
    static constexpr int estimates = 3;
    /** Least confidence of each of them. */
    static constexpr double leastConfidence = 0.55;
    /** Widest spread of them, and farthest their mean may lie from the
        nearest semitone, in semitones. */
    static constexpr double spread = 0.25;
    static constexpr double offSemitone = 0.3;
    /** Below this confidence the frame holds no note. */
    static constexpr double dipConfidence = 0.4;

    /** Forgets the estimates (a pick starts them afresh); the estimates
        since the last dip run on. */
    void reset() noexcept { count = 0; }

    /** Takes the next estimate p (semitones, 0 or below for none) and its
        confidence c. */
    void add(double p, double c) noexcept;

    /** True when the last estimates read one note plainly. */
    bool plain() const noexcept;

    /** Estimates since the last one below dipConfidence. */
    int sinceDip() const noexcept { return afterDip; }

private:
    std::array<double, estimates> notes{};
    std::array<double, estimates> confidences{};
    int count = 0;
    int index = 0;
    int afterDip = 1000;
};

} // namespace quarnorvel
