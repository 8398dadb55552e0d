#include "product/violin/NewPartials.h"

#include "product/dsp/FourierTransform.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

NewPartials::NewPartials() = default;
NewPartials::NewPartials(int fall) : windowFall(std::clamp(fall, 1, frameSize - 1)) {}
NewPartials::~NewPartials() = default;

void NewPartials::prepare(double analysisRate, int hop)
{
    fft = std::make_unique<FourierTransform>(fftOrder);
    window.resize(frameSize);

    // A raised cosine rising over the older samples and falling over the
    // last windowFall: the later that is, the sooner a new note shows.
    const int up = frameSize - windowFall;

    for (int j = 0; j < frameSize; ++j)
        window[static_cast<std::size_t>(j)] =
            static_cast<float>(j < up ? 0.5 - 0.5 * std::cos(3.14159265358979323846 * (j + 0.5) / up)
                                      : 0.5 + 0.5 * std::cos(3.14159265358979323846 * (j - up + 0.5) / windowFall));

    packed.assign(fftSize, std::complex<float>{});
    transformed.assign(fftSize, std::complex<float>{});
    nowSpectrum.assign(bins, 0.0f);
    beforeSpectrum.assign(bins, 0.0f);
    risen.assign(bins, 0.0f);
    newestBefore.assign(bins, 0.0f);
    newestAfter.assign(bins, 0.0f);
    spread.assign(bins, 0.0f);
    spectrumRate = frameRateFor(analysisRate);
    frameStep = frameStepFor(analysisRate);
    binWidth = spectrumRate / fftSize;
    newestLife = static_cast<int>(newestSeconds * analysisRate / std::max(1, hop));
    analysisSeconds = std::max(1, hop) / analysisRate;
    const int frameSpan = static_cast<int>(std::lround(frameSize * frameStep));
    back = std::max(1, (frameSpan + hop / 2) / std::max(1, hop));

    candidates.clear();

    for (double n = lowestNote; n <= highestNote + 1e-9; n += noteStep)
        candidates.push_back(notes::noteToFrequency(n));

    const double top = 0.45 * binWidth * fftSize;
    candidateBins.assign(candidates.size() * maximumHarmonics, 0);
    candidateHarmonics.assign(candidates.size(), 0);

    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        const double f = candidates[i];
        int k = 1;

        for (; k <= maximumHarmonics && k * f < top; ++k)
            candidateBins[i * maximumHarmonics + static_cast<std::size_t>(k - 1)] =
                static_cast<int>(k * f / binWidth + 0.5);

        candidateHarmonics[i] = k - 1;
    }

    double w = 1.0;

    for (auto& h : harmonicWeights)
    {
        h = w;
        w *= harmonicDecay;
    }

    reset();
}

void NewPartials::reset() noexcept
{
    filled = 0;
    spectraTaken = false;
    newest = -1.0;
    risenSince = -1.0;
    previousNote = -1.0;
    readOn = false;
    newestConfirmed = false;
    newestReadAgain = false;
    levels.fill(0.0);
    levelIndex = 0;
    note = -1.0;
    newShare = 0.0;
    lead = 0.0;
    rise = 0.0;
    overNote = -1.0;
    overCount = 0;
    overFresh = false;
}

double NewPartials::frameRateFor(double analysisRate) noexcept
{
    return std::max(analysisRate, frameRate);
}

void NewPartials::spectraOf(const float* ring, int ringMask, int writeIndex) noexcept
{
    spectraOfPair(*fft, window.data(), frameSize, ring, ringMask, writeIndex, packed.data(), transformed.data(),
                  nowSpectrum.data(), beforeSpectrum.data(), frameStep);
}

namespace
{

/** The ring at position x (ring samples, fractional, at most newest), from
    the four samples around it (Catmull-Rom); on a sample, that sample.
    Past the newest sample its neighbour stands in. */
float ringBetween(const float* ring, int ringMask, int newest, double x) noexcept
{
    const double below = std::floor(x);
    const double t = x - below;
    const int i = static_cast<int>(below);

    if (t == 0.0)
        return ring[i & ringMask];

    const double a = ring[(i - 1) & ringMask], b = ring[i & ringMask], c = ring[(i + 1) & ringMask];
    const double d = i + 2 <= newest ? ring[(i + 2) & ringMask] : c;
    return static_cast<float>(b +
                              0.5 * t * (c - a + t * (2.0 * a - 5.0 * b + 4.0 * c - d + t * (3.0 * (b - c) + d - a))));
}

} // namespace

