// The property row of a display buffer and the look of node data editors.

#include "editors/graph/RingBufferPropertyEditor.h"
#include "editors/graph/NodeComponent.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"
#include "weavenet/node/WrapperNode.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

using data::ui::pimpl::RingBufferPropertyEditor;

class RingBufferPropertyEditorTest : public NetworkTest
{
protected:
    ~RingBufferPropertyEditorTest() override
    {
        editor = nullptr;
        holder = nullptr;
    }

    /** The display buffer slot of a peak node. */
    data::pimpl::dynamic_base* peakSlot(DspNetwork*& n)
    {
        n = make(network("net", node("container.chain", "root", {node("core.peak", "p")})));
        n->setEnableUndoManager(true);
        n->setNumChannels(2);
        n->prepareToPlay(48000.0, 512);
        editor.reset(dynamic_cast<WrapperNode*>(n->getNodeWithId("p"))->createExtraComponent());
        auto* e = dynamic_cast<data::ui::pimpl::editor_base*>(editor.get());
        return e != nullptr ? e->getSlot() : nullptr;
    }

    NodePropertyRegistry::Holder registry;
    std::unique_ptr<juce::Component> editor;
};

TEST_F(RingBufferPropertyEditorTest, EveryPropertyOffersOneAndTwoAndWritesUndoably)
{
    DspNetwork* n = nullptr;
    auto* slot = peakSlot(n);
    ASSERT_NE(slot, nullptr);
    auto* rb = dynamic_cast<runa::SimpleRingBuffer*>(slot->getCurrentData());
    ASSERT_NE(rb, nullptr);

    NodeComponent nc(n->getNodeWithId("p"));
    RingBufferPropertyEditor e(slot);
    nc.addAndMakeVisible(e);
    const auto ids = rb->getPropertyObject()->getPropertyList();
    ASSERT_EQ(e.getNumItems(), ids.size());
    ASSERT_GT(e.getNumItems(), 0);

    for (int i = 0; i < e.getNumItems(); ++i)
    {
        auto& box = e.getItem(i)->getBox();
        ASSERT_EQ(box.getNumItems(), 2);
        EXPECT_EQ(box.getItemText(0), "1");
        EXPECT_EQ(box.getItemText(1), "2");

        // a value outside the choices still shows
        EXPECT_EQ(box.getText(), rb->getProperty(ids[i]).toString());
        EXPECT_EQ(e.getItem(i)->getHeight(), 28);
    }

    e.setSize(600, 28);
    EXPECT_EQ(e.getItem(0)->getX(), 0);
    EXPECT_EQ(e.getItem(1)->getX(), e.getItem(0)->getWidth());

    n->getUndoManager()->beginNewTransaction();
    auto& first = e.getItem(0)->getBox();
    first.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(slot->getDataTree()[ids[0]].toString(), "2");
    n->getUndoManager(true)->undo();
    EXPECT_NE(slot->getDataTree()[ids[0]].toString(), "2");
}

TEST_F(RingBufferPropertyEditorTest, TheJsonCommitGoesThroughThePropertyObject)
{
    DspNetwork* n = nullptr;
    auto* slot = peakSlot(n);
    ASSERT_NE(slot, nullptr);
    auto* rb = dynamic_cast<runa::SimpleRingBuffer*>(slot->getCurrentData());
    auto properties = rb->getPropertyObject();

    // unchanged values are all written again; each passes the object's checks
    juce::DynamicObject::Ptr o = new juce::DynamicObject();

    for (const auto& id : properties->getPropertyList())
        o->setProperty(id, properties->getProperty(id));

    RingBufferPropertyEditor::applyProperties(*properties, juce::var(o.get()));

    for (const auto& id : properties->getPropertyList())
        EXPECT_EQ(properties->getProperty(id).toString(), o->getProperty(id).toString()) << id.toString();

    // without a floating tile there is no popup
    juce::Component loose;
    EXPECT_EQ(RingBufferPropertyEditor::showProperties(rb, &loose), nullptr);
}

TEST(RingBufferJsonCommit, EditedSizesStayInsideThePropertyObjectsLimits)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->setPropertyObject(new runa::SimpleRingBuffer::PropertyObject(nullptr));
    auto properties = rb->getPropertyObject();
    ASSERT_NE(properties, nullptr);

    const struct
    {
        int length, channels;
        int expectedLength, expectedChannels;
    } cases[] = {
        {1024, 2, 1024, 2}, {100, 1, 512, 1}, {200000, 5, 131072, 2}, {-4, 0, 131072, 2}, {4096, 1, 4096, 1},
    };

    for (const auto& c : cases)
    {
        juce::DynamicObject::Ptr o = new juce::DynamicObject();
        o->setProperty("BufferLength", c.length);
        o->setProperty("NumChannels", c.channels);
        RingBufferPropertyEditor::applyProperties(*properties, juce::var(o.get()));

        EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), c.expectedLength) << c.length;
        EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), c.expectedChannels) << c.channels;
        EXPECT_EQ(static_cast<int>(properties->getProperty("BufferLength")), c.expectedLength);
    }
}

TEST_F(RingBufferPropertyEditorTest, DataLookTakesTheNodeColourOrTheDefault)
{
    auto* n = make(network("net", node("container.chain", "root", {node("core.peak", "p")})));
    auto* p = n->getNodeWithId("p");

    juce::Component loose;
    EXPECT_EQ(data::ui::pimpl::complex_ui_laf::getNodeColour(&loose), juce::Colour(0xffdadada));

    NodeComponent nc(p);
    juce::Component inside;
    nc.addAndMakeVisible(inside);
    p->getValueTree().setProperty(PropertyIds::NodeColour, 0, nullptr);
    EXPECT_EQ(data::ui::pimpl::complex_ui_laf::getNodeColour(&inside), juce::Colour(0xffdadada));

    p->getValueTree().setProperty(PropertyIds::NodeColour, (juce::int64)0xff3366aa, nullptr);
    EXPECT_EQ(data::ui::pimpl::complex_ui_laf::getNodeColour(&inside), juce::Colour(0xff3366aa));

    // only the bars of a slider pack are drawn
    data::ui::pimpl::complex_ui_laf laf;
    juce::Slider rotary(juce::Slider::Rotary, juce::Slider::NoTextBox);
    rotary.setSize(20, 60);
    juce::Image img(juce::Image::ARGB, 20, 60, true);
    {
        juce::Graphics g(img);
        laf.drawLinearSlider(g, 0, 0, 20, 60, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, rotary);
    }

    int drawn = 0;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 20; ++x)
            drawn += img.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;

    EXPECT_EQ(drawn, 0);

    rotary.setRange(0.0, 1.0);
    rotary.setValue(1.0);
    {
        juce::Graphics g(img);
        laf.drawLinearSlider(g, 0, 0, 20, 60, 0.0f, 0.0f, 0.0f, juce::Slider::LinearBarVertical, rotary);
    }
    EXPECT_GT(img.getPixelAt(10, 8).getAlpha(), 0);
}

} // namespace
} // namespace test
} // namespace weavenet
