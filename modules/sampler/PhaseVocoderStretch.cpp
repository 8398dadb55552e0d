/*
 * Changes the duration of audio, and optionally its pitch, with overlapping Fourier frames.
 * process() feeds input into a ring per channel and calls computeFrame() whenever another interval
 * of output is due. A frame compares the newest block with the one an interval earlier to find
 * each bin's frequency, moves the spectral peaks, and adds the result to an output buffer whose
 * front part is then complete. Phases are carried from frame to frame, so reset() is needed before
 * unrelated audio.
 */
#include "modules/sampler/PhaseVocoderStretch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace runa
{

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Wraps an angle into the range from -pi up to, but not including, pi: 1.5 pi becomes -0.5 pi.
float principalArgument(float a) noexcept
{
    return a - twoPi * std::floor((a + pi) / twoPi);
}
} // namespace

PhaseVocoderStretch::PhaseVocoderStretch()
{
    configure(2, 4096, 512);
}

PhaseVocoderStretch::~PhaseVocoderStretch() = default;

void PhaseVocoderStretch::configure(int newNumChannels, int blockSamples, int intervalSamples)
{
    newNumChannels = juce::jlimit(1, 2, newNumChannels);
    // The block is rounded up to a power of two between 64 and 65536, so 3000 samples become 4096.
    // The interval is held to at most half a block, so that frames overlap.
    const int order = juce::jlimit(6, 16, static_cast<int>(std::ceil(std::log2(juce::jmax(64, blockSamples)))));
    const int n = 1 << order;
    const int h = juce::jlimit(1, n / 2, intervalSamples);

    // Buffers are rebuilt only when the sizes change or more channels are needed. There is always
    // room for two channels, so switching between mono and stereo allocates nothing.
    if (n != blockSize || h != interval || newNumChannels > capacity)
    {
        blockSize = n;
        interval = h;
        numBins = n / 2 + 1;
        capacity = juce::jmax(capacity, newNumChannels, 2);
        // A power of two lets positions wrap with a mask. The ring has to reach back one block
        // plus one interval for the earlier frame; 4096 and 512 give 16384.
        ringSize = juce::nextPowerOfTwo(2 * (n + h) + 1);

        fft = std::make_unique<juce::dsp::FFT>(order);
        window.resize(static_cast<size_t>(n));

        for (int i = 0; i < n; ++i)
            window[static_cast<size_t>(i)] =
                0.5f - 0.5f * std::cos(twoPi * static_cast<float>(i) / static_cast<float>(n));

        fftData.assign(static_cast<size_t>(2 * n), 0.0f);

        for (auto* v : {&magnitudes, &phases, &previousPhases, &frequencies, &outMagnitudes, &outPhases, &peakTargets})
            v->assign(static_cast<size_t>(numBins), 0.0f);

        peaks.reserve(static_cast<size_t>(numBins));
        channels.resize(static_cast<size_t>(capacity));

        for (auto& c : channels)
        {
            c.history.assign(static_cast<size_t>(ringSize), 0.0f);
            c.output.assign(static_cast<size_t>(n + h), 0.0f);
            c.phase.assign(static_cast<size_t>(numBins), 0.0f);
            c.lastPhase.assign(static_cast<size_t>(numBins), 0.0f);
        }

        // the transform's own scale, and the sum of the squared window
        // over the frames that overlap a sample
        std::fill(fftData.begin(), fftData.end(), 0.0f);
        // An impulse sent forward and back shows how much the transform pair scales a signal, so
        // nothing is assumed about the FFT in use.
        fftData[1] = 1.0f;
        fft->performRealOnlyForwardTransform(fftData.data(), true);
        fft->performRealOnlyInverseTransform(fftData.data());
        const float transformScale = fftData[1];

        double overlap = 0.0;

        for (int i = 0; i < n; i += h)
            overlap += static_cast<double>(window[static_cast<size_t>(i)]) * window[static_cast<size_t>(i)];

        // The window is applied twice, before analysis and after synthesis, hence the squares. The
        // sum is averaged over the positions within an interval: for 4096 and 512 it is 1536 / 512
        // = 3, so a frame is scaled by a third, besides the transform's own scale.
        double sum = 0.0;

        for (int offset = 0; offset < h; ++offset)
            for (int i = offset; i < n; i += h)
                sum += static_cast<double>(window[static_cast<size_t>(i)]) * window[static_cast<size_t>(i)];

        const double perSample = sum / h;
        normalisation = static_cast<float>(1.0 / (transformScale * perSample));
        juce::ignoreUnused(overlap);
    }

    numChannels = newNumChannels;
    reset();
}

