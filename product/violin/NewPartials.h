#pragma once

#include <array>
#include <complex>
#include <memory>
#include <vector>

namespace quarnorvel
{

class FourierTransform;

/** Reads the note whose partials came in lately: the magnitude spectrum of
    the newest frame of a ring, less that of the frame a frame length before
    (what rang on from then), kept where it rose, is searched for the
    fundamental whose harmonics sum the most of that rise. A strum's last
    string, or a note picked over ringing ones, shows there while the period
    every sounding string shares still holds the whole frame. */
class NewPartials
{
public:
    /** Samples of the frame (at frameRate), zero-padded to twice that for
        the transform. */
    static constexpr int frameSize = 1024;
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int bins = fftSize / 2 + 1;
    /** The candidate fundamentals, as notes, and their steps. */
    static constexpr double lowestNote = 40.0;
    static constexpr double highestNote = 88.0;
    static constexpr double noteStep = 0.25;
    static constexpr int maximumHarmonics = 10;
    /** Weight of each harmonic over the one below: the highest fundamental
        that explains the rise sums the most of it. */
    static constexpr double harmonicDecay = 0.84;

    NewPartials();
    /** With the window falling over the last fall samples of a frame
        instead of half of it: a note picked late in the newest frame shows
        sooner. */
    explicit NewPartials(int fall);
    ~NewPartials();

    /** Sets the analysis rate and the analysis step (hop samples), sizes
        every buffer and forgets the frames before. */
    void prepare(double analysisRate, int hop);

    /** The rate the frames are read at: a ring at a lower analysis rate is
        read between its samples, so that a frame lasts as long and its bins
        lie as far apart in Hz at every rate. */
    static constexpr double frameRate = 24000.0;
    /** The rate of the frames read from a ring at analysisRate (frameRate,
        or analysisRate when that is higher), and the ring samples a frame
        sample steps over there (at most 1). */
    static double frameRateFor(double analysisRate) noexcept;
    static double frameStepFor(double analysisRate) noexcept { return analysisRate / frameRateFor(analysisRate); }
    double getFrameRate() const noexcept { return spectrumRate; }

    /** Forgets the frames before: nothing is read until the ring holds a
        frame length analysed since, and the newest note is forgotten. */
    void reset() noexcept;

    /** One analysis of the newest frameSize samples of ring (at least
        2 * frameSize long, ringMask + 1, writeIndex the next position)
        against the frameSize before them, with the input's fast level now.
        The spectra are taken only while the level jumps (see jumpRatio). */
    void analyse(const float* ring, int ringMask, int writeIndex, double fastLevel) noexcept;

    /** The note the rise reads (fractional), -1 for none. */
    double getNote() const noexcept { return note; }
    /** The note's harmonic sum over the rise against that over the frame:
        near 1 when its partials are all new. */
    double getNewShare() const noexcept { return newShare; }
    /** The note's harmonic sum over the frame against the largest there:
        1 when it leads what sounds now. */
    double getLead() const noexcept { return lead; }
    /** The rise's energy against the frame's. */
    double getRise() const noexcept { return rise; }
    /** The fast level at the last analysis against its lowest of the last
        levelWindow analyses. */
    double getJump() const noexcept { return jump; }
    /** The least level jump an analysis reads from (pickJumpRatio unless
        set). */
    void setReadJump(double ratio) noexcept { readJump = ratio; }
    /** The note the estimates stay on, the one sounding while a pick waits
        (-1 for none). A note an octave or more over it on a multiple of its
        period, read clearly from the pick's jump, is still taken as new in
        the analyses that read it on right after, while it fills the frame
        and the jump falls under jumpRatio: the estimates cannot name it. */
    void setHeldUnder(double note) noexcept { heldUnder = note; }

    /** The last note a reading took for a new one (its partials mostly new,
        leading the frame and a good share of it risen), -1 for none. */
    double getNewest() const noexcept { return newest; }
    /** The magnitude spectra (bins values each) of the newest `frame`
        samples of a ring and of the `frame` before them, under `window`,
        both from one complex transform of fftSize points. With a step under
        1 the frames' samples lie that many ring samples apart, read between
        the ring's samples (the newest on the ring's newest). */
    static void spectraOfPair(FourierTransform& transform, const float* window, int frame, const float* ring,
                              int ringMask, int writeIndex, std::complex<float>* packed,
                              std::complex<float>* transformed, float* now, float* before, double step = 1.0) noexcept;

