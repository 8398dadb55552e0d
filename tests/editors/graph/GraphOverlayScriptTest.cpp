// The overlay of a network that a script effect builds through the
// interpreter: a modulation source, a crossfader, a clone container of five
// clones with three active, a macro that drives a bypass and a gain inside a
// sub-root, a send and receive pair and a locked container driven from
// outside. Every picture is written to the temporary folder.

#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/LockedContainerExtraComponent.h"
#include "editors/graph/NodeComponent.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "tests/editors/graph/GraphOverlayPixels.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/nodes/routing/DynamicCableEditor.h"

namespace runa
{
namespace test
{
namespace
{

namespace wn = weavenet;
namespace ids = weavenet::PropertyIds;
using Pixels = weavenet::test::GraphOverlayPixels;

// Walks the component tree depth first, parents before their children, and keeps the first T that
// passes. The walk doesn't stop at a match: the test for found being null makes it ignore later
// ones. An empty matches accepts the first T, and the result is null if nothing fits. The lambda
// is held in a std::function because it has to call itself by name.
template <class T>
T* findChild(juce::Component& root, std::function<bool(T&)> matches = {})
{
    T* found = nullptr;
    std::function<void(juce::Component&)> visit = [&](juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* t = dynamic_cast<T*>(child); t != nullptr && found == nullptr && (!matches || matches(*t)))
                found = t;

            visit(*child);
        }
    };
    visit(root);
    return found;
}

/** How far red stands above green at most in r. */
int redness(const juce::Image& img, juce::Rectangle<int> r)
{
    // Starting at 0 keeps the result from going negative: grey, green or an empty rectangle gives
    // 0. Pure red gives 255, and a pixel of 200 red and 80 green gives 120.
    int best = 0;

    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto p = img.getPixelAt(x, y);
            best = juce::jmax(best, (int)p.getRed() - (int)p.getGreen());
        }

    return best;
}

/** How far green stands above red at most in r. */
int greenness(const juce::Image& img, juce::Rectangle<int> r)
{
    // The mirror of redness, with the same floor of 0. The drag colour 0xff90ffb1 gives 0xff -
    // 0x90, so 255 - 144 = 111, when it is painted opaque.
    int best = 0;

    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto p = img.getPixelAt(x, y);
            best = juce::jmax(best, (int)p.getGreen() - (int)p.getRed());
        }

    return best;
}