void PhaseVocoderStretch::reset()
{
    for (auto& c : channels)
    {
        std::fill(c.history.begin(), c.history.end(), 0.0f);
        std::fill(c.output.begin(), c.output.end(), 0.0f);
        std::fill(c.phase.begin(), c.phase.end(), 0.0f);
    }

    written = 0;
    lastAnalysis = -1;
    ready = 0;
    front = 0;
    // The next frame takes its phases directly from the input instead of continuing the cleared
    // ones.
    fresh = true;
}

void PhaseVocoderStretch::setTransposeFactor(double factor, double tonalityLimit)
{
    // Zero, negative and non-finite factors fall back to 1, which also protects the division in
    // mapFrequency(). The limit is a fraction of the sample rate, and 0 turns it off.
    transpose = std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
    tonality = std::isfinite(tonalityLimit) ? juce::jlimit(0.0, 0.5, tonalityLimit) : 0.0;
}

float PhaseVocoderStretch::mapFrequency(float omega) const noexcept
{
    const auto factor = static_cast<float>(transpose.load());
    const auto limit = static_cast<float>(tonality.load()) * twoPi;
    // Frequencies are in radians per sample. With a factor of 2 and a limit of 1.0, 0.5 maps to
    // 1.0 and 0.8 to 1.3, so the curve has no jump at the limit.
    const float mapped = omega * factor;

    if (limit <= 0.0f || mapped <= limit)
        return mapped;

    // above the limit the distance stays that of the limit
    return limit + (omega - limit / factor);
}

void PhaseVocoderStretch::appendInput(const float* const* input, int from, int to)
{
    if (to <= from)
        return;

    const int mask = ringSize - 1;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = channels[static_cast<size_t>(ch)].history.data();
        // A null input pointer counts as silence, and time still moves on.
        const float* src = input != nullptr ? input[ch] : nullptr;
        int start = from;

        // only the last ring's worth can matter
        if (to - start > ringSize)
            start = to - ringSize;

        // Skipped samples still count, so the rest land in the slots they would have had anyway.
        auto w = written + (start - from);

        for (int i = start; i < to; ++i, ++w)
            ring[w & mask] = src != nullptr ? src[i] : 0.0f;
    }

    // Advanced after the loop because the channels all write from the same position.
    written += to - from;
}

void PhaseVocoderStretch::analyse(const Channel& c, juce::int64 end, float* mags, float* phs)
{
    const int mask = ringSize - 1;
    auto* d = fftData.data();

    // The position can be negative shortly after a reset; the mask still maps it into the ring,
    // which holds zeros there.
    for (int i = 0; i < blockSize; ++i)
        d[i] = c.history[static_cast<size_t>((end - blockSize + i) & mask)] * window[static_cast<size_t>(i)];

    std::fill(d + blockSize, d + 2 * blockSize, 0.0f);
    fft->performRealOnlyForwardTransform(d, true);

    // Moving the time origin by half a block turns bin k by k times pi, which is just a sign
    // change on odd bins.
    for (int k = 0; k < numBins; ++k)
    {
        // the phase at the window's centre
        const float sign = (k & 1) != 0 ? -1.0f : 1.0f;
        const float re = d[2 * k] * sign, im = d[2 * k + 1] * sign;

        if (mags != nullptr)
            mags[k] = std::sqrt(re * re + im * im);

        phs[k] = std::atan2(im, re);
    }
}

