// Send and receive cables connected from their editors and through the
// cable's connect call: the "Connection" text, frame mode, the
// compatibility check of a drag, disconnecting and the level meter.

#include "weavenet/nodes/routing/DynamicCableEditor.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/node/TestNodeComponent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/WrapperNode.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <thread>

namespace weavenet
{
namespace cable
{
namespace
{

using Send = routing::send<dynamic>;
using Receive = routing::receive<dynamic>;

/** A node component that is also the drag container, as the root container is. */
class TestRoot : public juce::Component, public juce::DragAndDropContainer
{
};

// Builds networks with send and receive nodes and puts their editors into one component tree, so
// drags, clicks and meters can be driven without a window.
class DynamicCableEditorTest : public test::NetworkTest
{
protected:
    // The node components refer to nodes, so they and their parent go before the holder and its
    // network.
    ~DynamicCableEditorTest() override
    {
        nodeComponents.clear();
        root = nullptr;
        holder = nullptr;
    }

    // Drops the network of an earlier call before making the next one, so nodes and objects taken
    // from the old network must not be used after this.
    DspNetwork* build(std::initializer_list<juce::ValueTree> nodes, int numChannels = 2, int blockSize = 64)
    {
        holder = nullptr;
        auto* n = make(network("net", node("container.chain", "net", nodes)));
        n->setNumChannels(numChannels);
        n->prepareToPlay(48000.0, blockSize);
        return n;
    }

    // Returns the object inside an interpreted node, or null if the id names no such node. T must
    // be the node's real class, since static_cast does not check it.
    template <class T>
    static T* object(DspNetwork* n, const juce::String& id)
    {
        auto* i = dynamic_cast<InterpretedNodeBase*>(n->getNodeWithId(id));
        return i != nullptr ? static_cast<T*>(i->getOpaqueNode().getObjectPtr()) : nullptr;
    }

    // The text is stored on the send's side, so sendId has to name a send node.
    static juce::String connection(DspNetwork* n, const juce::String& sendId)
    {
        return object<Send>(n, sendId)->cable.connection.getValue();
    }

    /** The node's editor in a node component below the shared drag container. */
    dynamic::editor& place(NodeBase* n)
    {
        // All editors share one root, made at the first call, because a drag needs source and
        // target below the same container.
        if (root == nullptr)
        {
            root = std::make_unique<TestRoot>();
            root->setSize(400, 200);
        }

        auto nc = std::make_unique<TestNodeComponent>(n);
        auto* e = dynamic_cast<dynamic::editor*>(dynamic_cast<WrapperNode*>(n)->createExtraComponent());
        EXPECT_NE(e, nullptr);
        nc->setBounds(0, nodeComponents.size() * 30, 100, 18);
        // JUCE does not take ownership of a child added by pointer, so the editor is also handed
        // to owned, which deletes it.
        nc->addAndMakeVisible(e);
        root->addAndMakeVisible(*nc);
        owned.add(e);
        nodeComponents.push_back(std::move(nc));
        return *e;
    }

    // Fills channel c with value x (c + 1), so the default gives 0.5 on the left and 1.0 on the
    // right and mixed-up channels would show. Sizes should fit what build prepared.
    void process(DspNetwork* n, int numChannels = 2, int numSamples = 64, float value = 0.5f)
    {
        juce::AudioBuffer<float> b(numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c), value * static_cast<float>(c + 1), numSamples);

        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = numChannels;
        d.numSamples = numSamples;
        n->process(d);
    }

