/*
 * Checks the node graph editor against a network that a script builds inside a master effect. The
 * fixture compiles the script once per test and keeps pointers to the synth, the effect and its
 * active network. The tests put panels into floating tiles or construct a graph directly, change
 * value trees or the selection, and compare the components with the network. Component updates can
 * arrive through the message loop or the shared UI clock, so a test pumps the loop before it looks
 * at the result. Undo is enabled after the script has run, which makes the script's tree the state
 * that undoing leads back to.
 */
#include "editors/graph/ContainerComponent.h"
#include "editors/graph/NetworkPanel.h"
#include "editors/graph/PropertyEditor.h"
#include "editors/graph/WrapperWithMenuBar.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "tests/TemporaryFolder.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/frontend/JSONEditor.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace runa
{
namespace test
{
namespace
{

using weavenet::DspNetworkGraph;
namespace ids = weavenet::PropertyIds;

/** A script effect whose script builds a network through the interpreter. */
class GraphPanelTest : public ScriptEffectTest
{
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests use fx and network
    // without checking them again.
    void SetUp() override
    {
        synth = new TestSynth(mc.get(), "Synth", 8);
        mc->getChain().getHandler()->add(synth, nullptr);
        fx = createEffect<JavascriptMasterEffect>("ScriptFX", "Script FX1", synth);
        ASSERT_NE(fx, nullptr);
        synth->getEffectChain()->getHandler()->add(fx, nullptr);
        mc->prepareToPlay(44100.0, BlockSize);

        // The arguments are the node type, the new id and the id of the parent. g1, g2 and inner
        // therefore sit directly in net, while g3 is one level deeper, and inner has to be created
        // before g3 can name it.
        ASSERT_TRUE(compile(*fx, {{0, "const var n = Engine.createDspNetwork(\"net\");\n"
                                      "n.createAndAdd(\"test.gain\", \"g1\", \"net\");\n"
                                      "n.createAndAdd(\"test.gain\", \"g2\", \"net\");\n"
                                      "n.createAndAdd(\"container.chain\", \"inner\", \"net\");\n"
                                      "n.createAndAdd(\"test.gain\", \"g3\", \"inner\");"}})
                        .wasOk());

        network = fx->getActiveNetwork();
        ASSERT_NE(network, nullptr);
        // Enabling this before the compile would put the script's own node creation into the
        // history, and undoing everything would then go past the tree the script built.
        network->setEnableUndoManager(true);
    }

    /** The tiles' registry offers no network panels: the tile is given one. */
    template <class Panel>
    std::unique_ptr<FloatingTile> makeTile(int index = 0)
    {
        // A DynamicObject is reference counted and starts without an owner; the var passed to
        // fromDynamicObject below takes the first reference.
        auto* o = new juce::DynamicObject();
        o->setProperty("ProcessorId", "Script FX1");
        o->setProperty("Index", index);
        auto tile = std::make_unique<FloatingTile>(mc.get(), nullptr, juce::var());
        auto* panel = new Panel(tile.get());
        // The panel goes into the tile before it reads its description, so it is already attached
        // when it looks up the processor and the network index. The message loop at the end lets
        // deferred content appear before the tile is returned.
        tile->setNewContent(panel);
        panel->fromDynamicObject(juce::var(o));
        tile->setSize(800, 600);
        runMessageLoop(50);
        return tile;
    }

    // Searches depth first and starts with the component itself, so a match at the top wins over
    // one among its children. The argument must not be null, because its children are read when
    // the cast fails.
    template <class T>
    static T* findChild(juce::Component* c)
    {
        if (auto* t = dynamic_cast<T*>(c))
            return t;

        for (auto* child : c->getChildren())
            if (auto* t = findChild<T>(child))
                return t;

        return nullptr;
    }

    // The fixture never deletes these three; they are filled in by SetUp.
    TestSynth* synth = nullptr;
    JavascriptMasterEffect* fx = nullptr;
    weavenet::DspNetwork* network = nullptr;
};

} // namespace

TEST_F(GraphPanelTest, AGraphPanelShowsTheScriptsNetwork)
{
    auto tile = makeTile<weavenet::DspNetworkGraphPanel>();
    auto* panel = dynamic_cast<weavenet::DspNetworkGraphPanel*>(tile->getCurrentPanel());
    ASSERT_NE(panel, nullptr);

    juce::StringArray names;
    panel->fillIndexNames(names);
    EXPECT_EQ(names, juce::StringArray("net"));

    auto* wrapper = findChild<DspNetworkGraph::WrapperWithMenuBar>(tile.get());
    ASSERT_NE(wrapper, nullptr);
    auto* graph = wrapper->getGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->network.get(), network);
    // g3 is nested in inner, so finding its component shows that the graph builds containers
    // recursively and not just the first level.
    EXPECT_NE(graph->getComponent(network->getNodeWithId("g3")), nullptr);

    EXPECT_EQ(wrapper->getMenuItem(0)->getName(), "zoom") << "a network without compiled counterpart has no export";
    auto* fold = wrapper->findButton("foldunselected");
    ASSERT_NE(fold, nullptr);
    EXPECT_FALSE(fold->isActive()) << "no selection";
    // Undo is active although this test has edited nothing, unlike the fold button, which needs a
    // selection.
    EXPECT_TRUE(wrapper->findButton("undo")->isActive());
    EXPECT_FALSE(wrapper->findButton("error")->isActive());

    auto properties = makeTile<weavenet::NodePropertyPanel>();
    EXPECT_NE(findChild<weavenet::NodePropertyContent>(properties.get()), nullptr);
    auto faust = makeTile<weavenet::FaustEditorPanel>();
    EXPECT_EQ(findChild<weavenet::NodePropertyContent>(faust.get()), nullptr);
    EXPECT_EQ(findChild<DspNetworkGraph::WrapperWithMenuBar>(faust.get()), nullptr) << "the Faust panel shows nothing";

    // The script makes one network, so 0 is the only valid index and 3 has to leave the tile
    // without a graph.
    auto empty = makeTile<weavenet::DspNetworkGraphPanel>(3);
    EXPECT_EQ(findChild<DspNetworkGraph::WrapperWithMenuBar>(empty.get()), nullptr) << "index past the networks";
}

// The probe button is a toggle: one run enters the mode, the next leaves it and opens an editor
// for the parameters marked in between.
TEST_F(GraphPanelTest, LeavingTheProbeModeEditsTheProbedParametersInTheTilesPopup)
{
    auto tile = makeTile<weavenet::DspNetworkGraphPanel>();
    auto* wrapper = findChild<DspNetworkGraph::WrapperWithMenuBar>(tile.get());
    ASSERT_NE(wrapper, nullptr);
    auto* probe = wrapper->findButton("probe");
    ASSERT_NE(probe, nullptr);

    probe->runAction();
    EXPECT_TRUE(wrapper->getGraph()->probeSelectionEnabled);
    EXPECT_FALSE(tile->isPopupShown()) << "entering the probe mode opens nothing";

    auto* gain = network->getNodeWithId("g1")->getParameterFromName("Gain");
    // The parameter is marked while the mode is on, since leaving the mode is the moment when the
    // probed parameters are collected.
    gain->setProbed(true);
    probe->runAction();
    ASSERT_TRUE(tile->isPopupShown());
    auto* editor = findChild<JSONEditor>(tile->getCurrentPopup());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getName(), "Edit Parameter List");
    EXPECT_EQ(editor->getWidth(), 600);
    EXPECT_EQ(editor->getHeight(), 400);
    EXPECT_FALSE(editor->getCodeEditor().isReadOnly());

    // The editor holds a small script and not bare JSON: a comment line, then an object assigned
    // to data, with keys made of node id and parameter name.
    const auto text = editor->getDocument().getAllContent();
    EXPECT_TRUE(text.startsWith("// Set the properties of this object to the parameter values\nvar data = "));
    EXPECT_TRUE(text.contains("g1.Gain"));
    EXPECT_FALSE(text.contains("g2.Gain")) << "only the probed parameters";

    // a popup already shown stays the only one
    probe->runAction();
    // The second run leaves the mode while g1.Gain is still probed and so repeats the request for
    // an editor. Comparing the pointers shows that the open one was kept and not rebuilt.
    probe->runAction();
    EXPECT_EQ(findChild<JSONEditor>(tile->getCurrentPopup()), editor);

    juce::String error;
    // Errors are redirected into a local string captured by reference, so this handler is valid
    // only while the test body runs.
    editor->showError = [&error](const juce::String& m) { error = m; };
    const auto before = static_cast<double>(gain->getTreeData()[ids::Value]);

    editor->getDocument().replaceAllContent("var data = { \"g1.Gain\": ");
    // The result of apply does not tell whether the text was valid: broken text returns true as
    // well, and the failure is reported through showError with the parameter left alone.
    EXPECT_TRUE(editor->apply());
    EXPECT_TRUE(error.isNotEmpty()) << "broken text is reported";
    EXPECT_DOUBLE_EQ(static_cast<double>(gain->getTreeData()[ids::Value]), before);

    // The key is added by a second statement, so the 0.5 can only arrive if the text is evaluated
    // as a script.
    editor->getDocument().replaceAllContent("var data = {};\ndata[\"g1.Gain\"] = 0.5;");
    // Starting a transaction here makes the single undo below take back what apply did and nothing
    // from before.
    network->getUndoManager()->beginNewTransaction();
    EXPECT_TRUE(editor->apply());
    EXPECT_DOUBLE_EQ(static_cast<double>(gain->getTreeData()[ids::Value]), 0.5);
    network->getUndoManager()->undo();
    EXPECT_DOUBLE_EQ(static_cast<double>(gain->getTreeData()[ids::Value]), before);

    tile->showComponentAsPopup(nullptr, nullptr, {});
}

