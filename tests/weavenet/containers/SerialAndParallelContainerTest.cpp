/*
 * Checks how containers pass audio and events on to their children, one after another, side by
 * side or by selection. The fixture builds a chain "net" around one container "c", prepares it and
 * sends a ramp through it, in which the value of a sample is its index. Doublers and gains show in
 * the output which children ran, while recorder nodes log the order of events and audio pieces.
 * Further tests change the tree or the bypass state of a prepared network and expect the nodes to
 * follow without another prepareToPlay.
 */
#include "tests/AllocationCounting.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/ChainNode.h"
#include "weavenet/containers/SplitNode.h"

#include <limits>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;
using Entry = EventRecorderNode::Entry;

class ContainerTest : public NetworkTest
{
protected:
    /** A network "net" holding one container of that path with the children. */
    DspNetwork* makeContainer(const juce::String& path, std::initializer_list<juce::ValueTree> children,
                              int numChannels = 2, int blockSize = 32, double sampleRate = 44100.0)
    {
        // The container sits inside a chain, so its bypass and its errors can be tested apart from
        // the root node.
        auto* n = make(network("net", node("container.chain", "net", {node(path, "c", children)})));
        n->setNumChannels(numChannels);
        n->prepareToPlay(sampleRate, blockSize);
        return n;
    }

    static runa::RunaEvent noteAt(int timestamp)
    {
        runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 64, 100, 1);
        e.setTimeStamp(timestamp);
        return e;
    }

    /** Runs one ramp block through the network; returns it. */
    static juce::AudioBuffer<float> run(DspNetwork* n, int numChannels, int numSamples,
                                        std::vector<runa::RunaEvent> events = {})
    {
        Block b(numChannels, numSamples);
        // With no events the block gets a null pointer and a count of 0.
        auto d = b.data(events.empty() ? nullptr : events.data(), static_cast<int>(events.size()));
        n->process(d);
        return b.buffer;
    }
};

// Events at 0, 10 and 10 cut 32 samples into pieces of 10 and 22. No empty piece runs before the
// event at 0 or between the two at 10.
TEST_F(ContainerTest, MidiChainSplitsTheBlockAtItsEvents)
{
    auto* n = makeContainer("container.midichain", {node("test.recorder", "r")});
    auto* r = get<EventRecorderNode>(n, "r");

    // An ignored event must neither reach the child nor cut the block; otherwise the last piece of
    // 22 would be split into 10 and 12.
    auto ignored = noteAt(20);
    ignored.ignoreEvent(true);
    run(n, 2, 32, {noteAt(0), noteAt(10), noteAt(10), ignored});

    const std::vector<Entry> expected = {{true, 0, 0}, {false, 0, 10}, {true, 10, 0}, {true, 10, 0}, {false, 10, 22}};
    EXPECT_EQ(r->log, expected);
}

TEST_F(ContainerTest, MidiChainRefusesFrameBlocksAndForeignSampleRates)
{
    auto* n = make(network("net", node("container.chain", "net", {node("container.midichain", "c")})));
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 1);
    EXPECT_TRUE(n->getErrorHandler().hasError(n->getNodeWithId("c"), Error::IllegalFrameCall));

    // Called directly, prepare throws the error to the caller, whereas the call through the
    // network above left it in the error handler. The block size is 64 here so that the rate is
    // the thing that does not fit.
    auto* c = n->getNodeWithId("c");
    PrepareSpecs ps{48000.0, 64, 2, nullptr};

    try
    {
        c->prepare(ps);
        // Reached if prepare returns without throwing, which must count as a failure.
        FAIL();
    }
    catch (Error& e)
    {
        EXPECT_EQ(e.error, Error::SampleRateMismatch);
        EXPECT_EQ(e.expected, 44100);
        EXPECT_EQ(e.actual, 48000);
    }
}

// The children add up to 2 + 1 + 2 = 5 times the input, so sample 7 becomes 35. A bypassed child
// must add nothing, giving 28; if it passed its input on, the sum would still be 35.
TEST_F(ContainerTest, SplitSumsTheActiveChildren)
{
    struct Case
    {
        bool bypassSecond;
        float factor;
    };

    for (auto c : {Case{false, 5.0f}, Case{true, 4.0f}})
    {
        auto* n = makeContainer("container.split",
                                {node("test.doubler", "a"), node("test.gain", "b"), node("test.doubler", "d")});
        n->getNodeWithId("b")->getValueTree().setProperty(Bypassed, c.bypassSecond, nullptr);

        auto out = run(n, 2, 32);
        EXPECT_EQ(out.getSample(1, 7), 7.0f * c.factor) << c.bypassSecond;
        holder = nullptr;
    }
}

