/*
 * Convolves audio with an impulse response by multiplying spectra of equally sized blocks.
 * UniformConvolver keeps one spectrum per response partition and a ring of recent input spectra,
 * sums their products and carries the second half of each result into the next block.
 * TwoStageConvolver runs one such convolver on the start of the response and a second, with larger
 * blocks, on the rest. The second stage works on swapped buffers, so its work can overlap with the
 * collection of the next input block.
 */
#include "modules/convolution/TwoStageConvolver.h"

#include <algorithm>

namespace runa
{

namespace
{
// target += a * b over the bins, without the NaN handling of std::complex.
inline void convolverMultiplyAdd(const std::complex<float>* a, const std::complex<float>* b,
                                 std::complex<float>* target, size_t numBins) noexcept
{
    // std::complex<float> is laid out as real part, then imaginary part. For example, (1 + 2i) *
    // (3 + 4i) adds 3 - 8 = -5 to the real part and 4 + 6 = 10 to the imaginary part.
    auto* t = reinterpret_cast<float*>(target);
    auto* x = reinterpret_cast<const float*>(a);
    auto* y = reinterpret_cast<const float*>(b);

    for (size_t i = 0; i < 2 * numBins; i += 2)
    {
        t[i] += x[i] * y[i] - x[i + 1] * y[i + 1];
        t[i + 1] += x[i] * y[i + 1] + x[i + 1] * y[i];
    }
}
} // namespace

bool UniformConvolver::init(int newBlockSize, const float* ir, int irLength)
{
    *this = {};

    if (newBlockSize < 1 || !juce::isPowerOfTwo(newBlockSize))
        return false;

    // Trailing silence costs partitions and changes nothing.
    while (irLength > 0 && ir[irLength - 1] == 0.0f)
        irLength--;

    if (irLength <= 0)
        return true;

    blockSize = newBlockSize;
    // Rounds up so that a partial last block counts: 1000 samples in blocks of 256 give 1255 / 256
    // = 4 partitions.
    numPartitions = (irLength + blockSize - 1) / blockSize;
    // Twice the block size leaves room for the full product of two blocks without wrap-around. A
    // block of 256 needs 512 points, which is order 9.
    fft = std::make_unique<juce::dsp::FFT>(juce::roundToInt(std::log2(2 * blockSize)));

    // A real transform of 512 points has 257 distinct bins. The JUCE real-only transforms work in
    // place on twice the transform size, hence four blocks of floats in the buffer.
    const auto numBins = (size_t)blockSize + 1;
    fftBuffer.assign((size_t)(4 * blockSize), 0.0f);
    input.assign((size_t)blockSize, 0.0f);
    overlap.assign((size_t)blockSize, 0.0f);
    older.assign(numBins, {});
    sum.assign(numBins, {});
    inputSpectra.assign((size_t)numPartitions, Spectrum(numBins));
    irSpectra.assign((size_t)numPartitions, Spectrum(numBins));

    for (int p = 0; p < numPartitions; p++)
    {
        std::fill(fftBuffer.begin(), fftBuffer.end(), 0.0f);
        const auto start = p * blockSize;
        // The last partition may be short: with 1000 samples and blocks of 256 it copies 232 from
        // sample 768, and the zeros above pad the rest.
        std::copy(ir + start, ir + std::min(irLength, start + blockSize), fftBuffer.begin());
        fft->performRealOnlyForwardTransform(fftBuffer.data(), true);
        auto* bins = reinterpret_cast<const std::complex<float>*>(fftBuffer.data());
        std::copy(bins, bins + numBins, irSpectra[(size_t)p].begin());
    }

    return true;
}

// Clears the signal history only. The response spectra stay, so processing can go on without
// another init().
void UniformConvolver::reset() noexcept
{
    for (auto& s : inputSpectra)
        std::fill(s.begin(), s.end(), std::complex<float>());

    std::fill(input.begin(), input.end(), 0.0f);
    std::fill(overlap.begin(), overlap.end(), 0.0f);
    std::fill(older.begin(), older.end(), std::complex<float>());
    current = 0;
    inputPosition = 0;
}

void UniformConvolver::transform(const float* block) noexcept
{
    std::fill(fftBuffer.begin(), fftBuffer.end(), 0.0f);
    std::copy(block, block + blockSize, fftBuffer.begin());
    fft->performRealOnlyForwardTransform(fftBuffer.data(), true);
}

void UniformConvolver::process(const float* in, float* out, int numSamples) noexcept
{
    if (numPartitions == 0)
    {
        std::fill(out, out + numSamples, 0.0f);
        return;
    }

    const auto numBins = (size_t)blockSize + 1;
    int done = 0;

    while (done < numSamples)
    {
        // Stops at the block boundary. With a block of 256 at position 200, 100 samples are
        // handled as 56 and then 44.
        const int chunk = std::min(numSamples - done, blockSize - inputPosition);
        // The input is saved before any output of this chunk is written, which is what lets out be
        // the same buffer as in.
        std::copy(in + done, in + done + chunk, input.begin() + inputPosition);

        // The blocks before the current one change only when a block starts.
        if (inputPosition == 0)
        {
            std::fill(older.begin(), older.end(), std::complex<float>());

            for (int p = 1; p < numPartitions; p++)
            {
                // Partition p belongs to the input block p blocks ago. The ring is filled
                // backwards, so that block sits p slots after the current one.
                convolverMultiplyAdd(inputSpectra[(size_t)((current + p) % numPartitions)].data(),
                                     irSpectra[(size_t)p].data(), older.data(), numBins);
            }
        }

        transform(input.data());
        auto* bins = reinterpret_cast<std::complex<float>*>(fftBuffer.data());
        auto& x = inputSpectra[(size_t)current];
        std::copy(bins, bins + numBins, x.begin());
        // The new spectrum is stored in the ring first, because the same buffer now becomes the
        // accumulator for the output.
        std::copy(older.begin(), older.end(), bins);
        convolverMultiplyAdd(x.data(), irSpectra[0].data(), bins, numBins);

        fft->performRealOnlyInverseTransform(fftBuffer.data());

        // Only the new samples are written; earlier positions of this block went out in previous
        // passes.
        for (int i = 0; i < chunk; i++)
            out[done + i] = fftBuffer[(size_t)(inputPosition + i)] + overlap[(size_t)(inputPosition + i)];

        inputPosition += chunk;
        done += chunk;

        if (inputPosition == blockSize)
        {
            std::copy(fftBuffer.begin() + blockSize, fftBuffer.begin() + 2 * blockSize, overlap.begin());
            // The unfilled part of the next block must read as silence, since partial blocks are
            // transformed too.
            std::fill(input.begin(), input.end(), 0.0f);
            inputPosition = 0;
            // Steps back onto the oldest spectrum, which no partition needs any more. With 4
            // partitions the slots run 0, 3, 2, 1, 0.
            current = (current + numPartitions - 1) % numPartitions;
        }
    }
}

TwoStageConvolver::TwoStageConvolver() = default;
TwoStageConvolver::~TwoStageConvolver() = default;

bool TwoStageConvolver::init(int headBlockSize, int tailBlockSize, const float* ir, int irLength)
{
    head = {};
    tail = {};
    tailSize = 0;
    tailPosition = 0;

    if (headBlockSize < 1 || !juce::isPowerOfTwo(headBlockSize) || !juce::isPowerOfTwo(tailBlockSize) ||
        tailBlockSize < headBlockSize)
        return false;

    irLength = std::max(0, irLength);
    // A tail result is heard two tail blocks after its input began. With a tail size of 1024,
    // samples 0 to 1023 are complete at 1024, computed during the next block and played from 2048,
    // so the head has to cover the first 2048 response samples.
    const auto headLength = std::min(irLength, 2 * tailBlockSize);

    if (!head.init(headBlockSize, ir, headLength))
        return false;

    if (irLength > headLength)
    {
        tailSize = tailBlockSize;
        tail.init(tailSize, ir + headLength, irLength - headLength);
        tailInput.assign((size_t)tailSize, 0.0f);
        tailBackgroundInput.assign((size_t)tailSize, 0.0f);
        tailOutput.assign((size_t)tailSize, 0.0f);
        tailPending.assign((size_t)tailSize, 0.0f);
    }

    return true;
}

void TwoStageConvolver::reset()
{
    // The background computation uses the tail and its buffers, so they may be cleared only once
    // it has finished.
    if (tailSize > 0)
        waitForBackgroundProcessing();

    head.reset();
    tail.reset();
    tailPosition = 0;

    for (auto* v : {&tailInput, &tailBackgroundInput, &tailOutput, &tailPending})
        std::fill(v->begin(), v->end(), 0.0f);
}

void TwoStageConvolver::doBackgroundProcessing() noexcept
{
    // Until the next wait returns, the tail, its background input and its pending output belong to
    // this computation, and process() leaves them alone.
    tail.process(tailBackgroundInput.data(), tailPending.data(), tailSize);
}

void TwoStageConvolver::process(const float* in, float* out, int numSamples)
{
    if (tailSize == 0)
    {
        head.process(in, out, numSamples);
        return;
    }

    int done = 0;

    while (done < numSamples)
    {
        const int chunk = std::min(numSamples - done, tailSize - tailPosition);
        std::copy(in + done, in + done + chunk, tailInput.begin() + tailPosition);
        head.process(in + done, out + done, chunk);

        for (int i = 0; i < chunk; i++)
            out[done + i] += tailOutput[(size_t)(tailPosition + i)];

        tailPosition += chunk;
        done += chunk;

        if (tailPosition == tailSize)
        {
            // The block before this one has had a whole block to finish.
            waitForBackgroundProcessing();
            // The finished result becomes audible and the block just filled becomes the background
            // input. Both swaps must precede the start below, which may hand these buffers to
            // another thread.
            std::swap(tailOutput, tailPending);
            std::swap(tailInput, tailBackgroundInput);
            tailPosition = 0;
            startBackgroundProcessing();
        }
    }
}

} // namespace runa