    /** Forgets that note. */
    void clearNewest() noexcept
    {
        newest = -1.0;
        risenSince = -1.0;
    }
    /** True within newestSeconds of the newest note's last reading. */
    bool isNewestFresh() const noexcept { return newest >= 0.0 && newestAge <= newestLife; }
    /** The new share and the lead of the newest note's clearest reading
        (of those in a row that read it). */
    double getNewestShare() const noexcept { return newestShare; }
    double getNewestLead() const noexcept { return newestLead; }
    /** True when one of those readings followed an analysis that read the
        same note. */
    bool isNewestConfirmed() const noexcept { return newestConfirmed; }
    /** True when the analysis after one of those readings read the same
        note again, its level jumping less by then. */
    bool isNewestReadAgain() const noexcept { return newestReadAgain; }
    /** Seconds since the newest note's last reading. */
    double getNewestAge() const noexcept { return newestAge * analysisSeconds; }
    /** The rise, when the newest note was read, at the first harmonics of
        note p away from the newest note's, against that at the newest
        note's own: near 0 when p rang on from before. */
    double newestRiseShareOf(double p) const noexcept;

    /** True when the last analysis took the spectra (the level jumped by
        spectraJumpRatio at least); then the magnitudes of the newest frame
        and of the one before it (bins values each). */
    bool tookSpectra() const noexcept { return spectraTaken; }
    const float* getNowSpectrum() const noexcept { return nowSpectrum.data(); }
    const float* getBeforeSpectrum() const noexcept { return beforeSpectrum.data(); }
    /** The window both frames are taken under (frameSize values). */
    const float* getWindow() const noexcept { return window.data(); }

    /** An estimate p on a whole multiple (2 to 6) of the newest note's
        period, whose own partials did not come with it, read as that note;
        else p. Past newestSeconds, only while that note is the one played
        and on multiples from 3; never a p a run's step from the note played,
        nor one an analysis since the newest note read rising as a note of
        its own (that note was picked since). */
    double onNewest(double p, double played) const noexcept;

    /** A note picked over ringing ones, read alike in overReadings
        analyses in a row (their partials new, leading enough of the frame) above the
        estimate p, while p is the note played and its own partials did not
        come with it: that note, its frequency taken from the newest frame's
        harmonic peaks (a fractional note); else -1. Only on the analysis
        that read it. */
    double pickedOver(double p, double played) const noexcept;
    /** The rise at the first harmonics of note p that are not note n's
        against the rise at n's first four, in the last analysis: near 0
        when p rang on. */
    double ringRise(double p, double n, int harmonics) const noexcept;
    /** As ringRise, with the fall at p's harmonics counted too: a string
        struck again changes its partials either way, one ringing on keeps
        them. */
    double ringChange(double p, double n, int harmonics) const noexcept;

    static constexpr double newShareFloor = 0.6;
    static constexpr double leadFloor = 0.8;
    static constexpr double riseFloor = 0.25;
    /** A new note is read only while the fast level is this much over its
        lowest of the last levelWindow analyses (3.5 dB): a strum's later,
        softer strings and a slide bring no note. */
    static constexpr double jumpRatio = 1.5;
    /** The least new share of the reading on the full jump that a note
        read on over the held one (setHeldUnder) starts from. */
    static constexpr double readOnShare = 0.85;
    static constexpr int levelWindow = 10;
    /** The spectra are taken from a smaller jump (2 dB): a note picked
        over ringing ones raises the level little. */
    static constexpr double spectraJumpRatio = 1.26;
    /** The smaller jump (0.6 dB) over which the spectra are taken for a
        note picked over ringing ones: its three readings in a row, not the
        level, tell it from the ringing notes' own swing. */
    static constexpr double pickJumpRatio = 1.072;
    /** The jump (2 dB) under which a note read picked over right after a
        detected pick is that pick's own note settling. */
    static constexpr double overSettledJump = 1.26;
    static constexpr double overShareFloor = 0.5;
    static constexpr double overLeadFloor = 0.6;
    static constexpr double overRiseFloor = 0.03;
    /** Readings in a row that name the note, the ones before the last at
        these floors. */
    static constexpr int overReadings = 3;
    static constexpr double overFirstShare = 0.25;
    static constexpr double overFirstLead = 0.4;
    /** The rise at the estimate's harmonics that are not the picked note's,
        against the rise at the picked note's, under which the estimate is a
        note ringing on. */
    static constexpr double overRingShare = 0.2;
    /** The same over p's first overPickedHarmonics, for a note on a
        multiple of the estimate's period right after a pick: the brighter
        partials of p picked again rise too. */
    static constexpr double overPickedRingShare = 0.05;
    static constexpr int overPickedHarmonics = 8;
    /** The same for a note an octave over the estimate: the change at the
        estimate's odd partials against the rise at its even ones. */
    static constexpr double overOctaveRingShare = 0.3;
    /** Semitones over the estimate within which a picked note is read. */
    static constexpr double overLeast = 2.0;
    static constexpr double overMost = 24.5;
    /** Of the rise at a note's first harmonics, the share at the odd ones of
        the octave below that puts the note there. */
    static constexpr double octaveBelowShare = 0.5;
    /** The rise, when the newest note was read, at an estimate's harmonics
        that are not that note's (per multiple of its period past the
        first), against the rise at the note's own, from which the estimate
        is a note picked again itself and keeps its reading. */
    static constexpr double repickShare = 0.1;
    /** Seconds after its last reading for which the newest note takes
        estimates on its period's multiples: long enough for the note to
        start, after which the tracking holds it. */
    static constexpr double newestSeconds = 0.15;
    /** Semitones from the note played within which an estimate is left as
        read: the next note of a run or scale, whatever came in with it. */
    static constexpr double runStep = 4.0;

private:
    /** The rise at f (Hz) when the newest note was read, the largest a bin
        either side. */
    double newestRiseAt(double f) const noexcept;

