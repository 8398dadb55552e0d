/*
 * Exercises the native interface layer: a main processor's parameters and their connections,
 * presets, the hand-over of MIDI events to listeners, and layout snapshots. In the fixture tests
 * the processor sits in a controller's MIDI chain, and listeners find it through the controller.
 * Asynchronous work has two stages: setValue() or processEvent() posts it on the calling thread,
 * then tick() stands in for the updater's timer and delivers it. The test thread does the ticking,
 * so recorded values are written and read on one thread even where a second thread plays the audio
 * side.
 */
#include "frontend/RawLayoutSnapshot.h"
#include "frontend/RawMainProcessor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "tests/AllocationCounting.h"
#include "tests/frontend/ControllerWithChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using raw::MainProcessor;

/** A controller whose master chain holds a main processor in its MIDI
    processor chain, as a native product builds it. */
class NativeBuilderTest : public ::testing::Test
{
protected:
    NativeBuilderTest()
    {
        // The chain takes ownership: the fixture does not delete mp, and removing it from the
        // handler destroys it. After such a remove() mp dangles and must not be used.
        mp = new MainProcessor(&mc);
        mc.getChain().getMidiProcessorChain()->getHandler()->add(mp, nullptr);
    }

    /** One tick of the pooled updater: delivers what was posted since the
        last one. */
    void tick() { mc.getGlobalUIUpdater()->timerCallback(); }

    test::ControllerWithChain mc;
    MainProcessor* mp = nullptr;
};

/** Records the events it is given on the message thread. */
class RecordingListener : public MainProcessor::AsyncRunaEventListener
{
public:
    using AsyncRunaEventListener::AsyncRunaEventListener;

    void onAsyncEvent(const RunaEvent& e) override { received.push_back(e); }

    // Filled from inside tick(), so a test may read it between ticks without a lock.
    std::vector<RunaEvent> received;
};

// The number is cut to a byte, so callers keep it within 0 to 127; the loops below do so with i %
// 128.
RunaEvent noteOn(int number)
{
    return RunaEvent(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(number), 100, 1);
}

//==============================================================================
TEST(NativeBuilderNoteNumber, ParsesNoteNamesAndNumbers)
{
    // Octaves count from -2, so a name gives (octave + 2) * 12 + semitone: C3 is 5 * 12 = 60 and
    // G8 is 10 * 12 + 7 = 127. B8 would be 131 and G9 139, both past 127, which gives -1. Text
    // with neither a note nor a number gives 0, the same as C-2, so a 0 does not prove that a note
    // was found.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"C3", 60},         {"c3", 60},      {"C#3", 61}, {"c#3", 61}, {"C-2", 0},   {"G8", 127}, {"64", 64},
        {"Key C#3 up", 61}, {"xxG8yy", 127}, {"G9", -1},  {"B8", -1},  {"hello", 0}, {"", 0},     {"127", 127},
    };

    for (const auto& c : cases)
        EXPECT_EQ(raw::parseNoteNumber(c.text), c.expected) << c.text;
}

//==============================================================================
TEST_F(NativeBuilderTest, IdentifiesItselfAsTheInterface)
{
    EXPECT_EQ(mp->getType(), juce::Identifier("Interface"));
    EXPECT_EQ(mp->getId(), "Interface");
    EXPECT_EQ(mp->getName(), "Interface");
    EXPECT_EQ(mp->getDescription(), "the main interface");
}

