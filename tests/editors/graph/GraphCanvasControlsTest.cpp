/*
 * Drives the graph editor's controls against networks built from value trees and checks what
 * reaches the tree, the running nodes and the components' geometry. The fixtures build the node
 * trees and dispatch queued messages, while text prompts are answered by a scripted presenter. A
 * typical test sets a property or selection, triggers a control, runs the message loop and then
 * compares tree and components. That loop run matters: button clicks, root changes and canvas
 * rebuilds are finished by posted messages, so reading earlier would see the old state. Several
 * tests destroy the graph while such a step is still queued.
 */
#include "editors/graph/CloneOptionComponent.h"
#include "editors/graph/ContainerComponent.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/DuplicateComponent.h"
#include "editors/graph/FixBlockXComponent.h"
#include "editors/graph/LockedContainerExtraComponent.h"
#include "editors/graph/ParameterSlider.h"
#include "editors/graph/WrapperWithMenuBar.h"
#include "resources/dialogs/DialogUtilities.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/DynamicBlockSizeNode.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/Parameter.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

/** A plain left click on the component. */
juce::MouseEvent clickOn(juce::Component& c)
{
    // One timestamp serves as both event time and press time, so the event shows no elapsed hold.
    // Position and press position are the origin, the modifier set is empty, and the last two
    // arguments say one click and no drag.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                            &c, now, {}, now, 1, false);
}

/** Answers text prompts from a script and records what was asked. */
class TextAnswers : public runa::DialogPresenter
{
public:
    // Installs itself and keeps the presenter it replaced, which the destructor puts back.
    // Instances must therefore end in reverse order of creation, as stack objects and fixture
    // members do.
    TextAnswers() : previous(runa::DialogPresenter::setCurrent(this)) {}
    ~TextAnswers() override { runa::DialogPresenter::setCurrent(previous); }

    // Returns at once instead of opening a window, so a control's prompt and its reaction both
    // finish within the triggering call. An empty answer plays the part of a cancelled prompt.
    juce::String askForText(const juce::String& t, const juce::String& m, const juce::String& initial) override
    {
        title = t;
        message = m;
        initialText = initial;
        return answer;
    }

    juce::String answer, title, message, initialText;

private:
    // Borrowed pointer: it is handed back on destruction and not deleted here.
    runa::DialogPresenter* previous = nullptr;
};

// The answers member installs the scripted presenter when the fixture is constructed, before a
// test body runs, and restores the old one after the body has ended.
class CloneOptionsTest : public NetworkTest
{
protected:
    /** A clone container "c" of n chains; each chain's macro drives the
        doubler inside it. */
    DspNetwork* makeClones(int n)
    {
        juce::ValueTree nodes(Nodes);

        // Counting starts at 1, so n = 2 gives chains c1 and c2 that hold doublers d1 and d2. The
        // tests rely on "c1" being the first clone.
        for (int i = 1; i <= n; ++i)
        {
            const auto suffix = juce::String(i);
            auto chain = node("container.chain", "c" + suffix, {node("test.doubler", "d" + suffix)});

            // The connection names its target by node ID. A copied chain whose nodes get new IDs
            // needs this entry rewritten as well, or its macro would still drive the doubler of
            // the chain it came from.
            juce::ValueTree connection(Connection);
            connection.setProperty(NodeId, "d" + suffix, nullptr);
            connection.setProperty(ParameterId, "Value", nullptr);
            juce::ValueTree connections(Connections);
            connections.addChild(connection, -1, nullptr);
            juce::ValueTree macro(PropertyIds::Parameter);
            macro.setProperty(ID, "Macro", nullptr);
            macro.addChild(connections, -1, nullptr);
            juce::ValueTree parameters(Parameters);
            parameters.addChild(macro, -1, nullptr);
            chain.addChild(parameters, -1, nullptr);

            nodes.addChild(chain, -1, nullptr);
        }

        auto clone = node("container.clone", "c");
        clone.addChild(nodes, -1, nullptr);
        auto* net = make(network("net", node("container.chain", "net", {clone})));
        // Enabled after the network is built, so that undo() in a test takes back the control's
        // edit rather than part of the setup.
        net->setEnableUndoManager(true);
        return net;
    }

    // Looks the list up through the network on each call. The returned ValueTree is a handle on
    // shared data, so it shows the live clone list and not a snapshot.
    static juce::ValueTree clones(DspNetwork* n)
    {
        return n->getNodeWithId("c")->getValueTree().getChildWithName(Nodes);
    }

    // Runs the loop for 30 milliseconds, which leaves time for posted clicks and for the steps
    // those clicks post in turn.
    static void runMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }

    TextAnswers answers;
};

TEST_F(CloneOptionsTest, DuplicateMakesUniqueCopiesOfTheFirstClone)
{
    const struct
    {
        const char* answer;
        // The answers cover the prefilled text left as it is, a number above the limit, an
        // ordinary number, zero, a negative number, nothing, and padded digits. Results stay
        // within 1 to 128: "200" ends at 128, while "0", "-3" and text without a number end at 1.
        int expected;
    } cases[] = {{"NumClones", 1}, {"200", 128}, {"4", 4}, {"0", 1}, {"-3", 1}, {"", 1}, {" 2 ", 2}};

    for (const auto& c : cases)
    {
        // Every pass needs three untouched clones, because the pass before changed the list. The
        // options component of that pass went out of scope at the end of the loop body, so it does
        // not outlive its network.
        holder = nullptr;
        auto* n = makeClones(3);
        CloneOptionComponent options(n->getNodeWithId("c"));
        // Has to be set before the click, since the prompt is answered while the click is handled.
        answers.answer = c.answer;
        options.duplicateButton.triggerClick();
        // triggerClick() posts the click instead of running it, so nothing has changed until the
        // loop runs.
        runMessages();

        auto list = clones(n);
        // An assertion, because the checks below index into the list and would mislead with a
        // wrong count.
        ASSERT_EQ(list.getNumChildren(), c.expected) << c.answer;
        EXPECT_EQ(answers.title, "Enter NumClones");
        EXPECT_EQ(answers.initialText, "NumClones");
        EXPECT_EQ(list.getChild(0)[ID].toString(), "c1") << "the first clone stays";

        juce::StringArray ids;
        // Held in a std::function so that the lambda can call itself. It walks through the Nodes
        // lists and parameter trees as well, but records IDs of Node trees alone.
        std::function<void(juce::ValueTree)> collect = [&](juce::ValueTree t)
        {
            if (t.hasType(Node))
                ids.add(t[ID].toString());

            for (auto child : t)
                collect(child);
        };

        collect(list);
        auto unique = ids;
        unique.removeDuplicates(false);
        // A shorter list after removing duplicates means two nodes share an ID. The comparison is
        // case sensitive.
        EXPECT_EQ(unique.size(), ids.size()) << c.answer << ": " << ids.joinIntoString(",");
        // Each clone is a chain plus its doubler, so the answer "4" must give 8 IDs. This also
        // catches copies that lost their inner node.
        EXPECT_EQ(ids.size(), 2 * c.expected);

        for (auto chain : list)
        {
            // each copy's macro drives the doubler of its own copy
            const auto target = chain.getChildWithName(Parameters)
                                    .getChild(0)
                                    .getChildWithName(Connections)
                                    .getChild(0)[NodeId]
                                    .toString();
            EXPECT_EQ(target, chain.getChildWithName(Nodes).getChild(0)[ID].toString()) << chain[ID].toString();
            EXPECT_NE(n->getNodeWithId(chain[ID].toString()), nullptr) << "the copy's node is created";
        }

        // Checks the running container too, since the tree could have the right number of children
        // while the node list lags behind.
        EXPECT_EQ(get<CloneNode>(n, "c")->getNodeList().size(), c.expected);
    }
}

