/*
 * Builds small networks straight from value trees, shows each in a graph and checks the cable
 * overlay by reading pixels at known points. The fixture wires one macro to a multiplier, and a
 * second fixture derived from it puts a modulation source in front of a clone container. The tests
 * mark parameters as driven by hand where the tree is written directly, let the message loop run
 * after creating a graph, and then render it with the display flags set as needed. Some checks
 * skip the picture and call the graph's static helpers for points, block length labels and
 * colours.
 */
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/MacroParameterSlider.h"
#include "editors/graph/ParameterSlider.h"
#include "tests/editors/graph/GraphOverlayPixels.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/ModulationSourceNode.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

/** A chain whose macro "Macro" drives the value of "g1"; "g2" is driven
    through a connection tree only (its source is not on screen). */
class GraphOverlayTest : public NetworkTest, public GraphOverlayPixels
{
protected:
    // With inner set, the macro drives g3 inside a nested chain in place of g1; with bypassG2 set,
    // it also drives the bypass of g2. The tree is completed before the network is made from it.
    DspNetwork* makeNetwork(bool bypassG2 = false, bool inner = false)
    {
        auto root = node("container.chain", "net", {node("math.mul", "g1"), node("math.mul", "g2")});

        // The Nodes child is a handle to the root's own list, so adding to it extends the root
        // itself.
        if (inner)
            root.getChildWithName(PropertyIds::Nodes)
                .addChild(node("container.chain", "inner", {node("math.mul", "g3")}), -1, nullptr);

        root.setProperty(PropertyIds::ShowParameters, true, nullptr);

        juce::ValueTree connection(PropertyIds::Connection);
        connection.setProperty(PropertyIds::NodeId, inner ? "g3" : "g1", nullptr);
        connection.setProperty(PropertyIds::ParameterId, "Value", nullptr);
        juce::ValueTree connections(PropertyIds::Connections);
        connections.addChild(connection, -1, nullptr);

        if (bypassG2)
        {
            juce::ValueTree bypass(PropertyIds::Connection);
            bypass.setProperty(PropertyIds::NodeId, "g2", nullptr);
            // A bypass is wired like a parameter: an ordinary connection whose ParameterId is the
            // name of the Bypassed property.
            bypass.setProperty(PropertyIds::ParameterId, PropertyIds::Bypassed.toString(), nullptr);
            connections.addChild(bypass, -1, nullptr);
        }

        juce::ValueTree macro(PropertyIds::Parameter);
        macro.setProperty(PropertyIds::ID, "Macro", nullptr);
        macro.setProperty(PropertyIds::MinValue, 0.0, nullptr);
        macro.setProperty(PropertyIds::MaxValue, 1.0, nullptr);
        macro.setProperty(PropertyIds::Value, 0.5, nullptr);
        macro.addChild(connections, -1, nullptr);
        juce::ValueTree parameters(PropertyIds::Parameters);
        parameters.addChild(macro, -1, nullptr);
        root.addChild(parameters, -1, nullptr);

        auto* n = make(network("net", root));
        // g2 is marked as driven although no connection to its value exists. That is the case in
        // which the overlay draws a dot and no cable.
        n->getNodeWithId("g2")->getParameterFromIndex(0)->getTreeData().setProperty(PropertyIds::Automated, true,
                                                                                    nullptr);
        return n;
    }

