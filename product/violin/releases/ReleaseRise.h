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
    /** Semitones within which two readings agree. */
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
        next position) against the frame before it, at every estimate: what
        rose shows there only for a few. A reading that takes no note leaves
        the one before it standing for that estimate, as a reading lasted a
        step of the analyses (onAnalysis marks theirs). Only the readings at
        the analyses confirm one another: those between share most of their
        frames with the ones beside them. */
    void read(const float* ring, int ringMask, int writeIndex, bool onAnalysis) noexcept;

    /** The note the standing reading took for a new one (fractional), -1
        for none. */
    double getNote() const noexcept;

    /** For the estimate p away from the note played: the new note above p
        the last reading shows, else -1. */
    double noteOver(double p, double played) const noexcept;

    /** The note the standing reading took for a new one when it was at an
        analysis and the reading at the analysis before took it too, on a
        semitone and neither the note played nor one of its octaves: while
        the estimates lose their confidence, that note; else -1. */
    double confirmedNote(double played) const noexcept;

    /** The last reading's period reading. */
    const RisePeriod& getPeriod() const noexcept { return period; }

private:
    /** The standing reading's note, on a semitone and off the note played
        and its octaves, else -1. */
    double newNote(double played) const noexcept;

    std::unique_ptr<FourierTransform> fft;
    double frameStep = 1.0; ///< ring samples between the frames' samples
    std::vector<float> window;
    std::vector<std::complex<float>> packed;
    std::vector<std::complex<float>> transformed;
    std::vector<float> nowSpectrum;
    std::vector<float> beforeSpectrum;
    RisePeriod period;
    double note = -1.0;       ///< the newest reading's, -1 for none
    bool confirmed = false;   ///< it confirmed the reading at the analysis before
    double noteBefore = -1.0; ///< the reading's before it
    bool confirmedBefore = false;
    double analysisNote = -1.0; ///< the last reading's at an analysis
};

} // namespace quarnorvel
