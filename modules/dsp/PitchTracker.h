#pragma once

namespace runa
{

/** A time-domain pitch estimator on the lifting wavelet transform, and the
    state that smooths successive estimates. The estimator treats its
    samples as 44.1 kHz audio: callers scale its result by their rate /
    44100. One tracker per analysis run, advanced once per window; once
    confident it corrects octave jumps. Allocates per estimate: run it off
    the audio thread. */
class PitchTracker
{
public:
    static constexpr double ReferenceRate = 44100.0;
    static constexpr double MaxFrequency = 3000.0;
    static constexpr int MaxLevels = 6;
    static constexpr double ExtremumThreshold = 0.75;
    static constexpr double MaxRelativeError = 0.2;
    static constexpr int MaxConfidence = 5;
    static constexpr int OctaveConfidence = MaxConfidence - 2;

    /** The raw pitch in Hz at the reference rate of count samples from
        start (reduced to the power of two below), 0 when none is found. */
    static double computeWaveletPitch(const float* samples, int start, int count);

    /** One tracker step; a raw pitch of 0 is none. The tracked pitch, 0
        when there is none. */
    double dynamicProcess(double rawPitch) noexcept;

    double computePitch(const float* samples, int start, int count);

    /** 0, 2, 4, 8, ...; false for 1. */
    static bool isPowerOfTwo(int n) noexcept;
    static int bitCount(int n) noexcept;
    static int ceilPowerOfTwo(int n) noexcept;
    static int floorPowerOfTwo(int n) noexcept;
    static int powerOfTwo(int k) noexcept;

    /** Three periods of the lowest frequency at the reference rate, rounded
        up to a power of two. */
    static int neededSampleCount(int minimumFrequency) noexcept;

    double prevPitch = -1.0;
    int confidence = 0;
};

} // namespace runa