TEST_F(CloneOptionsTest, DeleteLeavesTheFirstCloneAndRemovesTheRestLater)
{
    // One clone is the edge case with nothing to remove; with three, c2 and c3 have to go and c1
    // stays.
    for (int numClones : {1, 3})
    {
        holder = nullptr;
        auto* n = makeClones(numClones);
        auto container = n->getNodeWithId("c")->getValueTree();
        // Gives the deletion a range to clear. A kept "1-2" would refer to a clone that no longer
        // exists.
        container.setProperty(DisplayedClones, "1-2", nullptr);
        CloneOptionComponent options(n->getNodeWithId("c"));

        options.deleteButton.triggerClick();
        // Covers both the posted click and the later removal of the nodes, so the lookups by ID
        // below see the final state.
        runMessages();
        EXPECT_FALSE(container.hasProperty(DisplayedClones));
        ASSERT_EQ(clones(n).getNumChildren(), 1);
        EXPECT_EQ(clones(n).getChild(0)[ID].toString(), "c1");
        EXPECT_EQ(n->getNodeWithId("c2"), nullptr) << "removed clones are deleted afterwards";
        EXPECT_NE(n->getNodeWithId("c1"), nullptr);
    }
}

TEST_F(CloneOptionsTest, HideButtonFollowsAndSetsShowClones)
{
    auto* n = makeClones(2);
    auto container = n->getNodeWithId("c")->getValueTree();
    // Set before the component exists, so the toggle state checked next must come from the tree
    // and not from a change notification. Passing no undo manager keeps this step out of the
    // history.
    container.setProperty(ShowClones, true, nullptr);

    CloneOptionComponent options(n->getNodeWithId("c"));
    EXPECT_TRUE(options.hideButton.getToggleState());
    EXPECT_EQ(options.getWidth(), 24);
    EXPECT_EQ(options.getHeight(), 90);
    // This equals a 24 pixel square starting at y = 24, inset by 2 on each side: 24 + 2 = 26 and
    // 24 - 4 = 20.
    EXPECT_EQ(options.hideButton.getBounds(), juce::Rectangle<int>(2, 26, 20, 20));

    options.hideButton.triggerClick();
    runMessages();
    EXPECT_FALSE(static_cast<bool>(container[ShowClones]));
    // The click must have gone through the network's undo manager. Since the setup did not, one
    // undo leads back to the shown state.
    n->getUndoManager()->undo();
    EXPECT_TRUE(static_cast<bool>(container[ShowClones]));
}

TEST_F(CloneOptionsTest, CloneDisplayAsksForTheRangeAndStacksFadingBoxes)
{
    auto* n = makeClones(3);
    auto container = n->getNodeWithId("c")->getValueTree();

    // The second argument is the number of clones to draw, independent of the three the container
    // holds. The two are told apart below.
    DuplicateComponent display(n->getNodeWithId("c"), 1);
    display.setSize(120, 200);
    const auto one = display.getSlices();
    ASSERT_EQ(one.size(), 1u) << "one clone is one slice";
    EXPECT_FLOAT_EQ(one[0].second, 0.9f);
    // 120 by 200 less 10 on every side leaves 100 by 180, and the box is one pixel narrower than
    // that, hence 99.
    EXPECT_EQ(one[0].first, juce::Rectangle<float>(10, 10, 99, 180));

    answers.answer = "1,3";
    // Calls the handler directly, so prompt, answer and property change are complete when it
    // returns and no loop run is needed.
    display.mouseDown(clickOn(display));
    EXPECT_EQ(answers.title, "Enter 1-3,5,8");
    // The 3 is the container's real clone count, not the 1 this display was built with.
    EXPECT_TRUE(answers.message.contains("Number of clones: **3**"));
    EXPECT_EQ(container[DisplayedClones].toString(), "1,3");

    answers.answer = {};
    display.mouseDown(clickOn(display));
    EXPECT_EQ(container[DisplayedClones].toString(), "") << "a cancelled prompt clears the range";

    DuplicateComponent many(n->getNodeWithId("c"), 12);
    many.setSize(300, 100);
    const auto slices = many.getSlices();
    // At least eight boxes are required before index 7 is read below.
    ASSERT_GE(slices.size(), 8u);
    EXPECT_FLOAT_EQ(slices[0].second, 0.9f);
    // Seven steps of 0.1 lead from 0.9 down to 0.2. Without a floor, the tenth box would reach
    // zero and vanish.
    EXPECT_FLOAT_EQ(slices[7].second, 0.2f) << "the eighth box and later keep 0.2";
    EXPECT_EQ(slices[1].first.getX(), slices[0].first.getX() + 1.0f);
    // One pixel further right and two narrower means the box is inset equally on both sides, so
    // the stack stays centred.
    EXPECT_EQ(slices[1].first.getWidth(), slices[0].first.getWidth() - 2.0f);
}