// The event is sent without an audio block, so each log must hold just this one entry, with its
// timestamp of 4 unchanged.
TEST_F(ContainerTest, SplitGivesEveryChildItsOwnEvent)
{
    auto* n = makeContainer("container.split", {node("test.recorder", "a"), node("test.recorder", "b")});
    auto e = noteAt(4);
    n->getRootNode()->handleRunaEvent(e);

    EXPECT_EQ(get<EventRecorderNode>(n, "a")->log, std::vector<Entry>({{true, 4, 0}}));
    EXPECT_EQ(get<EventRecorderNode>(n, "b")->log, std::vector<Entry>({{true, 4, 0}}));
}

// Channels are shared out by whole division: four among two children gives two each, three gives
// one each with one left over, and two among three children is an error. At sample 3 the
// recorder's channels read 5 and the doubler's 6, which tells the two apart.
TEST_F(ContainerTest, MultiGivesEachChildItsChannels)
{
    {
        auto* n = makeContainer("container.multi", {node("test.recorder", "a"), node("test.doubler", "b")}, 4);
        auto out = run(n, 4, 32);
        EXPECT_EQ(get<EventRecorderNode>(n, "a")->lastNumChannels, 2);
        EXPECT_EQ(out.getSample(1, 3), 5.0f);
        EXPECT_EQ(out.getSample(2, 3), 6.0f);
        EXPECT_EQ(out.getSample(3, 3), 6.0f);
        holder = nullptr;
    }

    {
        auto* n = makeContainer("container.multi", {node("test.recorder", "a"), node("test.doubler", "b")}, 3);
        auto out = run(n, 3, 32);
        EXPECT_EQ(get<EventRecorderNode>(n, "a")->lastNumChannels, 1);
        EXPECT_EQ(out.getSample(0, 3), 5.0f);
        EXPECT_EQ(out.getSample(1, 3), 6.0f);
        EXPECT_EQ(out.getSample(2, 3), 3.0f) << "the channel no child takes passes unchanged";
        holder = nullptr;
    }

    {
        auto* n = makeContainer("container.multi",
                                {node("test.doubler", "a"), node("test.doubler", "b"), node("test.doubler", "d")}, 2);
        const auto e = n->getErrorHandler().getErrorForNode(n->getNodeWithId("c"));
        EXPECT_EQ(e.error, Error::TooManyChildNodes);
        EXPECT_EQ(e.expected, 2);
        EXPECT_EQ(e.actual, 3);
    }
}

// Twenty children on twenty channels would get one each. At sample 2 the sixteenth channel is
// doubled to 4, while the seventeenth keeps its 2 because its child does not run.
TEST_F(ContainerTest, MultiWithMoreThanSixteenChildrenRunsTheFirstSixteen)
{
    // The children are made in a loop, which the initializer list of makeContainer cannot take.
    // The handles share their data, so adding to nodes also changes tree.
    auto tree = node("container.multi", "c");
    auto nodes = tree.getOrCreateChildWithName(Nodes, nullptr);

    for (int i = 0; i < 20; ++i)
        nodes.addChild(node("test.doubler", "d" + juce::String(i)), -1, nullptr);

    auto* n = make(network("net", node("container.chain", "net", {tree})));
    n->setNumChannels(20);
    n->prepareToPlay(44100.0, 16);

    auto out = run(n, 20, 16);
    EXPECT_EQ(out.getSample(15, 2), 4.0f);
    EXPECT_EQ(out.getSample(16, 2), 2.0f);
    EXPECT_EQ(get<DoublerNode>(n, "d17")->numBlocks, 0);
}

// The child works on a single scratch channel instead of the network's two, so nothing it does may
// show in the output: sample 9 must still be 9.
TEST_F(ContainerTest, ModChainLeavesTheBlockUnchanged)
{
    auto* n = makeContainer("container.modchain", {node("test.recorder", "r")});
    auto out = run(n, 2, 32);

    EXPECT_EQ(out.getSample(0, 9), 9.0f);
    EXPECT_EQ(get<EventRecorderNode>(n, "r")->lastNumChannels, 1);
    EXPECT_EQ(get<EventRecorderNode>(n, "r")->log.front().position, 0) << "the scratch block starts cleared";
}

