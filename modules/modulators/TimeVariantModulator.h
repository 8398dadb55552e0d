#pragma once

#include "modules/modulators/Modulator.h"
#include "modules/modulators/TimeModulation.h"

#include <atomic>

namespace runa
{

/** A modulator that computes one monophonic signal per block, shared by all
    voices (one voice of its own). Concrete types implement calculateBlock()
    and, as the most derived class, construct the virtual Modulation base with
    the mode. */
class TimeVariantModulator : public Modulator, public TimeModulation
{
public:
    TimeVariantModulator(MainController* mc, const juce::String& id, int mode);
    ~TimeVariantModulator() override;

    int getNumChildren() const override { return 0; }

    Processor* getProcessor() override { return this; }

    // both bases hold the same rate once prepared
    using Processor::getSampleRate;

    /** Stores sample rate and block size and prepares the 50 ms intensity
        ramp. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Computes the block into scratch and applies it onto destination; the
        destination's first value becomes the last value. */
    void render(float* destination, float* scratch, int startSample, int numSamples);

    /** The destination's value at the first sample of the last block. */
    float getLastValue() const noexcept { return lastValue.load(std::memory_order_relaxed); }

    /** The processor state, then "Intensity" and, unless in gain mode,
        "Bipolar". */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    std::atomic<float> lastValue;
};

} // namespace runa
