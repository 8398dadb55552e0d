// The control nodes on the audio thread: nothing allocated after prepare,
// and sends from other threads while it processes.

#include "core/events/RunaEvent.h"
#include "tests/AllocationCounting.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/factory/NodeCatalogue.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/nodes/control/ClockBase.h"

#include <atomic>
#include <thread>

namespace weavenet
{
namespace control
{
namespace
{

// Networks built by one test live on in the base class's holder, so the fixture controls when they
// go: before the next network is made and before the registry dies.
class ControlRealtimeTest : public test::NetworkTest
{
protected:
    // This body runs before registry is destroyed, but the base class's members go after it.
    // Clearing holder here releases what it holds while the property registry still exists.
    ~ControlRealtimeTest() override { holder = nullptr; }

    // Puts one node, always with the id "n", inside a midichain and prepares the network for
    // stereo blocks of 256 samples. The pointer returned by an earlier call must not be used after
    // a new one.
    DspNetwork* makePrepared(const juce::String& path, bool poly)
    {
        holder = nullptr;
        auto* net = make(
            network("net", node("container.chain", "root", {node("container.midichain", "mc", {node(path, "n")})})),
            poly);
        net->setNumChannels(2);
        net->prepareToPlay(44100.0, 256);
        return net;
    }

    /** One block with a note-on and a note-off. */
    static void processBlock(DspNetwork& net, juce::AudioBuffer<float>& b, int note)
    {
        runa::RunaEvent events[2] = {
            runa::RunaEvent(runa::RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(note), 100, 1),
            runa::RunaEvent(runa::RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(note), 0, 1)};
        // With the 256-sample buffers used here the note-off lands in the middle of the block, so
        // a node sees the note both start and end within one call.
        events[1].setTimeStamp(128);
        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = b.getNumSamples();
        d.events = events;
        d.numEvents = 2;
        net.process(d);
    }

