#pragma once

#include "core/events/RunaEvent.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/AnalyserDataProvider.h"

#include <juce_events/juce_events.h>

#include <type_traits>

namespace weavenet
{
namespace analyse
{

/** The property type id a ring buffer gets from an analyser of kind T. */
template <typename T>
struct AnalyserPropertyIndex;

template <>
struct AnalyserPropertyIndex<Helpers::FFT>
{
    static constexpr int value = 3001;
};

template <>
struct AnalyserPropertyIndex<Helpers::Oscilloscope>
{
    static constexpr int value = 3002;
};

template <>
struct AnalyserPropertyIndex<Helpers::GonioMeter>
{
    static constexpr int value = 3003;
};

/** An analyser node over one analyser kind (FFT, Oscilloscope, GonioMeter):
    its audio passes unchanged and, while its ring buffer is active, the
    first channel (FFT) or the first two (the others, at most as many as the
    block has) are copied into it. The oscilloscope syncs the buffer's
    period to the last note-on. A requested buffer length is applied
    asynchronously: the ring buffer is resized to 2 channels of that length
    on the message thread. */
template <typename T>
struct analyse_base : public Helpers::AnalyserDataProvider, public juce::AsyncUpdater
{
    static constexpr int PropertyIndex = AnalyserPropertyIndex<T>::value;
    static constexpr bool isProcessingRunaEvent = std::is_same_v<T, Helpers::Oscilloscope>;
    static constexpr int NumChannelsToWrite = std::is_same_v<T, Helpers::FFT> ? 1 : 2;

    static const char* getDescription()
    {
        if constexpr (std::is_same_v<T, Helpers::FFT>)
            return "A FFT analyser";
        else if constexpr (std::is_same_v<T, Helpers::Oscilloscope>)
            return "an oscilloscope with optional MIDI input sync";
        else
            return "A goniometer (stereo correlation display).";
    }

    ~analyse_base() override
    {
        cancelPendingUpdate();
        masterReference.clear();
    }

    void registerPropertyObject(runa::SimpleRingBuffer::Ptr b) override
    {
        if (b != nullptr)
            b->setPropertyIndex(PropertyIndex);
    }

    void prepare(PrepareSpecs ps) override { display_buffer_base::prepare(ps); }

    void reset()
    {
        if (const ScopedBuffer b{*this})
            b->clear();
    }

    void process(ProcessData& d)
    {
        const ScopedBuffer b(*this);

        if (!b || !b->isActive() || d.data == nullptr)
            return;

        const auto n = juce::jmin(NumChannelsToWrite, d.numChannels);

        if (n > 0)
            b->write(const_cast<const float**>(d.data), n, d.numSamples);
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        if constexpr (isProcessingRunaEvent)
        {
            const ScopedBuffer b(*this);

            if (e.isNoteOn() && b)
            {
                const auto f = e.getFrequency();

                if (f > 0.0)
                    b->setPeriodLength(b->getSamplerate() / f);

                b->setPeriodWritePosition(0.0);
            }
        }
        else
        {
            juce::ignoreUnused(e);
        }
    }

    void handleAsyncUpdate() override
    {
        if (rb != nullptr)
            rb->setRingBufferSize(2, requestedBufferLength, true);
    }

    int requestedBufferLength = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(analyse_base)
};

} // namespace analyse
} // namespace weavenet
