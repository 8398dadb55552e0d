/*
 * Tests the clone container, whose child chains are meant to be alike and of which the first
 * NumClones run. Networks are mostly built with clones named c1, c2 and so on, holding nodes with
 * numbered ids, then driven through parameters, tree edits and constant blocks. SplitSignal picks
 * how the signal passes: 0 in series, 1 in parallel, 2 as copies that are summed. Other tests edit
 * the tree of one clone and expect the rest to follow, or look at mismatch errors, displayed
 * clones and listeners.
 */
#include "tests/AllocationCounting.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/CloneNode.h"

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

class CloneContainerTest : public NetworkTest
{
protected:
    /** A clone container "c" of n clones "c<i>", each a chain holding the
        nodes that make() returns for it. */
    DspNetwork* makeClones(int n, const std::function<std::vector<juce::ValueTree>(int)>& make,
                           std::vector<juce::ValueTree> outside = {})
    {
        holder = nullptr;
        auto clone = node("container.clone", "c");
        juce::ValueTree nodes(Nodes);

        for (int i = 1; i <= n; ++i)
        {
            auto chain = node("container.chain", "c" + juce::String(i));
            juce::ValueTree inner(Nodes);

            for (auto& t : make(i))
                inner.addChild(t, -1, nullptr);

            chain.addChild(inner, -1, nullptr);
            nodes.addChild(chain, -1, nullptr);
        }

        clone.addChild(nodes, -1, nullptr);
        auto root = node("container.chain", "net", {clone});

        // These come after the clone container in the root chain and serve as connection targets
        // that belong to no clone.
        for (auto& o : outside)
            root.getChildWithName(Nodes).addChild(o, -1, nullptr);

        // The qualifier is needed because the parameter make hides the fixture's make().
        auto* net = NetworkTest::make(network("net", root));
        net->setNumChannels(2);
        net->prepareToPlay(44100.0, 64);
        return net;
    }

    static std::vector<juce::ValueTree> doubler(int i) { return {node("test.doubler", "d" + juce::String(i))}; }

    CloneNode* clone(DspNetwork* n) { return get<CloneNode>(n, "c"); }

    static void setParameter(NodeBase* n, const juce::String& id, double v)
    {
        n->getParameterFromName(id)->setValueAsync(v);
    }

    // Fills both channels with value and returns the buffer, which the network has processed in
    // place. The 64 samples match the block size that makeClones() prepares for.
    static juce::AudioBuffer<float> runConstant(DspNetwork* n, float value)
    {
        juce::AudioBuffer<float> b(2, 64);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c), value, 64);

        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = 64;
        n->process(d);
        return b;
    }
};

TEST_F(CloneContainerTest, ANewContainerHoldsOneClone)
{
    auto* n = make(network("net", node("container.chain", "net", {node("container.clone", "c")})));
    auto nodes = n->getNodeWithId("c")->getValueTree().getChildWithName(Nodes);

    ASSERT_EQ(nodes.getNumChildren(), 1);
    EXPECT_EQ(nodes.getChild(0)[ID].toString(), "c_child");
    EXPECT_EQ(nodes.getChild(0)[FactoryPath].toString(), "container.chain");
    EXPECT_EQ(parseIntFromVar(nodes.getChild(0)[NodeColour]), 0xFF949494);
    EXPECT_EQ(clone(n)->getNumActiveClones(), 1);
    EXPECT_EQ(clone(n)->getMode(), CloneNode::Mode::Copy);
    EXPECT_EQ(n->getNodeWithId("c")->getValueTree()[ShowClones], juce::var(true));
}

