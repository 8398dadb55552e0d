/*
 * Tests the drag strip and the plotter of modulation sources, and the editor that shows a node's
 * data slots, without opening a window. The fixture puts a strip into a minimal node component,
 * because the strip finds its node through its parents and not through its constructor. Components
 * are painted into transparent images, and counting opaque pixels in chosen areas tells whether
 * text, marker, icon or plot were drawn. Mouse handling is tested by calling the handlers with
 * events made by hand.
 */
#include "tests/weavenet/node/InterpretedTestTemplates.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/MacroPropertyEditor.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"

namespace weavenet
{
namespace test
{
namespace
{

/** Paints a component into an image of its size, without a window. */
juce::Image render(juce::Component& c, const juce::String& snapshotName)
{
    // The image starts fully transparent, so whatever has alpha afterwards was painted by the
    // component.
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(img);
    c.paintEntireComponent(g, true);

    // RUNA_WRITE_SNAPSHOTS=1 keeps the images beside the test program
    if (juce::SystemStats::getEnvironmentVariable("RUNA_WRITE_SNAPSHOTS", {}).isNotEmpty())
    {
        auto f =
            juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(snapshotName + ".png");
        // An output stream appends to a file that exists, so the old picture has to go first.
        f.deleteFile();
        juce::FileOutputStream out(f);
        juce::PNGImageFormat().writeImageToStream(img, out);
    }

    return img;
}

// Counts pixels with an alpha above 64, so faint edges from smoothing are left out. The area is
// clipped to the image first, and one that lies wholly outside gives 0.
int countOpaquePixels(const juce::Image& img, juce::Rectangle<int> area)
{
    int n = 0;
    area = area.getIntersection(img.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += img.getPixelAt(x, y).getAlpha() > 64 ? 1 : 0;

    return n;
}

/** The least component of a node: what the strip finds its node through. */
class NodeComponent : public juce::Component, public NodeComponentInterface
{
public:
    explicit NodeComponent(NodeBase* n) : node(n) {}
    NodeBase* getNode() const override { return node.get(); }

private:
    // Held weakly, so getNode returns null once the node is deleted instead of a stale pointer.
    juce::WeakReference<NodeBase> node;
};

class ModulationSourceComponentTest : public TemplateTest
{
protected:
    /** A node component for the node, holding the strip. */
    template <class StripType>
    StripType& place(NodeBase* n, int width, int height)
    {
        // A second call destroys the component and the strip of the first, so a reference returned
        // earlier must not be used after it.
        nodeComponent = std::make_unique<NodeComponent>(n);
        nodeComponent->setSize(width, height);
        // Gets no updater or node here; it learns its node from the component it is added to in
        // the next step.
        strip = std::make_unique<StripType>(nullptr);
        nodeComponent->addAndMakeVisible(*strip);
        strip->setBounds(0, 0, width, height);
        return *static_cast<StripType*>(strip.get());
    }

    ~ModulationSourceComponentTest() override
    {
        // The strip goes before the component it is a child of, and both go before the base
        // fixture lets go of the network holder.
        strip = nullptr;
        nodeComponent = nullptr;
    }

    DspNetwork* makeWith(std::initializer_list<juce::ValueTree> children)
    {
        return make(network("net", node("container.chain", "net", children)));
    }

    std::unique_ptr<NodeComponent> nodeComponent;
    std::unique_ptr<ModulationSourceBaseComponent> strip;
};

TEST_F(ModulationSourceComponentTest, StripAndPlotterHaveTheirSizesAndLayout)
{
    ModulationSourceBaseComponent s(nullptr);
    EXPECT_EQ(s.getBounds(), juce::Rectangle<int>(0, 0, 256, 28));
    // The icon is a square inset by 4 on each side: 28 - 8 = 20. The marker mirrors it at the
    // right end, at 256 - 4 - 20 = 232. The plotter's icon follows the same rule with 60 - 8 = 52.
    EXPECT_EQ(s.getDragIconArea(), juce::Rectangle<float>(4.0f, 4.0f, 20.0f, 20.0f));
    EXPECT_EQ(s.getUnscaledMarkerArea(), juce::Rectangle<float>(232.0f, 4.0f, 20.0f, 20.0f));
    // The offset is measured from the middle of the strip: the icon's centre at 4 + 10 = 14 less
    // 128 gives -114. The vertical values fit minus half the height minus 3: -17 for 28 pixels and
    // -33 for 60.
    EXPECT_FLOAT_EQ(static_cast<float>(s.getProperties()["circleOffsetX"]), 10.0f + 4.0f - 128.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(s.getProperties()["circleOffsetY"]), -17.0f);

    ModulationSourcePlotter p(nullptr);
    EXPECT_EQ(p.getBounds(), juce::Rectangle<int>(0, 0, 256, 60));
    EXPECT_EQ(p.getPlotter().getBounds(), p.getLocalBounds());
    EXPECT_EQ(p.getDragIconArea(), juce::Rectangle<float>(4.0f, 4.0f, 52.0f, 52.0f));
    EXPECT_FLOAT_EQ(static_cast<float>(p.getProperties()["circleOffsetY"]), -33.0f);
}

TEST_F(ModulationSourceComponentTest, HintTextIsDrawnOnlyWhereItFits)
{
    struct Case
    {
        float reducedWidth, textWidth;
        bool drawn;
    };

    // 0.8 times the 98 pixels of a 100 pixel strip is 78.4
    for (const auto& c :
         {Case{98.0f, 78.3f, true}, Case{98.0f, 78.4f, false}, Case{98.0f, 78.5f, false}, Case{254.0f, 170.0f, true}})
        EXPECT_EQ(ModulationSourceBaseComponent::shouldDrawText(c.reducedWidth, c.textWidth), c.drawn)
            << c.reducedWidth << " " << c.textWidth;

    auto* n = makeWith({node("tpl.mod", "m")});
    auto* m = n->getNodeWithId("m");

    // Lies between the icon, which ends at 24, and the marker, which starts at 232, so that only
    // text can fill it.
    const auto textArea = juce::Rectangle<int>(40, 8, 176, 12);
    auto& wide = place<ModulationSourceBaseComponent>(m, 256, 28);
    auto wideImage = render(wide, "drag_strip");
    EXPECT_GT(countOpaquePixels(wideImage, textArea), 50);

    // the outline is there, the icon too, but no text between them
    auto& narrow = place<ModulationSourceBaseComponent>(m, 100, 28);
    auto narrowImage = render(narrow, "drag_strip_narrow");
    EXPECT_GT(countOpaquePixels(narrowImage, {0, 0, 100, 2}), 20);
    EXPECT_GT(countOpaquePixels(narrowImage, narrow.getDragIconArea().toNearestInt()), 50);
    // Covers x from 30 to 69, clear of the icon and of the marker area that starts at 76, so a
    // single opaque pixel would have to be text.
    EXPECT_EQ(countOpaquePixels(narrowImage, {30, 6, 40, 16}), 0);
}

TEST_F(ModulationSourceComponentTest, SourceComesFromTheNodeComponent)
{
    auto* n = makeWith({node("tpl.mod", "m"), node("container.chain", "c", {node("tpl.gain", "g")})});
    auto* m = n->getNodeWithId("m");

    auto& s = place<ModulationSourceBaseComponent>(m, 256, 28);
    ASSERT_EQ(s.getSourceNodeFromParent(), dynamic_cast<ModulationSourceNode*>(m));

    auto d = s.createDragDescription();
    EXPECT_EQ(d["ID"].toString(), "m");
    EXPECT_TRUE(static_cast<bool>(d["Automated"]));

    // the marker shows only for a source whose output is not normalised
    const auto marker = s.getUnscaledMarkerArea().toNearestInt();
    // Taken while the output is still normalised, as the baseline for the same area. The flag is
    // changed afterwards, and the marker must add more than 30 pixels to it.
    const int outlineOnly = countOpaquePixels(render(s, "drag_strip_normalised"), marker);
    dynamic_cast<InterpretedNodeBase*>(m)->normalisedModulation = false;
    EXPECT_GT(countOpaquePixels(render(s, "drag_strip_unscaled"), marker), outlineOnly + 30);

    // a container without a locked modulation child gives no source and no drag
    auto& c = place<ModulationSourceBaseComponent>(n->getNodeWithId("c"), 256, 28);
    EXPECT_EQ(c.getSourceNodeFromParent(), nullptr);
    EXPECT_TRUE(c.createDragDescription().isVoid());
}

TEST_F(ModulationSourceComponentTest, PlotterDrawsTheRingBufferOverTheStrip)
{
    auto* n = makeWith({node("tpl.mod", "m")});
    auto& p = place<ModulationSourcePlotter>(n->getNodeWithId("m"), 256, 60);

    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->setRingBufferSize(1, 4096);

    // Fills the ring buffer exactly once with four periods of a sine, 4096 / 1024, that moves
    // between 0.1 and 0.9.
    for (int i = 0; i < 4096; ++i)
        rb->write(0.5 + 0.4 * std::sin(i * juce::MathConstants<double>::twoPi / 1024.0), 1);

    // the ring buffer fills its read buffer on an event, before the display hears it
    p.getPlotter().setComplexDataUIBase(rb.get());
    // Sent synchronously, so the read buffer is filled before the picture is taken, with no
    // message loop needed.
    rb->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    auto* m = n->getNodeWithId("m");
    m->getValueTree().setProperty(PropertyIds::NodeColour, static_cast<juce::int64>(0xff90ffb1), nullptr);
    // Called by hand in place of waiting for the timer. It passes the node's colour to the
    // plotter, and the timer is not running afterwards.
    p.timerCallback();
    EXPECT_FALSE(p.isTimerRunning());
    EXPECT_EQ(p.getPlotter().findColour(runa::ModPlotter::pathColour), m->getColour());

    auto img = render(p, "mod_plotter");

    // the plot covers the strip; its lowest row is filled, its top row is not
    EXPECT_GT(countOpaquePixels(img, {2, 50, 252, 6}), 1000);
    EXPECT_NE(img.getPixelAt(128, 56), img.getPixelAt(128, 3));

    // The strip belongs to the fixture and outlives this local buffer, so the plotter is detached
    // from it first.
    p.getPlotter().setComplexDataUIBase(nullptr);
}

TEST_F(ModulationSourceComponentTest, RightClickShowsTheTargetEditorAndDragsScrollTheViewport)
{
    auto* n = makeWith({node("tpl.mod", "m")});
    auto& s = place<ModulationSourceBaseComponent>(n->getNodeWithId("m"), 256, 28);

    runa::ZoomableViewport vp;
    vp.setSize(800, 600);
    // The viewport takes over the node component, hence the release: the fixture must not delete
    // it as well. The strip inside stays owned by the fixture.
    vp.setNewContent(nodeComponent.release(), nullptr);
    auto* shown = vp.getContentComponent();
    ASSERT_NE(shown, nullptr);
    shown->setTopLeftPosition(100, 50);

    // Makes a mouse event at (5, 5) on the strip; only the modifiers differ between the calls.
    auto event = [&](juce::ModifierKeys mods)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &s, &s, juce::Time::getCurrentTime(), {5.0f, 5.0f},
                                juce::Time::getCurrentTime(), 1, false);
    };

