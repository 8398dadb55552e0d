// The node library's processing allocates nothing once prepared.

#include "tests/AllocationCounting.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "weavenet/core/FixDelay.h"
#include "weavenet/core/FmOscillator.h"
#include "weavenet/filters/Convolution.h"
#include "weavenet/nodes/fx/Reverb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace weavenet
{
namespace
{

// Erases a node's type behind three callables, so one loop can drive nodes that share no base
// class. An empty `frame` marks a node that is run in blocks only.
struct Subject
{
    const char* name;
    std::function<void(PrepareSpecs)> prepare;
    std::function<void(ProcessData&)> process;
    std::function<void()> frame;
};

// The lambdas capture the shared_ptr by value: the node lives as long as the Subject, while the
// test can still set parameters on the same object through its own pointer.
template <class T>
Subject subject(const char* name, std::shared_ptr<T> n)
{
    return {name, [n](PrepareSpecs ps) { n->prepare(ps); }, [n](ProcessData& d) { n->process(d); },
            [n]
            {
                std::array<float, 2> f{0.25f, -0.25f};
                n->processFrame(f);
            }};
}

TEST(NodeLibraryAllocation, ProcessingAfterPrepareAllocatesNothing)
{
    auto delay = std::make_shared<core::fix_delay>();
    auto osc = std::make_shared<core::fm>();
    auto room = std::make_shared<fx::reverb>();

    // a convolution node with a 20000-sample impulse, its tails on the background thread
    auto conv = std::make_shared<filters::convolution>();
    runa::MultiChannelAudioBuffer::Ptr impulse = new runa::MultiChannelAudioBuffer();
    juce::AudioSampleBuffer h(1, 20000);

    // A decaying pattern that needs no random source: the factor runs from -1 to 1, so sample 0 is
    // (0 - 6) / 6 = -1.
    for (int i = 0; i < h.getNumSamples(); ++i)
        h.setSample(0, i, std::exp(-i / 3000.0f) * ((i * 7919) % 13 - 6) / 6.0f);

    impulse->loadBuffer(h, 44100.0);
    conv->setExternalData(kolt::ExternalData(impulse.get(), 0), 0);
    conv->setMultithread(1.0);

    Subject convolution{"convolution", [conv](PrepareSpecs ps) { conv->prepare(ps); },
                        [conv](ProcessData& d) { conv->process(d); }, nullptr};

    for (auto& s : {subject("fm", osc), subject("fix_delay", delay), subject("reverb", room), convolution})
    {
        PrepareSpecs ps;
        ps.sampleRate = 44100.0;
        ps.blockSize = 256;
        ps.numChannels = 2;
        s.prepare(ps);

        // These run on each pass, whichever subject is under test, and before the counter exists,
        // so an allocation made here is not counted.
        osc->setFrequency(440.0);
        osc->setModulatorGain(0.5);
        delay->setDelayTime(3.0);

        std::vector<float> l(256, 0.1f), r(256, -0.1f);
        float* channels[2] = {l.data(), r.data()};
        ProcessData d;
        d.data = channels;
        d.numChannels = 2;
        d.numSamples = 256;

        // Counting starts only after prepare and the buffers are done, since those may allocate.
        runa::test::ScopedAllocationCounter counter;

        for (int block = 0; block < 200; ++block)
        {
            s.process(d);

            // Calling an empty std::function throws, and the convolution subject has no frame
            // callable.
            if (s.frame)
                s.frame();
        }

        EXPECT_EQ(counter.getNumAllocations(), 0) << s.name;
        EXPECT_EQ(counter.getNumDeallocations(), 0) << s.name;
    }
}

} // namespace
} // namespace weavenet