TEST_F(CloneOptionsTest, CloneTargetsStartAtTheFirstCloneOrReportTheMismatch)
{
    // clones "c" of chains k1..k3 with a gain g1..g3 each, and a gain "outside"
    auto* n = make(network("net", node("container.chain", "net",
                                       {node("container.clone", "c",
                                             {node("container.chain", "k1", {node("test.gain", "g1")}),
                                              node("container.chain", "k2", {node("test.gain", "g2")}),
                                              node("container.chain", "k3", {node("test.gain", "g3")})}),
                                        node("test.gain", "outside")})));
    // Looks the parameter up afresh by node ID, which lets the cases name a parameter by its node
    // alone.
    auto gain = [n](const char* id) { return n->getNodeWithId(id)->getParameterFromName("Gain"); };
    auto& errors = n->getErrorHandler();

    const struct
    {
        const char* parameter;
        juce::StringArray expected; // the targets' parameters, in order
        // An empty target list has two meanings, told apart here: g2 and g3 sit in a later clone,
        // which is an error, while "outside" belongs to no clone and is merely not a clone target.
        bool mismatch;
    } cases[] = {
        {"g1", {"g1", "g2", "g3"}, false},
        {"g2", {}, true},
        {"g3", {}, true},
        {"outside", {}, false},
    };

    for (const auto& c : cases)
    {
        // Removes a report left by the previous case, so that the error check below reflects this
        // call alone.
        errors.removeError(nullptr, Error::CloneMismatch);
        const auto targets = getCloneTargets(gain(c.parameter));

        juce::StringArray found;

        // Maps each target back to the parameter that owns it and notes that node's ID. A target
        // without an owner adds nothing, so it shows up as a missing entry in the comparison.
        for (const auto& t : targets)
            if (auto* p = findParameterForTarget(n->getRootNode(), t.get()))
                found.add(p->getParentNode()->getId());

        // Order counts as well: starting at g1, the targets must come as g1, g2, g3, in clone
        // order.
        EXPECT_EQ(found, c.expected) << c.parameter;
        EXPECT_EQ(errors.hasError(n->getNodeWithId(c.parameter), Error::CloneMismatch), c.mismatch) << c.parameter;

        if (c.mismatch)
        {
            // The handler puts the node's ID in front of the text, so g2 reads "g2 - You need to
            // connect the first clone".
            EXPECT_EQ(errors.getErrorMessageForNode(n->getNodeWithId(c.parameter)),
                      juce::String(c.parameter) + " - You need to connect the first clone");
        }
    }

    // a later connection from the first clone clears the first clone's report
    errors.addError(n->getNodeWithId("g1"), Error(Error::CloneMismatch, 0, 0), "You need to connect the first clone");
    // The successful lookup itself removes the report that was added by hand just above; no
    // separate clean-up call is made.
    EXPECT_EQ(getCloneTargets(gain("g1")).size(), 3);
    EXPECT_FALSE(errors.hasError(n->getNodeWithId("g1"), Error::CloneMismatch));

    // A dynamic parameter that no node in the network owns. The search has to end with null
    // instead of returning some near match.
    parameter::dynamic_base::Ptr stranger(new parameter::dynamic_base());
    EXPECT_EQ(findParameterForTarget(n->getRootNode(), stranger.get()), nullptr);
    EXPECT_EQ(findParameterForTarget(n->getRootNode(), nullptr), nullptr);
    // The round trip from a parameter to its dynamic parameter and back must give the identical
    // object, not an equal one.
    EXPECT_EQ(findParameterForTarget(n->getRootNode(), gain("outside")->getDynamicParameter().get()), gain("outside"));
    EXPECT_TRUE(getCloneTargets(nullptr).isEmpty());

    // a drop on a knob of another clone reports the mismatch on its node and connects nothing
    runa::test::ScriptedDialogPresenter presenter;
    errors.removeError(nullptr, Error::CloneMismatch);
    // Index 0 addresses the node's first parameter, which is the gain of the second clone.
    ParameterSlider knob(n->getNodeWithId("g2"), 0);
    // Reference counted: the juce::var made from it in the drop call takes over ownership, so
    // there is no delete.
    auto* o = new juce::DynamicObject();
    o->setProperty(PropertyIds::Automated, false);
    o->setProperty(PropertyIds::ID, "net");
    o->setProperty(PropertyIds::ParameterId, "Gain");
    knob.itemDropped({juce::var(o), nullptr, {}});
    EXPECT_TRUE(errors.hasError(n->getNodeWithId("g2"), Error::CloneMismatch));
    // The prompt reaches the presenter declared in this test, as it was created after the
    // fixture's own one.
    EXPECT_EQ(presenter.okCancelTitle, "Must connect to first clone");
    EXPECT_FALSE((bool)gain("g2")->getTreeData()[PropertyIds::Automated]);
}

// Shares one small network among the toolbar tests: a root with a gain g1 and a nested chain
// "inner" that holds a gain g2. This offers both a plain node and a container to select.
class GraphToolbarTest : public NetworkTest
{
protected:
    DspNetwork* makeChain()
    {
        auto root = node("container.chain", "net",
                         {node("test.gain", "g1"), node("container.chain", "inner", {node("test.gain", "g2")})});
        auto* n = make(network("net", root));
        n->setEnableUndoManager(true);
        return n;
    }

    static void runMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }
};