// Builds one network for the tests below, partly by script and partly by writing to its value
// trees. Each test then makes its own graph over that network.
class GraphOverlayScriptTest : public ScriptEffectTest
{
protected:
    void SetUp() override
    {
        // The synth goes into the main controller's chain before the effect is created with it as
        // parent. Playback is prepared once both are in place and before the script is compiled.
        synth = new TestSynth(mc.get(), "Synth", 8);
        mc->getChain().getHandler()->add(synth, nullptr);
        fx = createEffect<JavascriptMasterEffect>("ScriptFX", "Script FX1", synth);
        ASSERT_NE(fx, nullptr);
        synth->getEffectChain()->getHandler()->add(fx, nullptr);
        mc->prepareToPlay(48000.0, BlockSize);

        // The colour 4294901760 is 0xffff0000, opaque red, which the redness checks look for.
        // Creating "cl" also has to yield a first child called "cl_child", because the next call
        // uses it as a parent; the loop adds c2 to c5, which makes five clones. The two outputs of
        // "xf" are told apart by ParameterId: 0 drives g2 and 1 drives lg, inside the container
        // that is locked later.
        const juce::String script = "const var n = Engine.createDspNetwork(\"net\");\n"
                                    "n.createAndAdd(\"control.pma\", \"src\", \"net\");\n"
                                    "n.get(\"src\").set(\"NodeColour\", 4294901760);\n"
                                    "n.createAndAdd(\"core.gain\", \"g1\", \"net\");\n"
                                    "n.get(\"g1\").getParameter(\"Gain\").addConnectionFrom(\"src\");\n"
                                    "n.createAndAdd(\"control.xfader\", \"xf\", \"net\");\n"
                                    "n.get(\"xf\").set(\"NumParameters\", 2);\n"
                                    "n.createAndAdd(\"core.gain\", \"g2\", \"net\");\n"
                                    "n.get(\"g2\").getParameter(\"Gain\").addConnectionFrom({\"ID\": \"xf\", "
                                    "\"ParameterId\": 0});\n"
                                    "n.createAndAdd(\"container.soft_bypass\", \"sb\", \"net\");\n"
                                    "n.createAndAdd(\"core.gain\", \"g3\", \"sb\");\n"
                                    "n.createAndAdd(\"container.clone\", \"cl\", \"net\");\n"
                                    "n.createAndAdd(\"core.gain\", \"cg1\", \"cl_child\");\n"
                                    "for (i = 2; i <= 5; i++)\n"
                                    "{\n"
                                    "    n.createAndAdd(\"container.chain\", \"c\" + i, \"cl\");\n"
                                    "    n.createAndAdd(\"core.gain\", \"cg\" + i, \"c\" + i);\n"
                                    "}\n"
                                    "n.get(\"cl\").set(\"ShowClones\", true);\n"
                                    "n.get(\"cl\").getParameter(\"NumClones\").setValueSync(3);\n"
                                    "n.get(\"cg1\").getParameter(\"Gain\").addConnectionFrom(\"src\");\n"
                                    "n.createAndAdd(\"routing.send\", \"s\", \"net\");\n"
                                    "n.createAndAdd(\"routing.receive\", \"r\", \"net\");\n"
                                    "n.get(\"s\").set(\"Connection\", \"r\");\n"
                                    "n.createAndAdd(\"container.chain\", \"lk\", \"net\");\n"
                                    "n.createAndAdd(\"core.gain\", \"lg\", \"lk\");\n"
                                    "n.get(\"lg\").getParameter(\"Gain\").addConnectionFrom({\"ID\": \"xf\", "
                                    "\"ParameterId\": 1});\n"

                                    "n.createAndAdd(\"container.chain\", \"sub\", \"net\");\n"
                                    "n.createAndAdd(\"core.gain\", \"sg\", \"sub\");\n";

        const auto r = compile(*fx, {{0, script}});
        ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
        network = fx->getActiveNetwork();
        ASSERT_NE(network, nullptr);

        // the macro of the root (the script has no call that adds one)
        juce::ValueTree macro(ids::Parameter);
        // A ValueTree is a handle to shared data, so macro still refers to the same parameter
        // after it has been added to the root. That is why its Connections child can be looked up
        // through it further down.
        macro.setProperty(ids::ID, "Macro", nullptr);
        macro.setProperty(ids::MinValue, 0.0, nullptr);
        macro.setProperty(ids::MaxValue, 1.0, nullptr);
        macro.setProperty(ids::Value, 0.5, nullptr);
        network->getRootNode()->getParameterTree().addChild(macro, -1, nullptr);

        // This has to follow the adding of the macro, as the source is named by path: the node
        // "net", then its parameter "Macro".
        eval(*fx, "n.get(\"sb\").connectToBypass(\"net.Macro\")");
        juce::ValueTree toSg(ids::Connection);
        toSg.setProperty(ids::NodeId, "sg", nullptr);
        toSg.setProperty(ids::ParameterId, "Gain", nullptr);
        // SetUp never adds a Connections child itself. The line relies on one being present under
        // macro by now, so it has to stay after the macro has joined the network and been wired to
        // the bypass.
        macro.getChildWithName(ids::Connections).addChild(toSg, -1, nullptr);
        // The connection to sg was written straight into the tree and not made through
        // addConnectionFrom, so the flag that marks the gain as driven is set by hand.
        network->getNodeWithId("sg")->getParameterFromName("Gain")->getTreeData().setProperty(ids::Automated, true,
                                                                                              nullptr);
        // Stops here if the bypass wiring failed, so that a missing cable later on points to the
        // drawing and not to the setup.
        ASSERT_EQ(network->getNodeWithId("sb")->getDynamicBypassSource(true), "net.Macro");
        // a container's lock is no property a script may set
        network->getNodeWithId("lk")->getValueTree().setProperty(ids::Locked, true, nullptr);
        network->getRootNode()->getValueTree().setProperty(ids::ShowParameters, true, nullptr);
        // The channel count is set before the network is prepared, and process() below passes the
        // same two channels.
        network->setNumChannels(2);
        network->prepareToPlay(48000.0, BlockSize);
        // The clone colours expected in the cable test depend on this count of three out of five.
        ASSERT_EQ(dynamic_cast<wn::CloneNode*>(network->getNodeWithId("cl"))->getCloneCount(), 3);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so network can still be
        // null. Disabling the holder here also undoes the freezing if the last test stops halfway.
        if (network != nullptr)
            network->getProjectNodeHolder().setEnabled(false);
    }

