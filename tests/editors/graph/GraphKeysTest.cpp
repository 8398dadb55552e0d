/*
 * Drives the graph editor through key presses, clicks and drags, and checks the results in the
 * network's value trees, its selection and the state of the components. The fixture builds a small
 * network with one macro and three gains; a test then wraps it in a DspNetworkGraph, lets pending
 * messages run and sends input straight to a component. Many tests walk a table of cases whose
 * rows share one network, so the state left by one row is the starting point of the next. Dialogs
 * are answered by a scripted presenter that the test sets up before the action that prompts.
 */
#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/MacroParameterSlider.h"
#include "editors/graph/NodeComponent.h"
#include "editors/graph/ParameterSlider.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;
using K = juce::KeyPress;

// Serves as both the graph's parent component and the holder of its key mappings. The default File
// names no file on disk.
struct KeyWindow : public juce::Component, public runa::TopLevelWindowWithKeyMappings
{
    juce::File getKeyPressSettingFile() const override { return {}; }
};

/** Answers the bookmark name prompt. */
class NamePresenter : public runa::test::ScriptedDialogPresenter
{
public:
    // The three prompt arguments are ignored, so a test controls the answer by setting name
    // beforehand. An empty name stands for an empty answer.
    juce::String askForText(const juce::String&, const juce::String&, const juce::String&) override { return name; }
    juce::String name = "first";
};

/** A chain whose macro "Macro" drives three gains. */
class GraphKeysTest : public NetworkTest
{
protected:
    // Builds the tree with a null undo manager throughout and enables undo only at the end, so
    // none of the set-up edits can be undone by a test. The macro's range is 0..1, which the range
    // mismatch test relies on.
    DspNetwork* makeNetwork()
    {
        auto root =
            node("container.chain", "net", {node("test.gain", "g1"), node("test.gain", "g2"), node("test.gain", "g3")});
        root.setProperty(ShowParameters, true, nullptr);

        juce::ValueTree connections(Connections);

        for (auto id : {"g1", "g2", "g3"})
        {
            // A ValueTree can have only one parent, so each target needs a Connection of its own.
            // The order g1, g2, g3 makes g1 the first target.
            juce::ValueTree c(Connection);
            c.setProperty(NodeId, id, nullptr);
            c.setProperty(ParameterId, "Gain", nullptr);
            connections.addChild(c, -1, nullptr);
        }

        juce::ValueTree macro(PropertyIds::Parameter);
        macro.setProperty(ID, "Macro", nullptr);
        macro.setProperty(MinValue, 0.0, nullptr);
        macro.setProperty(MaxValue, 1.0, nullptr);
        macro.addChild(connections, -1, nullptr);
        juce::ValueTree parameters(Parameters);
        parameters.addChild(macro, -1, nullptr);
        root.addChild(parameters, -1, nullptr);

        auto* n = make(network("net", root));
        n->setEnableUndoManager(true);
        return n;
    }

    // Dispatches messages for up to 30 ms, so that work posted to the message thread, such as a
    // click from triggerClick, has happened before a test looks at the outcome.
    static void runMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }

    // Depth-first search that includes c itself and stops at the first match; null when the
    // subtree has none, which callers assert against.
    static MacroParameterSlider* findMacro(juce::Component& c)
    {
        if (auto* m = dynamic_cast<MacroParameterSlider*>(&c))
            return m;

        for (auto* child : c.getChildren())
            if (auto* m = findMacro(*child))
                return m;

        return nullptr;
    }

    // Ids come in the order of the selection, so a test that doesn't care about order has to sort
    // them. Entries that yield a null node are skipped.
    juce::StringArray selectedIds(DspNetwork* n) const
    {
        juce::StringArray ids;

        for (auto& w : n->getSelection().getItemArray())
            if (auto* s = w.get())
                ids.add(s->getId());

        return ids;
    }

    // GoogleTest makes a new fixture for each test, so the answer starts as "first" again whatever
    // an earlier test set.
    NamePresenter presenter;
};

