/*
 * Finds a new note in what rose between two frames' spectra. read() measures the rise, turns its
 * period into a note and stores it; the query methods then test that standing reading against the
 * note played. Each reading moves the one before into noteBefore, so a single empty reading is
 * bridged and a second in a row leaves no note. prepare() must come first, as read() does nothing
 * without a transform.
 */
#include "product/violin/releases/ReleaseRise.h"

#include "product/dsp/FourierTransform.h"
#include "product/dsp/Goertzel.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

// The frames' spectra come from the new partials' transform of the same size.
static_assert(ReleaseRise::fftSize == NewPartials::fftSize);

ReleaseRise::ReleaseRise() = default;
ReleaseRise::~ReleaseRise() = default;

void ReleaseRise::prepare(double analysisRate, int minimumLag, int maximumLag)
{
    fft = std::make_unique<FourierTransform>(fftOrder);
    std::vector<double> hann(frameSize);
    hannWindow(hann.data(), frameSize);
    window.assign(hann.begin(), hann.end());

    packed.assign(fftSize, std::complex<float>{});
    transformed.assign(fftSize, std::complex<float>{});
    nowSpectrum.assign(bins, 0.0f);
    beforeSpectrum.assign(bins, 0.0f);
    frameStep = NewPartials::frameStepFor(analysisRate);
    period.prepare(NewPartials::frameRateFor(analysisRate), frameSize, fftOrder, minimumLag, maximumLag);
    reset();
}

void ReleaseRise::reset() noexcept
{
    period.reset();
    note = -1.0;
    confirmed = false;
    noteBefore = -1.0;
    confirmedBefore = false;
    analysisNote = -1.0;
}

void ReleaseRise::read(const float* ring, int ringMask, int writeIndex, bool onAnalysis) noexcept
{
    if (fft == nullptr)
        return;

    NewPartials::spectraOfPair(*fft, window.data(), frameSize, ring, ringMask, writeIndex, packed.data(),
                               transformed.data(), nowSpectrum.data(), beforeSpectrum.data(), frameStep);

    double riseEnergy = 0.0, energy = 0.0;

    for (int k = 0; k < bins; ++k)
    {
        const double m = nowSpectrum[static_cast<std::size_t>(k)];
        // Bins that fell count as zero, so a decaying note adds nothing to the rise.
        const double d = std::max(0.0, m - beforeSpectrum[static_cast<std::size_t>(k)]);
        riseEnergy += d * d;
        energy += m * m;
    }

    period.read(nowSpectrum.data(), beforeSpectrum.data());
    // Without the energy test a silent frame would pass, 0 being no less than 0.05 * 0.
    const bool rose = energy > 0.0 && riseEnergy >= riseFloor * energy;
    const double n = rose && period.getPeriod() > 0.0 && period.getConfidence() >= leastConfidence
                         ? notes::frequencyToNote(period.getFrequency())
                         : -1.0;
    noteBefore = note;
    confirmedBefore = confirmed;
    note = n;
    // Compared before analysisNote is overwritten below, so it still holds the analysis before:
    // 64.1 followed by 64.4 confirms, 0.3 being under 0.5. An empty reading at an analysis stores
    // -1, and the next one cannot confirm.
    confirmed = onAnalysis && n >= 0.0 && analysisNote >= 0.0 && std::abs(n - analysisNote) < agreement;

    if (onAnalysis)
        analysisNote = n;
}

double ReleaseRise::getNote() const noexcept
{
    return note >= 0.0 ? note : noteBefore;
}

double ReleaseRise::newNote(double played) const noexcept
{
    const double n = getNote();

    if (n < 0.0 || std::abs(n - std::round(n)) > inTune)
        return -1.0;

    // Neither the note played nor one of its octaves, and within an octave
    // of it.
    const double fromPlayed = n - played;
    // Distance to the nearest octave of the note played: with played 60, 71.8 gives 0.2 and is
    // refused, while 67 gives 5 and passes.
    const double octaves = std::abs(fromPlayed - 12.0 * std::round(fromPlayed / 12.0));
    return octaves < 0.7 || std::abs(fromPlayed) > 12.0 ? -1.0 : n;
}

double ReleaseRise::noteOver(double p, double played) const noexcept
{
    const double n = newNote(played);

    // Above the mixed estimate, which lies above the note played.
    if (n < 0.0 || p <= 0.0 || n <= p || n - p > mixSpan || p < played + 0.7)
        return -1.0;

    return n;
}

double ReleaseRise::confirmedNote(double played) const noexcept
{
    // The flag must belong to the reading getNote() returns, so both fall back on the same test.
    return (note >= 0.0 ? confirmed : confirmedBefore) ? newNote(played) : -1.0;
}

} // namespace quarnorvel