TEST_F(GraphToolbarTest, ButtonColoursFollowStateHoverPressAndEnabled)
{
    auto* n = makeChain();
    DspNetworkGraph::WrapperWithMenuBar wrapper(new DspNetworkGraph(n));
    auto* graph = wrapper.getGraph();
    ASSERT_NE(graph, nullptr);
    auto* cable = wrapper.findButton("cable");
    auto* lock = wrapper.findButton("lock");
    ASSERT_NE(cable, nullptr);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(cable->getWidth(), 24);
    EXPECT_EQ(cable->getHeight(), 24);
    EXPECT_EQ(cable->getTooltip(), "Show / Hide cables [C]");

    // The lit state picks the colour, and the opacity adds up: 0.7 at rest, 0.2 more when hovered,
    // 0.1 more when pressed. Lit, hovered and pressed gives 1.0; pressed without hover gives 0.8.
    const struct
    {
        bool lit, over, down;
        juce::uint32 rgb;
        float alpha;
    } cases[] = {{true, false, false, 0x90ffb1, 0.7f},
                 {true, true, false, 0x90ffb1, 0.9f},
                 {true, true, true, 0x90ffb1, 1.0f},
                 {false, false, true, 0xaaaaaa, 0.8f},
                 {false, false, false, 0xaaaaaa, 0.7f}};

    for (const auto& c : cases)
    {
        // The button reads the flag when asked for its colour, so a plain field write suffices and
        // no message has to run.
        graph->showCables = c.lit;
        const auto colour = cable->getIconColour(c.over, c.down);
        // The mask drops the alpha byte, which is compared separately below.
        EXPECT_EQ(colour.getARGB() & 0xffffffu, c.rgb) << c.lit << c.over << c.down;
        // Alpha is stored in 8 bits and comes back in steps of 1/255, about 0.004, so an exact
        // comparison with 0.7 would fail.
        EXPECT_NEAR(colour.getFloatAlpha(), c.alpha, 0.01f) << c.lit << c.over << c.down;
    }

    EXPECT_EQ(cable->getIconArea(true), juce::Rectangle<float>(5, 5, 14, 14)) << "pressed shrinks by one more";
    // A 24 pixel button with an inset of 4 leaves 16; pressed, the inset of 5 leaves 14.
    EXPECT_EQ(cable->getIconArea(false), juce::Rectangle<float>(4, 4, 16, 16));

    // nothing selected: "lock" is disabled, stays the same size and ignores presses
    ASSERT_FALSE(lock->isActive());
    // The disabled opacity replaces the sum above: hover and press are both passed as true and
    // still give 0.3.
    EXPECT_NEAR(lock->getIconColour(true, true).getFloatAlpha(), 0.3f, 0.01f);
    EXPECT_EQ(lock->getIconArea(true), juce::Rectangle<float>(4, 4, 16, 16));
    bool ran = false;
    // Swaps the real action for one that only sets a flag, so the test sees whether runAction()
    // lets the call through without locking anything.
    lock->actionFunction = [&ran](DspNetworkGraph&) { return ran = true; };
    lock->runAction();
    EXPECT_FALSE(ran);

    // No notification is awaited afterwards: isActive() works from the current selection each time
    // it is asked.
    n->addToSelection(n->getNodeWithId("inner"), 0);
    EXPECT_TRUE(lock->isActive()) << "a selected container can be locked";
    lock->runAction();
    EXPECT_TRUE(ran);
}

TEST_F(GraphToolbarTest, StateFunctionsReadTheirFlags)
{
    auto* n = makeChain();
    DspNetworkGraph::WrapperWithMenuBar wrapper(new DspNetworkGraph(n));
    auto* graph = wrapper.getGraph();

    // The flags live in different places: two are fields of the graph, two are set through the
    // network and one is a property of the network's tree. Each setter writes to the place its
    // button reads from.
    const struct
    {
        const char* id;
        std::function<void(bool)> set;
    } cases[] = {
        {"probe", [&](bool on) { graph->probeSelectionEnabled = on; }},
        {"signal", [&](bool on) { n->setSignalDisplay(on); }},
        {"cable", [&](bool on) { graph->showCables = on; }},
        {"comment", [&](bool on) { n->getValueTree().setProperty(ShowComments, on, nullptr); }},
        {"profile", [&](bool on) { n->setCpuProfiling(on); }},
    };

    for (const auto& c : cases)
    {
        auto* b = wrapper.findButton(c.id);
        ASSERT_NE(b, nullptr) << c.id;

        // Testing on and then off also catches a button that is stuck in either state.
        for (bool on : {true, false})
        {
            c.set(on);
            EXPECT_EQ(b->isToggled(), on) << c.id;
        }
    }

    wrapper.appendActionButton("add");
    auto* addButton = wrapper.findButton("add");
    ASSERT_NE(addButton, nullptr);
    EXPECT_TRUE(addButton->isActive()) << "add needs no selection";
    // Calls the stored function directly, past the active check in runAction(), to get at its
    // return value.
    EXPECT_TRUE(addButton->actionFunction(*graph)) << "add always reports success";
}

TEST_F(GraphToolbarTest, ExportFreezesTheSelectionsNestedNetworkWithUndoOrTheShownNetwork)
{
    auto* n = makeChain();
    // Made before a factory with compiled networks is set, so the toolbar is built while the
    // network cannot be frozen.
    EXPECT_EQ(DspNetworkGraph::WrapperWithMenuBar(new DspNetworkGraph(n)).findButton("export"), nullptr)
        << "a network that cannot be frozen has no export button";

    auto compiled = std::make_shared<dll::StaticLibraryHostFactory>();

    // The entry IDs match the names of the shown and the nested network, which is how each finds
    // its compiled counterpart.
    for (auto* id : {"net", "emb"})
    {
        dll::StaticLibraryHostFactory::Entry e;
        e.id = id;
        e.monoCreator = [](OpaqueNode* o) { runa::test::fillOpaqueNode<runa::test::GainNode>(o); };
        compiled->addEntry(e);
    }

    ASSERT_TRUE(n->getProjectNodeHolder().init(compiled, false));
    auto* embedded = holder->addEmbeddedNetwork(n, network("emb", node("container.chain", "emb")), nullptr);
    ASSERT_TRUE(embedded->getProjectNodeHolder().init(compiled, false));
    auto* g1 = n->getNodeWithId("g1");
    g1->setEmbeddedNetwork(embedded);
    ASSERT_TRUE(embedded->isFrozen()) << "a node's nested network starts frozen";

    // A new wrapper is needed after init(), because the toolbar decides on the export button while
    // it is being built.
    DspNetworkGraph::WrapperWithMenuBar wrapper(new DspNetworkGraph(n));
    auto* exportButton = wrapper.findButton("export");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(wrapper.getMenuItem(0), exportButton);
    EXPECT_EQ(exportButton->getTooltip(), "Export the node and all references KOLT files as snippet");

    // nothing selected: the shown network switches, outside the history
    n->getUndoManager()->clearUndoHistory();
    EXPECT_TRUE(exportButton->isActive());
    EXPECT_FALSE(exportButton->isToggled());
    // The first run freezes and the second one thaws, so the network is back in its starting state
    // for the next part.
    exportButton->runAction();
    EXPECT_TRUE(n->isFrozen());
    EXPECT_TRUE(exportButton->isToggled());
    // The history was cleared beforehand, so a recorded step could only come from the button.
    EXPECT_FALSE(n->getUndoManager()->canUndo());
    exportButton->runAction();
    EXPECT_FALSE(n->isFrozen());

    // a node with a nested network: its "Frozen" switches it, with undo
    n->addToSelection(g1, 0);
    EXPECT_TRUE(exportButton->isActive());
    // The button now reports on the nested network of the selected node. That one is frozen while
    // the shown network is not, so the toggle state proves which of them is read.
    EXPECT_TRUE(exportButton->isToggled());
    // Starts a separate step, so the undo below takes back the switch alone.
    n->getUndoManager()->beginNewTransaction();
    exportButton->runAction();
    EXPECT_FALSE(embedded->isFrozen());
    EXPECT_FALSE(static_cast<bool>(g1->getValueTree()[Frozen]));
    EXPECT_FALSE(exportButton->isToggled());
    EXPECT_FALSE(n->isFrozen()) << "the shown network stays as it is";
    n->getUndoManager()->undo();
    // Undo restores the node's property, and the nested network has to follow it back.
    EXPECT_TRUE(embedded->isFrozen());

    // a node without one cannot be frozen
    n->addToSelection(n->getNodeWithId("g2"), 0);
    EXPECT_FALSE(exportButton->isActive());
    EXPECT_FALSE(exportButton->isToggled());
    // An inactive button must leave both networks alone; in particular it may not fall back to the
    // shown one.
    exportButton->runAction();
    EXPECT_TRUE(embedded->isFrozen());
    EXPECT_FALSE(n->isFrozen());
}