TEST_F(GraphPanelTest, EditsOnTheCanvasUndoToTheFirstTree)
{
    // A ValueTree is a reference to shared data, so without a deep copy this snapshot would follow
    // every edit made below.
    const auto first = network->getValueTree().createCopy();
    DspNetworkGraph graph(network);
    auto* g2 = network->getNodeWithId("g2");
    auto* inner = network->getNodeWithId("inner");

    // The bypass and fold actions take no node; both work on the network's current selection,
    // which is g2 alone.
    network->addToSelection(g2, 0);
    DspNetworkGraph::Actions::toggleBypass(graph);
    DspNetworkGraph::Actions::foldSelection(graph);

    auto* nc = graph.getComponent(inner);
    ASSERT_NE(nc, nullptr);
    // Showing the rename label must come first, because the text editor used in the next lines
    // belongs to it.
    ASSERT_TRUE(nc->getHeader().setShowRenameLabel(true));
    // The text is set silently and the return handler is called directly, so the rename runs
    // without a window or keyboard focus.
    nc->getHeader().getRenameEditor()->setText("renamed", juce::dontSendNotification);
    nc->getHeader().getRenameEditor()->onReturnKey();
    runMessageLoop(50);
    EXPECT_EQ(inner->getValueTree()[ids::Name].toString(), "renamed");

    // g2 is still selected from the first edits and would be deleted together with g1.
    network->getSelection().deselectAll();
    network->addToSelection(network->getNodeWithId("g1"), 0);
    DspNetworkGraph::Actions::deleteSelection(graph);
    runMessageLoop(50);
    EXPECT_EQ(graph.getComponent(network->getNodeWithId("g1")), nullptr);

    auto* um = network->getUndoManager();
    ASSERT_NE(um, nullptr);

    // The loop does not depend on how the bypass, fold, rename and delete steps were grouped into
    // transactions; it stops when the history is empty.
    while (um->canUndo())
        um->undo();

    // This compares types, properties and children by content. The equality operator would compare
    // references and fail for a copy.
    EXPECT_TRUE(network->getValueTree().isEquivalentTo(first));
}