// A parameter's index is its position in the order of adding, so a new one has to go at the end if
// existing indices are to keep their meaning.
TEST_F(NativeBuilderTest, ParametersAreAttributesByIndex)
{
    auto* gain = mp->addParameter("Gain");
    mp->addParameter("Pan");

    EXPECT_EQ(mp->getNumParameters(), 2);
    EXPECT_EQ(mp->getParameterId(0), juce::Identifier("Gain"));
    EXPECT_EQ(mp->getParameterId(1), juce::Identifier("Pan"));
    EXPECT_EQ(mp->getParameterIndex("Pan"), 1);

    // The attribute and the parameter object share one value, so the write by index must show up
    // through both.
    mp->setAttribute(0, 0.25f, dispatch::DispatchType::dontSendNotification);
    EXPECT_FLOAT_EQ(gain->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(mp->getAttribute(0), 0.25f);

    // out of range: reads give 0 or an empty id, writes and connections do nothing
    int calls = 0;
    // With two parameters the valid indices are 0 and 1. These three lie on both sides of that
    // range, 2 being the first one past the end.
    for (int index : {-1, 2, 100})
    {
        EXPECT_EQ(mp->getAttribute(index), 0.0f);
        EXPECT_TRUE(mp->getParameterId(index).isNull());
        mp->applyAttribute(index, 1.0f, dispatch::DispatchType::dontSendNotification);
        mp->addParameterConnection(
            mp, index, [&calls](float) { ++calls; }, 0);
    }

    // A bad index must not be clamped to a neighbour: the writes of 1.0 above leave Gain at 0.25
    // and Pan at its initial 0.
    EXPECT_FLOAT_EQ(mp->getAttribute(0), 0.25f);
    EXPECT_FLOAT_EQ(mp->getAttribute(1), 0.0f);
    EXPECT_EQ(gain->getNumSyncConnections() + mp->getParameter(1)->getNumSyncConnections(), 0);

    // a connection without a function is not added, so a change cannot throw
    gain->addConnection(mp, {}, 0);
    gain->addConnection(mp, {}, 1);
    EXPECT_EQ(gain->getNumSyncConnections() + gain->getNumAsyncConnections(), 0);
    EXPECT_NO_THROW(gain->setValue(0.75f));
}

TEST_F(NativeBuilderTest, SynchronousConnectionsRunAtOnceOncePerChange)
{
    mp->addParameter("Gain");

    std::vector<float> values;
    mp->addParameterConnection(
        mp, 0, [&values](float v) { values.push_back(v); }, 0);

    mp->getParameter(0)->setValue(0.5f);
    // Equal to the current value, so no call follows.
    mp->getParameter(0)->setValue(0.5f);
    // Zero is also the value a parameter starts with, but the comparison is with the last value
    // set, 0.5, so this counts as a change.
    mp->getParameter(0)->setValue(0.0f);

    EXPECT_EQ(values, (std::vector<float>{0.5f, 0.0f}));
}

TEST_F(NativeBuilderTest, AsynchronousConnectionsGetTheLastValueOncePerTick)
{
    auto* p = mp->addParameter("Gain");

    std::vector<float> syncValues, asyncValues;
    // The last argument picks the kind of connection: 0 runs the function inside setValue(), 1
    // leaves it to the next tick.
    p->addConnection(
        mp, [&syncValues](float v) { syncValues.push_back(v); }, 0);
    p->addConnection(
        mp, [&asyncValues](float v) { asyncValues.push_back(v); }, 1);

    p->setValue(0.1f);
    p->setValue(0.2f);
    p->setValue(0.3f);

    // Three changes make three synchronous calls, while the asynchronous side has only noted that
    // something is pending. The tick then reads the current value, 0.3, and skips 0.1 and 0.2.
    EXPECT_EQ(syncValues.size(), 3u);
    EXPECT_TRUE(asyncValues.empty());

    tick();
    EXPECT_EQ(asyncValues, (std::vector<float>{0.3f}));

    // Delivery clears the pending mark, so a tick without a new change calls nothing.
    tick();
    EXPECT_EQ(asyncValues.size(), 1u);
}

// How many values arrive depends on how the two threads interleave, since changes between ticks
// merge into one. What must hold is that the final value is not lost.
TEST_F(NativeBuilderTest, ValuesSetOnAnotherThreadReachTheAsyncConnectionsWithTheLast)
{
    auto* p = mp->addParameter("Gain");

    std::vector<float> asyncValues;
    p->addConnection(
        mp, [&asyncValues](float v) { asyncValues.push_back(v); }, 1);

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            for (int i = 1; i <= 5000; ++i)
                p->setValue(static_cast<float>(i));

            done = true;
        });

    // Ticks while the other thread still writes, so that deliveries and setValue() really overlap.
    while (!done)
        tick();

    audio.join();
    // The last change may have come after the loop's final tick, so one more is needed once the
    // thread has ended.
    tick();

    ASSERT_FALSE(asyncValues.empty());
    EXPECT_FLOAT_EQ(asyncValues.back(), 5000.0f);
}