    NodePropertyRegistry::Holder registry;
};

TEST_F(ControlRealtimeTest, NoControlNodeAllocatesOnTheAudioThread)
{
    // The names come from the catalogue, so a control node added there is covered without a change
    // here.
    for (const auto& e : NodeCatalogue::getEntries("control"))
    {
        for (bool poly : {false, true})
        {
            const auto path = juce::String("control.") + e.name;
            SCOPED_TRACE(path + (poly ? " poly" : " mono"));
            auto* net = makePrepared(path, poly);
            auto* n = net->getNodeWithId("n");
            ASSERT_NE(n, nullptr);

            // Starts at -1 so that a thread which never reaches the count cannot pass as zero
            // allocations.
            long allocations = -1;

            std::thread audio(
                [&]
                {
                    // The buffer allocates its channels, so it has to exist before the counter
                    // starts.
                    juce::AudioBuffer<float> b(2, 256);
                    b.clear();
                    runa::test::ScopedAllocationCounter counter;

                    for (int round = 0; round < 4; ++round)
                    {
                        // The rounds send 0.1, 0.4, 0.7 and 1.0. The value differs each time, so a
                        // node that ignores repeats still has work to do. Parameters without a
                        // dynamic parameter are skipped.
                        for (int p = 0; p < n->getNumParameters(); ++p)
                            if (auto dp = n->getParameterFromIndex(p)->getDynamicParameter())
                                dp->call(round * 0.3 + 0.1);

                        processBlock(*net, b, 60 + round);
                    }

                    // Read while the counter is still in scope; the assertion waits until the
                    // thread has joined, which keeps test output out of the count.
                    allocations = counter.getNumAllocations();
                });

            audio.join();
            EXPECT_EQ(allocations, 0);
            // Gives messages posted during processing 40 ms to be delivered before the next
            // makePrepared call releases this network.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(40);
        }
    }
}

// Three threads use one node: one processes blocks, one sends to every parameter and the test
// thread sends to the first. No values are compared, since their order is not fixed.
TEST_F(ControlRealtimeTest, SendsFromOtherThreadsWhileTheAudioThreadProcesses)
{
    for (const char* path : {"control.pma", "control.clone_cable", "control.tempo_sync", "control.timer",
                             "control.smoothed_parameter", "control.sliderbank", "control.pack4_writer"})
    {
        SCOPED_TRACE(path);

        for (bool poly : {false, true})
        {
            auto* net = makePrepared(path, poly);
            auto* n = net->getNodeWithId("n");
            ASSERT_NE(n, nullptr);
            std::atomic<bool> running{true};

            std::thread audio(
                [&]
                {
                    juce::AudioBuffer<float> b(2, 256);
                    b.clear();

                    // The flag normally ends the loop; the limit of 2000 blocks bounds it as well.
                    for (int i = 0; running.load() && i < 2000; ++i)
                        processBlock(*net, b, 60 + i % 12);
                });

            std::thread script(
                [&]
                {
                    for (int i = 0; i < 300; ++i)
                        for (int p = 0; p < n->getNumParameters(); ++p)
                            n->getParameterFromIndex(p)->getDynamicParameter()->call((i % 10) * 0.1);
                });

            for (int i = 0; i < 300; ++i)
                if (n->getNumParameters() > 0)
                    n->getParameterFromIndex(0)->getDynamicParameter()->call((i % 7) * 0.15);

            // The flag falls only after the script thread is done, so processing overlaps the
            // sends as long as its blocks last. Both threads must be joined before the next pass
            // replaces net and n.
            script.join();
            running = false;
            audio.join();
        }
    }
}

TEST_F(ControlRealtimeTest, TempoNotificationsAndCloneCountsChangeDuringSends)
{
    auto clone = node("container.clone", "c");
    juce::ValueTree nodes(PropertyIds::Nodes);

    for (int i = 1; i <= 8; ++i)
        nodes.addChild(node("container.chain", "c" + juce::String(i), {node("test.gain", "g" + juce::String(i))}), -1,
                       nullptr);

    clone.addChild(nodes, -1, nullptr);
    auto* net = make(network("net", node("container.chain", "root", {clone, node("control.clone_cable", "cc")})));
    net->setNumChannels(2);
    net->prepareToPlay(44100.0, 256);

    auto* cc = dynamic_cast<InterpretedCableNode*>(net->getNodeWithId("cc"));
    auto* chain = new parameter::dynamic_chain<true>();

    // One cable value fans out to the Gain parameters of all eight clones, whatever number of them
    // is active at the time.
    for (int i = 1; i <= 8; ++i)
        chain->addTarget(net->getNodeWithId("g" + juce::String(i))->getParameterFromName("Gain")->getDynamicParameter(),
                         false);

    cc->getParameterHolder()->setParameter(net->getNodeWithId("g1"), chain);

    // Declared in the order syncer, handler, sync, so destruction runs the other way and the node
    // goes before the handler and syncer it was prepared with.
    kolt::Types::DllBoundaryTempoSyncer syncer;
    runa::PolyHandler handler;
    handler.setTempoSyncer(&syncer);
    OpaqueNode sync;
    sync.create<tempo_sync<1>>();
    PrepareSpecs ps;
    ps.sampleRate = 44100.0;
    ps.blockSize = 256;
    ps.numChannels = 2;
    ps.polyHandler = &handler;
    sync.prepare(&ps);
    sync.getParameterList().getReference(2).call(1.0);

    std::atomic<bool> running{true};
    std::thread sender(
        [&]
        {
            double v = 0.0;

            for (int i = 0; running.load() && i < 20000; ++i)
            {
                cc->getParameterFromIndex(1)->getDynamicParameter()->call((i % 10) * 0.1);
                sync.handleModulation(v);
            }
        });

    std::thread host(
        [&]
        {
            for (int i = 0; running.load() && i < 20000; ++i)
                syncer.tempoChanged(100.0 + i % 40);
        });

    // Cycles the clone count through 1 to 8 while the sender thread keeps writing to all eight
    // gains.
    for (int i = 0; i < 50; ++i)
        net->getNodeWithId("c")->getParameterFromName("NumClones")->setValueAsync(1 + i % 8);

    // Both threads hold references to locals of this test, so they are stopped and joined before
    // anything goes out of scope.
    running = false;
    sender.join();
    host.join();
}

} // namespace
} // namespace control
} // namespace weavenet
