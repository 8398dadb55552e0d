/*
 * Copies a run of channels between the front of a signal and a chosen index, then silences what
 * lies outside the result. Block and frame processing wrap their channels in a small type with
 * copyFrom and clear and hand them to the same route, so both follow one rule. The settings are
 * atomics, written by the parameter callbacks and read by processing with relaxed order,
 * independently of one another. The index lives in the voice data, while the other settings are
 * shared by the voices.
 */
#pragma once

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <atomic>

namespace weavenet
{
namespace routing
{

/** The settings every voice of a selector shares, and its routing of one
    block or frame. */
struct selector_base : public mothernode
{
    /** Routes numChannels channels starting at index to the front (or, with
        selectOutput, the front ones to index), then clears the rest. The
        copies stay inside the c channels. */
    template <class Channel>
    void route(int index, int c, Channel&& channel) const noexcept
    {
        // Count and direction are read once, so a parameter change during the call cannot mix two
        // settings in one block or frame.
        const int count = numChannels.load(std::memory_order_relaxed);
        const bool toOutput = selectOutput.load(std::memory_order_relaxed);
        // Cuts the run at the last channel: with c = 4, index = 3 and count = 2, one channel is
        // moved. An index at or past c gives zero or less, and nothing is copied.
        const int n = juce::jmin(count, c - index);

        // At index 0 source and destination are the same channels, so there is nothing to copy.
        if (index != 0 && n > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                if (toOutput)
                    channel(index + i).copyFrom(channel(i));
                else
                    channel(i).copyFrom(channel(index + i));
            }
        }

        if (!clearOtherChannels.load(std::memory_order_relaxed))
            return;

        for (int i = 0; i < c; ++i)
        {
            // With index = 2, count = 2 and c = 4, output mode keeps channels 2 and 3 and clears 0
            // and 1; the other mode keeps 0 and 1 and clears 2 and 3.
            const bool kept = toOutput ? (i >= index && i < index + count) : i < count;

            if (!kept)
                channel(i).clear();
        }
    }

    void setNumChannels(double v) noexcept;
    void setSelectOutput(double v) noexcept { selectOutput.store(v > 0.5, std::memory_order_relaxed); }
    void setClearOtherChannels(double v) noexcept { clearOtherChannels.store(v > 0.5, std::memory_order_relaxed); }

    /** value rounded to the nearest integer, within 0..16. */
    static int toChannel(double v, int fallback) noexcept;

    std::atomic<bool> clearOtherChannels{true};
    std::atomic<int> numChannels{1};
    std::atomic<bool> selectOutput{false};
    int processingChannels = 2;
};

/** "routing.selector": moves a group of channels to the front of the block
    or from the front to a chosen place. NV = 256 keeps "ChannelIndex" per
    voice. */
template <int NV>
struct selector : public selector_base, public polyphonic_base
{
    static constexpr bool isPolyphonic = NV > 1;
    static const char* getDescription() { return "A dynamic router of the first channel (pair)"; }

    selector() : polyphonic_base("selector", false) {}

    void prepare(const PrepareSpecs& ps) noexcept
    {
        processingChannels = ps.numChannels;
        channelIndex.prepare(ps);
    }

    void process(ProcessData& d) noexcept
    {
        // A view of one channel that owns no samples, so copyFrom and clear write straight into
        // the block.
        struct Channel
        {
            float* data;
            int numSamples;
            void copyFrom(const Channel& o) const noexcept
            {
                juce::FloatVectorOperations::copy(data, o.data, numSamples);
            }
            void clear() const noexcept { juce::FloatVectorOperations::clear(data, numSamples); }
        };

        const int n = d.numSamples;
        route(getIndex(), d.numChannels, [&](int c) { return Channel{d.data[c], n}; });
    }

    template <size_t C>
    void processFrame(std::array<float, C>& f) noexcept
    {
        // The reference member makes copyFrom write into the frame itself; with a plain float it
        // would change a temporary.
        struct Sample
        {
            float& s;
            void copyFrom(const Sample& o) const noexcept { s = o.s; }
            void clear() const noexcept { s = 0.0f; }
        };

        route(getIndex(), static_cast<int>(C), [&](int c) { return Sample{f[static_cast<size_t>(c)]}; });
    }

    template <int P>
    void setParameter(double v) noexcept
    {
        // P matches the positions that createParameters hands out, so a new order has to be made
        // in both places.
        if constexpr (P == 0)
        {
            const int i = toChannel(v, 0);
            channelIndex.forEachVoice([i](std::atomic<int>& e) { e.store(i, std::memory_order_relaxed); });
        }
        else if constexpr (P == 1)
            setNumChannels(v);
        else if constexpr (P == 2)
            setSelectOutput(v);
        else
        {
            static_assert(P == 3, "the selector has four parameters");
            setClearOtherChannels(v);
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription index("ChannelIndex", runa::ParameterRange(0.0, 16.0, 1.0));
        index.setCallback(this, StaticCallbacks::setParameter<selector, 0>);

        ParameterDescription count("NumChannels", runa::ParameterRange(1.0, 16.0, 1.0));
        count.defaultValue = 1.0f;
        count.setCallback(this, StaticCallbacks::setParameter<selector, 1>);

        ParameterDescription output("SelectOutput", runa::ParameterRange(1.0, 16.0, 1.0));
        output.setValueNames({"Disabled", "Enabled"});
        output.setCallback(this, StaticCallbacks::setParameter<selector, 2>);

        ParameterDescription clear("ClearOtherChannels");
        clear.setValueNames({"Disabled", "Enabled"});
        clear.defaultValue = 1.0f;
        clear.setCallback(this, StaticCallbacks::setParameter<selector, 3>);

        // The list size is taken before add makes the list longer, so with an empty list the four
        // parameters get the indices 0 to 3.
        for (auto* p : {&index, &count, &output, &clear})
        {
            p->index = list.size();
            list.add(*p);
        }
    }

    int getIndex() noexcept { return channelIndex.get().load(std::memory_order_relaxed); }

    PolyData<std::atomic<int>, NV> channelIndex;
};

} // namespace routing
} // namespace weavenet