TEST_F(GraphKeysTest, KeysReachTheActionsThroughTheWindowsMapping)
{
    auto* n = makeNetwork();
    auto* g1 = n->getNodeWithId("g1");
    KeyWindow window;
    window.setSize(800, 600);
    auto graph = std::make_unique<DspNetworkGraph>(n);
    // The graph has no parent yet, so there is no mapping to look 'f' up in. The same key is
    // handled once the graph sits in the window.
    EXPECT_FALSE(graph->keyPressed(K('f'))) << "no command matches outside a key-mapping window";
    window.addAndMakeVisible(*graph);
    // Checks that the lookup finds the mapping through the graph's parent, as the key cases below
    // would otherwise all fail for that one reason.
    ASSERT_TRUE(runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(graph.get(), "wnet_fold").isValid());

    const auto cmd = juce::ModifierKeys::commandModifier;

    // The rows depend on their order: "fold again" reverts "fold", and "deselect" empties the
    // selection so that the last 'f' has nothing to act on and is reported as not handled. The
    // predicates capture by reference and run after the key press, so they read the new state.
    const struct
    {
        const char* name;
        K key;
        bool handled;
        std::function<bool()> happened;
    } cases[] = {
        {"fold", K('f'), true, [&] { return (bool)g1->getValueTree()[Folded]; }},
        {"fold again", K('f'), true, [&] { return !(bool)g1->getValueTree()[Folded]; }},
        {"bypass", K('q'), true, [&] { return g1->isBypassed(); }},
        {"cables", K('c'), true, [&] { return !graph->showCables; }},
        {"bookmark", K(K::F11Key, cmd, 0), true,
         [&] { return n->getValueTree().getChildWithName(Bookmarks).getChild(0)[ID].toString() == "first"; }},
        {"unknown", K('x'), false, [] { return true; }},
        {"deselect", K(K::escapeKey), true, [&] { return n->getSelection().getNumSelected() == 0; }},
        {"fold without selection", K('f'), false, [&] { return !(bool)g1->getValueTree()[Folded]; }},
    };

    // Fold and bypass are checked on g1, so it has to be selected before the first row.
    n->addToSelection(g1, 0);

    for (const auto& c : cases)
    {
        EXPECT_EQ(graph->keyPressed(c.key), c.handled) << c.name;
        EXPECT_TRUE(c.happened()) << c.name;
    }

    // a remapped command follows the window's mapping
    auto& mappings = window.getKeyMappings();
    const auto commands = mappings.getCommandManager().getCommandsInCategory("Weavenet");
    // Zero is not a valid JUCE command id, so it marks "not found" for the assertion after the
    // loop.
    juce::CommandID foldCommand = 0;

    // Finds the command by its current key instead of a fixed id; this has to happen before the
    // key is cleared.
    for (auto id : commands)
        if (mappings.getKeyPressesAssignedToCommand(id).contains(K('f')))
            foldCommand = id;

    ASSERT_NE(foldCommand, 0);
    // Without clearing first, 'f' would stay assigned next to 'k' and the check that it is no
    // longer handled would fail.
    mappings.clearAllKeyPresses(foldCommand);
    mappings.addKeyPress(foldCommand, K('k'));
    // Escape emptied the selection above. With g1 selected again, an unhandled 'f' can only come
    // from the mapping and not from a missing selection.
    n->addToSelection(g1, 0);
    EXPECT_FALSE(graph->keyPressed(K('f')));
    EXPECT_TRUE(graph->keyPressed(K('k')));
    EXPECT_TRUE((bool)g1->getValueTree()[Folded]);

    // addAndMakeVisible doesn't take ownership; the unique_ptr still owns the graph, so it is only
    // detached here.
    window.removeChildComponent(graph.get());
}

