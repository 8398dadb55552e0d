#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace juce::dsp
{
class FFT;
}

namespace runa
{

/** The phase vocoder behind the "signalsmith" stretch engine.

    Every interval of output it analyses the input twice, at the current
    input time and one interval before, so the frequency of each bin is
    measured over a fixed distance whatever the stretch; spectral peaks are
    moved to their transposed frequency and every bin of a peak takes the
    peak's phase, which advances by the peak's frequency from frame to frame.
    Frames are windowed and overlap-added at unity gain. The stretch is the
    ratio of the input and output counts of each process() call.

    Latency: an input sample reaches the output block - block / 2 input
    samples plus block / 2 output samples later. */
class PhaseVocoderStretch
{
public:
    PhaseVocoderStretch();
    ~PhaseVocoderStretch();

    /** Allocates only when the block, the interval or the channel capacity
        change; blocks are rounded up to a power of two (at least 64). */
    void configure(int numChannels, int blockSamples, int intervalSamples);

    /** Forgets all history. */
    void reset();

    /** Consumes numInput samples per channel and writes numOutput. */
    void process(const float* const* input, int numInput, float* const* output, int numOutput);

    /** Transposition as a frequency factor; above tonalityLimit (a fraction
        of the sample rate; 0 for none) frequencies are moved by the same
        distance as the limit instead of by the factor. */
    void setTransposeFactor(double factor, double tonalityLimit = 0.0);

    /** Off: input is consumed but no output is synthesised or written. */
    void setEnableOutput(bool shouldBeEnabled) noexcept { outputEnabled = shouldBeEnabled; }
    bool isOutputEnabled() const noexcept { return outputEnabled.load(); }

    int getNumChannels() const noexcept { return numChannels; }

private:
    struct Channel
    {
        std::vector<float> history;   // ring of input samples
        std::vector<float> output;    // overlap-add accumulator
        std::vector<float> phase;     // synthesis phase per bin
        std::vector<float> lastPhase; // analysis phase of the last frame
    };

    void appendInput(const float* const* input, int from, int to);
    void computeFrame();
    void analyse(const Channel& c, juce::int64 end, float* magnitudes, float* phases);
    float mapFrequency(float omega) const noexcept;

    int numChannels = 0;
    int capacity = 0;
    int blockSize = 0;
    int interval = 0;
    int numBins = 0;
    int ringSize = 0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window, fftData, magnitudes, phases, previousPhases, frequencies, outMagnitudes, outPhases,
        peakTargets;
    std::vector<int> peaks;
    std::vector<Channel> channels;
    float normalisation = 1.0f;

    juce::int64 written = 0; // input samples taken in so far
    juce::int64 lastAnalysis = -1;
    int ready = 0, front = 0;
    bool fresh = true;

    std::atomic<double> transpose{1.0}, tonality{0.0};
    std::atomic<bool> outputEnabled{true};

    JUCE_DECLARE_NON_COPYABLE(PhaseVocoderStretch)
};

} // namespace runa