TEST_F(CloneContainerTest, NumClonesRunsTheFirstClonesOnly)
{
    auto* n = makeClones(4, doubler);
    auto* c = clone(n);
    setParameter(c, "SplitSignal", 0.0);
    setParameter(c, "NumClones", 2.0);

    // With 2 of 4 active, c1 and c2 run and the rest are bypassed but stay in the tree.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(n->getNodeWithId("c" + juce::String(i))->isBypassed(), i > 2) << i;

    // Setting up may already have reset the node, so its count is compared with a start value and
    // not with 0.
    auto resetsBefore = get<DoublerNode>(n, "d3")->numResets;
    auto out = runConstant(n, 1.0f);
    c->reset();
    EXPECT_FLOAT_EQ(out.getSample(0, 0), 4.0f) << "serial: two doublers";
    EXPECT_EQ(get<DoublerNode>(n, "d2")->numBlocks, 1);
    EXPECT_EQ(get<DoublerNode>(n, "d3")->numBlocks, 0);
    EXPECT_EQ(get<DoublerNode>(n, "d3")->numResets, resetsBefore);

    // 9 is more than the 4 clones there are, so all of them run, and the four doublers in series
    // make 2 * 2 * 2 * 2 = 16 of an input of 1.
    setParameter(c, "NumClones", 9.0);
    EXPECT_EQ(c->getNumActiveClones(), 4);

    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(n->getNodeWithId("c" + juce::String(i))->isBypassed()) << i;

    EXPECT_FLOAT_EQ(runConstant(n, 1.0f).getSample(1, 10), 16.0f);
}

TEST_F(CloneContainerTest, CopyAndParallelModes)
{
    struct Case
    {
        double mode;
        float expected;
    };

    // two doublers: copy gives 2x + 2x; parallel keeps x and adds what they make of silence
    for (const auto& c : {Case{2.0, 4.0f}, Case{1.0, 1.0f}})
    {
        auto* n = makeClones(2, doubler);
        setParameter(clone(n), "NumClones", 2.0);
        setParameter(clone(n), "SplitSignal", c.mode);
        EXPECT_EQ(n->getNodeWithId("c")->getValueTree()[IsVertical], juce::var(false));

        const auto out = runConstant(n, 1.0f);
        EXPECT_FLOAT_EQ(out.getSample(0, 5), c.expected) << c.mode;
        EXPECT_FLOAT_EQ(out.getSample(1, 63), c.expected) << c.mode;
    }
}

// In parallel the clones get silence and their sum is added to the input, so three sources of 1
// make 0.5 + 3 = 3.5. In copy mode each clone gets the input, so three empty chains that pass it
// on make 1.5.
TEST_F(CloneContainerTest, ParallelAddsWhatEachCloneMakesOfSilenceAndCopySumsTheCopies)
{
    struct Case
    {
        double mode;
        bool constantSource;
        float expected;
    };

    // three clones on an input of 0.5: a source of 1 in parallel, identities in copy
    for (const auto& c : {Case{1.0, true, 0.5f + 3.0f}, Case{2.0, false, 3.0f * 0.5f}})
    {
        auto* n = makeClones(3,
                             [&](int i) -> std::vector<juce::ValueTree>
                             {
                                 if (c.constantSource)
                                     return {node("math.fill1", "f" + juce::String(i))};
                                 return {};
                             });
        setParameter(clone(n), "NumClones", 3.0);
        setParameter(clone(n), "SplitSignal", c.mode);

        const auto out = runConstant(n, 0.5f);
        EXPECT_FLOAT_EQ(out.getSample(0, 0), c.expected) << c.mode;
        EXPECT_FLOAT_EQ(out.getSample(1, 63), c.expected) << c.mode;
    }
}