TEST_F(GraphKeysTest, F11OnANetworkParameterSelectsItsTargets)
{
    auto* n = makeNetwork();
    DspNetworkGraph graph(n);
    runMessages();
    auto* macro = findMacro(graph);
    ASSERT_NE(macro, nullptr);

    // Selecting the root first shows that F11 replaces the selection: "net" must be absent from
    // the ids afterwards.
    n->addToSelection(n->getRootNode(), 0);
    EXPECT_TRUE(macro->keyPressed(K(K::F11Key)));
    auto ids = selectedIds(n);
    // Sorted because the test is about which nodes are selected, not in what order.
    ids.sort(false);
    EXPECT_EQ(ids.joinIntoString(","), "g1,g2,g3");
}

TEST_F(GraphKeysTest, TheMismatchQuestionCopiesTheFirstTargetsRange)
{
    auto* n = makeNetwork();
    auto* target = n->getNodeWithId("g1")->getParameterFromName("Gain");
    ASSERT_NE(target, nullptr);
    runa::ParameterRange wide(0.0, 10.0);
    // A ValueTree is a handle to shared data, so storing the range through this copy changes g1's
    // parameter itself. g2 and g3 keep their range for now.
    auto targetTree = target->getTreeData();
    runa::ParameterRange::storeToValueTree(targetTree, wide, nullptr);

    DspNetworkGraph graph(n);
    runMessages();
    auto* macro = findMacro(graph);
    ASSERT_NE(macro, nullptr);
    // The check is called directly, so the warning reflects the range stored above without waiting
    // for an update.
    macro->checkAllTargets();
    ASSERT_TRUE(macro->getWarningButton().isVisible()) << "0..1 against 0..10";

    // Also a shared handle: later reads through it see the range that the button's action writes,
    // so it needn't be fetched again.
    const auto macroTree = n->getRootNode()->getParameterTree().getChild(0);

    // Cancel comes first because it must leave the maximum at 1; after OK it is 10 and a cancelled
    // copy could no longer be told from an accepted one.
    presenter.okCancelAnswer = false;
    macro->getWarningButton().triggerClick();
    // triggerClick only posts the click, so the question is asked while messages run, not in the
    // line above.
    runMessages();
    EXPECT_EQ(presenter.okCancelTitle, "Range mismatch");
    EXPECT_TRUE(presenter.okCancelText.startsWith("Do you want to copy the range of the first target"));
    EXPECT_DOUBLE_EQ((double)macroTree[MaxValue], 1.0) << "Cancel keeps the range";

    presenter.okCancelAnswer = true;
    macro->getWarningButton().triggerClick();
    runMessages();
    EXPECT_DOUBLE_EQ((double)macroTree[MaxValue], 10.0);

    // once every target has the copied range the warning goes
    for (auto id : {"g2", "g3"})
    {
        // The macro now has 0..10 as g1 does, but g2 and g3 don't yet. Giving them the same range
        // removes the last differences.
        auto t = n->getNodeWithId(id)->getParameterFromName("Gain")->getTreeData();
        runa::ParameterRange::storeToValueTree(t, wide, nullptr);
    }

    macro->checkAllTargets();
    EXPECT_FALSE(macro->getWarningButton().isVisible());
}