TEST_F(GraphToolbarTest, BreadcrumbsShowTheNodeAndKeepTheRootOnAParameterClick)
{
    auto* n = makeChain();
    auto* inner = n->getNodeWithId("inner");
    inner->getValueTree().setProperty(Name, "Inner Chain", nullptr);
    DspNetworkGraph graph(n);

    const struct
    {
        NodeBase* node;
        bool current;
        const char* text;
    } cases[] = {{inner, true, "Inner Chain"}, {n->getRootNode(), false, "net"}};

    for (const auto& c : cases)
    {
        DspNetworkGraph::BreadcrumbButton b(graph, c.node, c.current);
        EXPECT_EQ(b.getText(), c.text);
        // 84 pixels are added to the text's width for what surrounds it, so the button grows with
        // the node's name.
        EXPECT_EQ(b.getWidth(), (int)NodeBase::getEditorTextWidth(c.text) + 84);
        EXPECT_EQ(b.getHeight(), 32);
        EXPECT_EQ(b.getTooltip(), juce::String("Show ") + c.text + " as root node");
        b.resized();
        // Adding half the width back gives 10 at any width. A button 200 wide stores 10 - 100 =
        // -90.
        EXPECT_EQ((int)b.getProperties()["circleOffsetX"], 10 - b.getWidth() / 2);
        EXPECT_EQ((int)b.getProperties()["circleOffsetY"], 5);

        // a transparent node colour gives grey; the arrow shows only off the current root
        juce::Image image(juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
        juce::Graphics g(image);
        // The image started out fully transparent, so a pixel with some alpha afterwards was drawn
        // by this call.
        b.paint(g);
        EXPECT_EQ(image.getPixelAt(2, 16).getARGB(), 0xff999999u) << c.text;
        const auto arrow = b.arrowArea.toNearestInt();
        // One drawn pixel inside the arrow's area is enough. The check for the current root also
        // shows that nothing else is painted there.
        bool arrowDrawn = false;

        for (int y = arrow.getY(); y < arrow.getBottom(); ++y)
            for (int x = arrow.getX(); x < arrow.getRight(); ++x)
                arrowDrawn = arrowDrawn || image.getPixelAt(x, y).getAlpha() > 0;

        EXPECT_EQ(arrowDrawn, !c.current) << c.text;
    }

    graph.setCurrentRootNode(inner, false, false);
    DspNetworkGraph::BreadcrumbButton parameterCrumb(graph, n->getRootNode(), false);
    // An index of 0 or more marks the breadcrumb as standing for a parameter; -1 means it stands
    // for its node.
    parameterCrumb.parameterIndex = 0;
    parameterCrumb.mouseUp(clickOn(parameterCrumb));
    runMessages();
    // The first release uses up the parameter index, which is why the same button acts as a plain
    // breadcrumb on the second release.
    EXPECT_EQ(parameterCrumb.parameterIndex, -1);
    EXPECT_EQ(graph.getShownRoot(), inner) << "releasing a parameter breadcrumb keeps the root";

    parameterCrumb.mouseUp(clickOn(parameterCrumb));
    runMessages();
    EXPECT_EQ(graph.getShownRoot(), n->getRootNode()) << "a plain release shows its node afterwards";
}

TEST_F(GraphToolbarTest, BreadcrumbsRunFromTheShownContainerUpToTheRoot)
{
    auto root = node("container.chain", "net",
                     {node("test.gain", "g1"),
                      node("container.chain", "inner", {node("container.chain", "deep", {node("test.gain", "g2")})})});
    auto* n = make(network("net", root));
    DspNetworkGraph graph(n);
    graph.setSize(800, 600);

    // The expected text lists the shown container first, marked with a star, then its parents up
    // to the root. Showing the root gives no breadcrumbs. "deep" comes twice to prove that the
    // list is built again after it was emptied.
    const struct
    {
        const char* shown;
        const char* crumbs;
    } cases[] = {{"inner", "inner* net"}, {"deep", "deep* inner net"}, {"net", ""}, {"deep", "deep* inner net"}};

    for (const auto& c : cases)
    {
        graph.setCurrentRootNode(n->getNodeWithId(c.shown), false, false);
        runMessages();
        juce::StringArray crumbs;

        for (auto* b : graph.getBreadcrumbs())
        {
            ASSERT_NE(b->node.get(), nullptr);
            crumbs.add(b->node->getId() + (b->current ? "*" : ""));
            EXPECT_TRUE(b->isVisible()) << c.shown;
            EXPECT_EQ(b->getParentComponent(), &graph) << c.shown;
        }

        EXPECT_EQ(crumbs.joinIntoString(" "), c.crumbs) << "showing " << c.shown;
    }
}

TEST_F(GraphToolbarTest, UndoButtonsFollowTheNetworksHistory)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    auto& buttons = graph.getRootUndoButtons();
    buttons.setSize(68, 40);
    EXPECT_FALSE(buttons.undoButton.isEnabled()) << "empty history";
    EXPECT_FALSE(buttons.redoButton.isEnabled());
    // The two buttons fill the 68 pixels exactly: 7 margin, 24 button, 6 gap, 24 button, 7 margin.
    // The height is 7 + 26 + 7 = 40.
    EXPECT_EQ(buttons.undoButton.getBounds(), juce::Rectangle<int>(7, 7, 24, 26));
    EXPECT_EQ(buttons.redoButton.getBounds(), juce::Rectangle<int>(37, 7, 24, 26));

    auto* um = n->getUndoManager();
    const auto before = n->getNodeWithId("g1")->getValueTree()[Name].toString();
    // The transaction's name is what the undo button shows as its tooltip.
    um->beginNewTransaction("Rename");
    n->getNodeWithId("g1")->getValueTree().setProperty(Name, "first", um);
    // No messages have run since the edit, so the buttons are brought up to date by hand before
    // they are checked.
    buttons.resized();
    EXPECT_TRUE(buttons.undoButton.isEnabled());
    EXPECT_FALSE(buttons.redoButton.isEnabled());
    EXPECT_EQ(buttons.undoButton.getTooltip(), "Rename");

    buttons.undoButton.triggerClick();
    runMessages();
    EXPECT_EQ(n->getNodeWithId("g1")->getValueTree()[Name].toString(), before);
    // The rename was the sole step in the history, so after one undo there is nothing left to undo
    // and one step to redo.
    EXPECT_FALSE(buttons.undoButton.isEnabled());
    EXPECT_TRUE(buttons.redoButton.isEnabled());

    buttons.redoButton.triggerClick();
    runMessages();
    EXPECT_EQ(n->getNodeWithId("g1")->getValueTree()[Name].toString(), "first");
}