TEST_F(CloneContainerTest, PropertiesAndConnectionsAreRepeatedInEveryClone)
{
    auto withMacro = [](int i)
    {
        auto inner = node("container.chain", "inner" + juce::String(i), {node("test.gain", "g" + juce::String(i))});
        return std::vector<juce::ValueTree>{inner};
    };

    auto* n = makeClones(3, withMacro, {node("test.gain", "outside")});

    struct Counter : public juce::ValueTree::Listener
    {
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& id) override
        {
            if (id == MinValue)
                ++count;
        }

        int count = 0;
    } counter;

    auto g1Gain = n->getNodeWithId("g1")->getParameterTree().getChild(0);
    // JUCE ties a listener to this ValueTree object and not to the data behind it, so g1Gain must
    // stay alive as long as changes are to be counted.
    g1Gain.addListener(&counter);
    // The edit is made in the second clone to show that the source need not be the first, and that
    // changes also travel back to it.
    n->getNodeWithId("g2")->getParameterTree().getChild(0).setProperty(MinValue, 0.25, nullptr);

    for (auto id : {"g1", "g2", "g3"})
        EXPECT_EQ(static_cast<double>(n->getNodeWithId(id)->getParameterTree().getChild(0)[MinValue]), 0.25) << id;

    // A count of 1 shows that the repeated change did not bounce between the clones and arrive
    // again.
    EXPECT_EQ(counter.count, 1);
    g1Gain.removeListener(&counter);

    // a macro parameter on each clone's chain: a connection added in clone 1
    for (int i = 1; i <= 3; ++i)
        n->getNodeWithId("c" + juce::String(i))->getParameter("P");

    auto connectionsOf = [&](int i)
    {
        return n->getNodeWithId("c" + juce::String(i))
            ->getParameterTree()
            .getChild(0)
            .getOrCreateChildWithName(Connections, nullptr);
    };

    // creating the lists in each clone first, as loading does
    for (int i = 1; i <= 3; ++i)
        connectionsOf(i);

    juce::ValueTree connection(Connection);
    connection.setProperty(NodeId, "g1", nullptr);
    connection.setProperty(ParameterId, "Gain", nullptr);
    // The target is inside clone 1, so the copies must point to the node in the same place of
    // their own clone: g1 becomes g2 and g3.
    connectionsOf(1).addChild(connection, -1, nullptr);

    ASSERT_EQ(connectionsOf(2).getNumChildren(), 1);
    EXPECT_EQ(connectionsOf(2).getChild(0)[NodeId].toString(), "g2");
    EXPECT_EQ(connectionsOf(3).getChild(0)[NodeId].toString(), "g3");

    // a target outside the clones keeps its id in every copy
    juce::ValueTree toOutside(Connection);
    toOutside.setProperty(NodeId, "outside", nullptr);
    toOutside.setProperty(ParameterId, "Gain", nullptr);
    connectionsOf(2).addChild(toOutside, -1, nullptr);
    EXPECT_EQ(connectionsOf(1).getChild(1)[NodeId].toString(), "outside");
    EXPECT_EQ(connectionsOf(3).getChild(1)[NodeId].toString(), "outside");

    // Taking the entry for g3 out of the third clone also drops the matching ones for g1 and g2,
    // and leaves the connection to outside as the sole entry.
    connectionsOf(3).removeChild(0, nullptr);
    EXPECT_EQ(connectionsOf(1).getNumChildren(), 1);
    EXPECT_EQ(connectionsOf(1).getChild(0)[NodeId].toString(), "outside");
    EXPECT_EQ(connectionsOf(2).getNumChildren(), 1);
}

TEST_F(CloneContainerTest, StructureChecksReportMismatchedClones)
{
    auto* n = makeClones(2, doubler);
    auto& errors = n->getErrorHandler();
    auto* c = n->getNodeWithId("c");
    EXPECT_FALSE(errors.hasError(c, Error::CloneMismatch));

    auto addTo = [&](int i)
    {
        n->getNodeWithId("c" + juce::String(i))
            ->getValueTree()
            .getChildWithName(Nodes)
            .addChild(node("test.doubler", "extra" + juce::String(i)), -1, nullptr);
    };

    // c2 now holds two nodes against one in c1. Giving c1 the same kind of node clears the error
    // although the ids extra1 and extra2 differ, so differing ids are no mismatch.
    addTo(2);
    EXPECT_TRUE(errors.hasError(c, Error::CloneMismatch));
    EXPECT_TRUE(errors.getErrorMessageForNode(c).contains("clone doesn't match"));

    addTo(1);
    EXPECT_FALSE(errors.hasError(c, Error::CloneMismatch));

    // adding a clone to a container that ran all of them keeps running all
    setParameter(clone(n), "NumClones", 2.0);
    auto third = n->getNodeWithId("c1")->getValueTree().createCopy();
    third.setProperty(ID, "c3", nullptr);
    n->getNodeWithId("c")->getValueTree().getChildWithName(Nodes).addChild(third, -1, nullptr);
    EXPECT_EQ(n->getNodeWithId("c")->getParameterFromName("NumClones")->getValue(), 3.0);
    EXPECT_EQ(static_cast<int>(n->getNodeWithId("c")->getParameterTree().getChild(0)[MaxValue]), 3);
}

// Clones added one at a time to a container that runs all of them: all run.
TEST_F(CloneContainerTest, ClonesAddedOneByOneAllRun)
{
    auto* n = makeClones(1, doubler);
    auto* c = clone(n);
    ASSERT_EQ(c->getNumActiveClones(), 1);

    // Each added chain is empty while c1 holds a doubler, and the active count has to follow all
    // the same.
    for (int i = 2; i <= 4; ++i)
    {
        const auto id = "c" + juce::String(i);
        ASSERT_NE(dynamic_cast<NodeBase*>(n->createAndAdd("container.chain", id, "c").getObject()), nullptr) << id;
        EXPECT_EQ(c->getNumActiveClones(), i) << id;
        EXPECT_EQ(c->getParameterFromName("NumClones")->getValue(), i) << id;
        EXPECT_FALSE(n->getNodeWithId(id)->isBypassed()) << id;
    }
}

