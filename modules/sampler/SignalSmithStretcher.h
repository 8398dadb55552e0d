#pragma once

#include "modules/sampler/PhaseVocoderStretch.h"
#include "modules/sampler/TimestretchEngine.h"

/** The built-in engine "signalsmith": our phase vocoder with a block of 4096
    samples and an interval of 512, its output at half level. */
class signal_smith_stretcher : public timestretch_engine_base
{
public:
    static juce::Identifier getStaticId() { return "signalsmith"; }

    /** A new engine for "signalsmith", else null. */
    static timestretch_engine_base* create(const juce::Identifier& id);

    signal_smith_stretcher();

    juce::Identifier getEngineId() const override { return getStaticId(); }
    void process(float** input, int numInput, float** output, int numOutput) override;
    void reset() override { stretch.reset(); }

    /** The rate is not used. */
    void configure(int numChannels, double sampleRate) override;
    void setBlockSize(int blockSamples, int intervalSamples) override;
    void setTransposeSemitones(double semitones, double tonalityLimit) override;
    void setTransposeFactor(double factor, double tonalityLimit) override;
    void setEnableOutput(bool shouldBeEnabled) override { stretch.setEnableOutput(shouldBeEnabled); }

    /** (block - block / 2) + block / 2 * ratio. */
    double getLatency(double ratio) const override;

private:
    runa::PhaseVocoderStretch stretch;
    int numChannels = 2;
    int blockSamples = 4096;
    int intervalSamples = 512;
};
