#pragma once

namespace quarnorvel
{

/** The close estimates read after a pick before its estimates count (while
    the frame may still hold the note before): away from the sounding note,
    each more confident than the one before, they are the new note's first
    readings, and a run of them on its later estimates takes them in rather
    than starting from its first late one. */
class EarlyRun
{
public:
    /** Least confidence of each of them. */
    static constexpr double leastConfidence = 0.5;
    /** Least rise in confidence from the first of them to the late
        estimate. */
    static constexpr double leastRise = 0.1;
    /** Widest spread of them and the late estimate, in semitones, unless
        they settle in ever smaller steps one way. */
    static constexpr double spread = 0.25;

    /** Forgets the estimates (a pick starts them afresh). */
    void reset() noexcept
    {
        count = 0;
        last = -1.0;
        lastConfidence = 0.0;
        lowest = 0.0;
        highest = 0.0;
        firstConfidence = 0.0;
        lastStep = 0.0;
    }

    /** Takes an early estimate p (semitones) of confidence c; away tells
        whether it lies off the sounding note and its octaves. */
    void add(double p, double c, bool away) noexcept;

    /** How many early estimates (up to most) the run whose first late
        estimate is p (confidence c) takes in: the ones in a row that end on
        the last early estimate, when p lies close to it and reads more
        confidently, and all of them lie within spread (or settle there, see
        continues). Forgets them: only the first late estimate takes them. */
    int take(double p, double c, int most) noexcept;

private:
    int count = 0;
    double last = -1.0;
    double lastConfidence = 0.0;
    double lowest = 0.0;
    double highest = 0.0;
    double firstConfidence = 0.0;
    double lastStep = 0.0;

    /** Whether p continues the run: within spread of all of it, or a
        smaller step the same way as the last (a sharp attack settling). */
    bool continues(double p) const noexcept;
};

} // namespace quarnorvel
