#pragma once

#include "weavenet/templates/AnalyserDataProvider.h"

#include <juce_events/juce_events.h>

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

/** An analyser node over one analyser kind (FFT, Oscilloscope, GonioMeter).
    A requested buffer length is applied asynchronously: the ring buffer is
    resized to 2 channels of that length on the message thread. */
template <typename T>
struct analyse_base : public Helpers::AnalyserDataProvider, public juce::AsyncUpdater
{
    static constexpr int PropertyIndex = AnalyserPropertyIndex<T>::value;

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
