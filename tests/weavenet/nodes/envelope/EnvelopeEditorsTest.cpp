/*
 * Checks the editors of the envelope, compressor and voice manager nodes, and how the voice reset
 * nodes reach the host's resetter. An editor comes from its node's createExtraComponent(), and the
 * tests drive it by hand: they call its timer callback or rebuild its drawing, or run the message
 * loop briefly, then read its state or count bright pixels in a rendered image. The node must live
 * in a network that outlasts the editor. The last test has no editor and runs the reset nodes
 * directly against a recording resetter.
 */
#include "tests/RenderedImage.h"
#include "tests/weavenet/node/TestNodeComponent.h"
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

#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

// Plays the host's part: it keeps each reset as a pair of the all-voices flag and the voice index,
// in call order, and reports whatever voice count a test has set.
struct Resetter : public kolt::Types::VoiceResetter
{
    void onVoiceReset(bool allVoices, std::int32_t voiceIndex) override { resets.push_back({allVoices, voiceIndex}); }
    std::int32_t getNumActiveVoices() const override { return numActive; }
    bool isVoiceResetActive() const override { return true; }

    int numActive = 0;
    std::vector<std::pair<bool, int>> resets;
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
    // Builds a network with a single node of the given path and returns its editor. The fixture
    // owns both, so the plain pointer stays valid until the test ends; it is null if the node is
    // no wrapper or offers no editor.
    juce::Component* editorOf(const juce::String& path, bool poly = false)
    {
        holders.push_back(std::make_unique<TestHolder>(poly));
        auto* net = holders.back()->getOrCreate(network("net", node("container.chain", "root", {node(path, "n")})));
        auto* w = dynamic_cast<WrapperNode*>(net->getNodeWithId("n"));
        EXPECT_NE(w, nullptr);
        editors.emplace_back(w != nullptr ? w->createExtraComponent() : nullptr);
        return editors.back().get();
    }

    // Declared in this class and therefore destroyed before the holders of the base class, so the
    // editors go before the networks they show.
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
        // Gives timers and queued updates 20 ms to run before the picture is taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        const auto img = runa::test::renderOnBlack(*e, c.file);
        // A low limit that shows something was drawn; what it looks like is left to the image
        // file.
        EXPECT_GT(litPixels(img), 50);
    }

    // the refusing poly up/down compressor shows the same editor
    auto* refused = editorOf("dynamics.updown_comp", true);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->getWidth(), 358);
}

TEST_F(EnvelopeEditorsTest, TheUpdownMeterHoldsItsPeakAndDecays)
{
    auto* e = dynamic_cast<dynamics::updown_editor*>(editorOf("dynamics.updown_comp"));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->getNode(), nullptr);
    const data::display_buffer_base::ScopedBuffer rb(*e->getNode());
    ASSERT_TRUE(rb);

    auto& b = rb->getReadBuffer();

    // The fill below writes to sample 1500, which has to exist.
    if (b.getNumSamples() < 2000)
        b.setSize(1, 2000);

    // only the first 1323 samples count, by magnitude
    auto fill = [&b](float atStart, float later)
    {
        // Sample 100 lies inside the part the meter reads and sample 1500 behind it, so a peak at
        // the later place must have no effect.
        b.clear();
        b.setSample(0, 100, atStart);
        b.setSample(0, 1500, later);
    };

    struct Tick
    {
        float first, later, shown;
    };

    // The rows build on each other, so their order matters. The meter starts at 0.8, the magnitude
    // of -0.8, then falls by a factor of 0.97 per tick: 0.776, then 0.75272, which still beats the
    // new peak 0.5. The peak 2.0 is limited to 1.
    for (const auto& t :
         {Tick{-0.8f, 1.0f, 0.8f}, Tick{0.0f, 1.0f, 0.776f}, Tick{0.5f, 0.0f, 0.75272f}, Tick{2.0f, 0.0f, 1.0f}})
    {
        fill(t.first, t.later);
        e->timerCallback();
        EXPECT_NEAR(e->getShownValue(), t.shown, 1e-5f) << t.first;
    }

    // a tick while the buffer is held keeps the meter
    {
        const juce::ScopedLock sl(rb->getReadBufferLock());
        // The tick runs on another thread because a JUCE critical section can be entered again by
        // the thread that holds it, so a call from here would not find it locked.
        std::thread other([e] { e->timerCallback(); });
        // Joined while the lock is still held. The callback must therefore give up on a locked
        // buffer; if it waited, this would never return.
        other.join();
    }
    EXPECT_FLOAT_EQ(e->getShownValue(), 1.0f);
}

