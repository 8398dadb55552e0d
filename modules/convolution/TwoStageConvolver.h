#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

namespace runa
{

/** Zero-latency uniformly partitioned convolution (overlap-add) with blocks
    of a power of two. Any number of samples may be processed per call; a
    call that does not complete a block transforms the partial block again. */
class UniformConvolver
{
public:
    /** Allocates everything; false (and empty) for a block size that is not
        a power of two. An empty response convolves to silence. */
    bool init(int blockSize, const float* ir, int irLength);

    void reset() noexcept;

    /** out = the convolution of in (out may be in). */
    void process(const float* in, float* out, int numSamples) noexcept;

    bool isEmpty() const noexcept { return numPartitions == 0; }

private:
    using Spectrum = std::vector<std::complex<float>>;

    void transform(const float* block) noexcept;

    int blockSize = 0;
    int numPartitions = 0;
    int current = 0;
    int inputPosition = 0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<Spectrum> irSpectra, inputSpectra;
    Spectrum older, sum;
    std::vector<float> input, overlap, fftBuffer;
};

/** Convolution in two stages: the first two tail blocks of the response run
    at the small head block size on the calling thread, the rest in blocks of
    the tail size, one tail block behind. Each completed input block starts
    the tail computation through startBackgroundProcessing(); the next block
    boundary waits for it with waitForBackgroundProcessing(). Without
    overrides the tail is computed at once. */
class TwoStageConvolver
{
public:
    TwoStageConvolver();
    virtual ~TwoStageConvolver();

    /** head and tail: powers of two, head <= tail. False and empty on
        invalid sizes. */
    bool init(int headBlockSize, int tailBlockSize, const float* ir, int irLength);

    /** Clears every stage's state (after waiting for the tail). */
    void reset();

    /** out = the convolution of in (out may be in). */
    void process(const float* in, float* out, int numSamples);

    bool hasTail() const noexcept { return !tail.isEmpty(); }

protected:
    virtual void startBackgroundProcessing() { doBackgroundProcessing(); }
    virtual void waitForBackgroundProcessing() {}

    /** Convolves the last completed tail block. */
    void doBackgroundProcessing() noexcept;

private:
    UniformConvolver head, tail;
    int tailSize = 0;
    int tailPosition = 0;
    std::vector<float> tailInput, tailBackgroundInput, tailOutput, tailPending;
};

} // namespace runa
