/*
 * Checks how a clone controller spreads one value over the clones of a container. makeClones
 * builds a network with a clone container and a controller beside it, connects the controller's
 * output to the gain of each clone, and sets the clone count on the container, which passes it on.
 * A test then sets parameters by index and reads the value held for each clone from the output
 * holder. The raw pointers kept by the fixture point into the network and go stale when it is
 * released.
 */
#include "weavenet/nodes/control/CloneCable.h"

#include "core/events/RunaEvent.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/node/InterpretedNode.h"

namespace weavenet
{
namespace control
{
namespace
{

using Cable = clone_cable<parameter::clone_holder, duplilogic::dynamic>;

/** A clone container of four clones, each holding a gain, and the clone
    controller "cc" of the given path beside it, its output on the gains. */
class CloneCableTest : public test::NetworkTest
{
protected:
    // Releases the network while the registry of this class still exists; left to the base class,
    // the network would outlive that member.
    ~CloneCableTest() override { holder = nullptr; }

    DspNetwork* makeClones(const juce::String& controllerPath, int numClones = 4)
    {
        auto clone = node("container.clone", "c");
        juce::ValueTree nodes(PropertyIds::Nodes);

        for (int i = 1; i <= numClones; ++i)
            nodes.addChild(node("container.chain", "c" + juce::String(i), {node("test.gain", "g" + juce::String(i))}),
                           -1, nullptr);

        clone.addChild(nodes, -1, nullptr);
        auto* n = make(network("net", node("container.chain", "net", {clone, node(controllerPath, "cc")})));
        controller = dynamic_cast<InterpretedCableNode*>(n->getNodeWithId("cc"));

        // The order of the chain is the order of the clones: target 0 is the gain of clone 1.
        auto* chain = new parameter::dynamic_chain<true>();

        for (int i = 1; i <= numClones; ++i)
            chain->addTarget(
                n->getNodeWithId("g" + juce::String(i))->getParameterFromName("Gain")->getDynamicParameter(), false);

        output = dynamic_cast<parameter::clone_holder*>(controller->getParameterHolder());
        // Naming a node of the first clone lets the output find the clone container and listen to
        // its reports.
        output->setParameter(n->getNodeWithId("g1"), chain);
        // The count is set after the connection is made, so the controller hears it from the
        // container.
        n->getNodeWithId("c")->getParameterFromName("NumClones")->setValueAsync(numClones);
        return n;
    }

    void set(int index, double v) { controller->getParameterFromIndex(index)->getDynamicParameter()->call(v); }

    std::vector<double> cloneValues(int n) const
    {
        std::vector<double> v;

        for (int i = 0; i < n; ++i)
            v.push_back(output->getCloneValue(i));

        return v;
    }

    // The cast is unchecked, so T must be the exact type the controller's path creates, such as
    // Cable for control.clone_cable.
    template <class T>
    T& object()
    {
        return *static_cast<T*>(controller->getOpaqueNode().getObjectPtr());
    }

    static void expectNear(const std::vector<double>& actual, const std::vector<double>& expected)
    {
        // A failed ASSERT returns from this helper, which keeps the loop from reading past the
        // shorter list, but the calling test goes on.
        ASSERT_EQ(actual.size(), expected.size());

        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-12) << "clone " << i;
    }