void NewPartials::spectraOfPair(FourierTransform& transform, const float* window, int frame, const float* ring,
                                int ringMask, int writeIndex, std::complex<float>* packed,
                                std::complex<float>* transformed, float* now, float* before, double step) noexcept
{
    // The newest frame as the real part and the one before as the imaginary
    // part, parted by the symmetry of real spectra.
    if (step == 1.0)
        for (int j = 0; j < frame; ++j)
            packed[j] = {ring[(writeIndex - frame + j) & ringMask] * window[j],
                         ring[(writeIndex - 2 * frame + j) & ringMask] * window[j]};
    else
        for (int j = 0; j < frame; ++j)
        {
            const double x = writeIndex - 1 - (frame - 1 - j) * step;
            packed[j] = {ringBetween(ring, ringMask, writeIndex - 1, x) * window[j],
                         ringBetween(ring, ringMask, writeIndex - 1, x - frame * step) * window[j]};
        }

    std::fill(packed + frame, packed + fftSize, std::complex<float>{});
    transform.forward(packed, transformed);

    for (int k = 0; k < bins; ++k)
    {
        const auto z = transformed[k];
        const auto c = std::conj(transformed[(fftSize - k) % fftSize]);
        now[k] = 0.5f * std::sqrt(std::norm(z + c));
        before[k] = 0.5f * std::sqrt(std::norm(z - c));
    }
}

double NewPartials::harmonicSum(const float* m, double f) const noexcept
{
    double sum = 0.0;
    double w = 1.0;
    const double top = 0.45 * binWidth * fftSize;

    for (int k = 1; k <= maximumHarmonics && k * f < top; ++k)
    {
        sum += w * m[static_cast<int>(k * f / binWidth + 0.5)];
        w *= harmonicDecay;
    }

    return sum;
}

void NewPartials::candidateSums(std::size_t i, double& risenSum, double& spreadSum) const noexcept
{
    const int* b = candidateBins.data() + i * maximumHarmonics;
    const int n = candidateHarmonics[i];
    double r = 0.0, s = 0.0;

    for (int k = 0; k < n; ++k)
    {
        r += harmonicWeights[static_cast<std::size_t>(k)] * risen[static_cast<std::size_t>(b[k])];
        s += harmonicWeights[static_cast<std::size_t>(k)] * spread[static_cast<std::size_t>(b[k])];
    }

    risenSum = r;
    spreadSum = s;
}