TEST_F(GraphToolbarTest, LockedContainersAreCompactWithTheirDragSource)
{
    auto plain = node("container.chain", "plain", {node("test.gain", "g1")});
    auto withOutput = node("container.chain", "withOutput", {node("control.locked_mod", "lm")});
    auto unscaled = node("container.chain", "unscaled", {node("control.locked_mod_unscaled", "lmu")});
    auto* n = make(network("net", node("container.chain", "net", {plain, withOutput, unscaled})));

    // A chain that holds one of the two locked_mod nodes gets a drag source, which makes it twice
    // as wide and 38 pixels taller: 22 + 38 = 60.
    const struct
    {
        const char* id;
        int width, height;
        bool dragSource;
    } cases[] = {{"plain", 128, 22, false}, {"withOutput", 256, 60, true}, {"unscaled", 256, 60, true}};

    for (const auto& c : cases)
    {
        LockedContainerExtraComponent locked(n->getNodeWithId(c.id));
        EXPECT_EQ(locked.getWidth(), c.width) << c.id;
        EXPECT_EQ(locked.getHeight(), c.height) << c.id;
        ASSERT_EQ(locked.getDragSource() != nullptr, c.dragSource) << c.id;
        // The dot in the node's path is shown as "::".
        EXPECT_EQ(locked.getText(), "Locked container::chain");
        locked.resized();

        if (c.dragSource)
        {
            // The drag source fills the full width at the bottom: 32 + 28 = 60, the component's
            // height.
            EXPECT_EQ(locked.getDragSource()->getBounds(), juce::Rectangle<int>(0, 32, 256, 28));
        }

        // the point for cables sits 7 pixels right of the goto square, 9 below the top
        const auto rest = c.height - (c.dragSource ? 38 : 0);
        EXPECT_EQ(locked.gotoButton.getBounds(), juce::Rectangle<int>(3, 3, rest - 6, rest - 6)) << c.id;
        // The horizontal offset is relative to the middle. At a width of 128 it is 29 - 64 + 3 =
        // -32, at 256 it is 29 - 128 + 3 = -96.
        EXPECT_EQ(c.width / 2 - 3 + (int)locked.getProperties()["circleOffsetX"], rest + 7) << c.id;
        // The vertical offset counts from the bottom edge, so it is -13 at a height of 22 and -51
        // at 60.
        EXPECT_EQ(c.height + (int)locked.getProperties()["circleOffsetY"], 9) << c.id;
    }

    LockedContainerExtraComponent small(n->getNodeWithId("plain"));
    EXPECT_FALSE(small.textFits()) << "128 pixels leave no room for the text beside the icons";
    small.setSize(400, 22);
    EXPECT_TRUE(small.textFits());
}

TEST_F(GraphToolbarTest, FixedBlockContainersPickTheirBlockSizeInTheParameterStrip)
{
    auto* n = make(network("net", node("container.chain", "net",
                                       {node("container.fix_blockx", "fix", {node("test.doubler", "d1")}),
                                        node("container.chain", "plain", {node("test.doubler", "d2")})})));
    n->setEnableUndoManager(true);
    auto* fix = dynamic_cast<FixedBlockXNode*>(n->getNodeWithId("fix"));
    ASSERT_NE(fix, nullptr);

    // createComponent() hands over a raw pointer, and the unique_ptr takes ownership of it.
    std::unique_ptr<juce::Component> plain(n->getNodeWithId("plain")->createComponent());
    ASSERT_NE(dynamic_cast<ContainerComponent*>(plain.get()), nullptr);
    // a plain container gets the macro toolbar, no block-size box
    EXPECT_NE(dynamic_cast<ContainerComponent::MacroToolbar*>(
                  dynamic_cast<ContainerComponent*>(plain.get())->getParameterComponent().leftComponent.get()),
              nullptr);

    std::unique_ptr<juce::Component> comp(fix->createComponent());
    auto* cc = dynamic_cast<ContainerComponent*>(comp.get());
    ASSERT_NE(cc, nullptr);
    auto* box = dynamic_cast<FixBlockXComponent*>(cc->getParameterComponent().leftComponent.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getBounds().getWidth(), 148);
    EXPECT_EQ(box->getHeight(), 32);
    // The selector is inset by 10 on both sides: 10 + 128 + 10 = 148.
    EXPECT_EQ(box->selector.getBounds(), juce::Rectangle<int>(10, 0, 128, 32));

    juce::StringArray items;

    for (int i = 0; i < box->selector.getNumItems(); ++i)
        items.add(box->selector.getItemText(i));

    EXPECT_EQ(items.joinIntoString(" "), "8 16 32 64 128 256");
    EXPECT_EQ(box->selector.getText(), "64");

    // an outside change reaches the box; a pick reaches the container as one undo step
    fix->getNodePropertyAsValue(PropertyIds::BlockSize).setValue("16");
    // juce::Value tells its listeners through a posted message, so the box shows the new size
    // after the loop has run.
    runMessages();
    EXPECT_EQ(fix->getBlockSizeInUse(), 16);
    EXPECT_EQ(box->selector.getText(), "16");

    // Keeps the pick apart from the change to 16 before it; otherwise one undo could take back
    // both.
    n->getUndoManager()->beginNewTransaction();
    // Item IDs count from 1 in list order, so 5 is the fifth size, 128. The synchronous
    // notification lets the container change before the next line.
    box->selector.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(fix->getBlockSizeInUse(), 128);

    n->getUndoManager()->undo();
    runMessages();
    EXPECT_EQ(fix->getBlockSizeInUse(), 16);
    EXPECT_EQ(box->selector.getText(), "16");
}

