#pragma once

#include "product/violin/RisePeriod.h"

#include <complex>
#include <memory>
#include <vector>

namespace quarnorvel
{

class FourierTransform;

/** Reads a quieter note that starts in the release of a louder one: the
    period of what rose between two short frames in a row, where the louder
    note only falls. The frame's estimate there reads a mix of the two. */
class ReleaseRise
{
public:
    /** Samples of each frame (at the analysis rate): short, so that a
        frame soon holds the new note alone. */
    static constexpr int frameSize = 512;
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int bins = fftSize / 2 + 1;
    /** The least confidence of a reading, and how far off a semitone it may
        lie. */
    static constexpr double leastConfidence = 0.8;
    static constexpr double inTune = 0.25;
    /** Semitones above the estimate within which a reading is its note: the
        mix lies between the falling note and the new one. */
    static constexpr double mixSpan = 1.5;
    /** The rise's energy against the newest frame's under which nothing
        rose. */
    static constexpr double riseFloor = 0.05;
    /** Semitones within which two readings in a row agree. */
    static constexpr double agreement = 0.5;

    ReleaseRise();
    ~ReleaseRise();

    /** Sizes every buffer for a ring at analysisRate and periods from
        minimumLag to maximumLag samples at the rate its frames are read at
        (NewPartials::frameRateFor). */
    void prepare(double analysisRate, int minimumLag, int maximumLag);

    /** Forgets the last reading. */
    void reset() noexcept;

    /** Reads the newest frame of ring (ringMask + 1 long, writeIndex the
        next position) against the frame before it. */
    void read(const float* ring, int ringMask, int writeIndex) noexcept;

    /** The note the last reading took for a new one (fractional), -1 for
        none. */
    double getNote() const noexcept;

    /** For the estimate p away from the note played: the new note above p
        the last reading shows, else -1. */
    double noteOver(double p, double played) const noexcept;

    /** The note two readings in a row took for a new one, on a semitone
        and neither the note played nor one of its octaves: while the
        estimates lose their confidence, that note; else -1. */
    double confirmedNote(double played) const noexcept;

    /** The last reading's period reading. */
    const RisePeriod& getPeriod() const noexcept { return period; }

private:
    /** The last reading's note, on a semitone and off the note played and
        its octaves, else -1. */
    double newNote(double played) const noexcept;

    std::unique_ptr<FourierTransform> fft;
    double frameStep = 1.0; ///< ring samples between the frames' samples
    std::vector<float> window;
    std::vector<std::complex<float>> packed;
    std::vector<std::complex<float>> transformed;
    std::vector<float> nowSpectrum;
    std::vector<float> beforeSpectrum;
    RisePeriod period;
    bool hasReading = false;
    double previous = -1.0; ///< the note the reading before took
    bool confirmed = false;
};

} // namespace quarnorvel