TEST_F(EnvelopeEditorsTest, TheAhdsrDisplayChoosesItsSourceAndFollowsItsNode)
{
    auto h = std::make_unique<BufferHolder>();
    // Taken before the move, since the list owns the holder afterwards and the test still needs
    // its buffers.
    auto* buffers = h.get();
    holders.push_back(std::move(h));
    auto* net = buffers->getOrCreate(network("net", node("container.chain", "root", {node("envelope.ahdsr", "n")})));
    auto* n = dynamic_cast<WrapperNode*>(net->getNodeWithId("n"));
    ASSERT_NE(n, nullptr);
    // Stored as a 64-bit integer because a colour with full alpha does not fit into a signed
    // 32-bit one.
    n->getValueTree().setProperty(PropertyIds::NodeColour, static_cast<juce::int64>(0xff40c080), nullptr);

    std::unique_ptr<juce::Component> editor(n->createExtraComponent());
    auto* display = dynamic_cast<envelope::dynamic::ahdsr_display*>(editor.get());
    ASSERT_NE(display, nullptr);
    auto& box = display->getSourceSelector();
    auto& graph = display->getGraph();
    auto* interpreted = dynamic_cast<InterpretedNodeBase*>(static_cast<NodeBase*>(n));
    ASSERT_NE(interpreted, nullptr);
    using W = wrap::data<envelope::ahdsr<1, parameter::dynamic_list>, data::dynamic::displaybuffer>;
    // The static cast checks nothing, so W must be exactly the type the network creates for this
    // path.
    auto& slot = static_cast<W*>(interpreted->getOpaqueNode().getObjectPtr())->slot;
    // Remembered before a source is chosen, to recognise the buffer when the selection returns to
    // it.
    auto* embedded = graph.getRingBuffer();
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(box.getNumItems(), 1) << "outside a node only the embedded buffer";
    EXPECT_EQ(box.getText(), "Embedded");

    TestNodeComponent nodeComponent(n);
    nodeComponent.setSize(200, 100);
    nodeComponent.addAndMakeVisible(*display);
    nodeComponent.setAlpha(0.5f);
    // This tick finds the node component as a parent for the first time. It takes over the node's
    // colour and alpha and adds the network's buffers to the source list.
    display->timerCallback();

    const juce::Colour green(0xff40c080);
    EXPECT_EQ(graph.findColour(runa::AhdsrGraph::envelopeLineColour), green);
    EXPECT_EQ(box.findColour(juce::ComboBox::textColourId), green);
    EXPECT_NEAR(display->getParentAlpha(), 0.5f, 0.01f) << "alphas are kept in 8 bits";
    // The embedded buffer plus the two of the holder. Item positions count from 0, so position 2
    // is the third item, the one with id 3.
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemText(2), "#2");

    // choosing a source sets the slot's index, and the graph shows that buffer
    struct Case
    {
        int itemId, index;
        runa::SimpleRingBuffer* shown;
    };

    // Item ids start at 1 for the embedded buffer, stored as index -1; a network buffer has its id
    // minus 2 as index, so id 3 shows buffer 1.
    const Case cases[] = {{3, 1, buffers->buffers[1].get()}, {2, 0, buffers->buffers[0].get()}, {1, -1, embedded}};

    for (const auto& c : cases)
    {
        // The synchronous notification runs the change handler before the next line reads the
        // slot.
        box.setSelectedId(c.itemId, juce::sendNotificationSync);
        EXPECT_EQ(static_cast<int>(slot.getDataTree()[PropertyIds::Index]), c.index) << c.itemId;
        EXPECT_EQ(graph.getRingBuffer(), c.shown) << c.itemId;
    }

    box.setSelectedId(3, juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(box.getText(), "#2") << "the refresh after the switch keeps the choice";
    // Full opacity again, because the checks below compare pixel brightness.
    nodeComponent.setAlpha(1.0f);
    const auto img = runa::test::renderOnBlack(nodeComponent, "envelope_ahdsr_display_in_node.png");

    // a buffer of the network is marked with its number at the graph's top right
    const auto g = graph.getBounds();
    // The display sits at the origin of the node component, so the graph's bounds can be used
    // directly as image coordinates.
    EXPECT_GT(litPixels(img.getClippedImage({g.getRight() - 25, g.getY() + 3, 22, 18})), 10);
    box.setSelectedId(1, juce::sendNotificationSync);
    const auto embeddedImg = runa::test::renderOnBlack(nodeComponent, "envelope_ahdsr_display_embedded.png");
    // Compares the same pixel on the graph's top edge in both pictures. The margin of 0.3 makes
    // sure the outline differs clearly and not just by a shade.
    EXPECT_GT(img.getPixelAt(g.getX() + 1, g.getY()).getBrightness(),
              embeddedImg.getPixelAt(g.getX() + 1, g.getY()).getBrightness() + 0.3f)
        << "the outline of a network buffer is white";
    // The unique pointer owns the display, so it is only detached from its parent here.
    nodeComponent.removeChildComponent(display);
}