TEST_F(GraphToolbarTest, TheCanvasMakesRoomForTheStripsLeftComponentAndEveryKnob)
{
    // The tree is passed by value but shares its data, so the container passed in is changed as
    // well. The macros get empty connection lists, and the strip is switched on so that it takes
    // up room.
    auto macros = [](juce::ValueTree container, int count)
    {
        juce::ValueTree parameters(Parameters);

        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree m(PropertyIds::Parameter);
            m.setProperty(ID, "M" + juce::String(i), nullptr);
            m.addChild(juce::ValueTree(Connections), -1, nullptr);
            parameters.addChild(m, -1, nullptr);
        }

        container.addChild(parameters, -1, nullptr);
        container.setProperty(ShowParameters, true, nullptr);
        return container;
    };

    const struct
    {
        const char* path;
        int numMacros, leftWidth;
    } cases[] = {
        {"container.chain", 3, ContainerComponent::MacroToolbar::Width},
        {"container.chain", 5, ContainerComponent::MacroToolbar::Width},
        {"container.fix_blockx", 0, FixBlockXComponent::Width},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.path) + " " + juce::String(c.numMacros));
        // The name carries the macro count, giving w3, w5 and w0, because this loop does not reset
        // the holder between passes.
        auto* n = make(network(
            "w" + juce::String(c.numMacros),
            node("container.chain", "w", {macros(node(c.path, "c", {node("test.doubler", "d")}), c.numMacros)})));
        auto* container = n->getNodeWithId("c");
        // The minimum is the left component, 100 pixels per parameter and 20 more. Three macros
        // need 320 beyond the left component, five need 520.
        EXPECT_GE(container->getPositionInCanvas({0, 0}).getWidth(),
                  c.leftWidth + 100 * container->getNumParameters() + 20);

        DspNetworkGraph graph(n);
        runMessages();
        auto* cc = dynamic_cast<ContainerComponent*>(graph.getComponent(container));
        ASSERT_NE(cc, nullptr);
        auto& strip = cc->getParameterComponent();
        ASSERT_NE(strip.leftComponent, nullptr);
        EXPECT_EQ(strip.leftComponent->getWidth(), c.leftWidth);
        ASSERT_EQ(strip.getNumKnobs(), container->getNumParameters());

        // A strip that is too narrow would show up here as a last knob of less than 100 pixels.
        for (int i = 0; i < strip.getNumKnobs(); ++i)
            EXPECT_EQ(strip.getKnob(i)->getWidth(), 100) << "knob " << i << " is not cut";
    }
}

TEST_F(GraphToolbarTest, SwappingTheOrientationBringsTheContainerIntoView)
{
    auto* n = makeChain();
    auto* inner = n->getNodeWithId("inner");
    juce::ValueTree property(PropertyIds::Property);
    property.setProperty(ID, IsVertical.toString(), nullptr);
    property.setProperty(Value, true, nullptr);
    inner->getPropertyTree().addChild(property, -1, nullptr);
    // Reads the property on each call, so the same lambda serves before and after a swap.
    auto vertical = [inner] { return static_cast<bool>(inner->getNodeProperty(IsVertical)); };
    const bool wasVertical = vertical();

    {
        // the graph goes before the deferred step runs
        runa::ZoomableViewport vp(new DspNetworkGraph(n));
        // The viewport and its graph are destroyed at the end of this block, while the deferred
        // step is still queued. The swap itself must survive that, as the check after the loop run
        // shows.
        n->addToSelection(inner, 0);
        EXPECT_TRUE(
            DspNetworkGraph::Actions::swapOrientation(*dynamic_cast<DspNetworkGraph*>(vp.getContentComponent())));
    }

    runMessages();
    EXPECT_NE(vertical(), wasVertical);

    runa::ZoomableViewport vp(new DspNetworkGraph(n));
    vp.setSize(900, 700);
    auto* graph = dynamic_cast<DspNetworkGraph*>(vp.getContentComponent());
    runMessages();
    // Taken after the first layout, to prove below that the swap really changed the zoom.
    const auto zoomBefore = vp.getZoomFactor();

    n->getSelection().deselectAll();
    n->addToSelection(inner, 0);
    // Swaps a second time, which returns to the orientation the test began with.
    EXPECT_TRUE(DspNetworkGraph::Actions::swapOrientation(*graph));
    runMessages();
    EXPECT_EQ(vertical(), wasVertical);

    // Looked up after the loop run, because the rebuild replaces the component and an earlier
    // pointer would be stale.
    auto* nc = graph->getComponent(inner);
    ASSERT_NE(nc, nullptr);
    const auto r = graph->getLocalArea(nc, nc->getLocalBounds());
    // The factor that fits the component into 900 by 700, kept between 0.25 and 3. For 600 by 200
    // the candidates are 3, 1.5 and 3.5, so 1.5 is used; for 100 by 100 the upper limit of 3
    // applies.
    const auto expected =
        juce::jmax(0.25f, juce::jmin(3.0f, 900.0f / (float)r.getWidth(), 700.0f / (float)r.getHeight()));
    // Without this, the next check could pass even if no zoom had taken place.
    EXPECT_NE(zoomBefore, expected);
    EXPECT_FLOAT_EQ(vp.getZoomFactor(), expected) << "zoomed to the rebuilt component";
    EXPECT_TRUE(vp.getLocalBounds().contains(vp.getLocalArea(nc, nc->getLocalBounds()).getCentre()));
}