TEST_F(NativeBuilderTest, ConnectionsToDeletedModulesAreSkipped)
{
    auto* p = mp->addParameter("Gain");

    int syncCalls = 0, asyncCalls = 0;
    {
        // This processor is not part of the chain; it serves as a connection target whose lifetime
        // ends with the block.
        MainProcessor target(&mc);
        p->addConnection(
            &target, [&syncCalls](float) { ++syncCalls; }, 0);
        p->addConnection(
            &target, [&asyncCalls](float) { ++asyncCalls; }, 1);
        // Runs the synchronous function at once and leaves the asynchronous one pending. The
        // target dies before the tick, so the pending call must be dropped: the counts end at 1
        // and 0.
        p->setValue(0.5f);
    }

    p->setValue(0.7f);
    tick();

    EXPECT_EQ(syncCalls, 1);
    EXPECT_EQ(asyncCalls, 0);
}

TEST_F(NativeBuilderTest, SavesAndRestoresParametersAsAPreset)
{
    mp->addParameter("Gain")->setValue(0.5f);
    mp->addParameter("Pan")->setValue(0.0f);

    const auto preset = mp->saveToValueTree();
    ASSERT_TRUE(preset.hasType("Preset"));
    // Pan is saved although its value is 0. Both properties are present, in the order in which the
    // parameters were added.
    ASSERT_EQ(preset.getNumProperties(), 2);
    EXPECT_EQ(preset.getPropertyName(0), juce::Identifier("Gain"));
    EXPECT_EQ(preset.getPropertyName(1), juce::Identifier("Pan"));
    EXPECT_FLOAT_EQ(static_cast<float>(preset["Gain"]), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(preset["Pan"]), 0.0f);

    // a property the preset lacks loads 0
    juce::ValueTree other("Preset");
    other.setProperty("Pan", 0.75f, nullptr);
    mp->loadFromValueTree(other);

    EXPECT_FLOAT_EQ(mp->getAttribute(0), 0.0f);
    EXPECT_FLOAT_EQ(mp->getAttribute(1), 0.75f);

    // Also shows that the saved tree is a snapshot: loading the other preset did not alter it.
    mp->loadFromValueTree(preset);
    EXPECT_FLOAT_EQ(mp->getAttribute(0), 0.5f);
    EXPECT_FLOAT_EQ(mp->getAttribute(1), 0.0f);
}

TEST_F(NativeBuilderTest, AParameterSavesItselfAsAControl)
{
    auto* p = mp->addParameter("Gain");
    p->setValue(0.5f);

    const auto control = p->saveToValueTree();
    EXPECT_TRUE(control.hasType("Control"));
    EXPECT_EQ(control["id"].toString(), "Gain");
    EXPECT_FLOAT_EQ(static_cast<float>(control["value"]), 0.5f);

    juce::ValueTree foreign("Control");
    foreign.setProperty("id", "Pan", nullptr);
    foreign.setProperty("value", 0.9f, nullptr);
    // A control is matched by its id, so one that belongs to Pan must leave Gain at 0.5.
    p->loadFromValueTree(foreign);
    EXPECT_FLOAT_EQ(p->getValue(), 0.5f);

    juce::ValueTree own("Control");
    own.setProperty("id", "Gain", nullptr);
    own.setProperty("value", 0.9f, nullptr);
    p->loadFromValueTree(own);
    EXPECT_FLOAT_EQ(p->getValue(), 0.9f);

    // without functions the storage saves a void var and loads nothing
    raw::LambdaStorage<float> bare("Bare", mp);
    EXPECT_TRUE(bare.save().isVoid());
    bare.load(1.0f);
}

//==============================================================================
TEST_F(NativeBuilderTest, WithoutListenersNothingIsQueued)
{
    auto e = noteOn(60);
    mp->processEvent(e);

    // With nobody registered no tick would have a reader for the event, so it is not queued at
    // all.
    EXPECT_EQ(mp->getMessageHandler().getNumQueuedEvents(), 0);
}

