#pragma once

#include "weavenet/wrappers/ChunkCursor.h"

namespace weavenet
{
namespace wrap
{

/** Runs the inner frame entry once per sample with a frame of C channels
    (1 to 8); the block's events are not delivered. */
template <int C, class T>
struct frame_processor
{
    static_assert(C >= 1 && C <= 8, "frames have 1 to 8 channels");

    void prepare(PrepareSpecs ps) { detail::prepareInner(obj, ps); }
    void reset() { obj.reset(); }
    void process(ProcessData& d) { run(obj, d); }
    void processFrame(FrameData& d) { obj.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) { obj.handleRunaEvent(e); }

    static void run(T& inner, ProcessData& d)
    {
        float frame[C] = {};
        FrameData f{frame, C};

        for (int i = 0; i < d.numSamples; ++i)
        {
            for (int c = 0; c < C; ++c)
                frame[c] = d.data[c][i];

            inner.processFrame(f);

            for (int c = 0; c < C; ++c)
                d.data[c][i] = frame[c];
        }
    }

    T obj;
};

/** The frame processor of the block's channel count: false (nothing
    processed) for 0 or more than 8 channels. */
template <class T>
bool processFrames(T& inner, ProcessData& d)
{
    switch (d.numChannels)
    {
    case 1:
        frame_processor<1, T>::run(inner, d);
        return true;
    case 2:
        frame_processor<2, T>::run(inner, d);
        return true;
    case 3:
        frame_processor<3, T>::run(inner, d);
        return true;
    case 4:
        frame_processor<4, T>::run(inner, d);
        return true;
    case 5:
        frame_processor<5, T>::run(inner, d);
        return true;
    case 6:
        frame_processor<6, T>::run(inner, d);
        return true;
    case 7:
        frame_processor<7, T>::run(inner, d);
        return true;
    case 8:
        frame_processor<8, T>::run(inner, d);
        return true;
    default:
        return false;
    }
}

} // namespace wrap
} // namespace weavenet