    // Runs queued messages for the given time, so that work the graph has posted is done before
    // its components are looked up.
    static void runMessages(int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
};

// A component without a graph above it, and a null one, give an empty rectangle. The colour lookup
// then falls back to the colour passed in.
TEST(GraphOverlayCircle, CentreOffsetsAndOutsideAGraph)
{
    juce::Component loose;
    loose.setSize(40, 40);
    EXPECT_TRUE(DspNetworkGraph::getCircle(&loose, true).isEmpty());
    EXPECT_EQ(DspNetworkGraph::getCircle(&loose, true).getPosition(), juce::Point<int>());
    EXPECT_TRUE(DspNetworkGraph::getCircle(nullptr, false).isEmpty());
    EXPECT_EQ(DspNetworkGraph::getEnclosingNodeColour(&loose, juce::Colours::red), juce::Colours::red);
}

// Checks the exact rectangle for both anchors, 64 pixels below the top and at the bottom edge, and
// then with an offset added.
TEST_F(GraphOverlayTest, CirclesSitUnderTheKnobOrAtTheBottom)
{
    auto* n = makeNetwork();
    DspNetworkGraph graph(n);
    runMessages();
    auto* s = sliderOf(graph, "g1");
    ASSERT_NE(s, nullptr);
    // getCircle answers in the graph's coordinates, so the slider's own origin is added to the
    // expected values.
    const auto origin = graph.getLocalPoint(s, juce::Point<int>());

    struct Case
    {
        double offsetX, offsetY;
        bool fromTop;
        int x, y;
    };

    // Fractions are cut off after the offset is added, not rounded. For a slider 128 wide the last
    // case gives 64 - 3 + 2.7 = 63.7, so 63, and 64 - 1.9 = 62.1, so 62. The 3 is half the
    // circle's width and centres it.
    for (auto c :
         {Case{0.0, 0.0, true, s->getWidth() / 2 - 3, 64}, Case{0.0, 0.0, false, s->getWidth() / 2 - 3, s->getHeight()},
          Case{2.7, -1.9, true, (int)(s->getWidth() / 2.0 - 3.0 + 2.7), (int)(64.0 - 1.9)}})
    {
        // Both offsets are written for each case, so nothing carries over from the one before.
        s->getProperties().set("circleOffsetX", c.offsetX);
        s->getProperties().set("circleOffsetY", c.offsetY);
        const auto r = DspNetworkGraph::getCircle(s, c.fromTop);
        EXPECT_EQ(r, juce::Rectangle<int>(origin.x + c.x, origin.y + c.y, 6, 6)) << c.offsetX << " " << c.fromTop;
    }
}

TEST_F(GraphOverlayTest, MacroCablesAndMarkersFollowTheCableDisplay)
{
    auto* n = makeNetwork();
    DspNetworkGraph graph(n);
    runMessages();
    auto* target = sliderOf(graph, "g1");
    auto* hidden = sliderOf(graph, "g2");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(hidden, nullptr);

    graph.showCables = true;
    const auto on = render(graph, "graph-overlay-cables-on");
    // The second picture comes from the same graph with one flag changed, so a difference at the
    // pin is due to the cable display.
    graph.showCables = false;
    const auto off = render(graph, "graph-overlay-cables-off");

    const auto pin = DspNetworkGraph::getCircle(target, true);
    // The pin's hole is grey 0xffaaaaaa at full alpha and the cable colour
    // at 0.1 when the cables are faint.
    EXPECT_GE(brightness(on, pin), 0xa0);
    EXPECT_LT(brightness(off, pin), brightness(on, pin));

    // g2 is driven, but no cable reaches it: a white dot.
    const auto dot = DspNetworkGraph::getCircle(hidden, true);
    // The dot is opaque, so its centre can be compared exactly and not against a limit.
    EXPECT_EQ(off.getPixelAt(dot.getCentreX(), dot.getCentreY()).getARGB(), 0xffffffffu);
}

// The probe mark is very faint, so the test compares one pixel before and after and doesn't expect
// a fixed colour.
TEST_F(GraphOverlayTest, ProbeModeMarksEverySlider)
{
    auto* n = makeNetwork();
    DspNetworkGraph graph(n);
    runMessages();
    auto* s = sliderOf(graph, "g1");
    ASSERT_NE(s, nullptr);
    const auto area = graph.getLocalArea(s, s->getLocalBounds()).reduced(1);
    // A spot near the bottom left corner of the slider, 3 pixels in from the reduced area.
    const juce::Point<int> inside(area.getX() + 3, area.getBottom() - 3);

    const auto before = render(graph, "graph-overlay-plain").getPixelAt(inside.x, inside.y);
    graph.probeSelectionEnabled = true;
    const auto after = render(graph, "graph-overlay-probe").getPixelAt(inside.x, inside.y);
    EXPECT_GT(after.getBrightness(), before.getBrightness()) << "white at 0.06 over the slider";
}

TEST_F(GraphOverlayTest, ABypassDrivenByTheMacroGetsACableToItsHeader)
{
    auto* n = makeNetwork(true);
    DspNetworkGraph graph(n);
    runMessages();
    // The source is reported as a path made of the node id and the parameter id.
    ASSERT_EQ(n->getNodeWithId("g2")->getDynamicBypassSource(false), "net.Macro");

    auto* nc = graph.getComponent(n->getNodeWithId("g2"));
    ASSERT_NE(nc, nullptr);
    juce::Component* power = nullptr;

    // The header is a direct child of the node component, so one level of children is enough here.
    for (auto* h : nc->getChildren())
        if (auto* header = dynamic_cast<NodeComponent::Header*>(h))
            power = &header->powerButton;

    ASSERT_NE(power, nullptr);
    // The point's usual 64 pixels below the top, less 60, come to 4. The next line confirms that
    // against the button's own position.
    const auto end = DspNetworkGraph::getCircle(power, true).translated(0, -60);
    EXPECT_EQ(end.getY(), graph.getLocalPoint(power, juce::Point<int>()).y + 4);

    const auto image = render(graph, "graph-overlay-bypass");
    EXPECT_GE(brightness(image, end), 0xa0) << "the pin at the bypass button";
}

// Once the graph shows just the inner chain, the macro that drives g3 lies outside the picture.
// Its cable is then expected to start at the breadcrumb of the outer container.
TEST_F(GraphOverlayTest, InsideASubRootTheBreadcrumbFeedsParametersDrivenFromOutside)
{
    auto* n = makeNetwork(false, true);
    n->getNodeWithId("g3")->getParameterFromIndex(0)->getTreeData().setProperty(PropertyIds::Automated, true, nullptr);
    DspNetworkGraph graph(n);
    runMessages();
    graph.showCables = true;

    const auto atRoot = render(graph, "graph-overlay-root");
    // An exact match with the plain background at the root is what gives the later inequality its
    // meaning: inside the sub-root the same pixel must have changed.
    EXPECT_EQ(atRoot.getPixelAt(4, 4).getARGB(), 0xff1d1d1du) << "no strip at the network root";

    graph.setCurrentRootNode(n->getNodeWithId("inner"), false, false);
    runMessages();
    ASSERT_TRUE(graph.isShowingSubRoot());
    ASSERT_FALSE(graph.getBreadcrumbs().isEmpty());

    const auto inside = render(graph, "graph-overlay-subroot");
    EXPECT_NE(inside.getPixelAt(4, 4).getARGB(), 0xff1d1d1du) << "the strip at black 0.1";

    // Fetched after the switch to the inner chain, since a breadcrumb is needed to measure from.
    auto* b = graph.getBreadcrumbs().getLast();
    // the point sits just below the breadcrumb, 7 pixels from its left edge
    const auto pin = graph.getLocalArea(b, juce::Rectangle<int>(7, b->getHeight() + 5, 6, 6));
    EXPECT_GE(brightness(inside, pin), 0xa0) << "a cable leaves the breadcrumb of the network root";
}

// "g2" and "g3" are driven by nothing the overlay can find: painting looks
// their sources up and must neither add to the tree nor to the undo history.
// A connection made afterwards is found by the next paint.
TEST_F(GraphOverlayTest, PaintingLeavesTheTreeAndUndoHistoryAloneAndSeesNewConnections)
{
    auto* n = makeNetwork(false, true);
    n->setEnableUndoManager(true);
    auto* g3 = n->getNodeWithId("g3")->getParameterFromIndex(0);
    g3->getTreeData().setProperty(PropertyIds::Automated, true, nullptr);
    auto macroConnections = n->getRootNode()
                                ->getParameterTree()
                                .getChildWithProperty(PropertyIds::ID, "Macro")
                                .getChildWithName(PropertyIds::Connections);
    // The handle keeps the connection alive after it is removed, so the very same one can be put
    // back at the end of the test.
    const auto toG3 = macroConnections.getChild(0);
    macroConnections.removeChild(toG3, nullptr);

    DspNetworkGraph graph(n);
    runMessages();
    graph.showCables = true;
    graph.setCurrentRootNode(n->getNodeWithId("inner"), false, false);
    runMessages();
    ASSERT_TRUE(graph.isShowingSubRoot());

    auto* um = n->getUndoManager();
    ASSERT_NE(um, nullptr);
    // The history is cleared and the copy taken after the setup is complete, so whatever shows up
    // later came from painting. createCopy is deep, so it doesn't follow changes to the live tree.
    um->clearUndoHistory();
    const auto before = n->getValueTree().createCopy();
    auto* b = graph.getBreadcrumbs().getLast();
    const auto pin = graph.getLocalArea(b, juce::Rectangle<int>(7, b->getHeight() + 5, 6, 6));

    // Painting three times also covers a lookup that might behave differently once it has run
    // before.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(brightness(render(graph, "graph-overlay-unconnected"), pin), 0xa0) << "nothing drives g3 yet";

    // Lets changes that a paint may have posted for later take effect before the tree is compared.
    runMessages();
    EXPECT_TRUE(n->getValueTree().isEquivalentTo(before)) << "a paint wrote to the network's tree";
    EXPECT_FALSE(um->canUndo()) << "a paint added to the undo history";

    // No message loop runs between adding the connection and the next render, so the paint itself
    // has to find the new source.
    macroConnections.addChild(toG3, -1, um);
    EXPECT_GE(brightness(render(graph, "graph-overlay-connected"), pin), 0xa0) << "the new connection is drawn";
}

/** A modulation source "src" outside a clone container of five clones with
    a clone count of three; the source drives "m1" in the first clone. */
class GraphOverlayCloneTest : public GraphOverlayTest
{
protected:
    // Just m1 is connected in the tree. Cables to m2 and the others are copies that the overlay
    // works out from the clone container.
    DspNetwork* makeClones()
    {
        juce::ValueTree clones(PropertyIds::Nodes);

        for (int i = 1; i <= 5; ++i)
            clones.addChild(node("container.chain", "c" + juce::String(i), {node("math.mul", "m" + juce::String(i))}),
                            -1, nullptr);

        auto clone = node("container.clone", "c");
        clone.addChild(clones, -1, nullptr);
        clone.setProperty(PropertyIds::ShowClones, true, nullptr);

        auto source = node("control.pma", "src");
        // The cast keeps the colour a positive 64-bit number; squeezed into a signed 32-bit int,
        // 0xffff0000 would be negative.
        source.setProperty(PropertyIds::NodeColour, (juce::int64)0xffff0000, nullptr);
        // A modulation source keeps its connections under ModulationTargets, whereas a macro has
        // them under its own Connections child.
        juce::ValueTree targets(PropertyIds::ModulationTargets);
        juce::ValueTree connection(PropertyIds::Connection);
        connection.setProperty(PropertyIds::NodeId, "m1", nullptr);
        connection.setProperty(PropertyIds::ParameterId, "Value", nullptr);
        targets.addChild(connection, -1, nullptr);
        source.addChild(targets, -1, nullptr);

        auto* n = make(network("net", node("container.chain", "net", {source, clone})));
        n->setNumChannels(2);
        n->prepareToPlay(44100.0, 64);
        // The first parameter of the clone container is its clone count. It is set after the
        // network has been prepared, and the colour test asserts that the 3 has arrived.
        n->getNodeWithId("c")->getParameterFromIndex(0)->setValueAsync(3.0);
        return n;
    }
};

TEST_F(GraphOverlayCloneTest, CopiesReachTheOtherClonesGreyPastTheCloneCount)
{
    auto* n = makeClones();
    ASSERT_EQ(get<CloneNode>(n, "c")->getCloneCount(), 3);
    DspNetworkGraph graph(n);
    runMessages();
    graph.showCables = true;
    const auto image = render(graph, "graph-overlay-clone-copies");

    // the copies' pins take the cable colour (their alpha is below 1)
    const struct
    {
        const char* id;
        // m4 is expected in colour even though the count is three; m5 is the first grey one.
        bool coloured;
    } cases[] = {{"m2", true}, {"m3", true}, {"m4", true}, {"m5", false}};

    for (const auto& c : cases)
    {
        // The slider is looked up without a parameter name here, since each of these nodes is
        // found by its id alone.
        auto* s = sliderOf(graph, c.id);
        ASSERT_NE(s, nullptr) << c.id;
        const auto pin = DspNetworkGraph::getCircle(s, true).expanded(1);
        int redness = 0, brightest = 0;

        for (int y = pin.getY(); y < pin.getBottom(); ++y)
            for (int x = pin.getX(); x < pin.getRight(); ++x)
            {
                const auto p = image.getPixelAt(x, y);
                // Red minus green separates the source's red from grey: grey gives about 0,
                // however bright it is.
                redness = juce::jmax(redness, (int)p.getRed() - (int)p.getGreen());
                brightest = juce::jmax(brightest, (int)p.getRed());
            }

        if (c.coloured)
            EXPECT_GT(redness, 120) << c.id << " in the source colour";
        else
        {
            EXPECT_LT(redness, 16) << c.id << " grey";
            // Low redness alone would also fit a pin with no cable, so some brightness is required
            // as well.
            EXPECT_GT(brightest, 0x60) << c.id << " a copy reaches it";
        }
    }
}

// The label belongs to the container that the two ends of a cable share, as its block length
// applies to both. The lookup is tested first, then the label drawn from it.
TEST_F(GraphOverlayCloneTest, ProfiledCablesAreLabelledWithTheBlockLength)
{
    auto* n = makeClones();
    auto* src = n->getNodeWithId("src");
    auto* m1 = n->getNodeWithId("m1");

    EXPECT_EQ(DspNetworkGraph::findBlockSizeContainer(m1, m1), m1) << "one node labels itself";
    EXPECT_EQ(DspNetworkGraph::findBlockSizeContainer(src, m1), n->getRootNode());
    // m1 and m2 sit in different clones, so the nearest container holding both is the clone
    // container, not the root.
    EXPECT_EQ(DspNetworkGraph::findBlockSizeContainer(m1, n->getNodeWithId("m2")), n->getNodeWithId("c"));
    EXPECT_EQ(DspNetworkGraph::findBlockSizeContainer(nullptr, m1), nullptr);

    n->setCpuProfiling(true);

    const struct
    {
        int numSamples;
        const char* text;
    } cases[] = {{1, "1 sample"}, {64, "64 samples"}};

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> b(2, c.numSamples);
        b.clear();
        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = c.numSamples;
        // The label shows the last block length a container has processed, so a block of the
        // wanted size has to run through first.
        n->process(d);
        ASSERT_EQ(n->getRootNode()->getLastSampleCount(), c.numSamples);

        // the label is as wide as its text and centred on the cable's middle
        juce::Image withLabel(juce::Image::ARGB, 200, 60, true), blank(juce::Image::ARGB, 200, 60, true);
        {
            juce::Graphics g(withLabel);
            DspNetworkGraph::drawBlockSizeLabel(g, {100.0f, 30.0f}, juce::Colours::white, 1.0f, src, m1);
        }

        // The text width plus 15 gives the label's width. If the text is 45 wide, the label is 60
        // wide and runs from 70 to 130, so the pixel at 68 is empty and the one at 73 is painted.
        const auto width = NodeBase::getEditorFont(14.0f).getStringWidthFloat(c.text) + 15.0f;
        EXPECT_EQ(withLabel.getPixelAt(100, 30).getAlpha(), 255) << c.text;
        EXPECT_EQ(withLabel.getPixelAt(juce::roundToInt(100.0f - width / 2.0f) - 2, 30).getAlpha(), 0) << c.text;
        EXPECT_GT(withLabel.getPixelAt(juce::roundToInt(100.0f - width / 2.0f) + 3, 30).getAlpha(), 0) << c.text;
        // A label 24 high and centred on y = 30 reaches from 18 to 42, so y = 5 lies well outside
        // it.
        EXPECT_EQ(withLabel.getPixelAt(100, 5).getAlpha(), 0) << "24 high";

        juce::Graphics g(blank);
        // No node has the id "unknown", so one end is null. The container lookup then yields null
        // too and nothing is drawn.
        DspNetworkGraph::drawBlockSizeLabel(g, {100.0f, 30.0f}, juce::Colours::white, 1.0f, src,
                                            n->getNodeWithId("unknown"));
        EXPECT_EQ(blank.getPixelAt(100, 30).getAlpha(), 0) << "no container, no label";
    }