void NewPartials::analyse(const float* ring, int ringMask, int writeIndex, double fastLevel) noexcept
{
    if (fft == nullptr)
        return;

    ++newestAge;
    levelIndex = (levelIndex + 1) % levelWindow;
    levels[static_cast<std::size_t>(levelIndex)] = fastLevel;
    const double lowest = *std::min_element(levels.begin(), levels.end());
    jump = lowest > 0.0 ? fastLevel / lowest : 0.0;

    filled = std::min(filled + 1, back + 1);
    spectraTaken = false;
    previousNote = note;
    note = -1.0;
    newShare = 0.0;
    lead = 0.0;
    rise = 0.0;
    overFresh = false;

    // Only while the level jumps: no new note is taken otherwise.
    if (filled <= back || fastLevel < readJump * lowest)
    {
        overCount = 0;
        return;
    }

    float* now = nowSpectrum.data();
    const float* before = beforeSpectrum.data();
    spectraOf(ring, ringMask, writeIndex);
    // Shared with the period reading from the larger jump only.
    spectraTaken = fastLevel >= spectraJumpRatio * lowest;

    double riseEnergy = 0.0, energy = 0.0;

    for (int b = 0; b < bins; ++b)
    {
        const float d = std::max(0.0f, now[b] - before[b]);
        riseEnergy += static_cast<double>(d) * d;
        energy += static_cast<double>(now[b]) * now[b];
    }

    if (energy <= 1e-12)
    {
        overCount = 0;
        return;
    }

    rise = riseEnergy / energy;

    for (int b = 0; b < bins; ++b)
    {
        const int lo = std::max(0, b - 1), hi = std::min(bins - 1, b + 1);
        float r = 0.0f, s = 0.0f;

        for (int c = lo; c <= hi; ++c)
        {
            r = std::max(r, std::max(0.0f, now[c] - before[c]));
            s = std::max(s, now[c]);
        }

        risen[static_cast<std::size_t>(b)] = r;
        spread[static_cast<std::size_t>(b)] = s;
    }

    double best = 0.0, bestLead = 0.0;
    int bestIndex = -1;

    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        double s, spreadSum;
        candidateSums(i, s, spreadSum);
        bestLead = std::max(bestLead, spreadSum);

        if (s > best)
        {
            best = s;
            bestIndex = static_cast<int>(i);
        }
    }

    if (bestIndex < 0)
    {
        overCount = 0;
        return;
    }

    double f = candidates[static_cast<std::size_t>(bestIndex)];
    note = lowestNote + noteStep * bestIndex;

    // A fundamental a whole fraction (1/2, 1/3) of the one read when the
    // harmonics that are not the read note's rose too: a string's first
    // partial can be weaker than its second or third.
    for (int m = 2; m <= 3; ++m)
    {
        const double down = 12.0 * std::log2(static_cast<double>(m));

        if (note - down < lowestNote)
            continue;

        double other = 0.0, own = 0.0;

        for (int k = 1; k <= 4; ++k)
            own += risen[static_cast<std::size_t>(static_cast<int>(k * f / binWidth + 0.5))];

        for (int j = 1; j < 4 * m; ++j)
            if (j % m != 0)
                other += risen[static_cast<std::size_t>(static_cast<int>(j * f / m / binWidth + 0.5))];

        if (other / (m - 1) >= octaveBelowShare * own)
        {
            f /= m;
            note -= down;
            best = harmonicSum(risen.data(), f);
            break;
        }
    }

    const double all = harmonicSum(spread.data(), f);
    newShare = all > 0.0 ? best / all : 0.0;
    lead = bestLead > 0.0 ? all / bestLead : 0.0;

    readPickedOver();

    if (newest >= 0.0 && std::abs(note - newest) >= 0.5 && newShare >= newShareFloor)
        risenSince = note;

    // Read on from a clear reading on the full jump, over the note the
    // estimates stay on.
    const bool fullJump = fastLevel >= jumpRatio * lowest;
    const bool overHeld = heldUnder >= 0.0 && note - heldUnder >= 11.5 && notes::onPeriodMultiple(note - heldUnder);
    const bool readingOn = readOn && overHeld && std::abs(previousNote - note) <= 0.25 &&
                           fastLevel >= spectraJumpRatio * lowest && newShare >= newShareFloor;
    readOn = (fullJump && newShare >= readOnShare) || readingOn;

    if ((fullJump || readingOn) && newShare >= newShareFloor && lead >= leadFloor && rise >= riseFloor)
    {
        // The clearest reading of the same note is kept.
        const bool same = newest >= 0.0 && std::abs(newest - note) <= 0.25;
        newestShare = same ? std::max(newestShare, newShare) : newShare;
        newestLead = same ? std::max(newestLead, lead) : lead;
        newestConfirmed = (same && newestConfirmed) || (previousNote >= 0.0 && std::abs(previousNote - note) <= 0.25);
        newestReadAgain = same && newestReadAgain;
        newest = note;
        newestAge = 0;
        risenSince = -1.0;
        std::copy(before, before + bins, newestBefore.begin());
        std::copy(now, now + bins, newestAfter.begin());
    }
    else if (newestAge == 1 && std::abs(newest - note) <= 0.25 && newShare >= newShareFloor && lead >= leadFloor)
    {
        // The analysis after the newest note's reading reads it again,
        // though the level jumps less by now.
        newestReadAgain = true;
    }
}

void NewPartials::readPickedOver() noexcept
{
    // The readings before the last may be weaker: the note fills the frame.
    if (newShare < overFirstShare || lead < overFirstLead)
    {
        overCount = 0;
        return;
    }

    overCount = overCount > 0 && std::abs(note - overNote) <= 0.5 ? overCount + 1 : 1;
    overNote = note;
    overFresh =
        overCount >= overReadings && newShare >= overShareFloor && lead >= overLeadFloor && rise >= overRiseFloor;

    if (overFresh)
        overFine = notes::frequencyToNote(finePitch(notes::noteToFrequency(note)));
}

