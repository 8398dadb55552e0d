#pragma once

#include "weavenet/wrappers/ChunkCursor.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace weavenet
{
namespace wrap
{

/** Gives the inner object exactly C channels: the block's first ones, and
    silent scratch channels for those the block lacks (cleared before every
    block; what the inner object writes there is dropped). Channels beyond C
    pass untouched. */
template <int C, class T>
struct channel_adapter
{
    static_assert(C == 1 || C == 2, "adapts to one or two channels");

    /** Sizes the scratch for the channels the prepared count lacks; the
        inner object is prepared with C channels. */
    void prepare(PrepareSpecs ps)
    {
        const int missing = juce::jlimit(0, C, C - static_cast<int>(ps.numChannels));
        const int samples = juce::jmax(0, static_cast<int>(ps.blockSize));

        if (missing == 0)
            scratch.setSize(0, 0);
        else if (missing != scratch.getNumChannels() || samples != scratch.getNumSamples())
            scratch.setSize(missing, samples);

        ps.numChannels = C;
        detail::prepareInner(obj, ps);
    }

    void reset() { obj.reset(); }
    void processFrame(FrameData& d) { obj.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) { obj.handleRunaEvent(e); }

    void process(ProcessData& d)
    {
        const int own = juce::jmin(static_cast<int>(d.numChannels), C);
        const int missing = C - own;

        if (own <= 0 || missing > scratch.getNumChannels() || (d.numSamples > scratch.getNumSamples() && missing > 0))
            return;

        float* ptrs[C] = {};

        for (int c = 0; c < own; ++c)
            ptrs[c] = d.data[c];

        for (int c = 0; c < missing; ++c)
        {
            ptrs[own + c] = scratch.getWritePointer(c);
            juce::FloatVectorOperations::clear(ptrs[own + c], d.numSamples);
        }

        ProcessData p = d;
        p.data = ptrs;
        p.numChannels = C;
        obj.process(p);
    }

    int getNumScratchChannels() const noexcept { return scratch.getNumChannels(); }

    juce::AudioBuffer<float> scratch;
    T obj;
};

} // namespace wrap
} // namespace weavenet