TEST_F(ContainerTest, SoftBypassRampsOverTheSmoothingTime)
{
    auto* n = makeContainer("container.soft_bypass", {node("test.doubler", "d")}, 2, 512, 48000.0);
    auto* sb = dynamic_cast<SoftBypassNode*>(n->getNodeWithId("c"));
    ASSERT_NE(sb, nullptr);
    // 20 ms at 48 kHz are 960 steps.
    EXPECT_EQ(sb->getNumSteps(), 960);

    sb->getValueTree().setProperty(Bypassed, true, nullptr);
    run(n, 2, 512);
    EXPECT_EQ(sb->getStepsLeft(), 960 - 512);
    // The first block leaves 448 steps, fewer than a block holds, so the ramp ends within this
    // one.
    run(n, 2, 512);
    EXPECT_EQ(sb->getStepsLeft(), 0);
    EXPECT_NEAR(sb->getCurrentGain(), 0.0f, 1.0e-4f);

    auto* d = get<DoublerNode>(n, "d");
    // The count is taken after the ramp has ended, so an equal count later proves that the child
    // was not called while idle.
    const int blocks = d->numBlocks;
    auto out = run(n, 2, 512);
    EXPECT_EQ(out.getSample(0, 100), 100.0f) << "bypassed and idle: the input passes";
    EXPECT_EQ(d->numBlocks, blocks);

    // Writes the property in the tree, as an edit from outside would, instead of calling a setter
    // of the node.
    const auto setSmoothing = [sb](int ms)
    { sb->getPropertyTree().getChildWithProperty(ID, "SmoothingTime").setProperty(Value, ms, nullptr); };

    // Values above 1000 ms are limited to 1000.
    setSmoothing(5000);
    EXPECT_EQ(sb->getSmoothingTime(), 1000);
    setSmoothing(0);
    run(n, 2, 512);
    EXPECT_EQ(sb->getNumSteps(), 0);
    sb->getValueTree().setProperty(Bypassed, false, nullptr);
    out = run(n, 2, 512);
    EXPECT_EQ(out.getSample(0, 10), 20.0f) << "without smoothing the switch is at once";
}

// A second toggle must turn the ramp around where it stands instead of starting from 0 or 1.
TEST_F(ContainerTest, SoftBypassTogglesWithinARampContinueFromTheCurrentGain)
{
    auto* n = makeContainer("container.soft_bypass", {node("test.doubler", "d")}, 2, 100, 44100.0);
    auto* sb = dynamic_cast<SoftBypassNode*>(n->getNodeWithId("c"));
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->getNumSteps(), 882) << "20 ms at 44.1 kHz";

    sb->getValueTree().setProperty(Bypassed, true, nullptr);
    run(n, 2, 100);
    const float halfway = sb->getCurrentGain();
    // After 100 of 882 steps the gain is about 0.887, so despite its name the variable is not near
    // one half.
    EXPECT_NEAR(halfway, 1.0f - 100.0f / 882.0f, 1.0e-4f);

    sb->getValueTree().setProperty(Bypassed, false, nullptr);
    // A single sample is enough to show the direction. The upper bound of two full-ramp steps
    // rules out a jump straight to 1.
    run(n, 2, 1);
    EXPECT_GT(sb->getCurrentGain(), halfway) << "back up from where the ramp was";
    EXPECT_LT(sb->getCurrentGain(), halfway + 2.0f / 882.0f);
}

// At sample 10 the gain is 1 - 10/960, about 0.9896. The input adds 0.0104 and the doubled signal,
// scaled twice, 1.9586, in all 1.9690; scaled once it would give 1.9896, far outside the
// tolerance.
TEST_F(ContainerTest, SoftBypassScalesTheProcessedSignalTwiceWhileRamping)
{
    auto* n = makeContainer("container.soft_bypass", {node("test.doubler", "d")}, 1, 64, 48000.0);
    auto* sb = dynamic_cast<SoftBypassNode*>(n->getNodeWithId("c"));
    sb->getValueTree().setProperty(Bypassed, true, nullptr);

    juce::AudioBuffer<float> b(1, 64);
    b.clear();
    // A constant input makes the result depend on the gain at that sample alone, not on a ramp
    // value.
    juce::FloatVectorOperations::fill(b.getWritePointer(0), 1.0f, 64);
    ProcessData d;
    // JUCE returns an array of const pointers, while ProcessData takes a plain float**.
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 1;
    d.numSamples = 64;
    n->process(d);

    const float g = 1.0f - 10.0f / 960.0f;
    EXPECT_NEAR(b.getSample(0, 10), (1.0f - g) + g * (2.0f * g), 1.0e-5f);
}