TEST_F(NativeBuilderTest, ListenersGetTheEventsInOrderAtTheNextTick)
{
    RecordingListener first(&mc), second(&mc);

    // Constructing a listener is enough: it looks up the main processor through the controller and
    // registers itself there.
    EXPECT_EQ(first.getConnectedProcessor(), mp);
    EXPECT_EQ(mp->getNumAsyncListeners(), 2);

    for (int n : {60, 62, 64})
    {
        auto e = noteOn(n);
        mp->processEvent(e);
    }

    EXPECT_TRUE(first.received.empty());
    tick();

    // Both listeners must see the full batch; the first must not use up the events before the
    // second gets them.
    for (auto* l : {&first, &second})
    {
        ASSERT_EQ(l->received.size(), 3u);
        EXPECT_EQ(l->received[0].getNoteNumber(), 60);
        EXPECT_EQ(l->received[2].getNoteNumber(), 64);
    }

    EXPECT_EQ(mp->getMessageHandler().getNumQueuedEvents(), 0);
}

TEST_F(NativeBuilderTest, ListenersUnregisterWhenTheyGo)
{
    {
        RecordingListener gone(&mc);
        EXPECT_EQ(mp->getNumAsyncListeners(), 1);
    }

    EXPECT_EQ(mp->getNumAsyncListeners(), 0);

    // A null listener is ignored rather than counted.
    mp->addAsyncListener(nullptr);
    EXPECT_EQ(mp->getNumAsyncListeners(), 0);

    RecordingListener kept(&mc);
    // The constructor has already registered it, so adding it again must not make it receive
    // events twice.
    mp->addAsyncListener(&kept);
    EXPECT_EQ(mp->getNumAsyncListeners(), 1);
}

TEST_F(NativeBuilderTest, AListenerOutlivingItsProcessorFindsItGone)
{
    auto listener = std::make_unique<RecordingListener>(&mc);
    ASSERT_EQ(listener->getConnectedProcessor(), mp);

    // Destroys the processor while the listener still refers to it. The listener holds a weak
    // reference, which now reads as null.
    mc.getChain().getMidiProcessorChain()->getHandler()->remove(mp);

    EXPECT_EQ(listener->getConnectedProcessor(), nullptr);
    // The destructor normally unregisters from the processor, so it has to cope with the processor
    // being gone.
    listener = nullptr;
}

TEST(NativeBuilderListener, WithoutAMainProcessorStaysUnconnected)
{
    test::ControllerWithChain mc;
    // A typed null pointer, to test the constructor that takes a controller without having one.
    MainController* none = nullptr;

    RecordingListener inTree(&mc), withoutController(none);

    EXPECT_EQ(inTree.getConnectedProcessor(), nullptr);
    EXPECT_EQ(withoutController.getConnectedProcessor(), nullptr);
}

TEST_F(NativeBuilderTest, AFullQueueDropsTheNewestEvents)
{
    RecordingListener listener(&mc);

    // Ten events more than fit, with no tick in between to make room.
    for (int i = 0; i < MainProcessor::AsyncMessageHandler::QueueSize + 10; ++i)
    {
        auto e = noteOn(i % 128);
        mp->processEvent(e);
    }

    tick();

    ASSERT_EQ(listener.received.size(), static_cast<size_t>(MainProcessor::AsyncMessageHandler::QueueSize));
    // The survivors are the first QueueSize events, so the last one received has index QueueSize -
    // 1, not the index of the last one sent.
    EXPECT_EQ(listener.received.back().getNoteNumber(), (MainProcessor::AsyncMessageHandler::QueueSize - 1) % 128);
}

TEST_F(NativeBuilderTest, TheAudioThreadPathAllocatesNothing)
{
    RecordingListener listener(&mc);
    auto e = noteOn(60);

    // Starts at -1 so that a count that was not taken cannot pass for zero.
    long allocations = -1;
    {
        // The counter covers just the processEvent() calls. The listener and the event are made
        // before it, and the tick comes after it, because recording into a vector does allocate.
        test::ScopedAllocationCounter counter;

        for (int i = 0; i < 16; ++i)
            mp->processEvent(e);

        allocations = counter.getNumAllocations();
    }

    EXPECT_EQ(allocations, 0);

    tick();
    EXPECT_EQ(listener.received.size(), 16u);
}