TEST_F(EnvelopeEditorsTest, TheArDisplayMarksTheCurrentValue)
{
    using Ar = wrap::data<envelope::simple_ar<1, parameter::dynamic_list>, data::dynamic::displaybuffer>;
    // The fixture creates the node in a network and keeps it in last. The test drives the wrapped
    // envelope directly, while the display is created from that node.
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
    // The drawing is rebuilt by hand, so the result does not depend on a timer.
    EXPECT_EQ(display->getVisualiser().getMarkerIndex(), -1) << "no marker at rest";

    runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    ar.handleRunaEvent(on);
    juce::AudioBuffer<float> b(1, 256);
    b.clear();
    ProcessData d;
    // The buffer returns pointers that are themselves const, while the process data wants plain
    // ones; the samples are writable either way.
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 1;
    d.numSamples = 256;
    // 256 samples are about 5.8 ms at 44.1 kHz, enough to move the marker away from the start.
    ar.process(d);

    display->getVisualiser().rebuild();
    EXPECT_GT(display->getVisualiser().getMarkerIndex(), 0);
    runa::test::renderOnBlack(*display, "envelope_ar_display_running.png");
}

/** Starts the envelope of a node and runs it for a few blocks. */
template <class Envelope>
void startEnvelope(Envelope& e)
{
    // Prepared before the note-on, so the envelope knows its sample rate when it starts.
    e.prepare({44100.0, 64, 1, nullptr});
    runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    e.handleRunaEvent(on);
    juce::AudioBuffer<float> b(1, 64);
    ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 1;
    d.numSamples = 64;

    // 40 blocks of 64 samples are 2560 samples, about 58 ms at 44.1 kHz. The envelope is still
    // held afterwards, since no note-off is sent.
    for (int i = 0; i < 40; ++i)
    {
        // A new audio buffer has undefined contents, and process() works on it in place, so each
        // block starts from silence.
        b.clear();
        e.process(d);
    }
}