    // Sends one block of silence through the network. What matters is its length, which the
    // profiling test reads back as the last sample count. The buffer lives until process returns,
    // as d just points into it.
    void process(int numSamples)
    {
        juce::AudioBuffer<float> b(2, numSamples);
        b.clear();
        wn::ProcessData d;
        // JUCE returns a pointer to const channel pointers, while ProcessData takes a plain
        // float**, hence the cast.
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = numSamples;
        network->process(d);
    }

    // Gives the point of a node's Gain slider in the graph's coordinates, as laid out at the time
    // of the call. A missing slider is reported with EXPECT, since ASSERT can't be used in a
    // function that returns a value, and the caller gets an empty rectangle.
    juce::Rectangle<int> pin(wn::DspNetworkGraph& graph, const juce::String& id)
    {
        auto* s = Pixels::sliderOf(graph, id, "Gain");
        EXPECT_NE(s, nullptr) << id;
        return s != nullptr ? wn::DspNetworkGraph::getCircle(s, true) : juce::Rectangle<int>();
    }

    // These stay null until SetUp has reached them, which is what TearDown tests for network.
    TestSynth* synth = nullptr;
    JavascriptMasterEffect* fx = nullptr;
    wn::DspNetwork* network = nullptr;
};

// Paints the same graph with the cables shown and faint, then compares the two pictures at the
// points where cables should end. A point that is bright for some other reason would not differ
// between them.
TEST_F(GraphOverlayScriptTest, CablesOfEveryKindMeetTheirPoints)
{
    wn::DspNetworkGraph graph(network);
    // Lets messages queued while the graph was built run before its child components are searched
    // and measured.
    runMessageLoop(50);

    graph.showCables = true;
    const auto on = Pixels::render(graph, "script-overlay-cables-on");
    graph.showCables = false;
    const auto off = Pixels::render(graph, "script-overlay-cables-off");

    auto* sb = graph.getComponent(network->getNodeWithId("sb"));
    ASSERT_NE(sb, nullptr);
    auto* header = findChild<wn::NodeComponent::Header>(*sb);
    ASSERT_NE(header, nullptr);
    // getCircle with true puts the point 64 pixels below the component's top, which suits a knob.
    // Moving it up by 60 leaves it 4 pixels below the top of the power button.
    const auto bypassEnd = wn::DspNetworkGraph::getCircle(&header->powerButton, true).translated(0, -60);

    auto* receive = findChild<wn::cable::dynamic::editor>(graph, [](wn::cable::dynamic::editor& e)
                                                          { return e.getReceive() != nullptr; });
    ASSERT_NE(receive, nullptr);
    auto* locked = findChild<wn::LockedContainerExtraComponent>(graph);
    ASSERT_NE(locked, nullptr) << "the locked container shows its compact form";
    // The one connection from outside is the second output of "xf" into the gain of "lg".
    ASSERT_EQ(locked->getOutsideConnections().size(), 1);

    // each cable's end point: bright when the cables are shown, fainter when not
    const struct
    {
        const char* what;
        juce::Rectangle<int> point;
        bool keepsItsRing = false;
    } ends[] = {{"modulation", pin(graph, "g1")},
                {"multi-output", pin(graph, "g2")},
                {"bypass", bypassEnd},
                {"send to receive", wn::DspNetworkGraph::getCircle(receive, false)},
                {"into the locked container", wn::DspNetworkGraph::getCircle(locked, false), true}};

    for (const auto& e : ends)
    {
        // Comes before the brightness checks because a slider that wasn't found yields an empty
        // pin, with no pixels worth comparing.
        ASSERT_FALSE(e.point.isEmpty()) << e.what;
        EXPECT_GE(Pixels::brightness(on, e.point), 0x70) << e.what;

        // the locked container's end ring looks the same either way
        if (!e.keepsItsRing)
        {
            EXPECT_LT(Pixels::brightness(off, e.point), Pixels::brightness(on, e.point)) << e.what;
        }
    }

    // The point is 6 by 6 pixels; expanded(1) makes it 8 by 8 to take in its edge. The limit of
    // 120 out of 255 leaves room for blending with the background.
    EXPECT_GT(redness(on, pin(graph, "g1").expanded(1)), 120) << "the source's red";

    // the copies into clones 2 to 4 in the source's colour, past the count grey
    const struct
    {
        const char* id;
        // With a count of three, cg4 is still expected in colour and cg5 is the first grey one.
        // This is the boundary to look at if the rule for the copies changes.
        bool coloured;
    } clones[] = {{"cg2", true}, {"cg3", true}, {"cg4", true}, {"cg5", false}};

    for (const auto& c : clones)
    {
        const auto p = pin(graph, c.id).expanded(1);

        if (c.coloured)
            EXPECT_GT(redness(on, p), 120) << c.id;
        else
        {
            // Grey has nearly equal red and green, so its redness is close to 0. A point without a
            // cable would pass that as well, which is why the brightness is checked too.
            EXPECT_LT(redness(on, p), 16) << c.id;
            EXPECT_GT(Pixels::brightness(on, p), 0x60) << c.id << " a copy reaches it";
        }
    }

    // probe mode lays white at 0.06 over every slider
    auto* s = Pixels::sliderOf(graph, "g3", "Gain");
    ASSERT_NE(s, nullptr);
    const auto area = graph.getLocalArea(s, s->getLocalBounds()).reduced(1);
    // showCables is still false from the faint picture, so the probe flag is the one display
    // setting that differs between the two pictures compared here.
    graph.probeSelectionEnabled = true;
    const auto probe = Pixels::render(graph, "script-overlay-probe");
    EXPECT_GT(probe.getPixelAt(area.getX() + 3, area.getBottom() - 3).getBrightness(),
              off.getPixelAt(area.getX() + 3, area.getBottom() - 3).getBrightness());
}