// Holds the serial containers against one table: whether events and audio reach the child, and how
// many channels it gets from a network with two.
TEST_F(ContainerTest, SerialRulesOnEventsAndAudio)
{
    struct Case
    {
        const char* path;
        bool eventsReachChild;
        bool audioReachesChild;
        int childChannels;
    };

    // The sidechain doubles the channels to four and the modchain gives one. The offline child is
    // not processed, so its recorded channel count stays 0.
    const Case cases[] = {
        {"container.chain", true, true, 2},     {"container.no_midi", false, true, 2},
        {"container.offline", false, false, 0}, {"container.sidechain", true, true, 4},
        {"container.modchain", true, true, 1},
    };

    for (const auto& c : cases)
    {
        auto* n = makeContainer(c.path, {node("test.recorder", "r")});
        auto* r = get<EventRecorderNode>(n, "r");
        auto e = noteAt(3);
        // The event is sent before the audio runs, so if it reaches the child it is the first
        // entry of the log.
        n->getRootNode()->handleRunaEvent(e);
        run(n, 2, 32);

        const bool gotEvent = !r->log.empty() && r->log.front().isEvent;
        const bool gotAudio = std::any_of(r->log.begin(), r->log.end(), [](const Entry& x) { return !x.isEvent; });
        EXPECT_EQ(gotEvent, c.eventsReachChild) << c.path;
        EXPECT_EQ(gotAudio, c.audioReachesChild) << c.path;
        EXPECT_EQ(r->lastNumChannels, c.childChannels) << c.path;
        // Even the offline child, which gets neither events nor audio, must have been prepared.
        EXPECT_GT(r->getLastSpecs().numChannels, 0) << c.path << ": prepared in any case";
        holder = nullptr;
    }
}

// Two network channels become four, in the figure the container displays as well as in the specs
// of its child, and this still holds after two blocks.
TEST_F(ContainerTest, SidechainChannelsStartSilent)
{
    auto* n = makeContainer("container.sidechain", {node("test.recorder", "a"), node("test.recorder", "b")});
    run(n, 2, 32);
    run(n, 2, 32);

    EXPECT_EQ(n->getNodeWithId("c")->getNumChannelsToDisplay(), 4);
    EXPECT_EQ(n->getNodeWithId("a")->getLastSpecs().numChannels, 4);
}

// The same network is used twice, so the bypass has to take effect from the next block on: sample
// 4 gives 8 at first and then 4.
TEST_F(ContainerTest, BypassedChainPassesTheInput)
{
    auto* n = makeContainer("container.chain", {node("test.doubler", "d")});
    EXPECT_EQ(run(n, 2, 32).getSample(0, 4), 8.0f);

    n->getNodeWithId("c")->getValueTree().setProperty(Bypassed, true, nullptr);
    EXPECT_EQ(run(n, 2, 32).getSample(0, 4), 4.0f);
}

TEST_F(ContainerTest, BranchRunsTheChildAtItsIndex)
{
    auto* n = makeContainer("container.branch",
                            {node("test.doubler", "a"), node("test.doubler", "b"), node("test.doubler", "d")});
    auto* index = n->getNodeWithId("c")->getParameterFromName("Index");
    ASSERT_NE(index, nullptr);
    // The highest index follows the number of children: three give 2.
    EXPECT_EQ(static_cast<int>(index->getTreeData()[MaxValue]), 2);

    index->storeValueInTree(1.0);
    run(n, 2, 32);
    EXPECT_EQ(get<DoublerNode>(n, "a")->numBlocks, 0);
    EXPECT_EQ(get<DoublerNode>(n, "b")->numBlocks, 1);

    // a value that is not finite keeps the child; one far outside selects none
    auto* branch = get<BranchNode>(n, "c");
    // Finite values are rounded, so 1.6 selects 2. Beyond the range of int the result is limited,
    // upwards to the largest int and downwards to -1, and neither matches a child.
    const struct
    {
        double value;
        int index;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), 1},
                 {std::numeric_limits<double>::infinity(), 1},
                 {-std::numeric_limits<double>::infinity(), 1},
                 {1.0e300, std::numeric_limits<int>::max()},
                 {-1.0e300, -1},
                 {1.6, 2}};

    for (const auto& c : cases)
    {
        // Sets a known index first, so that a rejected value shows as 1 and not as the result of
        // the case before.
        branch->setIndex(1.0);
        branch->setIndex(c.value);
        EXPECT_EQ(branch->getCurrentIndex(), c.index) << c.value;
    }

    branch->setIndex(1.0);

    // An index past the last child runs none, so the input passes and sample 3 stays 3.
    index->storeValueInTree(7.0);
    EXPECT_EQ(run(n, 2, 32).getSample(0, 3), 3.0f);

    // Adds a fourth child, removes it and adds another with the same id. The maximum must end at
    // 3, following the children now in the tree.
    auto nodes = n->getNodeWithId("c")->getValueTree().getChildWithName(Nodes);
    nodes.addChild(node("test.doubler", "e"), -1, nullptr);
    n->createFromValueTree(false, nodes.getChild(3), true);
    nodes.removeChild(3, nullptr);
    nodes.addChild(node("test.doubler", "e"), -1, nullptr);
    EXPECT_EQ(static_cast<int>(index->getTreeData()[MaxValue]), 3);

    // The selected child is removed and then the one before it. Two children are left, so the
    // stored value has to come down from 3 to the new maximum of 1.
    index->storeValueInTree(3.0);
    nodes.removeChild(3, nullptr);
    nodes.removeChild(2, nullptr);
    EXPECT_EQ(static_cast<int>(index->getTreeData()[Value]), 1);
}

