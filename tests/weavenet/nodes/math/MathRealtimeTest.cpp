// The math nodes on the audio thread: nothing allocates once they are
// prepared, and parameter changes and holder retargets from another thread
// race nothing (run in the ThreadSanitizer build).
#include "tests/AllocationCounting.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include "core/neural/NeuralNetworkRegistry.h"
#include "frontend/MainController.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/DynamicBase.h"

#include <atomic>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

// Hosts a network on a controller, with the voice mode chosen when it is built. The network has to
// get the same answer from isPolyphonic for its whole life, hence the const flag.
class ControllerHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    ControllerHolder(runa::MainController* mc, bool isPoly) : runa::ProcessorWithScriptingContent(mc), poly(isPoly) {}
    bool isPolyphonic() const override { return poly; }
    const bool poly;
};

// Shares one controller between the networks of a test. makePrepared can run several times, since
// each call adds a holder and leaves the earlier networks alive.
class MathRealtimeTest : public NetworkTest
{
protected:
    // Loads y = 2x + 0 under the name "double" before any network exists, so that the neural node
    // in makePrepared finds a loaded model as soon as its Model property names it.
    MathRealtimeTest()
    {
        auto doubler = mc.getNeuralNetworks().getOrCreate("double");
        EXPECT_TRUE(doubler
                        ->loadPytorchModel("(fc1): Linear(in_features=1, out_features=1, bias=True)",
                                           R"({"fc1.weight": [[2.0]], "fc1.bias": [0.0]})")
                        .wasOk());
    }

    // The holders were built on mc, so they have to go while it still exists. Clearing them here
    // also removes their networks before the base class is torn down.
    ~MathRealtimeTest() override { holders.clear(); }

    /** One node of every kind of the family in a chain, prepared for stereo
        blocks of 64. */
    DspNetwork* makePrepared(bool poly)
    {
        holders.push_back(std::make_unique<ControllerHolder>(&mc, poly));
        auto* n = holders.back()->getOrCreate(network(
            "net",
            node("container.chain", "root",
                 {node("math.add", "add"), node("math.tanh", "tanh"), node("math.clip", "clip"),
                  node("math.map", "map"), node("math.table", "table"), node("math.pack", "pack"),
                  node("math.neural", "neural"),
                  node("container.frame2_block", "frames", {node("math.mul", "mul"), node("math.sqrt", "sqrt")})})));
        // The model is set before prepareToPlay, so preparing already covers the neural node's
        // work with a real network. Without a model the node would have little to run in these
        // tests.
        n->getNodeWithId("neural")->setNodeProperty("Model", "double");
        n->setNumChannels(2);
        n->prepareToPlay(44100.0, 64);
        return n;
    }

    // Runs one block in place. The sizes are fixed, so the buffer needs at least two channels of
    // 64 samples, the same figures that makePrepared prepares for.
    static void processBlock(DspNetwork& n, juce::AudioBuffer<float>& b)
    {
        ProcessData d;
        // JUCE returns a float* const* here while ProcessData takes a float**, so the cast only
        // drops the const of the pointer array.
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = 64;
        n.process(d);
    }

    runa::MainController mc;
    std::vector<std::unique_ptr<ControllerHolder>> holders;
};

// Does all the setup that may allocate first, then counts allocations over eight rounds of blocks,
// frames, direct parameter calls and calls through the holder.
TEST_F(MathRealtimeTest, NothingAllocatesAfterPrepare)
{
    for (bool poly : {false, true})
    {
        SCOPED_TRACE(poly ? "poly" : "mono");
        auto* n = makePrepared(poly);
        juce::AudioBuffer<float> b(2, 64);
        b.clear();

        // The parameters are looked up before the counter exists, because building a juce::String
        // from a literal allocates. Inside the counted loop only the raw pointers are used.
        auto* add = n->getNodeWithId("add")->getParameterFromIndex(0)->getDynamicParameter().get();
        auto* map = n->getNodeWithId("map")->getParameterFromIndex(1)->getDynamicParameter().get();

        // a holder driving two parameters through a scaled chain
        parameter::dynamic_base_holder::Ptr h = new parameter::dynamic_base_holder();
        juce::ReferenceCountedObjectPtr<parameter::dynamic_chain<true>> chain(new parameter::dynamic_chain<true>());
        chain->addTarget(add, false);
        chain->addTarget(map, false);
        h->setParameter(nullptr, chain.get());
        h->call(0.25);

        // The buffer starts silent, so a magnitude above zero can come only from the parameters
        // and nodes. That shows the counted loop below exercises a chain that really works.
        processBlock(*n, b);
        ASSERT_GT(b.getMagnitude(0, 0, 64), 0.0f) << "the chain reached the nodes";

        // Counting starts here, after the first block. Anything added below this point is part of
        // the measurement, so further setup belongs above it.
        runa::test::ScopedAllocationCounter counter;

        for (int i = 0; i < 8; ++i)
        {
            // The buffer is not cleared between rounds, so each block processes the result of the
            // one before. The values don't matter here, just the allocations.
            processBlock(*n, b);
            float left = 0.1f, right = 0.2f;
            n->getRootNode()->processStereoFrame(left, right);
            add->call(0.01 * i);
            map->call(0.5 + 0.01 * i);
            h->call(0.25);
        }

        EXPECT_EQ(counter.getNumAllocations(), 0);
    }
}