// Hovering depends on which component JUCE finds under the mouse, so the graph is put on the
// desktop with a real window peer and receives mouse events through it.
TEST_F(GraphOverlayScriptTest, HoverAndDragThroughTheWindowPeer)
{
    wn::DspNetworkGraph graph(network);
    runMessageLoop(50);
    graph.setTopLeftPosition(0, 0);
    graph.addToDesktop(0);
    graph.setVisible(true);
    runMessageLoop(100);

    // The crossfader is a source as well, so the match goes by node id. The null test comes first
    // because the second half of the condition calls through that pointer.
    auto* source = findChild<wn::ModulationSourceBaseComponent>(
        graph, [](wn::ModulationSourceBaseComponent& m)
        { return m.getSourceNodeFromParent() != nullptr && m.getSourceNodeFromParent()->getId() == "src"; });
    ASSERT_NE(source, nullptr);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // Takes a point in the graph's coordinates, puts the mouse there and hands the peer a matching
    // event with no buttons held. The message loop then runs so that hover changes arrive before
    // the next picture. A failed ASSERT inside leaves just the lambda, not the test.
    auto moveTo = [&](juce::Point<int> local)
    {
        const auto screen = graph.localPointToGlobal(local);
        mouse.setScreenPosition(screen.toFloat());
        auto* peer = graph.getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal(screen.toFloat()),
                               {}, 0.0f, 0.0f, juce::Time::currentTimeMillis());
        runMessageLoop(50);
    };

    const juce::Point<int> empty(graph.getWidth() - 5, graph.getHeight() - 5);
    const auto g1 = pin(graph, "g1");
    auto* g1Component = graph.getComponent(network->getNodeWithId("g1"));
    ASSERT_NE(g1Component, nullptr);
    const auto g1Top = graph.getLocalArea(g1Component->getParentComponent(), g1Component->getBounds()).getY();
    // where the cable crosses g1's header, above its point
    const juce::Rectangle<int> crossing(g1.getX() - 20, g1Top + 2, g1.getWidth() + 40, 16);

    // with the cables faint, hovering the source lifts its cables to 0.5
    graph.showCables = false;
    // Parks the mouse in the bottom right corner first, since it could be resting anywhere, even
    // on the source, when the test starts.
    moveTo(empty);
    const auto faint = Pixels::render(graph, "script-overlay-hover-none");
    moveTo(graph.getLocalArea(source, source->getLocalBounds()).getCentre());
    // Without this check a mouse that never reached the source would look like a missing
    // highlight.
    ASSERT_EQ(mouse.getComponentUnderMouse(), source);
    const auto hovered = Pixels::render(graph, "script-overlay-hover-source");
    EXPECT_GT(redness(hovered, crossing), redness(faint, crossing) + 30);

    // a drag from the source snaps to the point of a slider that takes it
    graph.showCables = true;
    // The drag is simulated by setting the graph's source directly; no JUCE drag is started.
    graph.dragSource = source;
    auto* target = Pixels::sliderOf(graph, "g3", "Gain");
    ASSERT_NE(target, nullptr);
    moveTo(graph.getLocalArea(target, target->getLocalBounds()).getCentre());
    juce::DragAndDropTarget::SourceDetails details({}, source, {});
    ASSERT_TRUE(target->isInterestedInDragSource(details));
    // The drawn end moves 0.6 of the way to its target with each paint. From 0, one paint takes it
    // to 0.6 of the target, so a centre at x = 200 gives 120. The tolerance of 0.6 is one pixel of
    // rounding after that scaling.
    graph.lastMouseX = graph.lastMouseY = 0.0f;
    const auto dragged = Pixels::render(graph, "script-overlay-drag");
    const auto end = pin(graph, "g3");
    EXPECT_NEAR(graph.lastMouseX, 0.6f * (float)end.getCentreX(), 0.6f);
    EXPECT_NEAR(graph.lastMouseY, 0.6f * (float)end.getCentreY(), 0.6f);
    EXPECT_GT(greenness(dragged, end.expanded(1)), 60) << "0xff90ffb1 at the accepting slider";

    // The graph must not keep pointing at the source, and it leaves the desktop before it is
    // destroyed at the end of the test.
    graph.dragSource = nullptr;
    graph.removeFromDesktop();
}

