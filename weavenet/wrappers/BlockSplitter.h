#pragma once

#include "weavenet/wrappers/ChunkCursor.h"

namespace weavenet
{
namespace wrap
{

/** Cuts a block into chunks of N samples (the last one shorter) with the
    events of each chunk, their timestamps made relative to the chunk in
    place and restored afterwards. A block shorter than N passes whole.
    Events are sorted; those at or past the block's end reach no chunk. */
template <int N, class T>
struct block_splitter
{
    static_assert(N >= 8 && N <= 512 && juce::isPowerOfTwo(N), "chunk sizes are 8 to 512");

    void prepare(PrepareSpecs ps) { detail::prepareInner(obj, ps); }
    void reset() { obj.reset(); }
    void process(ProcessData& d) { run(obj, d); }
    void processFrame(FrameData& d) { obj.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) { obj.handleRunaEvent(e); }

    static void run(T& inner, ProcessData& d)
    {
        if (d.numSamples < N)
        {
            inner.process(d);
            return;
        }

        chunk_cursor cursor(d);
        int remaining = d.numSamples;
        int first = 0;

        while (remaining > 0)
        {
            const int length = juce::jmin(remaining, N);
            const int start = cursor.position;

            while (first < d.numEvents && d.events[first].getTimeStamp() < start)
                ++first;

            int last = first;

            while (last < d.numEvents && d.events[last].getTimeStamp() < start + length)
                ++last;

            auto* chunkEvents = d.events != nullptr ? d.events + first : nullptr;
            const int numChunkEvents = last - first;

            for (int i = 0; i < numChunkEvents; ++i)
                chunkEvents[i].addToTimeStamp(-start);

            auto chunk = cursor.piece(length, chunkEvents, numChunkEvents);
            inner.process(chunk);

            for (int i = 0; i < numChunkEvents; ++i)
                chunkEvents[i].addToTimeStamp(start);

            cursor.advance(length);
            remaining -= length;
            first = last;
        }
    }

    T obj;
};

/** The block splitter of a size known at run time: false (nothing
    processed) for sizes other than 8, 16, ... 512. */
template <class T>
bool splitBlock(int size, T& inner, ProcessData& d)
{
    switch (size)
    {
    case 8:
        block_splitter<8, T>::run(inner, d);
        return true;
    case 16:
        block_splitter<16, T>::run(inner, d);
        return true;
    case 32:
        block_splitter<32, T>::run(inner, d);
        return true;
    case 64:
        block_splitter<64, T>::run(inner, d);
        return true;
    case 128:
        block_splitter<128, T>::run(inner, d);
        return true;
    case 256:
        block_splitter<256, T>::run(inner, d);
        return true;
    case 512:
        block_splitter<512, T>::run(inner, d);
        return true;
    default:
        return false;
    }
}

} // namespace wrap
} // namespace weavenet
