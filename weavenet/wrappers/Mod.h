#pragma once

#include "weavenet/wrappers/SingleWrapper.h"

namespace weavenet
{
namespace wrap
{

/** Inner node T with a modulation output P (a parameter holder): after
    every block, frame and event of T, a value T reports through
    handleModulation is sent to P. */
template <class P, class T>
struct mod : public SingleWrapper<T>
{
    void process(ProcessData& d)
    {
        SingleWrapper<T>::process(d);
        handOn();
    }

    template <size_t C>
    void processFrame(std::array<float, C>& f)
    {
        SingleWrapper<T>::processFrame(f);
        handOn();
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        SingleWrapper<T>::handleRunaEvent(e);
        handOn();
    }

    /** Asks T for a new value and sends it to the output when there is one. */
    void handOn()
    {
        double v = 0.0;

        if (this->obj.handleModulation(v))
            p->call(v);
    }

    P& getParameter() noexcept { return *p; }

    // allocated, so a connection that keeps the holder never frees a member
    juce::ReferenceCountedObjectPtr<P> p{new P()};
};

} // namespace wrap
} // namespace weavenet