    DspNetworkGraph graph(n);
    runMessages();
    graph.showCables = true;
    // There is no check on this picture; it takes the whole paint path through with profiling on
    // and writes the image.
    render(graph, "graph-overlay-block-size");
}

TEST_F(GraphOverlayCloneTest, TheDragCableFollowsTheMouseAndSnapsToAnAcceptingSlider)
{
    auto* n = makeClones();
    DspNetworkGraph graph(n);
    runMessages();
    graph.setTopLeftPosition(0, 0);
    graph.addToDesktop(0);
    graph.setVisible(true);
    runMessages(100);

    ModulationSourceBaseComponent* source = nullptr;
    // The walk goes through all children and keeps the first source it meets. The network has a
    // single source node, so no id check is needed.
    std::function<void(juce::Component&)> find = [&](juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* m = dynamic_cast<ModulationSourceBaseComponent*>(child); m != nullptr && source == nullptr)
                source = m;

            find(*child);
        }
    };
    find(graph);
    ASSERT_NE(source, nullptr);
    graph.dragSource = source;

    auto* target = sliderOf(graph, "m3");
    ASSERT_NE(target, nullptr);
    const auto pin = DspNetworkGraph::getCircle(target, true);
    // Mouse positions are given in screen coordinates here, so both spots are converted once the
    // graph is on the desktop.
    const auto overSlider = graph.localPointToGlobal(graph.getLocalArea(target, target->getLocalBounds()).getCentre());
    const auto empty = graph.localPointToGlobal(juce::Point<int>(graph.getWidth() - 5, graph.getHeight() - 5));

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();

    // a move as the window peer reports it
    auto moveTo = [&](juce::Point<int> screen)
    {
        mouse.setScreenPosition(screen.toFloat());
        auto* peer = graph.getPeer();
        ASSERT_NE(peer, nullptr);
        // The mouse source is moved and the peer is given the event as well, so the test doesn't
        // wait for the system to deliver one. The empty modifiers mean that no button is held.
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal(screen.toFloat()),
                               {}, 0.0f, 0.0f, juce::Time::currentTimeMillis());
        runMessages(50);
    };

    // elsewhere: white at 0.3 following the mouse, the position smoothed by 0.6
    moveTo(empty);
    // Read back from the mouse source, so the expected values follow the position that it reports.
    const auto at = graph.getLocalPoint(nullptr, mouse.getScreenPosition());
    graph.lastMouseX = graph.lastMouseY = 0.0f;
    render(graph, "graph-overlay-drag-elsewhere");
    EXPECT_NEAR(graph.lastMouseX, 0.6f * at.x, 0.01f);
    EXPECT_NEAR(graph.lastMouseY, 0.6f * at.y, 0.01f);
    // The position isn't reset this time, so the smoothing goes on from the last paint. With the
    // mouse at x = 500 the first paint gives 300 and this one 300 + 0.6 * 200 = 420, which is 0.84
    // of the way.
    render(graph, "graph-overlay-drag-elsewhere");
    EXPECT_NEAR(graph.lastMouseX, 0.6f * at.x + 0.4f * 0.6f * at.x, 0.01f);

    // over the slider: the cable ends at its point when the slider takes the drag
    moveTo(overSlider);
    // The mouse may be over a child of the slider, such as its text, so being a parent of the
    // component under it counts too.
    ASSERT_TRUE(target->isParentOf(mouse.getComponentUnderMouse()) || mouse.getComponentUnderMouse() == target);
    juce::DragAndDropTarget::SourceDetails details({}, source, {});
    const bool accepts = target->isInterestedInDragSource(details);
    ASSERT_TRUE(accepts) << "a modulation source may drive the gain";
    // Resetting to 0 makes the single paint that follows land on 0.6 of the target, which tells
    // the slider's point apart from the mouse position.
    graph.lastMouseX = graph.lastMouseY = 0.0f;
    const auto image = render(graph, "graph-overlay-drag-slider");
    const auto end = accepts ? pin.getCentre() : graph.getLocalPoint(nullptr, mouse.getScreenPosition()).roundToInt();
    // The tolerance is wider than before because the target is a whole pixel here: one pixel off
    // comes to 0.6 after scaling.
    EXPECT_NEAR(graph.lastMouseX, 0.6f * (float)end.x, 0.6f);
    EXPECT_NEAR(graph.lastMouseY, 0.6f * (float)end.y, 0.6f);

    int greenest = 0;
    const auto around = pin.expanded(1);

    for (int y = around.getY(); y < around.getBottom(); ++y)
        for (int x = around.getX(); x < around.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            greenest = juce::jmax(greenest, (int)p.getGreen() - (int)p.getRed());
        }

    // Opaque 0xff90ffb1 has a green excess of 111, so 60 allows for some blending at the edge.
    EXPECT_GT(greenest, 60) << "0xff90ffb1 at the slider's point";

    // Cleared while the source component still exists, before the graph leaves the desktop and is
    // destroyed.
    graph.dragSource = nullptr;
    graph.removeFromDesktop();
}

} // namespace
} // namespace test
} // namespace weavenet