TEST_F(EnvelopeEditorsTest, TheEnvelopeDisplaysOfferBothOutputsBesideTheirState)
{
    using Ahdsr = wrap::data<envelope::ahdsr<1, parameter::dynamic_list>, data::dynamic::displaybuffer>;
    using Ar = wrap::data<envelope::simple_ar<1, parameter::dynamic_list>, data::dynamic::displaybuffer>;
    using Base = envelope::dynamic::envelope_display_base;

    struct Case
    {
        const char* path;
        juce::Rectangle<int> state, cv, gt;
        const char* file;
    };

    // The state fills the left side, and the handles stand 10 pixels to its right: 90 + 10 + 100 =
    // 200 and 200 + 10 + 90 = 300 are the editor widths. The lower handle ends level with the
    // state, at 58 + 32 = 90 and 42 + 32 = 74.
    const Case cases[] = {
        {"envelope.ahdsr", {0, 0, 90, 90}, {100, 0, 100, 32}, {100, 58, 100, 32}, "envelope_ahdsr_running.png"},
        {"envelope.simple_ar", {0, 0, 200, 74}, {210, 0, 90, 32}, {210, 42, 90, 32}, "envelope_ar_running.png"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Held as the common base type, so both envelope types can be compared with what the
        // display returns.
        envelope::dynamic::EnvelopeType* envelope = nullptr;

        if (juce::String(c.path) == "envelope.ahdsr")
        {
            auto& e = make<Ahdsr>(c.path).obj;
            startEnvelope(e);
            envelope = &e;
        }
        else
        {
            auto& e = make<Ar>(c.path).obj;
            startEnvelope(e);
            envelope = &e;
        }

        auto* n = dynamic_cast<WrapperNode*>(last);
        ASSERT_NE(n, nullptr);
        n->getValueTree().setProperty(PropertyIds::NodeColour, static_cast<juce::int64>(0xff40c080), nullptr);
        std::unique_ptr<juce::Component> editor(n->createExtraComponent());
        auto* display = dynamic_cast<Base*>(editor.get());
        ASSERT_NE(display, nullptr);
        // The display must show the very envelope the node runs, not a copy.
        EXPECT_EQ(display->getObject(), envelope);

        auto* ahdsr = dynamic_cast<envelope::dynamic::ahdsr_display*>(display);
        auto* ar = dynamic_cast<envelope::dynamic::env_display*>(display);
        // One of the two casts must succeed, because the choice below dereferences ar whenever
        // ahdsr is null.
        ASSERT_TRUE(ahdsr != nullptr || ar != nullptr);
        const juce::Component* state = ahdsr != nullptr ? static_cast<juce::Component*>(&ahdsr->getGraph())
                                                        : static_cast<juce::Component*>(&ar->getVisualiser());
        EXPECT_EQ(state->getBounds(), c.state);

        const juce::Rectangle<int> handleBounds[] = {c.cv, c.gt};
        const char* labels[] = {"CV", "GT"};

        for (int i = 0; i < 2; ++i)
        {
            auto& h = display->getHandle(i);
            EXPECT_EQ(h.getBounds(), handleBounds[i]) << i;
            EXPECT_EQ(h.getOutputIndex(), i);
            EXPECT_EQ(h.getNumOutputs(), 2);
            EXPECT_EQ(h.getText(), labels[i]);
            EXPECT_TRUE(h.isVisible());
        }

        // inside its node a handle describes a drag from its own output
        TestNodeComponent nodeComponent(n);
        nodeComponent.setSize(display->getWidth(), display->getHeight());
        nodeComponent.addAndMakeVisible(*display);
        display->timerCallback();
        // Handle 1 is the second output, so the description must carry the node's id and 1 as its
        // parameter id.
        const auto drag = display->getHandle(1).createDragDescription();
        EXPECT_EQ(drag[PropertyIds::ID].toString(), n->getId());
        EXPECT_EQ(static_cast<int>(drag[PropertyIds::ParameterId]), 1);

        if (ar != nullptr)
        {
            ar->getVisualiser().rebuild();
            EXPECT_GT(ar->getVisualiser().getMarkerIndex(), 0) << "the running envelope is marked";
        }

        // Time for the display's own timers to pick up the running envelope before the picture is
        // taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(40);
        const auto img = runa::test::renderOnBlack(nodeComponent, c.file);
        EXPECT_GT(litPixels(img.getClippedImage(c.state)), 50) << "the state is drawn";
        EXPECT_GT(litPixels(img.getClippedImage(c.cv)), 20) << "the handle is drawn";
        nodeComponent.removeChildComponent(display);
    }

    // a display without its envelope keeps its handles, without outputs
    Base orphan(nullptr, nullptr);
    EXPECT_EQ(orphan.getObject(), nullptr);
    // The handles and their labels belong to the display itself, while the number of outputs comes
    // from the envelope.
    EXPECT_EQ(orphan.getHandle(0).getNumOutputs(), 0);
    EXPECT_EQ(orphan.getHandle(1).getText(), "GT");
}

TEST_F(EnvelopeEditorsTest, TheVoiceManagerEditorCountsTheHostsVoices)
{
    auto& vm = make<envelope::voice_manager>("envelope.voice_manager");
    auto* w = dynamic_cast<WrapperNode*>(last);
    std::unique_ptr<juce::Component> c(w->createExtraComponent());
    auto* editor = dynamic_cast<envelope::voice_manager_base::editor*>(c.get());
    ASSERT_NE(editor, nullptr);

    // The node has not been prepared yet, so it knows no resetter, and the editor shows a hint
    // instead of a count.
    editor->timerCallback();
    runa::test::renderOnBlack(*editor, "envelope_voice_manager_no_resetter.png");
    EXPECT_EQ(editor->getText(), "    Add a WeavenetVoiceKillerEnvelope.");

    runa::PolyHandler handler(true);
    Resetter resetter;
    // Set before prepare(), which is the call that hands the node its voice handler.
    handler.setVoiceResetter(&resetter);
    vm.prepare({44100.0, 64, 2, &handler});

    for (int n : {0, 1, 2})
    {
        resetter.numActive = n;
        editor->timerCallback();
        // The singular is used for exactly one voice; zero takes the plural.
        EXPECT_EQ(editor->getText(), juce::String(n) + (n == 1 ? " active voice" : " active voices"));
        // The temporary string lives until the whole statement ends, so the raw pointer stays
        // valid during the call.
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

    // A value of 0 asks for a reset, but with no current voice there is none to reset.
    vm.setKillVoice(0.0);
    EXPECT_TRUE(resetter.resets.empty()) << "outside a voice";

    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, 5);
        // 0.5 keeps the voice and 0.2 resets it, so the limit lies between them and 0.5 itself
        // does not trigger.
        vm.setKillVoice(0.5);
        EXPECT_TRUE(resetter.resets.empty());
        vm.setKillVoice(0.2);
        ASSERT_EQ(resetter.resets.size(), 1u);
        // The flag is false because a single voice is reset, and the index is that of the voice
        // set on the handler.
        EXPECT_EQ(resetter.resets[0], std::make_pair(false, 5));

        // the voice the host is just starting is not reset
        resetter.setStartingVoice(5);
        vm.setKillVoice(0.0);
        EXPECT_EQ(resetter.resets.size(), 1u);
        // Ends the starting state, so that later resets are not held back by it.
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
    // A voice is current here, so the missing resetter is the only reason why silence resets
    // nothing.
    runa::PolyHandler::ScopedVoiceSetter sv(&bare, 3);
    killer.process(d);

    // 10^-4.5 is still silence, a little more is not
    killer.prepare({44100.0, 64, 1, &handler});
    // The voice is kept per handler, so the setter on the other handler does not count for this
    // one.
    runa::PolyHandler::ScopedVoiceSetter sv2(&handler, 3);
    // The limit is about 3.162e-5. This sample stays below it, and 3.3e-5 further down exceeds it.
    silence[10] = 3.1e-5f;
    killer.process(d);
    ASSERT_EQ(resetter.resets.size(), 2u);
    EXPECT_EQ(resetter.resets[1], std::make_pair(false, 3));
    silence[10] = 3.3e-5f;
    killer.process(d);
    // A single louder sample among 64 keeps the voice alive, so the count does not move.
    EXPECT_EQ(resetter.resets.size(), 2u);
}

} // namespace
} // namespace test
} // namespace weavenet