TEST_F(GraphKeysTest, UndoTakesBothCasesAndRedoOnlyTheKeyCodeY)
{
    auto* n = makeNetwork();
    auto* g1 = n->getNodeWithId("g1");
    DspNetworkGraph graph(n);
    auto& um = *n->getUndoManager();
    const auto cmd = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    // The rows step through one undo history: undo unfolds, redo folds, undo unfolds again. At the
    // lower case 'y' a redo is therefore still available, and foldedAfter staying false proves
    // that the key didn't trigger it.
    const struct
    {
        const char* name;
        K key;
        bool handled, foldedAfter;
    } cases[] = {
        {"Ctrl+z", K('z', cmd, 0), true, false},
        {"Ctrl+Y", K('Y', cmd, 0), true, true},
        {"Ctrl+Z", K('Z', cmd, 0), true, false},
        {"Ctrl+y", K('y', cmd, 0), false, false},
        {"Shift+Delete", K(K::deleteKey, shift, 0), false, false},
        {"Shift+Up", K(K::upKey, shift, 0), false, false},
    };

    n->addToSelection(g1, 0);
    // The new transactions before and after the change make the fold a single undo step of its
    // own. Unlike the other tests, the property is set with the undo manager, or there would be
    // nothing to undo.
    um.beginNewTransaction();
    g1->getValueTree().setProperty(Folded, true, &um);
    um.beginNewTransaction();

    for (const auto& c : cases)
    {
        EXPECT_EQ(graph.keyPressed(c.key), c.handled) << c.name;
        EXPECT_EQ((bool)g1->getValueTree()[Folded], c.foldedAfter) << c.name;
        // Holds for handled and unhandled keys alike: neither undo and redo nor the Shift keys may
        // drop g1 from the selection.
        EXPECT_TRUE(n->getSelection().isSelected(g1)) << c.name;
    }

    EXPECT_TRUE(n->isInRootContainer(g1)) << "Shift+Delete deletes nothing";
}

TEST_F(GraphKeysTest, BookmarksOverwriteAnExistingNameAndAppendANewOne)
{
    auto* n = makeNetwork();
    // Looks the child up on each call, since the Bookmarks tree needn't exist before the first
    // bookmark. An invalid tree has no children, so counting is still fine.
    auto bookmarks = [n] { return n->getValueTree().getChildWithName(Bookmarks); };

    // The index is the bookmark's position, or -1 when the name is empty and nothing is added. The
    // third row reuses "first": it returns 0, the count stays 2, and the stored selection changes
    // from "g1" to "g3".
    const struct
    {
        const char* name;
        juce::StringArray selection;
        int index, count;
    } cases[] = {
        {"first", {"g1"}, 0, 1},
        {"second", {"g2", "g3"}, 1, 2},
        {"first", {"g3"}, 0, 2},
        {"", {"g1"}, -1, 2},
    };

    for (const auto& c : cases)
    {
        n->getSelection().deselectAll();

        // The command modifier adds to the selection instead of replacing it, so the second row
        // ends with both nodes and is stored as "g2;g3", in the order they were added.
        for (const auto& id : c.selection)
            n->addToSelection(n->getNodeWithId(id), juce::ModifierKeys::commandModifier);

        presenter.name = c.name;
        EXPECT_EQ(DspNetworkGraph::Actions::addBookmark(*n), c.index) << c.name;
        EXPECT_EQ(bookmarks().getNumChildren(), c.count) << c.name;

        // With -1 there is no bookmark to read; the unchanged count has already covered that row.
        if (c.index >= 0)
        {
            EXPECT_EQ(bookmarks().getChild(c.index)[Value].toString(), c.selection.joinIntoString(";")) << c.name;
        }
    }
}