void PhaseVocoderStretch::computeFrame()
{
    const int n = blockSize, h = interval;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& out = channels[static_cast<size_t>(ch)].output;
        // The buffer moves on by one interval and its end is cleared. Once this frame is added,
        // the first interval has received its last contribution and can be read.
        std::copy(out.begin() + h, out.end(), out.begin());
        std::fill(out.end() - h, out.end(), 0.0f);
    }

    // Set even when no output is wanted, because process() needs ready above zero to make
    // progress.
    ready = h;
    front = 0;

    if (!outputEnabled.load())
    {
        lastAnalysis = -1;
        // After a pause the carried phases no longer fit the input, so the next computed frame
        // starts from the measured ones.
        fresh = true;
        return;
    }

    // If exactly one interval of input has arrived since the last frame, that frame's phases are
    // the earlier ones needed here, which saves a second transform.
    const bool reusePrevious = lastAnalysis == written - h;
    const float binToOmega = twoPi / static_cast<float>(n);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& c = channels[static_cast<size_t>(ch)];

        analyse(c, written, magnitudes.data(), phases.data());

        if (reusePrevious)
            std::copy(c.lastPhase.begin(), c.lastPhase.end(), previousPhases.begin());
        else
            analyse(c, written - h, nullptr, previousPhases.data());

        std::copy(phases.begin(), phases.end(), c.lastPhase.begin());

        float largest = 0.0f;

        for (int k = 0; k < numBins; ++k)
        {
            // A bin's centre frequency predicts its phase advance over an interval, and the
            // wrapped remainder corrects it. At 4096 and 512, bin 8 should advance by 2 pi; a
            // measured difference of 0.1 adds 0.1 / 512 to its frequency.
            const float omega = binToOmega * static_cast<float>(k);
            const float deviation =
                principalArgument(phases[static_cast<size_t>(k)] - previousPhases[static_cast<size_t>(k)] - omega * h);
            frequencies[static_cast<size_t>(k)] = omega + deviation / static_cast<float>(h);
            largest = juce::jmax(largest, magnitudes[static_cast<size_t>(k)]);
        }

        peaks.clear();
        const float floor = largest * 1.0e-6f;

        for (int k = 1; k < numBins - 1; ++k)
        {
            const float m = magnitudes[static_cast<size_t>(k)];

            // The uneven comparison gives two equal neighbours a single peak. In a silent frame
            // nothing exceeds the floor of 0, so there are no peaks and the output magnitudes stay
            // zero.
            if (m > floor && m > magnitudes[static_cast<size_t>(k - 1)] && m >= magnitudes[static_cast<size_t>(k + 1)])
                peaks.push_back(k);
        }

        std::fill(outMagnitudes.begin(), outMagnitudes.end(), 0.0f);

        if (!peaks.empty())
        {
            const int numPeaks = static_cast<int>(peaks.size());
            size_t p = 0;

            // each output bin follows the nearest moved peak
            const auto target = [this](size_t i) { return peakTargets[i]; };

            // Borrowed as scratch space, indexed by peak and not by bin.
            std::vector<float>& peakPhase = outPhases;

            for (size_t i = 0; i < static_cast<size_t>(numPeaks); ++i)
            {
                const int k = peaks[i];
                const float mapped = mapFrequency(frequencies[static_cast<size_t>(k)]);
                peakTargets[i] = mapped / binToOmega;
                const int at = juce::jlimit(0, numBins - 1, juce::roundToInt(mapped / binToOmega));
                // The phase advances by the output interval, however much input was consumed since
                // the last frame. That is what keeps the pitch independent of the stretch.
                const float start =
                    fresh ? phases[static_cast<size_t>(k)] : c.phase[static_cast<size_t>(at)] + mapped * h;
                peakPhase[i] = principalArgument(start);
            }

            // The measured earlier phases are no longer needed once the frequencies are known, so
            // their buffer is reused.
            std::vector<float>& newPhase = previousPhases;

            for (int j = 0; j < numBins; ++j)
            {
                // p only moves forward, so one pass over the bins is enough to assign them to
                // peaks.
                while (p + 1 < static_cast<size_t>(numPeaks) &&
                       std::abs(target(p + 1) - static_cast<float>(j)) <= std::abs(target(p) - static_cast<float>(j)))
                    ++p;

                const int k = peaks[p];
                // A peak owns the source bins up to halfway to its neighbours.
                const float lo = p == 0 ? 0.0f : 0.5f * static_cast<float>(peaks[p - 1] + k);
                const float hi = p + 1 < static_cast<size_t>(numPeaks) ? 0.5f * static_cast<float>(k + peaks[p + 1])
                                                                       : static_cast<float>(numBins);
                // The surroundings of a peak move with it unchanged: if the peak at 100 goes to
                // 150, output bin 152 reads source bin 102. Bins whose source falls outside the
                // peak's region stay silent.
                const float source = static_cast<float>(j) - (target(p) - static_cast<float>(k));

                if (source >= lo && source < hi && source >= 0.0f && source <= static_cast<float>(numBins - 1))
                {
                    const int i0 = static_cast<int>(source);
                    const int i1 = juce::jmin(i0 + 1, numBins - 1);
                    const float f = source - static_cast<float>(i0);
                    outMagnitudes[static_cast<size_t>(j)] =
                        magnitudes[static_cast<size_t>(i0)] * (1.0f - f) + magnitudes[static_cast<size_t>(i1)] * f;
                }

                // Bins that follow the same peak share its phase, which keeps them aligned with
                // each other.
                newPhase[static_cast<size_t>(j)] = peakPhase[p];
            }

            std::copy(newPhase.begin(), newPhase.end(), c.phase.begin());
        }

        // back to the frame's own phase origin, then to the time domain
        auto* d = fftData.data();

        for (int j = 0; j < numBins; ++j)
        {
            const float sign = (j & 1) != 0 ? -1.0f : 1.0f;
            const float m = outMagnitudes[static_cast<size_t>(j)] * sign;
            const float ph = c.phase[static_cast<size_t>(j)];
            d[2 * j] = m * std::cos(ph);
            d[2 * j + 1] = m * std::sin(ph);
        }

        std::fill(d + 2 * numBins, d + 2 * n, 0.0f);
        fft->performRealOnlyInverseTransform(d);

        auto* out = c.output.data();

        for (int i = 0; i < n; ++i)
            out[i] += d[i] * window[static_cast<size_t>(i)] * normalisation;
    }

    lastAnalysis = written;
    // Cleared after the channel loop, so that the second channel of a first frame also starts from
    // its measured phases.
    fresh = false;
}