// The count is length / 12, rounded with halves to the even number: 30 / 12 = 2.5 gives 2 and 42 /
// 12 = 3.5 gives 4. Short and empty lines still get one arrow, and a width of zero gives none.
TEST(GraphSignalArrows, OneArrowPerTwelvePixelsHalvesToEven)
{
    const struct
    {
        float length, width;
        int arrows;
    } cases[] = {{36.0f, 4.0f, 3}, {30.0f, 4.0f, 2}, {42.0f, 4.0f, 4},
                 {5.0f, 4.0f, 1},  {0.0f, 4.0f, 1},  {36.0f, 0.0f, 0}};

    for (const auto& c : cases)
    {
        juce::Path p;
        ContainerComponent::addSignalArrows(p, {10.0f, 10.0f, 10.0f, 10.0f + c.length}, 0.0f, c.width);
        int triangles = 0;

        // Each arrow is a sub-path of its own, so counting the starts counts the arrows.
        for (juce::Path::Iterator it(p); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++triangles;

        EXPECT_EQ(triangles, c.arrows) << c.length << " pixels";

        if (c.arrows > 0 && c.length > 0.0f)
        {
            // The line runs downwards from y = 10, so the lowest point of the path must not pass
            // its end. The 0.01 allows for float rounding.
            EXPECT_LE(p.getBounds().getBottom(), 10.0f + c.length + 0.01f) << "tips stay on the line";
        }
    }

    // the phase moves the arrows along, wrapping at the end
    juce::Path still, moved;
    ContainerComponent::addSignalArrows(still, {0.0f, 0.0f, 0.0f, 36.0f}, 0.0f, 4.0f);
    ContainerComponent::addSignalArrows(moved, {0.0f, 0.0f, 0.0f, 36.0f}, 0.25f, 4.0f);
    EXPECT_NE(still.getBounds(), moved.getBounds());
}

TEST_F(GraphToolbarTest, PropertyChangesResizeOrRebuildAndDeferredStepsOutliveNothing)
{
    juce::ValueTree clones(Nodes);
    clones.addChild(node("container.chain", "c1", {node("test.gain", "x1")}), -1, nullptr);
    clones.addChild(node("container.chain", "c2", {node("test.gain", "x2")}), -1, nullptr);
    auto clone = node("container.clone", "c");
    clone.addChild(clones, -1, nullptr);
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g1"), clone})));

    // Held by a unique_ptr so that the graph can be destroyed in the middle of the test, before
    // the network.
    auto graph = std::make_unique<DspNetworkGraph>(n);
    runMessages();

    const struct
    {
        const char* nodeId;
        juce::Identifier property;
        bool rebuilds;
    } cases[] = {
        {"g1", ShowParameters, false}, {"g1", Folded, false}, {"c", ShowClones, true}, {"c", DisplayedClones, true}};

    for (const auto& c : cases)
    {
        const auto before = graph->getNumRebuilds();
        auto t = n->getNodeWithId(c.nodeId)->getValueTree();
        // ValueTree reports a property only when its value differs, so flags are inverted. The
        // clone range is text and gets "2" instead.
        t.setProperty(c.property, c.property == DisplayedClones ? juce::var("2") : juce::var(!(bool)t[c.property]),
                      nullptr);
        runMessages();
        // Comparing with the count from before the change also catches a property that triggers
        // two rebuilds.
        EXPECT_EQ(graph->getNumRebuilds(), before + (c.rebuilds ? 1 : 0)) << c.property.toString();
    }

    // a breadcrumb posts its step; the graph goes before it runs
    graph->setCurrentRootNode(n->getNodeWithId("c"), false, false);
    runMessages();
    ASSERT_FALSE(graph->getBreadcrumbs().isEmpty());
    // The last breadcrumb belongs to the root, as the list runs from the shown container upwards.
    // Its release posts the root change and returns.
    graph->getBreadcrumbs().getLast()->mouseUp(clickOn(*graph->getBreadcrumbs().getLast()));
    // Destroys the graph and the clicked breadcrumb with the step still queued, so that step must
    // check that its graph exists before it uses it.
    graph.reset();
    runMessages();
    SUCCEED() << "the deferred root change found no graph and did nothing";
}

TEST_F(GraphToolbarTest, DroppingOnTheBypassButtonConnectsItAndHidesTheButton)
{
    juce::ValueTree macro(PropertyIds::Parameter);
    macro.setProperty(ID, "Macro", nullptr);
    macro.addChild(juce::ValueTree(Connections), -1, nullptr);
    juce::ValueTree parameters(Parameters);
    parameters.addChild(macro, -1, nullptr);
    auto root = node("container.chain", "net", {node("container.soft_bypass", "sb", {node("test.gain", "g1")})});
    root.addChild(parameters, -1, nullptr);
    auto* n = make(network("net", root));

    DspNetworkGraph graph(n);
    runMessages();

    // the canvas may rebuild after a connection: look the header up each time
    auto findHeader = [&]() -> NodeComponent::Header*
    {
        // The header is found by type among the node component's children. Null is returned if the
        // node has no component or the component has no header.
        if (auto* nc = graph.getComponent(n->getNodeWithId("sb")))
            for (auto* c : nc->getChildren())
                if (auto* h = dynamic_cast<NodeComponent::Header*>(c))
                    return h;

        return nullptr;
    };

    auto* header = findHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->powerButton.isVisible());

    auto* description = new juce::DynamicObject();
    description->setProperty(ID, "net");
    description->setProperty(ParameterId, "Macro");
    // The var owns the description from here on, and the copies in the drag details share it.
    const juce::var source(description);
    const auto onButton = header->powerButton.getBounds().getCentre();
    const juce::Point<int> elsewhere(header->getWidth() / 2, header->getHeight() / 2);
    // A handle on the macro's live connection list, so a drop shows up here without another
    // lookup.
    auto connections = macro.getChildWithName(Connections);

    ASSERT_TRUE(header->isInterestedInDragSource({source, nullptr, onButton}));

    const struct
    {
        const char* name;
        juce::Point<int> enter;
        bool exitFirst;
        // The total after the drop, not the number added. The connecting case therefore has to
        // stay last.
        int connectionsAfterDrop;
    } cases[] = {{"dropped beside the button", elsewhere, false, 0},
                 {"left the header, then dropped", onButton, true, 0},
                 {"dropped on the button", onButton, false, 1}};

    for (const auto& c : cases)
    {
        header->itemDragEnter({source, nullptr, c.enter});
        EXPECT_EQ(header->isHoveringOverBypass, c.enter == onButton) << c.name;

        if (c.exitFirst)
        {
            // The drop position is still on the button in this case, yet nothing may be connected:
            // the hover state decides, and leaving the header cleared it.
            header->itemDragExit({source, nullptr, c.enter});
            EXPECT_FALSE(header->isHoveringOverBypass) << c.name;
        }

        // A drop also ends the hover state, whether it connected something or not, so the next
        // case starts clean.
        header->itemDropped({source, nullptr, c.enter});
        EXPECT_FALSE(header->isHoveringOverBypass) << c.name;
        EXPECT_EQ(connections.getNumChildren(), c.connectionsAfterDrop) << c.name;
    }

    runMessages();
    // The loop run may have rebuilt the canvas and deleted the old header, so the pointer is
    // renewed before it is used.
    ASSERT_NE(header = findHeader(), nullptr);
    EXPECT_FALSE(header->powerButton.isVisible()) << "a driven bypass hides its button";

    // Edits the tree directly, without the editor, so the button's return must come from watching
    // the connections.
    connections.removeAllChildren(nullptr);
    runMessages();
    ASSERT_NE(header = findHeader(), nullptr);
    EXPECT_TRUE(header->powerButton.isVisible()) << "removing the connection shows it again";
}

} // namespace
} // namespace test
} // namespace weavenet
