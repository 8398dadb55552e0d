// One thread processes the active network of a holder while another edits
// it; meant for the ThreadSanitizer build.
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <atomic>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

class NetworkThreading : public NetworkTest
{
};

// Beyond the pointer checks there is little to assert; the value lies in the overlap of the two
// threads. They share the holder, the stop flag and the block counter, while the buffer and the
// events belong to the audio thread alone.
TEST_F(NetworkThreading, ProcessingWhileAnotherThreadEditsTheNetwork)
{
    holder = std::make_unique<TestHolder>();

    auto rootTree = node("container.chain", "net",
                         {node("container.split", "split", {node("test.gain", "g1"), node("test.doubler", "d1")}),
                          node("container.soft_bypass", "sb", {node("test.gain", "g2")}),
                          node("container.multi", "multi", {node("test.doubler", "m1"), node("test.doubler", "m2")})});
    juce::ValueTree macro(PropertyIds::Parameter);
    macro.setProperty(ID, "Macro", nullptr);
    macro.setProperty(MaxValue, 2.0, nullptr);
    rootTree.getOrCreateChildWithName(Parameters, nullptr).addChild(macro, -1, nullptr);

    auto tree = network("net", rootTree);
    juce::ValueTree savedState("State");
    {
        juce::ValueTree networks(Networks);
        // A value tree can have only one parent, so a copy goes into the saved state and the tree
        // built above stays separate from it.
        networks.addChild(tree.createCopy(), -1, nullptr);
        savedState.addChild(networks, -1, nullptr);
    }

    // A restore brings in a new active network, which needs its channel count and block size again
    // before it can process. With no active network this does nothing.
    const auto prepareActive = [this]()
    {
        if (auto* n = holder->getActiveNetwork())
        {
            n->setNumChannels(2);
            n->prepareToPlay(44100.0, 64);
        }
    };

    holder->restoreNetworks(savedState);
    prepareActive();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]()
        {
            juce::AudioBuffer<float> b(2, 64);
            std::vector<runa::RunaEvent> events(2);
            // Places the second event inside the 64-sample block, at sample 20.
            events[1].setTimeStamp(20);

            while (!stop.load())
            {
                b.clear();
                // Built anew for each block, so that whatever the nodes changed in it does not
                // carry over to the next one.
                ProcessData d;
                d.data = const_cast<float**>(b.getArrayOfWritePointers());
                d.numChannels = 2;
                d.numSamples = 64;
                d.events = events.data();
                d.numEvents = 2;

                // Only tries the lock, so this thread never waits for an edit. If the lock is
                // taken, the block is skipped and left silent.
                runa::ReadWriteSpinLock::ScopedTryReadLock sl(holder->getNetworkLock());

                if (sl.isLocked())
                    if (auto* n = holder->getActiveNetwork())
                        n->process(d);

                // Counts skipped blocks too, so the wait at the end of the test cannot stall
                // because the lock was often held.
                blocks.fetch_add(1);
            }
        });

    for (int round = 0; round < 30; ++round)
    {
        // Fetched again in each round, because a restore at the end of the previous round may have
        // replaced the network that the old pointer referred to.
        auto* n = holder->getActiveNetwork();
        ASSERT_NE(n, nullptr);

        auto created = n->createAndAdd("test.gain", "extra", "split");
        auto* root = n->getRootNode();
        auto* m = dynamic_cast<NodeContainer::MacroParameter*>(root->getParameterFromName("Macro"));
        ASSERT_NE(m, nullptr);

        if (auto* g = dynamic_cast<NodeBase*>(created.getObject()))
            m->addTarget(g->getParameterFromName("Gain"));

        // Even rounds use the range 0 to 4 and odd rounds 0 to 1. The value 0.5 stored next lies
        // inside both.
        m->setRangeFromObject(juce::JSON::parse(round % 2 == 0 ? R"({"MinValue": 0, "MaxValue": 4})"
                                                               : R"({"MinValue": 0, "MaxValue": 1})"));
        m->storeValueInTree(0.5);

        n->getNodeWithId("sb")->getValueTree().setProperty(Bypassed, round % 2 == 0, nullptr);
        n->getNodeWithId("g1")->getParameterFromName("Gain")->setValueAsync(0.3);

        // Takes the new node out while the macro still targets its Gain, so the connection loses
        // its target as audio runs.
        if (auto* g = dynamic_cast<NodeBase*>(created.getObject()))
            g->getValueTree().getParent().removeChild(g->getValueTree(), nullptr);

        // The container grows by one child per round until the next restore: from 2 children up to
        // 12 after ten rounds, and then back to 2.
        n->getNodeWithId("multi")->getValueTree().getChildWithName(Nodes).addChild(node("test.doubler", "m3"), -1,
                                                                                   nullptr);
        n->prepareToPlay(44100.0, 64);

        // Swaps the active network away and back, so the audio thread may find either of them when
        // it asks the holder.
        if (round % 5 == 0)
        {
            auto* other = holder->getOrCreate("other");
            holder->setActiveNetwork(other);
            holder->setActiveNetwork(n);
        }

        // True in rounds 9, 19 and 29. After the restore n must not be used any more, which is why
        // this is the last step of a round.
        if (round % 10 == 9)
        {
            holder->restoreNetworks(savedState);
            prepareActive();
        }
    }

    // The edits may finish quickly, so this keeps the audio loop turning for at least 100 passes
    // before it is stopped.
    while (blocks.load() < 100)
        std::this_thread::yield();

    stop.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