TEST_F(CloneContainerTest, AContainerWithoutClonesKeepsAMaximumOfOne)
{
    auto* n = makeClones(3, doubler);
    auto nodes = n->getNodeWithId("c")->getValueTree().getChildWithName(Nodes);
    const auto maxClones = [&] { return (int)n->getNodeWithId("c")->getParameterTree().getChild(0)[MaxValue]; };

    const struct
    {
        // The maximum follows the number of clones down but stops at 1 when none is left.
        int remaining, expected;
    } cases[] = {{2, 2}, {1, 1}, {0, 1}};

    for (const auto& c : cases)
    {
        nodes.removeChild(nodes.getNumChildren() - 1, nullptr);
        ASSERT_EQ(nodes.getNumChildren(), c.remaining);
        EXPECT_EQ(maxClones(), c.expected) << c.remaining << " clones";
    }
}

TEST_F(CloneContainerTest, DisplayedClonesAreParsedAndClamped)
{
    auto* n = makeClones(4, doubler);
    auto* c = clone(n);
    // With ShowClones on, a clone shows even if the text leaves it out, so it is turned off before
    // the text is tested.
    c->getValueTree().setProperty(ShowClones, false, nullptr);

    struct Case
    {
        const char* text;
        std::vector<bool> shown;
    };

    // Numbers count from 1, and both comma and semicolon separate them, so 1,3-4 shows indices 0,
    // 2 and 3. Ranges are cut at the last clone: with four clones, 3-9 means 3 to 4. Text that
    // names no existing clone, such as an empty one, -5 or 0,7, falls back to the first.
    const Case cases[] = {
        {"1,3-4", {true, false, true, true}}, {"", {true, false, false, false}},
        {"2;4", {false, true, false, true}},  {"1-1000000000", {true, true, true, true}},
        {"-5", {true, false, false, false}},  {"0,7", {true, false, false, false}},
        {"3-9", {false, false, true, true}},
    };

    for (const auto& cs : cases)
    {
        c->getValueTree().setProperty(DisplayedClones, cs.text, nullptr);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c->isCloneDisplayed(i), cs.shown[static_cast<size_t>(i)]) << cs.text << " " << i;

        EXPECT_FALSE(c->isCloneDisplayed(4)) << cs.text << ": bits beyond the last clone stay clear";
    }

    c->getValueTree().setProperty(ShowClones, true, nullptr);
    EXPECT_TRUE(c->isCloneDisplayed(1));
}

TEST_F(CloneContainerTest, ListenersHearTheActiveCount)
{
    struct Listener : public wrap::clone_manager::Listener
    {
        void numClonesChanged(int n) override { counts.push_back(n); }
        std::vector<int> counts;
    } l;

    auto* n = makeClones(3, doubler);
    clone(n)->addListener(&l);
    clone(n)->addListener(&l);
    // Adding a listener calls it at once with the current count of 1, hence two entries from two
    // additions. The change to 3 arrives once, so the second addition made no second registration.
    setParameter(clone(n), "NumClones", 3.0);
    EXPECT_EQ(l.counts, std::vector<int>({1, 1, 3})) << "one entry, told at each adding";
    EXPECT_EQ(clone(n)->getTotalNumClones(), 3);
}

TEST_F(CloneContainerTest, ProcessingAllocatesNothing)
{
    for (double mode : {0.0, 1.0, 2.0})
    {
        auto* n = makeClones(3, doubler);
        setParameter(clone(n), "NumClones", 3.0);
        setParameter(clone(n), "SplitSignal", mode);
        // One block is run beforehand, so anything set up by the first call stays out of the
        // count.
        runConstant(n, 1.0f);

        juce::AudioBuffer<float> b(2, 64);
        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = 64;

        runa::test::ScopedAllocationCounter counter;
        n->process(d);
        EXPECT_EQ(counter.getNumAllocations(), 0) << mode;
    }
}

} // namespace
} // namespace test
} // namespace weavenet
