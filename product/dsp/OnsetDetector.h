#pragma once

#include "product/dsp/OnePole.h"

#include <array>

namespace quarnorvel
{

/** Reports a pick when a fast level follower jumps above a slow one by more
    than a threshold, at most once per 70 ms and once per rise. */
class OnsetDetector
{
public:
    /** Seconds the levels stay under the threshold before the next onset. */
    static constexpr double rearmTime = 0.01;
    /** A later rise: within laterRiseWindow seconds of an onset, the fast
        level risen by the later-rise threshold over its value laterRiseTime
        seconds before (the later strings of a strum, whose rise the first
        one's hides), at most once per rise and laterRiseGap apart. */
    static constexpr double laterRiseTime = 0.012;
    static constexpr double laterRiseWindow = 0.12;
    static constexpr double laterRiseGap = 0.015;

    /** Follower times in seconds and the rate for the hold-off; levels and
        the hold-off keep their values. */
    void setup(double sampleRate, double fastAttack, double fastRelease, double slowAttack,
               double slowRelease) noexcept;

    /** Clears both levels and the hold-off, as before any input. */
    void reset() noexcept;

    void setThreshold(double db) noexcept { threshold = db; }
    double getThreshold() const noexcept { return threshold; }

    /** The rise in dB that makes a later rise; 0 (the default) reports none. */
    void setLaterRiseThreshold(double db) noexcept;

    /** True when the last process() found a later rise (see laterRiseTime). */
    bool hasLaterRise() const noexcept { return laterRise; }

    /** Steps both followers on the rectified input; true when an onset is
        reported (fast level above gateDb and above the slow level by more
        than the threshold, no hold-off running, and the levels under the
        threshold for rearmTime before). */
    bool process(double rectified, double gateDb) noexcept;

    /** Selects the straightforward kernel (both levels in dB on every
        sample) the fast one is checked against; both report the same onsets. */
    void setReferenceKernels(bool useReference) noexcept { referenceKernels = useReference; }

    double getFastLevel() const noexcept { return fast.value; }
    double getSlowLevel() const noexcept { return slow.value; }
    double getHoldOff() const noexcept { return holdOff; }

private:
    /** The fast level above gateDb and above the slow level by more than
        the threshold. */
    bool risen(double gateDb) noexcept;

    /** The onset rule on the stepped levels. */
    bool detect(double gateDb) noexcept;

    /** Keeps the fast level of every millisecond and looks for a later rise. */
    void followLaterRise(double gateDb, bool onsetNow) noexcept;

    LevelFollower fast;
    LevelFollower slow;
    double sampleRate = 48000.0;
    double holdOff = 0.0;
    double threshold = 6.0;
    double quiet = 1e9; ///< samples under the threshold since it was last crossed
    bool referenceKernels = false;

    static constexpr int historySize = 32; ///< milliseconds of the fast level kept
    std::array<double, historySize> history{};
    int historyIndex = 0;
    double historyPhase = 0.0;   ///< samples into the current millisecond
    double laterRatio = 0.0;     ///< linear later-rise threshold, 0 for none
    double laterRearm = 0.0;     ///< half of it in dB, under which a rise has fallen back
    double sinceOnset = 1e9;     ///< samples since the last onset
    double sinceLaterRise = 1e9; ///< samples since the last later rise
    bool laterArmed = true;      ///< the fast level fell back since the last later rise
    bool laterRise = false;

    // linear bounds below which the dB comparisons cannot hold, for the
    // gate and threshold they were made from
    double boundGateDb = 1.0;
    double boundThreshold = -1.0;
    double gateBound = 0.0;
    double ratioBound = 0.0;
};

} // namespace quarnorvel
