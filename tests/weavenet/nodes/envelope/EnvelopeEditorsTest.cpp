#include "tests/RenderedImage.h"
#include "tests/weavenet/nodes/envelope/EnvelopeNodeFixture.h"
#include "weavenet/dynamics/UpdownComp.h"
#include "weavenet/hosting/ExternalDataHolder.h"
#include "weavenet/kolt/VoiceResetter.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/nodes/dynamics/UpdownEditor.h"
#include "weavenet/nodes/envelope/Ahdsr.h"
#include "weavenet/nodes/envelope/EnvelopeDisplays.h"
#include "weavenet/nodes/envelope/SilentKiller.h"
#include "weavenet/nodes/envelope/SimpleAr.h"
#include "weavenet/nodes/envelope/VoiceManager.h"
#include "weavenet/wrappers/Data.h"

#include <memory>
#include <vector>

namespace weavenet
{
namespace test
{
namespace
{

struct Resetter : public kolt::Types::VoiceResetter
{
    void onVoiceReset(bool allVoices, std::int32_t voiceIndex) override { resets.push_back({allVoices, voiceIndex}); }
    std::int32_t getNumActiveVoices() const override { return numActive; }
    bool isVoiceResetActive() const override { return true; }

    int numActive = 0;
    std::vector<std::pair<bool, int>> resets;
};

/** The least node component: what the editors find their node through. */
class TestNodeComponent : public juce::Component, public NodeComponentInterface
{
public:
    explicit TestNodeComponent(NodeBase* n) : node(n) {}
    NodeBase* getNode() const override { return node.get(); }

private:
    juce::WeakReference<NodeBase> node;
};

/** The number of pixels clearly brighter than the black background. */
int litPixels(const juce::Image& img)
{
    int n = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            n += img.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;

    return n;
}

class EnvelopeEditorsTest : public EnvelopeNodeTest
{
protected:
    juce::Component* editorOf(const juce::String& path, bool poly = false)
    {
        holders.push_back(std::make_unique<TestHolder>(poly));
        auto* net = holders.back()->getOrCreate(network("net", node("container.chain", "root", {node(path, "n")})));
        auto* w = dynamic_cast<WrapperNode*>(net->getNodeWithId("n"));
        EXPECT_NE(w, nullptr);
        editors.emplace_back(w != nullptr ? w->createExtraComponent() : nullptr);
        return editors.back().get();
    }

    std::vector<std::unique_ptr<juce::Component>> editors;
};

TEST_F(EnvelopeEditorsTest, TheEditorsHaveTheirSizesAndDrawTheirNodes)
{
    struct Case
    {
        const char* path;
        int width, height;
        const char* file;
    };

    const Case cases[] = {{"envelope.ahdsr", 200, 100, "envelope_ahdsr_display.png"},
                          {"envelope.simple_ar", 300, 84, "envelope_ar_display.png"},
                          {"dynamics.updown_comp", 358, 330, "dynamics_updown_editor.png"},
                          {"envelope.voice_manager", 256, 42, "envelope_voice_manager.png"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        auto* e = editorOf(c.path);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getWidth(), c.width);
        EXPECT_EQ(e->getHeight(), c.height);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        const auto img = runa::test::renderOnBlack(*e, c.file);
        EXPECT_GT(litPixels(img), 50);
    }

    // the refusing poly up/down compressor shows the same editor
    auto* refused = editorOf("dynamics.updown_comp", true);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->getWidth(), 358);
}

TEST_F(EnvelopeEditorsTest, TheAhdsrDisplayChoosesItsSourceAndFollowsItsNode)
{
    auto h = std::make_unique<BufferHolder>();
    auto* buffers = h.get();
    holders.push_back(std::move(h));
    auto* net = buffers->getOrCreate(network("net", node("container.chain", "root", {node("envelope.ahdsr", "n")})));
    auto* n = dynamic_cast<WrapperNode*>(net->getNodeWithId("n"));
    ASSERT_NE(n, nullptr);
    n->getValueTree().setProperty(PropertyIds::NodeColour, static_cast<juce::int64>(0xff40c080), nullptr);

    std::unique_ptr<juce::Component> editor(n->createExtraComponent());
    auto* display = dynamic_cast<envelope::dynamic::ahdsr_display*>(editor.get());
    ASSERT_NE(display, nullptr);
    auto& box = display->getSourceSelector();
    auto& graph = display->getGraph();
    auto* interpreted = dynamic_cast<InterpretedNodeBase*>(static_cast<NodeBase*>(n));
    ASSERT_NE(interpreted, nullptr);
    using W = wrap::data<envelope::ahdsr<1, parameter::dynamic_list>, data::dynamic::displaybuffer>;
    auto& slot = static_cast<W*>(interpreted->getOpaqueNode().getObjectPtr())->slot;
    auto* embedded = graph.getRingBuffer();
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(box.getNumItems(), 1) << "outside a node only the embedded buffer";
    EXPECT_EQ(box.getText(), "Embedded");

    TestNodeComponent nodeComponent(n);
    nodeComponent.setSize(200, 100);
    nodeComponent.addAndMakeVisible(*display);
    nodeComponent.setAlpha(0.5f);
    display->timerCallback();

    const juce::Colour green(0xff40c080);
    EXPECT_EQ(graph.findColour(runa::AhdsrGraph::envelopeLineColour), green);
    EXPECT_EQ(box.findColour(juce::ComboBox::textColourId), green);
    EXPECT_NEAR(display->getParentAlpha(), 0.5f, 0.01f) << "alphas are kept in 8 bits";
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemText(2), "#2");