/** Reports a value once after every block. */
struct Ticker
{
    // Sets the same value after every block. The caller collects it through handleModulation,
    // which reports a pending value once.
    void process(ProcessData&) { pending.setModValue(0.5); }
    bool handleModulation(double& v) { return pending.getChangedValue(v); }
    PendingModulation pending;
};

TEST_F(MathRealtimeTest, ModulationOfAnOpaqueNodeAllocatesNothing)
{
    OpaqueNode o;
    // Creating the node happens before the counter starts, so only process and handleModulation
    // are measured.
    o.create<Ticker>();
    ProcessData d;

    runa::test::ScopedAllocationCounter counter;
    double v = 0.0;

    for (int i = 0; i < 4; ++i)
    {
        o.process(d);
        // The first query takes the pending value and the second finds nothing left. As the value
        // is 0.5 in every round, a new block has to count as a change even when the number stays
        // the same.
        EXPECT_TRUE(o.handleModulation(v));
        EXPECT_FALSE(o.handleModulation(v));
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

// The audio thread processes and calls the holder while this thread changes parameters and swaps
// the holder's target. The expectation at the end is weak on purpose of the setup: what matters is
// that the overlap happens.
TEST_F(MathRealtimeTest, ParametersAndRetargetsFromAnotherThreadWhileAudioRuns)
{
    auto* n = makePrepared(true);
    auto* add = n->getNodeWithId("add")->getParameterFromIndex(0);
    auto* clip = n->getNodeWithId("clip")->getParameterFromIndex(0);
    auto* mapEnd = n->getNodeWithId("map")->getParameterFromIndex(3);

    parameter::dynamic_base_holder::Ptr h = new parameter::dynamic_base_holder();
    // The holder gets a first target before the thread starts, so its first call already reaches a
    // parameter.
    h->setParameter(nullptr, add->getDynamicParameter());

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    // The lambda captures locals by reference, so the thread must be joined before they go out of
    // scope. An early return between here and the join would also terminate the program, as a
    // joinable std::thread may not be destroyed.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> b(2, 64);
            auto& voices = n->getPolyHandler();

            while (!stop.load())
            {
                b.clear();

                for (int voice : {-1, 3})
                {
                    // The voice index holds for one pass of the inner loop. The holder call
                    // further down therefore runs after the setter has been destroyed.
                    runa::PolyHandler::ScopedVoiceSetter vs(&voices, voice);
                    processBlock(*n, b);
                }

                // Calls through whatever target the holder has at this moment, while the other
                // thread may be replacing it.
                h->call(0.125);
                blocks.fetch_add(1);
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        // Over the 200 rounds add rises from 0 to 0.199, clip from 0.5 to 0.699, and the map
        // parameter falls from 1.0 to 0.801.
        add->getDynamicParameter()->call(0.001 * i);
        clip->setValueAsync(0.5 + 0.001 * i);
        mapEnd->getDynamicParameter()->call(1.0 - 0.001 * i);

        // retarget: alternately the add node's own target and a chain to two parameters
        if (i % 2 == 0)
        {
            // The local pointer is released at the end of this block, so afterwards the chain
            // lives only as long as something else refers to it, even if the audio thread is in
            // the middle of a call.
            juce::ReferenceCountedObjectPtr<parameter::dynamic_chain<true>> chain(new parameter::dynamic_chain<true>());
            chain->addTarget(clip->getDynamicParameter(), false);
            chain->addTarget(mapEnd->getDynamicParameter(), false);
            h->setParameter(nullptr, chain.get());
        }
        else
            h->setParameter(nullptr, add->getDynamicParameter());
    }

    // The 200 rounds can finish before the audio thread has got going. Waiting for 20 blocks makes
    // sure that it has really run.
    while (blocks.load() < 20)
        std::this_thread::yield();

    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
} // namespace test
} // namespace weavenet