void PhaseVocoderStretch::process(const float* const* input, int numInput, float* const* output, int numOutput)
{
    numInput = juce::jmax(0, numInput);
    numOutput = juce::jmax(0, numOutput);

    int taken = 0;
    const bool writes = outputEnabled.load() && output != nullptr;

    for (int i = 0; i < numOutput;)
    {
        if (ready == 0)
        {
            // the input that belongs to this output time
            const int until = static_cast<int>(static_cast<juce::int64>(i) * numInput / numOutput);
            // Input is taken in proportion to the output made so far: with 1000 in and 2000 out, a
            // frame due at output 512 sees the first 256 input samples.
            appendInput(input, taken, until);
            taken = until;
            computeFrame();
        }

        // Samples left over from a frame carry into the next call, so the frame spacing doesn't
        // depend on the caller's block size.
        const int n = juce::jmin(ready, numOutput - i);

        if (writes && outputEnabled.load())
            for (int ch = 0; ch < numChannels; ++ch)
                if (output[ch] != nullptr)
                    std::copy(channels[static_cast<size_t>(ch)].output.begin() + front,
                              channels[static_cast<size_t>(ch)].output.begin() + front + n, output[ch] + i);

        front += n;
        ready -= n;
        i += n;
    }

    // The rest of the input goes into the history for later frames; with no output requested, this
    // is all the call does.
    appendInput(input, taken, numInput);
}

} // namespace runa