    /** The magnitudes of the newest frame of ring and of the one before it
        into nowSpectrum and beforeSpectrum. */
    void spectraOf(const float* ring, int ringMask, int writeIndex) noexcept;

    /** Harmonic sum at fundamental f (Hz) over the spread magnitudes m. */
    double harmonicSum(const float* m, double f) const noexcept;

    /** harmonicSum at candidate i over risen and over spread, from the
        candidates' bins worked out in prepare. */
    void candidateSums(std::size_t i, double& risenSum, double& spreadSum) const noexcept;

    /** The frequency of the note near f (Hz) from the interpolated peaks of
        its harmonics in the newest frame, weighted by their magnitudes. */
    double finePitch(double f) const noexcept;

    /** Follows the readings of a note picked over ringing ones. */
    void readPickedOver() noexcept;

    std::unique_ptr<FourierTransform> fft;
    std::vector<float> window;
    std::vector<std::complex<float>> packed;      ///< both frames, windowed and zero-padded
    std::vector<std::complex<float>> transformed; ///< their transform
    std::vector<float> nowSpectrum;               ///< magnitudes of the newest frame
    std::vector<float> beforeSpectrum;            ///< and of the frame before it
    std::vector<float> newestBefore;              ///< the frames compared when the newest note was read
    std::vector<float> newestAfter;
    std::vector<float> risen;       ///< the rise, spread over a bin either side
    std::vector<float> spread;      ///< the newest spectrum, spread likewise
    std::vector<double> candidates; ///< fundamentals (Hz)
    std::vector<int> candidateBins; ///< maximumHarmonics bins a candidate, as harmonicSum reads them
    std::vector<int> candidateHarmonics;
    std::array<double, maximumHarmonics> harmonicWeights{};
    int filled = 0; ///< analyses since the reset, up to back + 1
    double newest = -1.0;
    double risenSince = -1.0; ///< another note read rising since the newest, -1 for none
    int newestAge = 0;        ///< analyses since it was last read
    double newestShare = 0.0;
    double newestLead = 0.0;
    bool newestConfirmed = false;
    bool newestReadAgain = false;
    double previousNote = -1.0; ///< the note the analysis before read
    double heldUnder = -1.0;
    bool readOn = false; ///< whether the last analysis read a note on from a clear reading on the full jump
    int newestLife = 0;  ///< analyses in newestSeconds
    double analysisSeconds = 0.004;
    std::array<double, levelWindow> levels{};
    int levelIndex = 0;
    double jump = 0.0;
    double readJump = pickJumpRatio;
    int back = 11;                  ///< analyses in a frame length
    int windowFall = frameSize / 2; ///< samples the window falls over at its end
    double binWidth = 24000.0 / fftSize;
    double spectrumRate = 24000.0; ///< the rate the frames are read at
    double frameStep = 1.0;        ///< ring samples between the frames' samples

    bool spectraTaken = false;
    double overNote = -1.0; ///< the last reading that passed for a picked note
    int overCount = 0;      ///< analyses in a row that read it
    bool overFresh = false; ///< whether the last analysis read it again
    double overFine = -1.0; ///< its fine frequency as a note

    double note = -1.0;
    double newShare = 0.0;
    double lead = 0.0;
    double rise = 0.0;
};

} // namespace quarnorvel