// The clock can be stopped while the message loop goes on, which separates an update that waits
// for the clock's tick from one that is posted as a message.
TEST_F(GraphPanelTest, ContainerChangesArriveAtThePooledTick)
{
    auto* inner = network->getNodeWithId("inner");
    auto* clock = mc->getGlobalUIUpdater();
    ASSERT_NE(clock, nullptr);

    {
        // a change still queued when the component goes is dropped
        DspNetworkGraph graph(network);
        runMessageLoop(50);
        // With the clock stopped, the fold change stays queued until the graph is destroyed at the
        // end of this block.
        clock->suspendTimer(true);
        inner->getValueTree().setProperty(ids::Folded, true, nullptr);
    }

    // The clock now ticks with the component gone, which gives a leftover queue entry the chance
    // to reach it.
    clock->suspendTimer(false);
    runMessageLoop(100);
    // Unfolding again lets the next graph start with g3 visible in inner, which the child count of
    // 1 below relies on.
    inner->getValueTree().setProperty(ids::Folded, false, nullptr);

    DspNetworkGraph graph(network);
    runMessageLoop(50);
    auto* cc = dynamic_cast<weavenet::ContainerComponent*>(graph.getComponent(inner));
    ASSERT_NE(cc, nullptr);
    EXPECT_TRUE(cc->getUpdater().isPooled());
    ASSERT_EQ(cc->getChildNodeComponents().size(), 1);

    clock->suspendTimer(true);
    // Several changes happen between two ticks, and the last one leaves the container folded, so
    // the tick has to deliver the final state.
    for (bool folded : {true, false, true})
        inner->getValueTree().setProperty(ids::Folded, folded, nullptr);

    // Messages are handled during these 100 ms, so an update posted as a plain message would
    // already have removed the child.
    runMessageLoop(100);
    EXPECT_EQ(cc->getChildNodeComponents().size(), 1) << "nothing before the clock ticks";

    clock->suspendTimer(false);
    runMessageLoop(100);
    EXPECT_EQ(cc->getChildNodeComponents().size(), 0) << "the folded container dropped its children";
}

