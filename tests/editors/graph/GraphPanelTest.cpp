#include "editors/graph/NetworkPanel.h"
#include "editors/graph/PropertyEditor.h"
#include "editors/graph/WrapperWithMenuBar.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "weavenet/network/DspNetwork.h"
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
    void SetUp() override
    {
        synth = new TestSynth(mc.get(), "Synth", 8);
        mc->getChain().getHandler()->add(synth, nullptr);
        fx = createEffect<JavascriptMasterEffect>("ScriptFX", "Script FX1", synth);
        ASSERT_NE(fx, nullptr);
        synth->getEffectChain()->getHandler()->add(fx, nullptr);
        mc->prepareToPlay(44100.0, BlockSize);

        ASSERT_TRUE(compile(*fx, {{0, "const var n = Engine.createDspNetwork(\"net\");\n"
                                      "n.createAndAdd(\"test.gain\", \"g1\", \"net\");\n"
                                      "n.createAndAdd(\"test.gain\", \"g2\", \"net\");\n"
                                      "n.createAndAdd(\"container.chain\", \"inner\", \"net\");\n"
                                      "n.createAndAdd(\"test.gain\", \"g3\", \"inner\");"}})
                        .wasOk());

        network = fx->getActiveNetwork();
        ASSERT_NE(network, nullptr);
        network->setEnableUndoManager(true);
    }

    std::unique_ptr<FloatingTile> makeTile(const char* type, int index = 0)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", type);
        o->setProperty("ProcessorId", "Script FX1");
        o->setProperty("Index", index);
        auto tile = std::make_unique<FloatingTile>(mc.get(), nullptr, juce::var(o));
        tile->setSize(800, 600);
        runMessageLoop(50);
        return tile;
    }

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

    TestSynth* synth = nullptr;
    JavascriptMasterEffect* fx = nullptr;
    weavenet::DspNetwork* network = nullptr;
};

} // namespace

TEST_F(GraphPanelTest, LayoutNamingTheGraphShowsTheScriptsNetwork)
{
    auto tile = makeTile("DspNetworkGraph");
    auto* panel = dynamic_cast<weavenet::DspNetworkGraphPanel*>(tile->getCurrentPanel());
    ASSERT_NE(panel, nullptr) << "no spacer";

    juce::StringArray names;
    panel->fillIndexNames(names);
    EXPECT_EQ(names, juce::StringArray("net"));

    auto* wrapper = findChild<DspNetworkGraph::WrapperWithMenuBar>(tile.get());
    ASSERT_NE(wrapper, nullptr);
    auto* graph = wrapper->getGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->network.get(), network);
    EXPECT_NE(graph->getComponent(network->getNodeWithId("g3")), nullptr);

    EXPECT_EQ(wrapper->getMenuItem(0)->getName(), "zoom") << "a network without compiled counterpart has no export";
    auto* fold = wrapper->findButton("foldunselected");
    ASSERT_NE(fold, nullptr);
    EXPECT_FALSE(fold->isActive()) << "no selection";
    EXPECT_TRUE(wrapper->findButton("undo")->isActive());
    EXPECT_FALSE(wrapper->findButton("error")->isActive());

    for (auto* id : {"NodePropertyPanel", "FaustEditorPanel"})
    {
        auto other = makeTile(id);
        EXPECT_EQ(other->getCurrentPanel()->getTypeId().toString(), id);
    }

    auto empty = makeTile("DspNetworkGraph", 3);
    EXPECT_EQ(findChild<DspNetworkGraph::WrapperWithMenuBar>(empty.get()), nullptr) << "index past the networks";
}

TEST_F(GraphPanelTest, EditsOnTheCanvasUndoToTheFirstTree)
{
    const auto first = network->getValueTree().createCopy();
    DspNetworkGraph graph(network);
    auto* g2 = network->getNodeWithId("g2");
    auto* inner = network->getNodeWithId("inner");

    network->addToSelection(g2, 0);
    DspNetworkGraph::Actions::toggleBypass(graph);
    DspNetworkGraph::Actions::foldSelection(graph);

    auto* nc = graph.getComponent(inner);
    ASSERT_NE(nc, nullptr);
    ASSERT_TRUE(nc->getHeader().setShowRenameLabel(true));
    nc->getHeader().getRenameEditor()->setText("renamed", juce::dontSendNotification);
    nc->getHeader().getRenameEditor()->onReturnKey();
    runMessageLoop(50);
    EXPECT_EQ(inner->getValueTree()[ids::Name].toString(), "renamed");

    network->getSelection().deselectAll();
    network->addToSelection(network->getNodeWithId("g1"), 0);
    DspNetworkGraph::Actions::deleteSelection(graph);
    runMessageLoop(50);
    EXPECT_EQ(graph.getComponent(network->getNodeWithId("g1")), nullptr);

    auto* um = network->getUndoManager();
    ASSERT_NE(um, nullptr);

    while (um->canUndo())
        um->undo();

    EXPECT_TRUE(network->getValueTree().isEquivalentTo(first));
}

TEST_F(GraphPanelTest, ThreeSelectedNodesStackThreeEditors)
{
    weavenet::NodePropertyContent content(network);
    content.setSize(400, 300);
    runMessageLoop(50);

    for (auto* id : {"g1", "g2", "g3"})
        network->addToSelection(network->getNodeWithId(id), juce::ModifierKeys::shiftModifier);

    runMessageLoop(50);
    EXPECT_EQ(content.getNumEditors(), 3);
    EXPECT_GT(content.getContent().getHeight(), 0);

    // one column, each editor at the bottom of the previous one, as wide as
    // the content, without the rows the panel hides
    int bottom = 0;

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

        EXPECT_FALSE(rows.isEmpty());

        for (auto* hidden : {"ID", "FactoryPath", "Bypassed"})
            EXPECT_FALSE(rows.contains(hidden)) << hidden;
    }

    EXPECT_EQ(bottom, content.getContent().getHeight());

    network->getSelection().deselectAll();
    runMessageLoop(50);
    EXPECT_EQ(content.getNumEditors(), 0);
    EXPECT_EQ(content.getContent().getHeight(), 0);
}

} // namespace test
} // namespace runa