TEST_F(GraphOverlayScriptTest, ProfiledBlocksLabelTheCablesAndAFrozenNetworkShowsOnlyTheStrip)
{
    network->setCpuProfiling(true);
    auto* src = network->getNodeWithId("src");
    auto* g1 = network->getNodeWithId("g1");

    for (const auto& [numSamples, text] : {std::pair<int, const char*>{1, "1 sample"}, {64, "64 samples"}})
    {
        // A block has to be processed first, because the label's text comes from the block length
        // the nodes last saw.
        process(numSamples);
        ASSERT_EQ(network->getRootNode()->getLastSampleCount(), numSamples);

        // The image starts out transparent, so an alpha above 0 can come from nothing but the
        // label.
        juce::Image label(juce::Image::ARGB, 200, 60, true);
        {
            juce::Graphics g(label);
            wn::DspNetworkGraph::drawBlockSizeLabel(g, {100.0f, 30.0f}, juce::Colours::white, 1.0f, src, g1);
        }

        // The label is its text plus 15 pixels, centred on x = 100. For a text 65 pixels wide the
        // label is 80 wide and starts at 60: the pixel at 58 must be empty and the one at 63
        // painted.
        const auto width = wn::NodeBase::getEditorFont(14.0f).getStringWidthFloat(text) + 15.0f;
        EXPECT_EQ(label.getPixelAt(juce::roundToInt(100.0f - width / 2.0f) - 2, 30).getAlpha(), 0) << text;
        EXPECT_GT(label.getPixelAt(juce::roundToInt(100.0f - width / 2.0f) + 3, 30).getAlpha(), 0) << text;

        wn::DspNetworkGraph graph(network);
        runMessageLoop(50);
        Pixels::render(graph, juce::String("script-overlay-profiled-") + juce::String(numSamples));
    }

    network->setCpuProfiling(false);

    // frozen: a compiled counterpart of the same id runs instead
    auto compiled = std::make_shared<wn::dll::StaticLibraryHostFactory>();
    // The entry's id matches the network's own, which is how the holder can pair the two. The
    // creator fills the opaque node with a plain gain node.
    wn::dll::StaticLibraryHostFactory::Entry e;
    e.id = "net";
    e.monoCreator = [](wn::OpaqueNode* o) { runa::test::fillOpaqueNode<runa::test::GainNode>(o); };
    compiled->addEntry(e);
    ASSERT_TRUE(network->getProjectNodeHolder().init(compiled, false));
    network->getProjectNodeHolder().setEnabled(true);
    ASSERT_TRUE(network->isFrozen());

    // A new graph is made after the network is frozen, and it stays in use when the network is
    // thawed below.
    wn::DspNetworkGraph graph(network);
    runMessageLoop(50);
    graph.showCables = true;
    const auto atRoot = Pixels::render(graph, "script-overlay-frozen");
    // 0x70 is the value that the same point has to reach in the cable test when cables are drawn.
    EXPECT_LT(Pixels::brightness(atRoot, pin(graph, "g1")), 0x70) << "no cables";

    graph.setCurrentRootNode(network->getNodeWithId("sub"), false, false);
    runMessageLoop(50);
    ASSERT_TRUE(graph.isShowingSubRoot());
    const auto inside = Pixels::render(graph, "script-overlay-frozen-subroot");
    EXPECT_NE(inside.getPixelAt(4, 4).getARGB(), 0xff1d1d1du) << "the strip";
    auto* b = graph.getBreadcrumbs().getLast();
    // The point of a breadcrumb starts 7 pixels from its left edge and 5 below its bottom. The
    // same rectangle is read again after thawing, so the network's state is what changes between
    // the two readings.
    const auto breadcrumbPin = graph.getLocalArea(b, juce::Rectangle<int>(7, b->getHeight() + 5, 6, 6));
    EXPECT_LT(Pixels::brightness(inside, breadcrumbPin), 0xa0) << "no cable from the breadcrumb";

    // With the holder disabled the interpreted network runs again, and the same graph has to draw
    // the cable on its next paint without being rebuilt.
    network->getProjectNodeHolder().setEnabled(false);
    const auto thawed = Pixels::render(graph, "script-overlay-subroot");
    EXPECT_GE(Pixels::brightness(thawed, breadcrumbPin), 0xa0) << "the macro feeds the sub-root's gain";
}

} // namespace
} // namespace test
} // namespace runa