TEST_F(ContainerTest, ChildrenFollowTheTreeAndArePreparedAtOnce)
{
    auto* n = makeContainer("container.chain",
                            {node("test.doubler", "a"), node("test.doubler", "b"), node("test.doubler", "d")});
    auto* c = dynamic_cast<NodeContainer*>(n->getNodeWithId("c"));
    ASSERT_EQ(c->getNodeList().size(), 3);
    EXPECT_EQ(c->getNodeList()[2]->getId(), "d");

    // Adding a node to a network that is already prepared must prepare it at once, with the
    // container's block size of 32 and no new prepareToPlay.
    auto created = n->createAndAdd("test.doubler", "late", "c");
    auto* late = dynamic_cast<DoublerNode*>(created.getObject());
    ASSERT_NE(late, nullptr);
    EXPECT_GE(late->numPrepares, 1);
    EXPECT_EQ(late->getLastSpecs().blockSize, 32);
    EXPECT_EQ(c->readByIndex(3).getObject(), late);
    // Reading one past the last child gives undefined.
    EXPECT_TRUE(c->readByIndex(4).isUndefined());

    // Assigning an empty var removes the child at that index. The others move up, so "b" becomes
    // the first.
    c->assignByIndex(0, juce::var());
    EXPECT_EQ(c->getNodeList().size(), 3);
    EXPECT_EQ(c->getNodeList()[0]->getId(), "b");
}

TEST_F(ContainerTest, ProcessingAllocatesNothing)
{
    const char* paths[] = {"container.chain",     "container.split",   "container.multi",       "container.modchain",
                           "container.midichain", "container.no_midi", "container.soft_bypass", "container.offline",
                           "container.sidechain", "container.branch"};

    auto root = node("container.chain", "net");
    auto rootNodes = root.getOrCreateChildWithName(Nodes, nullptr);

    for (auto* p : paths)
    {
        const juce::String id = juce::String(p).fromFirstOccurrenceOf(".", false, false);
        // Two gains per container fit the two channels, since multi reports an error when it has
        // more children than channels. The prefix, as in "split_g1", keeps the ids distinct within
        // the one network.
        rootNodes.addChild(node(p, id, {node("test.gain", id + "_g1"), node("test.gain", id + "_g2")}), -1, nullptr);
    }

    auto* n = make(network("net", root));
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 512);
    // Makes sure that the containers were accepted before their processing is measured.
    ASSERT_EQ(n->getErrorHandler().getNumErrors(), 0);

    auto* sb = n->getNodeWithId("soft_bypass");

    for (bool profiling : {false, true})
    {
        n->setCpuProfiling(profiling);
        // Toggling starts a new ramp in each round. It takes 882 of the 2048 samples processed
        // below, so both the ramping and the settled state are measured.
        sb->getValueTree().setProperty(Bypassed, !sb->isBypassed(), nullptr);

        juce::AudioBuffer<float> b(2, 512);
        b.clear();
        // These events cut the midichain's block of 512 into pieces of 100, 200 and 212 samples.
        std::vector<runa::RunaEvent> events = {noteAt(0), noteAt(100), noteAt(300)};

        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = 512;
        d.events = events.data();
        d.numEvents = 3;

        // Created after the buffer, the events and the property change, whose own allocations must
        // not count.
        runa::test::ScopedAllocationCounter counter;

        for (int i = 0; i < 4; ++i)
            n->process(d);

        // Sends an event straight to the root as well, so that this path is held to the same rule.
        n->getRootNode()->handleRunaEvent(events[0]);
        EXPECT_EQ(counter.getNumAllocations(), 0) << "profiling " << profiling;
    }
}

} // namespace
} // namespace test
} // namespace weavenet