    s.mouseDown(event(juce::ModifierKeys::rightButtonModifier));
    auto* window = vp.getCurrentModalWindow();
    ASSERT_NE(window, nullptr);
    auto* editor = dynamic_cast<MacroPropertyEditor*>(window->getContent());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getName(), "Edit Modulation Targets");
    EXPECT_EQ(editor->getConnectionTree(), n->getNodeWithId("m")->getValueTree().getChildWithName("ModulationTargets"));
    // The window adds a frame around the editor, 20 in width and 52 in height.
    EXPECT_EQ(window->getWidth(), editor->getWidth() + 20);
    EXPECT_EQ(window->getHeight(), editor->getHeight() + 52);
    // The target is the strip's area in the viewport: it sits at the origin of the node component,
    // which was moved to (100, 50).
    EXPECT_EQ(window->getTarget(), juce::Rectangle<int>(100, 50, 256, 28));

    // no drag container here: the viewport still scrolls until the mouse is up
    s.mouseDrag(event(juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(vp.isDragScrolling());
    s.mouseUp(event({}));
    EXPECT_FALSE(vp.isDragScrolling());

    // Closes the window while the network still exists. The window and editor pointers must not be
    // used after this.
    vp.setCurrentModalWindow(nullptr, {});
    EXPECT_EQ(vp.getCurrentModalWindow(), nullptr);
}

TEST_F(ModulationSourceComponentTest, DataHolderEditorStacksOddAndPairsEvenSlotCounts)
{
    auto* n = makeWith({node("tpl.declared", "lib")});
    auto* lib = dynamic_cast<InterpretedNode*>(n->getNodeWithId("lib"));
    ASSERT_NE(lib, nullptr);

    // one table and two slider packs: stacked, as the node's extra component
    std::unique_ptr<juce::Component> extra(lib->createExtraComponent());
    auto* stacked = dynamic_cast<OpaqueNodeDataHolder::Editor*>(extra.get());
    ASSERT_NE(stacked, nullptr);
    ASSERT_EQ(stacked->getNumEditors(), 3);
    EXPECT_EQ(stacked->getDragHandle(), nullptr);
    // Three editors, each 130 high, fill the full width one below the other: 3 * 130 = 390, with
    // the third starting at 260.
    EXPECT_EQ(stacked->getBounds(), juce::Rectangle<int>(0, 0, 512, 390));
    EXPECT_EQ(stacked->getEditor(2)->getBounds(), juce::Rectangle<int>(0, 260, 512, 130));
    auto stackedImage = render(*stacked, "data_holder_stacked");
    EXPECT_GT(countOpaquePixels(stackedImage, {0, 260, 512, 130}), 1000);

    // two tables with the drag handle: a pair of 220 and the strip below
    OpaqueNode twoTables;
    twoTables.numDataObjects[0] = 2;
    // The holder is declared before the editor that points to it, so the editor is destroyed
    // first.
    OpaqueNodeDataHolder pairHolder(twoTables, lib);
    OpaqueNodeDataHolder::Editor paired(&pairHolder, nullptr, true);
    ASSERT_EQ(paired.getNumEditors(), 2);
    EXPECT_EQ(paired.getEditor(0)->getBounds(), juce::Rectangle<int>(0, 0, 220, 130));
    EXPECT_EQ(paired.getEditor(1)->getBounds(), juce::Rectangle<int>(220, 0, 220, 130));
    ASSERT_NE(paired.getDragHandle(), nullptr);
    EXPECT_EQ(paired.getDragHandle()->getBounds(), juce::Rectangle<int>(0, 140, 440, 28));
    // Two editors of 220 give the width of 440. The height is 130 for the editors, a gap of 10 and
    // 28 for the strip, together 168.
    EXPECT_EQ(paired.getBounds(), juce::Rectangle<int>(0, 0, 440, 168));
    auto pairedImage = render(paired, "data_holder_paired");
    EXPECT_GT(countOpaquePixels(pairedImage, {230, 10, 200, 110}), 1000);
    // These rows lie in the gap between the editors and the strip, where nothing may be painted.
    EXPECT_EQ(countOpaquePixels(pairedImage, {0, 131, 440, 8}), 0);

    // a modulation node without data gets a lone strip
    auto* mod = n->createFromValueTree(false, node("tpl.mod", "m"));
    ASSERT_NE(mod, nullptr);
    // The factory for "tpl.mod" makes no data holder, so the test has to create it before asking
    // for the extra component.
    dynamic_cast<InterpretedNodeBase*>(mod)->createDataHolder();
    std::unique_ptr<juce::Component> strip(dynamic_cast<WrapperNode*>(mod)->createExtraComponent());
    ASSERT_NE(dynamic_cast<ModulationSourceBaseComponent*>(strip.get()), nullptr);
    // The lone strip is given a height of 32, 4 more than the 28 it has by default.
    EXPECT_EQ(strip->getBounds(), juce::Rectangle<int>(0, 0, 256, 32));
}

} // namespace
} // namespace test
} // namespace weavenet
