#pragma once

#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/PolyData.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace weavenet
{
namespace jdsp
{
namespace base
{

/** Runs one processor of JUCE's dsp module per voice: preparation as a
    process spec of the sample rate, the largest block and the channel
    count, reset, and processing of blocks and frames in place. JUCE's
    processors keep state for the prepared channels only: channels beyond
    them pass unchanged, and nothing runs before a prepare. */
template <class ProcessorType, int NV>
struct jwrapper
{
    static constexpr int NumVoices = NV;

    void prepare(PrepareSpecs ps)
    {
        numPreparedChannels = juce::jmax(0, ps.numChannels);
        processors.prepare(ps);
        const juce::dsp::ProcessSpec spec{ps.sampleRate, static_cast<juce::uint32>(juce::jmax(0, ps.blockSize)),
                                          static_cast<juce::uint32>(juce::jmax(0, ps.numChannels))};

        for (auto& p : processors)
            p.prepare(spec);
    }

    void reset()
    {
        for (auto& p : processors)
            p.reset();
    }

    void process(ProcessData& d)
    {
        const auto numChannels = getNumChannelsToProcess(d.numChannels);

        if (numChannels == 0 || d.numSamples <= 0)
            return;

        juce::dsp::AudioBlock<float> block(d.data, static_cast<size_t>(numChannels), static_cast<size_t>(d.numSamples));
        processors.get().process(juce::dsp::ProcessContextReplacing<float>(block));
    }

    /** A one-sample block of the frame's channels. */
    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        const auto numChannels = getNumChannelsToProcess(static_cast<int>(C));

        if (numChannels == 0)
            return;

        float* channels[C];

        for (size_t c = 0; c < C; ++c)
            channels[c] = frame.data() + c;

        juce::dsp::AudioBlock<float> block(channels, static_cast<size_t>(numChannels), 1);
        processors.get().process(juce::dsp::ProcessContextReplacing<float>(block));
    }

    /** The channels of a block of n that the processors have state for. */
    int getNumChannelsToProcess(int n) const noexcept { return juce::jlimit(0, numPreparedChannels, n); }

    /** Replaces each sample of each channel with step(processor, channel, sample). */
    template <class Step>
    void processEachSample(ProcessData& d, Step&& step)
    {
        auto& p = processors.get();

        for (int c = 0; c < getNumChannelsToProcess(d.numChannels); ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] = step(p, c, d.data[c][i]);
    }

    template <size_t C, class Step>
    void processEachSample(std::array<float, C>& frame, Step&& step)
    {
        auto& p = processors.get();

        for (int c = 0; c < getNumChannelsToProcess(static_cast<int>(C)); ++c)
            frame[static_cast<size_t>(c)] = step(p, c, frame[static_cast<size_t>(c)]);
    }

    PolyData<ProcessorType, NV> processors;
    int numPreparedChannels = 0;
};

/** A modulation source that also writes its value into a display ring
    buffer, for a block of the prepared size at a time. */
template <int NV>
struct jmod : public data::display_buffer_base
{
    void prepare(PrepareSpecs ps) override
    {
        display_buffer_base::prepare(ps);
        blockSize = ps.blockSize;
    }

    /** Writes the value into the display for a block of samples. */
    void displayModulation(double value) { updateBuffer(value, blockSize); }

    int blockSize = 0;
};

} // namespace base
} // namespace jdsp
} // namespace weavenet