    NodePropertyRegistry::Holder registry;
    juce::OwnedArray<juce::Component> owned;
    std::vector<std::unique_ptr<TestNodeComponent>> nodeComponents;
    std::unique_ptr<TestRoot> root;
};

// Tests the text function alone first, then the same rules through connect calls and undo.
TEST_F(DynamicCableEditorTest, ConnectionTextIsSortedAndUnique)
{
    struct Case
    {
        const char* text;
        const char* id;
        bool add;
        const char* expected;
    };

    // Adding "a" to "b;a;;a" drops the empty part, merges the two "a" and sorts the rest into
    // "a;b". Adding an id already there, or removing one, must leave the same tidy form.
    for (const auto& c : {Case{"b;a;;a", "a", true, "a;b"}, Case{"", "r", true, "r"}, Case{"r", "r", true, "r"},
                          Case{"a;r;b", "r", false, "a;b"}, Case{"r", "r", false, ""}, Case{";;", "", true, ""}})
        EXPECT_EQ(dynamic::updateConnectionText(c.text, c.id, c.add), juce::String(c.expected)) << c.text;

    auto* n = build({node("routing.send", "s"), node("routing.receive", "r"), node("routing.receive", "a")});
    n->setEnableUndoManager(true);
    auto* cable = &object<Send>(n, "s")->cable;
    auto* r = object<Receive>(n, "r");
    auto* a = object<Receive>(n, "a");

    // Connecting r twice leaves one entry, and the order of the calls does not matter, as the ids
    // are sorted.
    cable->connect(*r);
    cable->connect(*a);
    cable->connect(*r);
    EXPECT_EQ(connection(n, "s"), "a;r");
    EXPECT_EQ(r->source, cable);

    // undoable through the network's undo manager
    n->getUndoManager()->beginNewTransaction();
    // Passing false disconnects. The receive then reads from its own cable again, so source is
    // never null here. The new transaction keeps this step apart from the connects above, and undo
    // brings back just this one link.
    cable->connect(*r, false);
    EXPECT_EQ(connection(n, "s"), "a");
    EXPECT_EQ(r->source, &r->cable);
    n->getUndoManager(true)->undo();
    EXPECT_EQ(connection(n, "s"), "a;r");
    EXPECT_EQ(r->source, cable);
}

// Checks the switch between frame mode and block mode, and that the buffer keeps its size when
// blocks get smaller.
TEST_F(DynamicCableEditorTest, BlockSizeOneRunsInFrameModeAndTheBufferOnlyGrows)
{
    auto* n = build({node("routing.send", "s")}, 2, 1);
    auto* cable = &object<Send>(n, "s")->cable;
    EXPECT_TRUE(cable->frameMode);
    EXPECT_FALSE(cable->hasBlockBuffer());

    n->prepareToPlay(48000.0, 256);
    EXPECT_FALSE(cable->frameMode);
    const auto capacity = cable->blockBuffer.size();
    // Two channels of 256 samples need 512 values. The later prepare for 64 would need only 128,
    // but must leave the buffer as it is.
    EXPECT_GE(capacity, 512u);

    n->prepareToPlay(48000.0, 64);
    EXPECT_EQ(cable->blockBuffer.size(), capacity);
}

// Follows one link from the drag to the drop, the meter, a paint and the disconnect by mouse.
TEST_F(DynamicCableEditorTest, DraggingASendOntoAReceiveConnectsAndShowsTheMeter)
{
    auto* n = build({node("routing.send", "s"), node("routing.receive", "r"), node("routing.send", "s2")});
    auto& send = place(n->getNodeWithId("s"));
    auto& receive = place(n->getNodeWithId("r"));
    auto& otherSend = place(n->getNodeWithId("s2"));

    EXPECT_EQ(send.getBounds().getWidth(), 100);
    EXPECT_EQ(send.getHeight(), 18);
    EXPECT_FALSE(send.getMeter().isVisible());
    // The offsets have opposite signs, so the circles of send and receive sit on opposite sides of
    // the centre.
    EXPECT_FLOAT_EQ(static_cast<float>(send.getProperties()["circleOffsetX"]), 41.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(receive.getProperties()["circleOffsetX"]), -41.0f);

    using Details = juce::DragAndDropTarget::SourceDetails;
    // A link needs one send and one receive, so two editors of the same kind refuse each other.
    EXPECT_FALSE(otherSend.isInterestedInDragSource(Details({}, &send, {})));
    EXPECT_FALSE(receive.isInterestedInDragSource(Details({}, &receive, {})));
    ASSERT_TRUE(receive.isInterestedInDragSource(Details({}, &send, {})));

    // Entering already runs the compatibility check, while the connection itself is made by the
    // drop.
    receive.itemDragEnter(Details({}, &send, {}));
    EXPECT_TRUE(receive.isDragOver());
    EXPECT_TRUE(receive.getDragError().isOk());
    receive.itemDropped(Details({}, &send, {}));

    EXPECT_EQ(connection(n, "s"), "r");
    EXPECT_TRUE(receive.isConnected());
    EXPECT_TRUE(receive.getMeter().isVisible());
    EXPECT_TRUE(send.getMeter().isVisible());

    // Gives the receive some feedback and runs a block with signal, so the meters have a level to
    // show. Timers are then called by hand, as the test does not wait for a message loop.
    n->getNodeWithId("r")->getParameterFromName("Feedback")->getDynamicParameter()->call(0.5);
    process(n);
    receive.timerCallback();
    send.timerCallback();
    EXPECT_GT(send.getMeter().getLeftValue(), -100.0f);

    // Paints the whole tree once in the connected state. No pixel is compared; the drawing code
    // just has to run.
    juce::Image img(juce::Image::ARGB, 400, 200, true);
    juce::Graphics g(img);
    root->paintEntireComponent(g, true);

    // a right click disconnects the receive and hides its meter
    juce::MouseEvent right(juce::Desktop::getInstance().getMainMouseSource(), {},
                           juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &receive, &receive,
                           juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    receive.mouseDown(right);
    EXPECT_FALSE(receive.isConnected());
    EXPECT_FALSE(receive.getMeter().isVisible());
    EXPECT_EQ(connection(n, "s"), "");

    // on an unconnected receive it changes nothing
    receive.mouseDoubleClick(right);
    EXPECT_FALSE(receive.isConnected());
}

TEST_F(DynamicCableEditorTest, ADragBetweenMismatchingSpecsOutlinesItsError)
{
    // the send inside a mono split path against a stereo receive
    auto* n = build({node("routing.send", "s"), node("routing.receive", "r")}, 2, 64);
    auto* s = object<Send>(n, "s");
    // Overrides the channel count after build has prepared the cable for two channels. The later
    // drag then compares 1 on the send's side with 2 on the receive's.
    s->cable.sendSpecs.numChannels = 1;

    auto& send = place(n->getNodeWithId("s"));
    auto& receive = place(n->getNodeWithId("r"));
    receive.itemDragEnter(juce::DragAndDropTarget::SourceDetails({}, &send, {}));
    // The expected value comes from the send and the actual one from the receive. The error is
    // only shown to the user, as the drop below still connects.
    EXPECT_EQ(receive.getDragError().error, Error::ChannelMismatch);
    EXPECT_EQ(receive.getDragError().expected, 1);
    EXPECT_EQ(receive.getDragError().actual, 2);

    // still connects
    receive.itemDropped(juce::DragAndDropTarget::SourceDetails({}, &send, {}));
    EXPECT_TRUE(receive.isConnected());
}

// At a block size of 1 there is no block to read a level from, so the display has to use the last
// frame.
TEST_F(DynamicCableEditorTest, TheMeterShowsFrameValuesAtBlockSizeOne)
{
    auto* n = build({node("routing.send", "s"), node("routing.receive", "r")}, 2, 1);
    auto& send = place(n->getNodeWithId("s"));
    object<Send>(n, "s")->cable.connect(*object<Receive>(n, "r"));
    // One sample of 0.25 per block gives 0.25 on channel 0 and 0.25 x 2 = 0.5 on channel 1.
    process(n, 2, 1, 0.25f);
    EXPECT_FLOAT_EQ(object<Send>(n, "s")->cable.getDisplayValue(0), 0.25f);
    EXPECT_FLOAT_EQ(object<Send>(n, "s")->cable.getDisplayValue(1), 0.5f);
    send.timerCallback();
    EXPECT_GT(send.getMeter().getLeftValue(), -100.0f);
}

// Connects and disconnects the same pair, with prepares in between, while another thread processes
// without a pause.
TEST_F(DynamicCableEditorTest, ConnectingWhileTheAudioThreadProcesses)
{
    auto* n = build({node("routing.send", "s"), node("routing.receive", "r")}, 2, 64);
    auto* cable = &object<Send>(n, "s")->cable;
    auto* r = object<Receive>(n, "r");
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> b(2, 64);

            while (!done)
            {
                b.clear();
                ProcessData d;
                d.data = const_cast<float**>(b.getArrayOfWritePointers());
                d.numChannels = 2;
                d.numSamples = 64;
                n->process(d);
            }
        });

    // Even rounds connect and odd ones disconnect. The last round is 199, so the text is empty at
    // the end.
    for (int i = 0; i < 200; ++i)
    {
        cable->connect(*r, i % 2 == 0);

        // Every twentieth round prepares again, with 64 and 128 in turn. Both are at least the 64
        // samples that the audio thread sends, so its blocks always fit.
        if (i % 20 == 0)
            n->prepareToPlay(48000.0, i % 40 == 0 ? 64 : 128);
    }

    // The thread uses locals by reference and works on the network, so it is stopped and joined
    // before the final check and before anything is destroyed.
    done = true;
    audio.join();
    EXPECT_EQ(connection(n, "s"), "");
}

} // namespace
} // namespace cable
} // namespace weavenet