    // choosing a source sets the slot's index, and the graph shows that buffer
    struct Case
    {
        int itemId, index;
        runa::SimpleRingBuffer* shown;
    };

    const Case cases[] = {{3, 1, buffers->buffers[1].get()}, {2, 0, buffers->buffers[0].get()}, {1, -1, embedded}};

    for (const auto& c : cases)
    {
        box.setSelectedId(c.itemId, juce::sendNotificationSync);
        EXPECT_EQ(static_cast<int>(slot.getDataTree()[PropertyIds::Index]), c.index) << c.itemId;
        EXPECT_EQ(graph.getRingBuffer(), c.shown) << c.itemId;
    }

    box.setSelectedId(3, juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(box.getText(), "#2") << "the refresh after the switch keeps the choice";
    nodeComponent.setAlpha(1.0f);
    runa::test::renderOnBlack(nodeComponent, "envelope_ahdsr_display_in_node.png");
    nodeComponent.removeChildComponent(display);
}

TEST_F(EnvelopeEditorsTest, TheArDisplayMarksTheCurrentValue)
{
    using Ar = wrap::data<envelope::simple_ar<1, parameter::dynamic_list>, data::dynamic::displaybuffer>;
    auto& ar = make<Ar>("envelope.simple_ar").obj;
    ar.prepare({44100.0, 64, 1, nullptr});
    ParameterDescriptionList list;
    ar.createParameters(list);
    list[0].call(50.0);
    list[1].call(200.0);
    list[3].call(0.5);

    auto* w = dynamic_cast<WrapperNode*>(last);
    std::unique_ptr<juce::Component> c(w->createExtraComponent());
    auto* display = dynamic_cast<envelope::dynamic::env_display*>(c.get());
    ASSERT_NE(display, nullptr);

    display->getVisualiser().rebuild();
    EXPECT_EQ(display->getVisualiser().getMarkerIndex(), -1) << "no marker at rest";

    runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    ar.handleRunaEvent(on);
    juce::AudioBuffer<float> b(1, 256);
    b.clear();
    ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 1;
    d.numSamples = 256;
    ar.process(d);

    display->getVisualiser().rebuild();
    EXPECT_GT(display->getVisualiser().getMarkerIndex(), 0);
    runa::test::renderOnBlack(*display, "envelope_ar_display_running.png");
}

TEST_F(EnvelopeEditorsTest, TheVoiceManagerEditorCountsTheHostsVoices)
{
    auto& vm = make<envelope::voice_manager>("envelope.voice_manager");
    auto* w = dynamic_cast<WrapperNode*>(last);
    std::unique_ptr<juce::Component> c(w->createExtraComponent());
    auto* editor = dynamic_cast<envelope::voice_manager_base::editor*>(c.get());
    ASSERT_NE(editor, nullptr);

    editor->timerCallback();
    runa::test::renderOnBlack(*editor, "envelope_voice_manager_no_resetter.png");
    EXPECT_EQ(editor->getText(), "    Add a WeavenetVoiceKillerEnvelope.");

    runa::PolyHandler handler(true);
    Resetter resetter;
    handler.setVoiceResetter(&resetter);
    vm.prepare({44100.0, 64, 2, &handler});

    for (int n : {0, 1, 2})
    {
        resetter.numActive = n;
        editor->timerCallback();
        EXPECT_EQ(editor->getText(), juce::String(n) + (n == 1 ? " active voice" : " active voices"));
        runa::test::renderOnBlack(*editor, ("envelope_voice_manager_" + juce::String(n) + ".png").toRawUTF8());
    }
}

TEST(VoiceResetNodes, ResetsReachTheResetterOncePerVoice)
{
    runa::PolyHandler handler(true);
    Resetter resetter;
    handler.setVoiceResetter(&resetter);

    envelope::voice_manager vm;
    vm.prepare({44100.0, 64, 2, &handler});

    vm.setKillVoice(0.0);
    EXPECT_TRUE(resetter.resets.empty()) << "outside a voice";

    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, 5);
        vm.setKillVoice(0.5);
        EXPECT_TRUE(resetter.resets.empty());
        vm.setKillVoice(0.2);
        ASSERT_EQ(resetter.resets.size(), 1u);
        EXPECT_EQ(resetter.resets[0], std::make_pair(false, 5));

        // the voice the host is just starting is not reset
        resetter.setStartingVoice(5);
        vm.setKillVoice(0.0);
        EXPECT_EQ(resetter.resets.size(), 1u);
        resetter.setStartingVoice(-1);
    }

    // without a resetter nothing happens
    runa::PolyHandler bare(true);
    envelope::silent_killer<256> killer;
    killer.prepare({44100.0, 64, 1, &bare});
    float silence[64] = {};
    float* channels[1] = {silence};
    ProcessData d;
    d.data = channels;
    d.numChannels = 1;
    d.numSamples = 64;
    runa::PolyHandler::ScopedVoiceSetter sv(&bare, 3);
    killer.process(d);

    // 10^-4.5 is still silence, a little more is not
    killer.prepare({44100.0, 64, 1, &handler});
    runa::PolyHandler::ScopedVoiceSetter sv2(&handler, 3);
    silence[10] = 3.1e-5f;
    killer.process(d);
    ASSERT_EQ(resetter.resets.size(), 2u);
    EXPECT_EQ(resetter.resets[1], std::make_pair(false, 3));
    silence[10] = 3.3e-5f;
    killer.process(d);
    EXPECT_EQ(resetter.resets.size(), 2u);
}

} // namespace
} // namespace test
} // namespace weavenet
