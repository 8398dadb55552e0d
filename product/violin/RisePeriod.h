#pragma once

#include <array>
#include <memory>
#include <vector>

namespace quarnorvel
{

class FourierTransform;

/** The period of what rose in a spectrum: the power of the rise (the newest
    frame's magnitudes less those of the frame before, where they grew),
    turned into an autocorrelation by the inverse transform, gives a
    cumulative-mean normalised difference whose first clear dip is the
    period of the note picked last, while the notes that ring on are left
    out. Its depth tells how periodic the new part is. */
class RisePeriod
{
public:
    /** A dip under this is a period. */
    static constexpr double dipThreshold = 0.2;

    RisePeriod();
    ~RisePeriod();

    /** Sizes every buffer for magnitude spectra of fftSize / 2 + 1 bins of
        frames of frameSize samples under a Hann window (zero-padded to
        fftSize), at analysisRate, with periods from minimumLag to
        maximumLag samples; under frameWindow (frameSize values) instead
        when given. */
    void prepare(double analysisRate, int frameSize, int fftOrder, int minimumLag, int maximumLag,
                 const float* frameWindow = nullptr);

    /** Forgets the last reading. */
    void reset() noexcept;

    /** Reads the rise of now over before (magnitudes, fftSize / 2 + 1 bins). */
    void read(const float* now, const float* before) noexcept;

    /** The rise's period (samples, fractional), 0 for none. */
    double getPeriod() const noexcept { return period; }
    /** Its frequency (Hz), 0 for none. */
    double getFrequency() const noexcept { return period > 0.0 ? rate / period : 0.0; }
    /** One less the normalised difference at the period: 1 when what rose
        repeats exactly. */
    double getConfidence() const noexcept { return confidence; }
    /** The last reading's least normalised difference within a lag of the
        period of frequency (Hz); 1 when that lies out of the range read. */
    double differenceAt(double frequency) const noexcept;

    /** The frequency (Hz) of the deepest lag within a lag of the period of
        frequency, placed between lags by the difference's curve there; 0
        when that lies out of the range read. */
    double frequencyNear(double frequency) const noexcept;

    /** The normalised difference of the last reading (lag 0 to the maximum). */
    const std::vector<double>& getDifference() const noexcept { return difference; }

    /** After a reading this confident on a note off the estimate and the
        note played (both of which rang before it), takeReadings of them in
        a row: the note to play (fractional), else -1. The notes that rang
        are kept for onRinging. */
    double take(double estimate, double estimateConfidence, double played) noexcept;
    /** While the note taken plays, an estimate on one of the notes that
        rang before it (the detector reads a ringing bass) is that note; an
        estimate elsewhere ends the hold. */
    double onRinging(double p, double played) noexcept;
    /** The note last taken, -1 for none. */
    double getTaken() const noexcept { return taken; }
    /** Forgets the note taken and the notes that rang. */
    void release() noexcept;
    /** Leaves the last reading to the other readings: take does not look
        at it. */
    void drop() noexcept { fresh = false; }

    static constexpr double takeConfidence = 0.8;
    /** Semitones off the nearest note within which a reading is taken. */
    static constexpr double inTune = 0.2;
    /** Semitones either side of a partial of the estimate where no
        reading is taken. */
    static constexpr double partialSpan = 0.8;
    /** The least step over the estimate a reading is taken at: closer, the
        estimate's note bends or slides. */
    static constexpr double smallestStep = 2.5;
    /** Semitones from the note played within which a reading an octave over
        a note is that note picked again, its even partials grown. */
    static constexpr double neighbourStep = 4.0;
    /** The rise's difference at the estimate's period under this: what rose
        is the estimate's note picked again. */
    static constexpr double ownPeriodDip = 0.3;
    /** The least confidence of the estimate on the ringing note: a chord's
        strings read together leave it lower. */
    static constexpr double ringingConfidence = 0.7;
    static constexpr int takeReadings = 2;
    static constexpr int ringingNotes = 4;

private:
    std::unique_ptr<FourierTransform> fft;
    std::vector<float> buffer;         ///< the rise's power in, its autocorrelation out
    std::vector<double> windowOverlap; ///< the window's own autocorrelation, to undo its taper
    std::vector<double> difference;
    double rate = 24000.0;
    int size = 2048;
    int lowest = 16;
    int highest = 343;
    double period = 0.0;
    double confidence = 0.0;
    bool fresh = false; ///< a reading not yet looked at by take
    double candidate = -1.0;
    int candidateCount = 0;
    double taken = -1.0;
    std::array<double, ringingNotes> ringing{};
    int ringingCount = 0;
};

} // namespace quarnorvel
