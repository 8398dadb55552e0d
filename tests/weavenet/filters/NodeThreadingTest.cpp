/*
 * Runs a state variable filter, a delay and a crossover on an audio thread while the main thread
 * changes their parameters and swaps the data object of two of them. No output is compared; the
 * run has to reach its end. The nodes are prepared before the thread starts, and it is stopped and
 * joined before they go out of scope.
 */
#include "modules/dsp/StateVariableFilterSubType.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "ui/data/FilterDataObject.h"
#include "weavenet/filters/FilterNodeBase.h"
#include "weavenet/jdsp/JDelayBase.h"
#include "weavenet/jdsp/JLinkwitzRiley.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

constexpr int BlockSize = 128;

/** Nodes processed on an audio thread while the message thread sets their
    parameters and moves their filter data slot. */
TEST(NodeThreading, ParametersAndFilterDataChangeDuringProcessing)
{
    using Svf = filters::FilterNodeBase<runa::MultiChannelFilter<runa::StateVariableFilterSubType>, 256>;
    using Delay = jdsp::jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran>, 1>;

    OpaqueNode svf, delay, crossover;
    createNode<Svf>(svf, true);
    createNode<Delay>(delay, false);
    createNode<jdsp::jlinkwitzriley>(crossover, false);

    PrepareSpecs ps{44100.0, BlockSize, 2, nullptr};

    for (auto* n : {&svf, &delay, &crossover})
        n->prepare(&ps);

    runa::FilterDataObject::Ptr data[2] = {new runa::FilterDataObject(), new runa::FilterDataObject()};

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> b(2, BlockSize);
            juce::Random r(3);

            while (!stop.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < BlockSize; ++i)
                        b.setSample(c, i, r.nextFloat() - 0.5f);

                for (auto* n : {&svf, &delay, &crossover})
                    processBlock(*n, b);

                blocks.fetch_add(1);
            }
        });

    // Runs at least 200 rounds and goes on until 50 blocks are done, so a slow audio thread still
    // overlaps with the changes.
    for (int i = 0; i < 200 || blocks.load() < 50; ++i)
    {
        setParameter(svf, Svf::Frequency, 200.0 + 37.0 * (i % 50));
        setParameter(crossover, jdsp::jlinkwitzriley::Frequency, 300.0 + 11.0 * (i % 40));
        // The two cycles differ in length, so the delay time is sometimes above the limit: in
        // round 9 the limit is 50 and the time 90.
        setParameter(delay, Delay::Limit, 50.0 + (i % 9) * 100.0);
        setParameter(delay, Delay::DelayTime, (i % 13) * 10.0);

        if (i % 10 == 0)
        {
            auto& next = data[(i / 10) % 2];
            svf.setExternalData(kolt::ExternalData(next.get(), 0), 0);
            crossover.setExternalData(kolt::ExternalData(next.get(), 0), 0);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
} // namespace test
} // namespace weavenet