// With comments shown, the text lies beside or below the node; with comments hidden, a 30 by 30
// button takes its place until it is clicked. The pictures are written to disk and also measured.
TEST_F(GraphPanelTest, ACommentedNodeShowsItsCommentBoxOrItsButton)
{
    auto* g1 = network->getNodeWithId("g1");
    g1->getValueTree().setProperty(ids::Comment, "Gain **stage**\nKeeps the level", nullptr);
    runMessageLoop(50);

    struct Shown
    {
        juce::Image image;
        juce::Rectangle<int> box; // the comment area in graph coordinates
    };

    // Returns an empty box and an invalid image when the node has no component in the graph, which
    // the size checks of the callers then report.
    auto render = [&](DspNetworkGraph& graph, const char* name)
    {
        runMessageLoop(50);
        auto* nc = graph.getComponent(g1);
        auto* parent = nc != nullptr ? nc->getParentComponent() : nullptr;
        Shown s;

        if (parent == nullptr)
            return s;

        // The area starts at the node's lower left or upper right corner. For a node ending at x
        // 300 with its top at y 50, the button's area beside it would be 300, 50, 30, 30 in the
        // parent's coordinates.
        const auto h = weavenet::ContainerComponent::getHelpSize(g1);
        const auto local = g1->getHelpManager().isBelowNode()
                               ? juce::Rectangle<int>(nc->getX(), nc->getBottom(), h.getWidth(), h.getHeight())
                               : juce::Rectangle<int>(nc->getRight(), nc->getY(), h.getWidth(), h.getHeight());
        s.box = graph.getLocalArea(parent, local);
        // The image is cleared to transparent black, so places where nothing is painted count as
        // brightness 0.
        s.image = juce::Image(juce::Image::ARGB, graph.getWidth(), graph.getHeight(), true);
        {
            // The inner block destroys the graphics context before the image is encoded, so all
            // drawing has been finished by then.
            juce::Graphics g(s.image);
            graph.paintEntireComponent(g, false);
        }

        const auto png = runa::test::pictureFile(name);
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(s.image, out);
        return s;
    };

    // Gives the highest brightness in the comment area on a scale from 0 to 255, and 0 for an
    // empty area. Light text on a dark ground lifts it above 0x90, which is 144.
    auto brightest = [](const Shown& s)
    {
        int best = 0;

        for (int y = s.box.getY(); y < s.box.getBottom(); ++y)
            for (int x = s.box.getX(); x < s.box.getRight(); ++x)
                best = juce::jmax(best, juce::roundToInt(s.image.getPixelAt(x, y).getBrightness() * 255.0f));

        return best;
    };

    network->getValueTree().setProperty(ids::ShowComments, true, nullptr);
    {
        DspNetworkGraph graph(network);
        const auto shown = render(graph, "graph-comment-open.png");
        ASSERT_FALSE(shown.box.isEmpty());
        EXPECT_EQ(shown.box.getWidth(), (int)g1->getHelpManager().getHelpSize().getWidth());
        EXPECT_GT(shown.box.getWidth(), 30) << "the text's width, not the button";
        EXPECT_GT(brightest(shown), 0x90) << "the text is drawn";
        EXPECT_FALSE(g1->getHelpManager().getButton()->isVisible());
    }

    network->getValueTree().setProperty(ids::ShowComments, false, nullptr);
    DspNetworkGraph graph(network);
    const auto folded = render(graph, "graph-comment-button.png");
    EXPECT_EQ(folded.box.getWidth(), 30);
    EXPECT_EQ(folded.box.getHeight(), 30);
    auto* button = g1->getHelpManager().getButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // The button is inset by 3 pixels on each side of its 30 pixel square and so measures 24 by
    // 24.
    EXPECT_EQ(graph.getLocalArea(button->getParentComponent(), button->getBounds()), folded.box.reduced(3));
    // The tooltip takes only the first line of the comment and keeps its markdown signs as text.
    EXPECT_EQ(button->getTooltip(), "Gain **stage** [...] (click to show full content)");

    // a click opens the box in place and lays the canvas out again
    const auto widthBefore = graph.getComponent(network->getRootNode())->getWidth();
    // triggerClick posts the click, so the handler runs in the message loop that follows.
    button->triggerClick();
    runMessageLoop(50);
    EXPECT_FALSE(button->isVisible());
    const auto opened = render(graph, "graph-comment-clicked.png");
    EXPECT_GT(opened.box.getWidth(), 30);
    EXPECT_GT(brightest(opened), 0x90);
    // The width may stay the same, because the opened box can fit into space that the root already
    // covers.
    EXPECT_GE(graph.getComponent(network->getRootNode())->getWidth(), widthBefore);
}

