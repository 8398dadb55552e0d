#pragma once

#include <juce_core/juce_core.h>

/** A time-stretch and pitch-shift engine, made by id through a factory. */
class timestretch_engine_base
{
public:
    /** Makes the engine of the id, or null for ids it does not make. */
    using Factory = timestretch_engine_base* (*)(const juce::Identifier& id);

    virtual ~timestretch_engine_base() = default;

    virtual juce::Identifier getEngineId() const = 0;

    /** Consumes numInput samples per channel and writes numOutput. */
    virtual void process(float** input, int numInput, float** output, int numOutput) = 0;

    /** Forgets all history. */
    virtual void reset() = 0;

    virtual void configure(int numChannels, double sampleRate) = 0;

    /** Analysis block and hop. */
    virtual void setBlockSize(int blockSamples, int intervalSamples) = 0;

    virtual void setTransposeSemitones(double semitones, double tonalityLimit) = 0;
    virtual void setTransposeFactor(double factor, double tonalityLimit) = 0;

    /** Off: process() consumes and analyses its input but writes no output. */
    virtual void setEnableOutput(bool shouldBeEnabled) = 0;

    /** Input samples to feed before the output corresponds to the input, at
        the ratio (input samples per output sample). */
    virtual double getLatency(double ratio) const = 0;
};
