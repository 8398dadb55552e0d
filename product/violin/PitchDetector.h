#pragma once

#include "product/dsp/Biquad.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quarnorvel
{

/** YIN estimate of the guitar's fundamental. The input is highpassed at
    60 Hz, then split: two 1300 Hz lowpasses feed the pitch ring, an
    anti-alias lowpass the wide ring (used for the octave check of the note
    tracker). Both are decimated to about 24 kHz; every 48 decimated samples
    one estimate is made from the pitch ring.

    The frame is read newest first, so every lag compares the newest samples
    with older ones: the estimate describes the last window plus one period,
    and a note that has just begun shows in it (maximum lag - its period)
    samples sooner than in the frame read oldest first. */
class PitchDetector
{
public:
    static constexpr int ringSize = 2048;
    static constexpr int ringMask = ringSize - 1;
    static constexpr int hopSize = 48;
    /** Most lags the fast difference kernel sums side by side. */
    static constexpr int lagBlock = 32;

    /** Prepared for 48 kHz. */
    PitchDetector();

    /** The shortest and longest lags read at an analysis rate (the periods
        of 1500 Hz and of 70 Hz). */
    static int minimumLagAt(double analysisRate) noexcept;
    static int maximumLagAt(double analysisRate) noexcept;

    /** Sets the rates, lags and buffers for an input rate, designs the
        filters and clears the rings, counters and the last estimate. */
    void prepare(double sampleRate);

    /** One input sample; makes an estimate every hopSize decimated samples. */
    void process(double x) noexcept
    {
        newEstimate = false;
        const double h = highpass.process(x);
        const double p1 = lowpassB.process(lowpassA.process(h));
        const double p2 = antiAlias.process(h);

        if (++decimationCounter >= decimation)
        {
            decimationCounter = 0;
            pitchRing[static_cast<std::size_t>(writeIndex)] = static_cast<float>(p1);
            wideRing[static_cast<std::size_t>(writeIndex)] = static_cast<float>(p2);
            writeIndex = (writeIndex + 1) & ringMask;

            if (++hopCounter >= hopSize)
            {
                hopCounter = 0;
                analyse();
                newEstimate = true;
            }
        }
    }

    /** One YIN estimate over the newest frame of the pitch ring: sets the
        frequency and confidence, or only confidence 0. */
    void analyse() noexcept;

    /** A second estimate over the newest frame with the note of
        ringingFrequency taken out (each sample less the one a period of it
        before): the note picked while that one still rings, read before the
        ringing note has died away. Sets the other frequency and confidence
        (0 when no dip reaches the threshold). */
    void analyseWithout(double ringingFrequency) noexcept;
    /** The share of the frame's energy analyseWithout leaves, without its
        estimate: a few operations a sample of the frame. */
    double energyRatioWithout(double ringingFrequency) noexcept;
    /** The same with two ringing notes taken out, one after the other: a
        note picked a semitone from the sounding one while the note before
        that still rings. The dips of the three notes' periods merge, and
        with one of them left the new note shows at none; without both its
        period is the deepest dip, though it may not reach the threshold.
        Sets the other frequency and confidence from that dip. */
    void analyseWithoutBoth(double ringingFrequency, double olderFrequency) noexcept;
    /** The estimate without the ringing note over only the newest period
        of that note (compared with older samples at every lag): the note an
        octave below it, just picked, read before it fills the whole frame.
        Sets the recent frequency and confidence from the deepest dip around
        twice the ringing period when it is below recentThreshold and the
        lags around two thirds of that period (a note a fifth above the
        ringing one) do not dip below it too (0 otherwise). */
    void analyseRecentWithout(double ringingFrequency) noexcept;
    double getRecentFrequency() const noexcept { return recentFrequency; }
    double getRecentConfidence() const noexcept { return recentConfidence; }
    /** The energy without the ringing note over that with it, over the
        newest period and the lags of the recent estimate. */
    double getRecentEnergyRatio() const noexcept { return recentEnergyRatio; }
    double getOtherFrequency() const noexcept { return otherFrequency; }
    double getOtherConfidence() const noexcept { return otherConfidence; }
    /** The energy of the frame without the ringing note over the frame's. */
    double getOtherEnergyRatio() const noexcept { return otherEnergyRatio; }

    /** Selects the straightforward kernels the fast ones are checked
        against (tests and benchmarks); both give the same estimates. */
    void setReferenceKernels(bool useReference) noexcept { referenceKernels = useReference; }

    double getFrequency() const noexcept { return frequency; }
    double getConfidence() const noexcept { return confidence; }
    bool hasNewEstimate() const noexcept { return newEstimate; }

    double getSampleRate() const noexcept { return sampleRate; }
    double getAnalysisRate() const noexcept { return analysisRate; }
    int getDecimation() const noexcept { return decimation; }
    int getMinimumLag() const noexcept { return minimumLag; }
    int getMaximumLag() const noexcept { return maximumLag; }
    int getWindow() const noexcept { return window; }

    /** Next position in both rings. */
    int getWriteIndex() const noexcept { return writeIndex; }
    const float* getWideRing() const noexcept { return wideRing.data(); }

    /** The normalised difference function of the last analysis (lag 0 to
        the maximum lag). */
    const std::vector<double>& getDifference() const noexcept { return difference; }

private:
    /** Sums of squared differences d[tau] = sum over j < w of
        (f[j] - f[j + tau])^2 for tau 1..maximumLag, over the frame f (or one
        of its layout, padded as it is), with the kernels selected. */
    void squaredDifferencesOf(const double* f, double* d, int w) const noexcept;

    /** Fills d with the cumulative-mean normalised difference of the sums s. */
    void normalisedDifference(const double* s, double* d) const noexcept;

    /** Fills d as normalisedDifference does and returns the first dip below
        the threshold, -1 for none. */
    int firstDip(const double* s, double* d) const noexcept;

    /** The pitch ring's sample j + 1 steps back. */
    double ringAt(int j) const noexcept;

    /** The energy of the newest n samples of the pitch ring. */
    double ringEnergy(int n) const noexcept;

    /** The newest n samples of the pitch ring, each less the one a period
        back (read between samples), into out. */
    void cancelPeriod(double period, int n, double* out) const noexcept;

    /** The whole frame less the note of frequency, into `cancelled`; false
        (nothing written) when its period lies outside 2..maximumLag. */
    bool cancelNote(double frequency) noexcept;

    /** Reads the frame left in `cancelled` (energy its energy, original the
        frame's) into the other frequency, confidence and energy ratio: its
        first dip below the threshold, or with deepestWithoutDip and none
        there, its deepest dip. */
    void readCancelled(double energy, double original, bool deepestWithoutDip) noexcept;

    /** The period of a note above the lag range when the lag best is a
        multiple of it, else best. */
    int periodAboveRange(int best) const noexcept;

    /** 3 or 4 when the lag best is the common period of two notes and the
        stronger one repeats 3 or 4 times in it; 1 for a single note. */
    int dominantToneDivisor(int best) noexcept;

    /** Below this the first dip is too deep to be a third or a quarter of
        the note's period: only the octave below can still replace it. */
    static constexpr double shallowDip = 0.1;
    /** With no dip under the threshold, a dip at a whole fraction of the
        deepest lag that is at most this much shallower is taken. */
    static constexpr double nearlyAsDeep = 0.1;
    /** A dip of the recent estimate deeper than this is read: over so short
        a window the dips stay shallower than over the frame. */
    static constexpr double recentThreshold = 0.4;
    /** The lags of the recent estimate around twice the ringing period, a
        little over half a semitone either way. */
    static constexpr double octaveBelowSpan[2] = {0.96, 1.04};
    /** The highest note read, in Hz: the lags under the minimum lag down to
        its period are looked at for a note above the range. */
    static constexpr double highestFrequency = 1800.0;
    /** How much shallower than the multiple such a period's dip may be. */
    static constexpr double aboveRangeMargin = 0.05;
    static constexpr double dyadDipLimit = 0.8;
    static constexpr double dyadGapRatio = 0.02;

    double sampleRate = 48000.0;
    double analysisRate = 24000.0;
    int decimation = 2;
    int decimationCounter = 0;
    int hopCounter = 0;
    int writeIndex = 0;
    int maximumLag = 343;
    int minimumLag = 16;
    int shortestLag = 13;
    int window = 343;

    std::array<float, ringSize> pitchRing{};
    std::array<float, ringSize> wideRing{};
    std::vector<double> difference;
    std::vector<double> frame; ///< padded with zeros for the last lag block
    std::vector<double> sums;  ///< room for the last lag block
    bool referenceKernels = false;
    bool wideVectors = false;
    std::vector<double> windowed; ///< the frame under the Hann window, for the dyad test
    std::vector<double> hann;

    Biquad highpass;
    Biquad lowpassA;
    Biquad lowpassB;
    Biquad antiAlias;

    std::vector<double> cancelled;     ///< the frame without the ringing note, padded like frame
    std::vector<double> cancelledOnce; ///< without the first of two ringing notes, a period longer
    std::vector<double> cancelledSums;
    std::vector<double> cancelledDifference;

    double frequency = 0.0;
    double confidence = 0.0;
    double otherFrequency = 0.0;
    double otherConfidence = 0.0;
    double otherEnergyRatio = 0.0;
    double recentFrequency = 0.0;
    double recentConfidence = 0.0;
    double recentEnergyRatio = 0.0;
    bool newEstimate = false;
};

} // namespace quarnorvel