TEST_F(GraphPanelTest, ThreeSelectedNodesStackThreeEditors)
{
    weavenet::NodePropertyContent content(network);
    content.setSize(400, 300);
    runMessageLoop(50);

    // The shift modifier makes each call add to the selection; without it a node would replace the
    // previous one.
    for (auto* id : {"g1", "g2", "g3"})
        network->addToSelection(network->getNodeWithId(id), juce::ModifierKeys::shiftModifier);

    runMessageLoop(50);
    EXPECT_EQ(content.getNumEditors(), 3);
    EXPECT_GT(content.getContent().getHeight(), 0);

    // one column, each editor at the bottom of the previous one, as wide as
    // the content, without the rows the panel hides
    int bottom = 0;

    // The children are visited in stacking order, and bottom carries the lower edge of one editor
    // to the expected top of the next.
    for (auto* c : content.getContent().getChildren())
    {
        auto* e = dynamic_cast<weavenet::PropertyEditor*>(c);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getY(), bottom);
        EXPECT_EQ(e->getWidth(), content.getContent().getWidth());
        bottom = e->getBottom();

        juce::StringArray rows;

        for (auto* row : e->getPanel().getChildren())
            if (auto* p = dynamic_cast<juce::PropertyComponent*>(row))
                rows.add(p->getName());

        // An empty list would pass the checks for hidden rows below without proving anything.
        EXPECT_FALSE(rows.isEmpty());

        for (auto* hidden : {"ID", "FactoryPath", "Bypassed"})
            EXPECT_FALSE(rows.contains(hidden)) << hidden;
    }

    // The content ends exactly where the last editor does, with no space left over.
    EXPECT_EQ(bottom, content.getContent().getHeight());

    network->getSelection().deselectAll();
    runMessageLoop(50);
    EXPECT_EQ(content.getNumEditors(), 0);
    EXPECT_EQ(content.getContent().getHeight(), 0);
}

} // namespace test
} // namespace runa
