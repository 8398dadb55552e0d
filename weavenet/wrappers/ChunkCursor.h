#pragma once

#include "core/events/RunaEvent.h"
#include "weavenet/hosting/FrameData.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"

#include <juce_core/juce_core.h>

#include <type_traits>
#include <utility>

namespace weavenet
{
namespace wrap
{

/** A block walked in pieces: a copy of its channel pointers moved on as the
    pieces are handed out. It keeps 32 pointers (a sidechain inside a
    sidechain hands on 32 channels); channels beyond them pass untouched. */
struct chunk_cursor
{
    static constexpr int MaxChannels = 32;

    explicit chunk_cursor(const ProcessData& d) noexcept
        : numChannels(juce::jlimit(0, MaxChannels, static_cast<int>(d.numChannels)))
    {
        for (int c = 0; c < numChannels; ++c)
            ptrs[c] = d.data[c];
    }

    /** The next length samples with the given events; the pointers stay. */
    ProcessData piece(int length, runa::RunaEvent* events, int numEvents) noexcept
    {
        ProcessData p;
        p.data = ptrs;
        p.numChannels = numChannels;
        p.numSamples = length;
        p.events = numEvents > 0 ? events : nullptr;
        p.numEvents = numEvents;
        return p;
    }

    /** Moves every pointer on by length samples. */
    void advance(int length) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            ptrs[c] += length;

        position += length;
    }

    float* ptrs[MaxChannels] = {};
    int numChannels = 0;
    int position = 0;
};

namespace detail
{

template <class T, class = void>
struct hasPrepare : std::false_type
{
};

template <class T>
struct hasPrepare<T, std::void_t<decltype(std::declval<T&>().prepare(std::declval<PrepareSpecs>()))>> : std::true_type
{
};

/** The inner object's prepare, when it has one (a container's serial
    processor has none: the container prepares the children). */
template <class T>
void prepareInner(T& obj, const PrepareSpecs& ps)
{
    if constexpr (hasPrepare<T>::value)
        obj.prepare(ps);
    else
        juce::ignoreUnused(obj, ps);
}

} // namespace detail

} // namespace wrap
} // namespace weavenet