TEST_F(GraphKeysTest, FoldingTheUnselectedCrossFadesOnlyUpToThirtyNodes)
{
    const struct
    {
        int numChildren; // plus the root
        // The limit counts the root too: 29 children make 30 nodes and still fade, 30 children
        // make 31 and fold without a snapshot.
        bool snapshot;
    } cases[] = {{29, true}, {30, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numChildren + 1);
        // The child count goes into the name, so the two passes make separate networks, net29 and
        // net30.
        auto root = node("container.chain", "net" + juce::String(c.numChildren));
        juce::ValueTree nodes(Nodes);

        for (int i = 0; i < c.numChildren; ++i)
            nodes.addChild(node("test.gain", "g" + juce::String(i)), -1, nullptr);

        root.addChild(nodes, -1, nullptr);
        auto* n = make(network("net" + juce::String(c.numChildren), root));
        runa::ZoomableViewport vp(new DspNetworkGraph(n));
        vp.setSize(800, 600);
        // The graph was handed to the viewport, so the test gets it back from there rather than
        // keeping a pointer of its own.
        auto& graph = *dynamic_cast<DspNetworkGraph*>(vp.getContentComponent());
        runMessages();

        n->addToSelection(n->getNodeWithId("g0"), 0);
        EXPECT_TRUE(DspNetworkGraph::Actions::foldUnselectedNodes(graph));
        // Must be read before any messages run, while the fade is still at its start. Without a
        // snapshot the canvas is never hidden.
        EXPECT_EQ(graph.isVisible(), !c.snapshot) << "the snapshot hides the canvas while it fades";
        EXPECT_TRUE((bool)n->getNodeWithId("g1")->getValueTree()[Folded]);

        // Far longer than runMessages, to give the fade time to end. In the 31-node case the graph
        // was visible all along and just has to stay so.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(400);
        EXPECT_TRUE(graph.isVisible()) << "the zoom ends the fade";
    }
}

/** net: a, box (b, c), d. */
class GraphArrowKeysTest : public GraphKeysTest
{
};

// Down visits the nodes in the order a, box, b, c, d, and up goes back the same way, ending at the
// root "net". So up from d enters the box at its last child c, while up from b leads to the box
// itself. A folded box is passed over as one step: down goes straight to d.
TEST_F(GraphArrowKeysTest, ArrowsWalkIntoOutOfAndPastNestedContainers)
{
    auto* n =
        make(network("net", node("container.chain", "net",
                                 {node("test.gain", "a"),
                                  node("container.chain", "box", {node("test.gain", "b"), node("test.gain", "c")}),
                                  node("test.gain", "d")})));
    DspNetworkGraph graph(n);
    runMessages();

    const struct
    {
        const char* from;
        int key;
        const char* to; // null: not handled, the selection stays
        bool foldBox = false;
    } cases[] = {
        {"a", K::downKey, "box"},   {"box", K::downKey, "b"},   {"b", K::downKey, "c"},         {"c", K::downKey, "d"},
        {"d", K::downKey, nullptr}, {"d", K::upKey, "c"},       {"b", K::upKey, "box"},         {"box", K::upKey, "a"},
        {"a", K::upKey, "net"},     {"net", K::upKey, nullptr}, {"box", K::downKey, "d", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.from) + (c.key == K::upKey ? " up" : " down"));
        n->getSelection().deselectAll();
        n->addToSelection(n->getNodeWithId(c.from), 0);
        // Set in every pass, to false as well, so a row doesn't depend on the fold state left by
        // the one before.
        n->getNodeWithId("box")->getValueTree().setProperty(Folded, c.foldBox, nullptr);

        EXPECT_EQ(graph.keyPressed(K(c.key)), c.to != nullptr);
        // For a null target the expected selection is the starting node, so an unhandled arrow
        // must also leave the selection alone.
        EXPECT_EQ(selectedIds(n), juce::StringArray(c.to != nullptr ? c.to : c.from));

        if (c.to != nullptr)
        {
            EXPECT_FALSE((bool)n->getNodeWithId(c.to)->getValueTree()[Folded]) << "the new selection is unfolded";
        }
    }
}