// Changes clone count, block size and pitch factor through parameters while another thread
// processes. The network itself is never swapped here, so both threads can keep using n.
TEST_F(NetworkThreading, ResizingContainersWhileAudioRuns)
{
    holder = std::make_unique<TestHolder>();

    auto clones = node("container.clone", "clone",
                       {node("container.chain", "c1", {node("test.doubler", "d1")}),
                        node("container.chain", "c2", {node("test.doubler", "d2")}),
                        node("container.chain", "c3", {node("test.doubler", "d3")})});
    auto rootTree = node("container.chain", "net",
                         {clones, node("container.dynamic_blocksize", "dyn", {node("test.gain", "g1")}),
                          node("container.repitch", "rp", {node("test.doubler", "r1")})});

    auto* n = holder->getOrCreate(network("net", rootTree));
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 256);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]()
        {
            juce::AudioBuffer<float> b(2, 256);
            std::vector<runa::RunaEvent> events(1);
            events[0].setTimeStamp(100);

            while (!stop.load())
            {
                // The doublers multiply in place. Without a refill the signal could double with
                // each block and leave the float range after some 130 of them.
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill(b.getWritePointer(c), 0.25f, 256);

                ProcessData d;
                d.data = const_cast<float**>(b.getArrayOfWritePointers());
                d.numChannels = 2;
                d.numSamples = 256;
                d.events = events.data();
                d.numEvents = 1;

                runa::ReadWriteSpinLock::ScopedTryReadLock sl(holder->getNetworkLock());

                if (sl.isLocked())
                    n->process(d);

                blocks.fetch_add(1);
            }
        });

    // Looks up node and parameter by id on each call. Both must exist, since the results are used
    // without a check.
    auto set = [n](const char* nodeId, const char* parameterId, double v)
    { n->getNodeWithId(nodeId)->getParameterFromName(parameterId)->setValueAsync(v); };

    // NumClones runs from 1 to 3, which fits the three clones, and RepitchFactor from 0.5 to 2.0.
    // The cycles of 3, 7 and 8 rounds repeat together after 168 rounds, so 200 rounds cover each
    // combination of them.
    for (int round = 0; round < 200; ++round)
    {
        set("clone", "NumClones", 1 + round % 3);
        set("clone", "SplitSignal", round % 3);
        set("dyn", "BlockSize", round % 8);
        set("rp", "RepitchFactor", 0.5 + (round % 7) * 0.25);
        set("rp", "Interpolation", round % 3);

        // Prepares the network again in rounds 49, 99, 149 and 199, while the audio thread is
        // still running.
        if (round % 50 == 49)
            n->prepareToPlay(44100.0, 256);
    }

    while (blocks.load() < 100)
        std::this_thread::yield();

    stop.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
} // namespace test
} // namespace weavenet