TEST_F(NativeBuilderTest, EventsFromAnotherThreadAllArriveInOrder)
{
    RecordingListener listener(&mc);

    constexpr int numEvents = 20000;
    std::atomic<bool> done{false};

    // the audio thread; it waits while the queue is half full so nothing is dropped
    std::thread audio(
        [&]
        {
            for (int i = 0; i < numEvents; ++i)
            {
                // Relies on the test thread ticking meanwhile; without those ticks the queue would
                // not drain and this loop would not end.
                while (mp->getMessageHandler().getNumQueuedEvents() >=
                       MainProcessor::AsyncMessageHandler::QueueSize / 2)
                    std::this_thread::yield();

                auto e = noteOn(i % 128);
                mp->processEvent(e);
            }

            done = true;
        });

    while (!done)
        tick();

    audio.join();

    // every event posted its delivery, so the last one needs no further event
    tick();

    // Checked before the notes, because the numbers repeat after 128: losing exactly 128 events in
    // a row would leave the sequence looking intact.
    ASSERT_EQ(listener.received.size(), static_cast<size_t>(numEvents));

    for (int i = 0; i < numEvents; ++i)
        ASSERT_EQ(listener.received[static_cast<size_t>(i)].getNoteNumber(), i % 128) << i;
}

//==============================================================================
TEST(NativeBuilderLayout, PrintsNodesAsInitializerText)
{
    // A node is a name, its bounds as x, y, width, height, and its children. Without children it
    // prints on one line.
    const raw::LayoutSnapshot leaf({"K", {1, 2, 3, 4}, {}});
    EXPECT_EQ(leaf.toString(), "{ \"K\", { 1, 2, 3, 4 }, {} }");

    const raw::LayoutSnapshot tree({"Root", {0, 0, 100, 50}, {{"A", {1, 2, 3, 4}, {}}, {"B", {5, 6, 7, 8}, {}}}});
    // With children the node is spread over several lines, indented by one space per level. The
    // space after the comma that follows the bounds is part of the expected text.
    EXPECT_EQ(tree.toString(), "{\n"
                               " \"Root\", { 0, 0, 100, 50 }, \n"
                               " {\n"
                               "  { \"A\", { 1, 2, 3, 4 }, {} },\n"
                               "  { \"B\", { 5, 6, 7, 8 }, {} }\n"
                               " }\n"
                               "}");

    juce::StringArray names;
    // Names are collected depth first, parent before children, so A1 comes before B.
    raw::LayoutSnapshot({"R", {}, {{"A", {}, {{"A1", {}, {}}}}, {"B", {}, {}}}}).collectNames(names);
    EXPECT_EQ(names, juce::StringArray({"R", "A", "A1", "B"}));
}

TEST(NativeBuilderLayout, PlacesComponentsByName)
{
    juce::Component root, knob, label, other;
    root.setBounds(1, 1, 1, 1);
    knob.setName("Knob");
    label.setName("Label");
    other.setName("Other");
    other.setBounds(9, 9, 9, 9);
    root.addChildComponent(knob);
    root.addChildComponent(label);
    root.addChildComponent(other);

    // a node without a size leaves its component where it is
    raw::LayoutSnapshot layout(
        {"Root", {0, 0, 200, 100}, {{"Knob", {10, 20, 30, 40}, {}}, {"Label", {5, 5, 0, 10}, {}}}});

    // Applies to the children alone: root keeps its 1, 1, 1, 1 although the layout has bounds for
    // it.
    layout.applyToChildren(root);
    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(1, 1, 1, 1));
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(10, 20, 30, 40));
    // Label's node is 0 wide, which counts as no size, so the 5, 5 position is not applied either.
    EXPECT_TRUE(label.getBounds().isEmpty());
    EXPECT_EQ(other.getBounds(), juce::Rectangle<int>(9, 9, 9, 9));
    // Lists the names in the layout rather than the components that moved: Root and Label are
    // included, Other is not.
    EXPECT_EQ(layout.getAppliedNames(), juce::StringArray({"Root", "Knob", "Label"}));

    layout.apply(root);
    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
}

} // namespace
} // namespace runa