TEST_F(GraphKeysTest, DoubleClicksShowAHiddenSourceFirstThenDisconnect)
{
    // the root's macro drives m1 while the root hides its parameters; "lfo" inside the folded "box" drives m2
    auto box = node("container.chain", "box", {node("control.pma", "lfo")});
    // Hides "lfo", the source for m2. The source for m1 is hidden in another way: the root never
    // gets ShowParameters, and a missing property reads as false.
    box.setProperty(Folded, true, nullptr);
    auto root = node("container.chain", "dc", {box, node("math.mul", "m1"), node("math.mul", "m2")});
    juce::ValueTree macro(PropertyIds::Parameter);
    macro.setProperty(ID, "Macro", nullptr);
    // The macro starts with an empty connection list, which addConnectionFrom fills below. The
    // handle is kept because bypassDriven reads the same list later.
    macro.addChild(juce::ValueTree(Connections), -1, nullptr);
    juce::ValueTree parameters(Parameters);
    parameters.addChild(macro, -1, nullptr);
    root.addChild(parameters, -1, nullptr);
    auto* n = make(network("dc", root));
    n->setEnableUndoManager(true);
    // A macro is addressed as node and parameter, "dc.Macro", whereas the modulation node is named
    // by its id alone.
    n->getNodeWithId("m1")->getParameterFromName("Value")->addConnectionFrom("dc.Macro");
    n->getNodeWithId("m2")->getParameterFromName("Value")->addConnectionFrom("lfo");

    DspNetworkGraph graph(n);
    runMessages();

    // Makes a mouse event with a click count of 2 at p, in the coordinates of c. It is passed
    // directly to mouseDoubleClick, so no real pointer position is involved.
    auto at = [](juce::Component& c, juce::Point<int> p)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), p.toFloat(),
                                juce::Time::getCurrentTime(), 2, false);
    };

    const struct
    {
        const char* target;
        std::function<bool()> sourceShown;
    } cases[] = {
        {"m1", [&] { return (bool)n->getRootNode()->getValueTree()[ShowParameters]; }},
        {"m2", [&] { return !(bool)n->getNodeWithId("box")->getValueTree()[Folded]; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        auto* p = n->getNodeWithId(c.target)->getParameterFromName("Value");
        // Both preconditions matter: without a connection the second double click has nothing to
        // remove, and with a visible source the first would have nothing to show.
        ASSERT_TRUE((bool)p->getTreeData()[Automated]);
        ASSERT_FALSE(c.sourceShown());

        // Looks the knob up anew each time, since showing a source can change the component tree
        // and a pointer kept from the first click might be stale. A failed ASSERT in here leaves
        // only the lambda, not the whole test.
        auto doubleClick = [&]
        {
            runMessages();
            auto* nc = graph.getComponent(n->getNodeWithId(c.target));
            ASSERT_NE(nc, nullptr);
            ParameterSlider* knob = nullptr;
            // A std::function so that the lambda can call itself. The parameter is picked by the
            // slider's name, "Value".
            std::function<void(juce::Component&)> visit = [&](juce::Component& comp)
            {
                if (auto* s = dynamic_cast<ParameterSlider*>(&comp); s != nullptr && s->getName() == "Value")
                    knob = s;

                for (auto* child : comp.getChildren())
                    visit(*child);
            };
            visit(*nc);
            ASSERT_NE(knob, nullptr);
            knob->mouseDoubleClick(at(*knob, knob->getLocalBounds().getCentre()));
            runMessages();
        };

        doubleClick();
        EXPECT_TRUE(c.sourceShown());
        EXPECT_TRUE((bool)p->getTreeData()[Automated]) << "a hidden source is shown first";

        // The same gesture now disconnects, because the first one has made the source visible.
        doubleClick();
        EXPECT_FALSE((bool)p->getTreeData()[Automated]);
        EXPECT_FALSE(p->findConnectionSourceTree().isValid());
    }

    // a header's double click folds its node; on the power button it frees the bypass instead
    auto* m1 = n->getNodeWithId("m1");
    auto* header = &graph.getComponent(m1)->getHeader();
    header->mouseDoubleClick(at(*header, {header->getWidth() / 2, header->getHeight() / 2}));
    EXPECT_TRUE((bool)m1->getValueTree()[Folded]);

    // Unfolded again so that the final check can show that the click on the power button didn't
    // fold the node.
    m1->getValueTree().setProperty(Folded, false, nullptr);
    // Searches the macro's connections for one that targets the bypass of m1. Comparing the
    // parameter id as well keeps a connection to another parameter of m1 from counting.
    auto bypassDriven = [&]
    {
        bool driven = false;

        for (const auto& c : macro.getChildWithName(Connections))
            driven |= c[NodeId].toString() == "m1" && c[ParameterId].toString() == Bypassed.toString();

        return driven;
    };

    // DynamicObject is reference counted, and the var made from it below takes a reference, so it
    // needs no delete.
    auto* bypassSource = new juce::DynamicObject();
    bypassSource->setProperty(ID, "dc");
    bypassSource->setProperty(ParameterId, "Macro");
    m1->connectToBypass(juce::var(bypassSource));
    runMessages();
    ASSERT_TRUE(bypassDriven());
    // Fetched again because messages ran since the last use and the component may have been
    // replaced.
    header = &graph.getComponent(m1)->getHeader();
    header->mouseDoubleClick(at(*header, header->powerButton.getBounds().getCentre()));
    runMessages();
    EXPECT_FALSE(bypassDriven());
    EXPECT_FALSE((bool)m1->getValueTree()[Folded]);
}

TEST_F(GraphKeysTest, OnlyModulationSourcesDraggingDraggersParameterCrumbsAndOutputsStartACable)
{
    // JUCE looks for a DragAndDropContainer among the parents of a dragged component, so the macro
    // slider is placed inside one.
    struct DragHost : public juce::Component, public juce::DragAndDropContainer
    {
    };

    struct Output : public juce::Component, public MultiOutputDragSource
    {
        // No node is needed: the check below accepts the component for its type alone.
        NodeBase* getNode() const override { return nullptr; }
        int getOutputIndex() const override { return 0; }
        int getNumOutputs() const override { return 2; }
    };

    auto* n = makeNetwork();
    DspNetworkGraph graph(n);
    DragHost host;
    MacroParameterSlider macro(n->getRootNode(), 0);
    host.addAndMakeVisible(macro);

    // The dragger is a direct child of the slider, so a flat loop is enough to find it.
    MacroParameterSlider::Dragger* dragger = nullptr;

    for (auto* c : macro.getChildren())
        if (auto* d = dynamic_cast<MacroParameterSlider::Dragger*>(c))
            dragger = d;

    ASSERT_NE(dragger, nullptr);

    ModulationSourceBaseComponent source(nullptr);
    Output output;
    DspNetworkGraph::BreadcrumbButton plainCrumb(graph, n->getRootNode(), false);
    DspNetworkGraph::BreadcrumbButton parameterCrumb(graph, n->getRootNode(), false);
    // The two crumbs differ only in this index, so it alone accounts for one being a cable source
    // and the other not.
    parameterCrumb.parameterIndex = 0;
    juce::Component plain;

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent drag(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                dragger, dragger, now, {}, now, 1, false);

    // Checked before any drag starts, which is why the dragger is expected to be no source here.
    // The last row covers a null component, which must give false.
    const struct
    {
        const char* name;
        const juce::Component* component;
        bool source;
    } idle[] = {{"modulation source", &source, true},
                {"multi-output", &output, true},
                {"parameter crumb", &parameterCrumb, true},
                {"plain crumb", &plainCrumb, false},
                {"resting dragger", dragger, false},
                {"other component", &plain, false},
                {"nothing", nullptr, false}};

    for (const auto& c : idle)
        EXPECT_EQ(DspNetworkGraph::isModulationDragSource(c.component), c.source) << c.name;

    // The dragger's answer depends on its state, not just its type: it counts as a source between
    // mouseDrag and mouseUp only.
    dragger->mouseDrag(drag);
    EXPECT_TRUE(macro.isDragging());
    EXPECT_TRUE(DspNetworkGraph::isModulationDragSource(dragger)) << "a dragging dragger";

    dragger->mouseUp(drag);
    EXPECT_FALSE(DspNetworkGraph::isModulationDragSource(dragger)) << "a released dragger";
}

} // namespace
} // namespace test

} // namespace weavenet