double NewPartials::finePitch(double f) const noexcept
{
    const float* m = nowSpectrum.data();
    double sum = 0.0, weights = 0.0;

    for (int k = 1; k <= 6 && (k * f) / binWidth + 2.0 < bins; ++k)
    {
        const int c = static_cast<int>(k * f / binWidth + 0.5);
        int b = c;

        for (int d = c - 1; d <= c + 1; ++d)
            if (d > 0 && m[d] > m[b])
                b = d;

        if (b < 1 || b + 1 >= bins)
            continue;

        const double l = m[b - 1], x = m[b], r = m[b + 1];
        const double den = l - 2.0 * x + r;
        const double offset = den < 0.0 ? std::clamp(0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
        sum += x * (b + offset) * binWidth / k;
        weights += x;
    }

    return weights > 0.0 ? sum / weights : f;
}

double NewPartials::pickedOver(double p, double played) const noexcept
{
    if (!overFresh || p < 0.0 || played < 0.0 || std::abs(p - played) > 0.5 || overFine < p + overLeast ||
        overFine > p + overMost || std::abs(overFine - overNote) > 0.5 || std::abs(overFine - played) <= 0.5)
        return -1.0;

    return ringRise(p, overFine, 4) < overRingShare ? overFine : -1.0;
}

namespace
{

/** Sum of otherAt(bin) over p's harmonics that are not n's, against the rise
    at n's first four harmonics. */
template <typename OtherAt>
double againstOwnRise(const std::vector<float>& risen, int bins, double binWidth, int fftSize, double p, double n,
                      int harmonics, OtherAt otherAt) noexcept
{
    const double f = notes::noteToFrequency(p);
    const double g = notes::noteToFrequency(n);
    double own = 0.0, other = 0.0;

    for (int k = 1; k <= 4; ++k)
        own += risen[static_cast<std::size_t>(std::min(bins - 1, static_cast<int>(k * g / binWidth + 0.5)))];

    for (int k = 1; k <= harmonics && k * f < 0.45 * binWidth * fftSize; ++k)
    {
        const double h = k * f;
        const double j = std::round(h / g);

        if (j >= 1.0 && std::abs(h - j * g) < 2.0 * binWidth)
            continue;

        other += otherAt(std::min(bins - 1, static_cast<int>(h / binWidth + 0.5)));
    }

    return own > 0.0 ? other / own : 1.0;
}

} // namespace

double NewPartials::ringRise(double p, double n, int harmonics) const noexcept
{
    // The rise at p's harmonics that are not n's, against that at n's.
    return againstOwnRise(risen, bins, binWidth, fftSize, p, n, harmonics,
                          [this](int b) { return risen[static_cast<std::size_t>(b)]; });
}

double NewPartials::ringChange(double p, double n, int harmonics) const noexcept
{
    // The largest change either way near each of those harmonics.
    const float* now = nowSpectrum.data();
    const float* before = beforeSpectrum.data();

    return againstOwnRise(risen, bins, binWidth, fftSize, p, n, harmonics,
                          [now, before](int b)
                          {
                              float change = 0.0f;

                              for (int c = std::max(0, b - 1); c <= std::min(bins - 1, b + 1); ++c)
                                  change = std::max(change, std::abs(now[c] - before[c]));

                              return change;
                          });
}

double NewPartials::newestRiseAt(double f) const noexcept
{
    const int b = static_cast<int>(f / binWidth + 0.5);
    float r = 0.0f;

    for (int c = std::max(0, b - 1); c <= std::min(bins - 1, b + 1); ++c)
        r = std::max(r, newestAfter[static_cast<std::size_t>(c)] - newestBefore[static_cast<std::size_t>(c)]);

    return r;
}

double NewPartials::newestRiseShareOf(double p) const noexcept
{
    if (newest < 0.0 || p < 0.0)
        return 0.0;

    const double f = notes::noteToFrequency(p), g = notes::noteToFrequency(newest);
    const double top = 0.45 * binWidth * fftSize;
    double own = 0.0, other = 0.0;
    int counted = 0;

    for (int k = 1; k <= 4 && k * g < top; ++k)
        own += newestRiseAt(k * g);

    // p's harmonics more than a few bins from the newest note's
    for (int j = 1; j <= 6 && j * f < top; ++j)
    {
        const double h = j * f;

        if (std::abs(h / g - std::round(h / g)) * g < 3.0 * binWidth)
            continue;

        other += newestRiseAt(h);
        ++counted;
    }

    return own > 0.0 && counted > 0 ? other / counted / (own / 4.0) : 0.0;
}

double NewPartials::onNewest(double p, double played) const noexcept
{
    // Past its first newestSeconds only while it plays, and not on the
    // octave below (the tracking keeps a held note's octave itself).
    const bool fresh = newestAge <= newestLife;

    if (newest < 0.0 || p < 0.0 || (!fresh && std::abs(played - newest) > 0.5))
        return p;

    // A reading a step from the note played is the next note of a run; one
    // read rising as a note of its own since the newest was picked since.
    if ((played >= 0.0 && std::abs(p - played) > 0.5 && std::abs(p - played) <= runStep) ||
        (risenSince >= 0.0 && std::abs(risenSince - p) < 0.5))
        return p;

    const double f = notes::noteToFrequency(p);

    for (int m = fresh ? 2 : 3; m <= 6; ++m)
    {
        const double up = 12.0 * std::log2(static_cast<double>(m));

        if (std::abs(newest - p - up) >= 0.5)
            continue;

        // The note played, read as itself, stays: the octave above it shows
        // as the same rise as the note picked again with brighter partials.
        if (m == 2 && std::abs(p - played) <= 0.5)
            return p;

        // Not when p's own partials rose too: p itself was picked again.
        double own = 0.0, other = 0.0;

        for (int k = 1; k <= 4; ++k)
            own += newestRiseAt(k * m * f);

        for (int j = 1; j < 4 * m; ++j)
            if (j % m != 0)
                other += newestRiseAt(j * f);

        return other / (m - 1) < repickShare * own ? p + up : p;
    }

    return p;
}

} // namespace quarnorvel
