#pragma once

#include "weavenet/wrappers/ChunkCursor.h"

namespace weavenet
{
namespace wrap
{

/** Cuts a block at its events: the audio up to each event, then the event
    through the inner event entry. Ignored events neither cut nor arrive;
    events at one timestamp arrive one after the other with no audio in
    between. */
template <class T>
struct event_splitter
{
    void prepare(PrepareSpecs ps) { detail::prepareInner(obj, ps); }
    void reset() { obj.reset(); }
    void process(ProcessData& d) { run(obj, d); }
    void processFrame(FrameData& d) { obj.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) { obj.handleRunaEvent(e); }

    static void run(T& inner, ProcessData& d)
    {
        if (d.numEvents == 0 || d.events == nullptr)
        {
            inner.process(d);
            return;
        }

        chunk_cursor cursor(d);
        int last = 0;

        for (int i = 0; i < d.numEvents; ++i)
        {
            auto& e = d.events[i];

            if (e.isIgnored())
                continue;

            const int t = e.getTimeStamp();
            const int length = juce::jmin(d.numSamples - cursor.position, t - last);

            if (length > 0)
            {
                auto chunk = cursor.piece(length, nullptr, 0);
                inner.process(chunk);
                cursor.advance(length);
            }

            inner.handleRunaEvent(e);
            last = t;
        }

        if (const int rest = d.numSamples - cursor.position; rest > 0)
        {
            auto chunk = cursor.piece(rest, nullptr, 0);
            inner.process(chunk);
        }
    }

    T obj;
};

} // namespace wrap
} // namespace weavenet