    InterpretedCableNode* controller = nullptr;
    parameter::clone_holder* output = nullptr;
    NodePropertyRegistry::Holder registry;
};

TEST_F(CloneCableTest, FollowsTheContainersCountAndSpreadsTheValue)
{
    auto* n = makeClones("control.clone_cable");
    EXPECT_EQ(object<Cable>().numClones.get(), 4) << "the container told its count";

    set(1, 1.0);
    expectNear(cloneValues(4), {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0});
    EXPECT_DOUBLE_EQ(n->getNodeWithId("g2")->getParameterFromName("Gain")->getDynamicParameter()->getDisplayValue(),
                     2.0 / 3.0)
        << "the value reached clone 2's gain";

    n->getNodeWithId("c")->getParameterFromName("NumClones")->setValueAsync(2.0);
    // No value is sent after the count change, so the two values checked next come from the 1.0
    // already held.
    EXPECT_EQ(object<Cable>().numClones.get(), 2);
    expectNear(cloneValues(2), {0.0, 1.0});
}

// Preparing the network re-applies the controllers' parameters and rebuilds
// their connections from the tree; the count the clone container gives stays,
// and follows clones added one at a time.
TEST_F(CloneCableTest, PreparingKeepsTheContainersCount)
{
    struct Case
    {
        const char* path;
        // Deferred, because the controller it reads is created later, inside the loop, and is a
        // different one for each case.
        std::function<int()> count;
    };

    const Case cases[] = {
        {"control.clone_cable", [this] { return object<Cable>().numClones.get(); }},
        {"control.clone_forward", [this] { return object<clone_forward<parameter::clone_holder>>().numClones.get(); }},
        {"control.clone_pack", [this] { return object<dynamic_dupli_pack>().obj.numClones.get(); }},
    };

    for (const auto& c : cases)
    {
        auto clone = node("container.clone", "c");
        juce::ValueTree nodes(PropertyIds::Nodes);

        for (int i = 1; i <= 4; ++i)
            nodes.addChild(node("container.chain", "c" + juce::String(i), {node("test.gain", "g" + juce::String(i))}),
                           -1, nullptr);

        clone.addChild(nodes, -1, nullptr);

        auto cc = node(c.path, "cc");
        juce::ValueTree targets(PropertyIds::ModulationTargets), target(PropertyIds::Connection);
        // The connection is written into the tree, not made on the node, so that preparing has
        // something to rebuild it from.
        target.setProperty(PropertyIds::NodeId, "g1", nullptr);
        target.setProperty(PropertyIds::ParameterId, "Gain", nullptr);
        targets.addChild(target, -1, nullptr);
        cc.addChild(targets, -1, nullptr);

        auto* n = make(network("net", node("container.chain", "net", {clone, cc})));
        n->getNodeWithId("c")->getParameterFromName("NumClones")->setValueAsync(4.0);
        controller = dynamic_cast<InterpretedCableNode*>(n->getNodeWithId("cc"));
        output = dynamic_cast<parameter::clone_holder*>(controller->getParameterHolder());
        n->setNumChannels(2);

        // The second pass prepares a network that is already prepared, with another block size;
        // the count must survive that as well.
        for (const int blockSize : {512, 256})
        {
            n->prepareToPlay(44100.0, blockSize);
            EXPECT_EQ(c.count(), 4) << c.path << ", block size " << blockSize;

            // The marker -1 differs from the value sent next, so finding 1 in the last clone
            // proves a fresh send.
            for (int i = 0; i < 4; ++i)
                output->callEachClone(i, -1.0);

            set(1, 1.0);
            EXPECT_DOUBLE_EQ(output->getCloneValue(3), 1.0) << c.path << ": the last clone hears the value";
        }

        // clones added one at a time to a container that runs all of them
        for (int i = 5; i <= 6; ++i)
        {
            n->createAndAdd("container.chain", "c" + juce::String(i), "c");
            EXPECT_EQ(c.count(), i) << c.path << ", clone " << i << " added";
        }

        // Frees this network before the next case builds its own; controller and output dangle
        // until they are assigned again.
        holder = nullptr;
    }
}

TEST_F(CloneCableTest, EachModeGivesItsPerCloneValues)
{
    makeClones("control.clone_cable");
    auto& node = object<Cable>();

    struct Case
    {
        const char* mode;
        double value, gamma;
        std::vector<double> expected;
    };

    // Clone index i of four sits at i / 3. Spread 0.5 runs from 0.25 to 0.75 in steps of 1/6.
    // Scale 0.9 with gamma 1 squares 0.9 * i / 3, so index 1 gets 0.3 squared, 0.09. Harmonics
    // multiplies the value by i + 1, and Triangle is highest in the middle. A name that is no mode
    // gives zeros.
    const Case cases[] = {
        {"Spread", 0.5, 0.0, {0.25, 0.5 - 0.5 / 6.0, 0.5 + 0.5 / 6.0, 0.75}},
        {"Scale", 1.0, 0.0, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}},
        {"Scale", 0.9, 1.0, {0.0, 0.09, 0.36, 0.81}},
        {"Harmonics", 0.1, 0.0, {0.1, 0.2, 0.30000000000000004, 0.4}},
        {"Triangle", 1.0, 0.0, {0.0, 2.0 / 3.0, 2.0 / 3.0, 0.0}},
        {"Fixed", 0.3, 0.0, {0.3, 0.3, 0.3, 0.3}},
        {"Ducker", 0.7, 0.0, {0.25, 0.25, 0.25, 0.25}},
        {"Ducker", 0.7, 0.5, {0.5, 0.5, 0.5, 0.5}},
        {"Toggle", 0.5, 0.0, {1.0, 1.0, 1.0, 0.0}},
        {"Nyquist", 0.3, 0.5, {1.0, 0.896, 0.104, 0.0}},
        {"no such mode", 0.7, 0.0, {0.0, 0.0, 0.0, 0.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Mode and gamma go in first, so the send caused by the value already uses both.
        node.logic.mode.setMode(c.mode);
        set(2, c.gamma);
        set(1, c.value);
        expectNear(cloneValues(4), c.expected);
    }

    node.logic.mode.setMode("Random");
    set(2, 0.0);
    set(1, 0.2);

    for (int i = 0; i < 4; ++i)
    {
        // Random moves each clone by at most the value, here 0.2, around its even position and
        // keeps the result in 0..1.
        const auto centre = i / 3.0;
        EXPECT_GE(output->getCloneValue(i), juce::jmax(0.0, centre - 0.2));
        EXPECT_LE(output->getCloneValue(i), juce::jmin(1.0, centre + 0.2));
    }

    // With one clone i / (n - 1) would divide by zero, so these modes need an answer of their own:
    // the middle, the value itself and the peak.
    EXPECT_DOUBLE_EQ(duplilogic::dynamic::getValue(duplilogic::dynamic::Spread, 0, 1, 0.7, 0.0, 0.0), 0.5);
    EXPECT_DOUBLE_EQ(duplilogic::dynamic::getValue(duplilogic::dynamic::Scale, 0, 1, 0.7, 0.0, 0.0), 0.7);
    EXPECT_DOUBLE_EQ(duplilogic::dynamic::getValue(duplilogic::dynamic::Triangle, 0, 1, 0.7, 0.0, 0.0), 1.0);
}

TEST_F(CloneCableTest, NoteOnsSetTheValueInTheFrequencyModesAndToggleIgnoresTheContainer)
{
    auto* n = makeClones("control.clone_cable");
    auto& node = object<Cable>();
    EXPECT_TRUE(controller->isProcessingRunaEvent());

    node.logic.mode.setMode("Fixed");
    // Note 69 is 440 Hz, and 440 / 20000 gives the 0.022 expected from each clone.
    runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, 69, 100, 1);
    controller->handleRunaEvent(on);
    expectNear(cloneValues(4), {0.022, 0.022, 0.022, 0.022});

    node.logic.mode.setMode("Spread");
    runa::RunaEvent other(runa::RunaEvent::Type::NoteOn, 81, 100, 1);
    controller->handleRunaEvent(other);
    EXPECT_NEAR(node.value.get(), 0.022, 1e-12) << "the other modes ignore notes";

    node.logic.mode.setMode("Toggle");
    n->getNodeWithId("c")->getParameterFromName("NumClones")->setValueAsync(2.0);
    // The container now runs two clones, yet the count stays at four in this mode.
    EXPECT_EQ(node.numClones.get(), 4);
}

TEST_F(CloneCableTest, ClonesAddedLaterGetTheirTargetsFromTheContainersReport)
{
    auto* n = makeClones("control.clone_forward", 2);
    ASSERT_EQ(output->getNumCloneTargets(), 2);
    auto* clones = dynamic_cast<CloneNode*>(n->getNodeWithId("c"));
    ASSERT_NE(clones, nullptr);
    EXPECT_EQ(clones->cloneBroadcaster.getNumListeners(), 1);

    // a copy of the first clone, as the clone options' duplicate button makes it
    juce::Array<DspNetwork::IdChange> changes;
    auto copy = n->copyTreeWithUniqueIds(clones->getNodeTree().getChild(0), changes, true);
    // The nodes are created before the tree joins the container, so the container's report finds a
    // gain to connect.
    n->createFromValueTree(false, copy, true);
    clones->getNodeTree().addChild(copy, -1, nullptr);
    ASSERT_EQ(output->getNumCloneTargets(), 3);

    // The copy was given new ids, so the gain has to be looked up by the id found in the copy.
    auto* newGain = n->getNodeWithId(copy.getChildWithName(PropertyIds::Nodes).getChild(0)[PropertyIds::ID].toString());
    ASSERT_NE(newGain, nullptr);
    // the new clone's gain hears its value as the first clone's does
    auto gainOf = [](NodeBase* g) { return g->getParameterFromName("Gain")->getDynamicParameter()->getDisplayValue(); };
    output->callEachClone(0, 0.1);
    output->callEachClone(2, 0.1);
    EXPECT_DOUBLE_EQ(gainOf(newGain), gainOf(n->getNodeWithId("g1")));

    // another connection lets the container go
    output->setParameter(nullptr, nullptr);
    EXPECT_EQ(clones->cloneBroadcaster.getNumListeners(), 0);
}

TEST_F(CloneCableTest, CountsAreClampedAndAnUnchangedCountSendsNothing)
{
    makeClones("control.clone_forward");
    auto& node = object<clone_forward<parameter::clone_holder>>();
    EXPECT_FALSE(controller->isUsingNormalisedRange());
    EXPECT_TRUE(registry->isUnscaledParameter("clone_forward", "Value"));

    set(1, 0.6);
    expectNear(cloneValues(4), {0.6, 0.6, 0.6, 0.6});

    struct Case
    {
        double v;
        int expected;
    };

    // The fraction of 5.9 is cut off, not rounded. NaN keeps the count left by the case before it,
    // so the last two cases depend on their order.
    for (const auto& c : {Case{0.0, 1}, Case{-3.0, 1}, Case{200.0, 128}, Case{5.9, 5}, Case{std::nan(""), 5}})
    {
        set(0, c.v);
        EXPECT_EQ(node.numClones.get(), c.expected) << c.v;
    }

    // A resend would overwrite this 0 with the 0.6 set above.
    output->callEachClone(0, 0.0);
    set(0, 5.0);
    EXPECT_EQ(output->getCloneValue(0), 0.0) << "the same count sends nothing";
}

TEST_F(CloneCableTest, ClonePackScalesItsSlidersAndSendsOnlyClonesWithASlider)
{
    makeClones("control.clone_pack");
    auto& w = object<dynamic_dupli_pack>();
    auto* pack = dynamic_cast<runa::SliderPackData*>(w.slot.getCurrentData());
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getNumSliders(), 16);

    // Two sliders for four clones leave the last two clones without one; they must keep the -1
    // written to them below.
    pack->setNumSliders(2);
    pack->setValue(0, 0.5f, juce::dontSendNotification);
    pack->setValue(1, 1.0f, juce::dontSendNotification);

    for (int i = 0; i < 4; ++i)
        output->callEachClone(i, -1.0);

    set(1, 0.8);
    // Each value is slider times input: 0.5 * 0.8 and 1.0 * 0.8.
    expectNear(cloneValues(4), {0.4, 0.8, -1.0, -1.0});

    pack->setValue(1, 0.25f, juce::sendNotificationSync);
    EXPECT_NEAR(output->getCloneValue(1), 0.2, 1e-7) << "a slider edit resends its clone";
}

} // namespace
} // namespace control
} // namespace weavenet
