/*
 * Covers the keyboard state in its two roles and the lookup of a keyboard among a component's
 * parents. Towards the interface it stores key colours and the lowest key, and reports colour
 * changes through messages that arrive once the message loop runs. Towards the audio side it
 * queues notes and other pending messages, which takePendingEvents moves into an event block.
 * Message listeners are called directly from addPendingMessage, on whichever thread adds the
 * message.
 */
#include "core/gui/CustomKeyboardState.h"
#include "core/events/RunaEventBuffer.h"
#include "core/gui/ComponentWithKeyboard.h"
#include "tests/AllocationCounting.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using test::runMessageLoopFor;

struct ChangeCounter : public SafeChangeListener
{
    void changeListenerCallback(SafeChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

TEST(CustomKeyboardState, StartsTransparentWithLowestKey40AndOneCoalescedMessage)
{
    CustomKeyboardState state;
    ChangeCounter counter;
    state.addChangeListener(&counter);

    runMessageLoopFor(50);
    // The listener was added after construction and still gets a call, because the message sent
    // while constructing is delivered later by the loop.
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(state.getLowestKey(), 40);

    for (int key = 0; key < 127; ++key)
        EXPECT_FALSE(state.isColourDefinedForKey(key)) << key;

    state.setLowestKey(24);
    EXPECT_EQ(state.getLowestKey(), 24);
    state.removeChangeListener(&counter);
}

TEST(CustomKeyboardState, KeysOutside0To126StoreNothingButStillSendAMessage)
{
    CustomKeyboardState state;
    // Lets the message from construction go out before the listener is added, so it does not count
    // towards the first case.
    runMessageLoopFor(20);

    ChangeCounter counter;
    state.addChangeListener(&counter);

    struct Case
    {
        int key;
        bool stored;
    };

    const Case cases[] = {{-1, false}, {0, true}, {60, true}, {126, true}, {127, false}, {128, false}};

    for (const auto& c : cases)
    {
        counter.calls = 0;
        state.setColourForSingleKey(c.key, juce::Colours::red);
        runMessageLoopFor(20);

        EXPECT_EQ(counter.calls, 1) << c.key;
        EXPECT_EQ(state.isColourDefinedForKey(c.key), c.stored) << c.key;
        // A key that stored nothing returns the default colour, which is transparent.
        EXPECT_EQ(state.getColourForSingleKey(c.key), c.stored ? juce::Colours::red : juce::Colour()) << c.key;
    }

    // Storing the transparent colour makes a key undefined again, so there is no separate call for
    // clearing it.
    state.setColourForSingleKey(60, juce::Colour());
    EXPECT_FALSE(state.isColourDefinedForKey(60));
    state.removeChangeListener(&counter);
}

TEST(CustomKeyboardState, KeepsTheKeyboardStateOfJuce)
{
    CustomKeyboardState state;
    state.noteOn(1, 60, 0.5f);
    EXPECT_TRUE(state.isNoteOn(1, 60));
    EXPECT_FALSE(state.isNoteOn(2, 60));
    state.noteOff(1, 60, 0.0f);
    // The mask 0xffff has one bit for each of the 16 MIDI channels, so the note must be off on all
    // of them.
    EXPECT_FALSE(state.isNoteOnForChannels(0xffff, 60));
}

struct KeyboardPanel : public juce::Component, public ComponentWithKeyboard
{
    KeyboardPanel() { addAndMakeVisible(keyboard); }
    juce::Component* getKeyboard() override { return &keyboard; }
    juce::Component keyboard;
};

TEST(ComponentWithKeyboard, TheKeyboardIsFoundFromTheParentsOfAComponent)
{
    // The nesting is outer, panel, inner, deeper, with the keyboard as a second child of panel.
    // The search climbs from the given component's parent, so inner and deeper reach panel while
    // outer has nothing above it.
    juce::Component outer;
    KeyboardPanel panel;
    juce::Component inner;
    juce::Component deeper;
    outer.addAndMakeVisible(panel);
    panel.addAndMakeVisible(inner);
    inner.addAndMakeVisible(deeper);

    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(&deeper), &panel.keyboard);
    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(&inner), &panel.keyboard);
    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(&panel), nullptr); // the panel itself is not tested
    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(&outer), nullptr);
    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(nullptr), nullptr);
}

TEST(CustomKeyboardState, BlocksTakeKeyboardNotesAndPendingMessagesWithoutAllocating)
{
    CustomKeyboardState state;
    // Notes from the keyboard state and pending messages share one queue, so the block must show
    // them in the order of these calls.
    state.noteOn(2, 64, 1.0f);
    state.addPendingMessage(juce::MidiMessage::controllerEvent(3, 74, 127));
    state.addPendingMessage(juce::MidiMessage::pitchWheel(4, 12288));
    state.noteOff(2, 64, 0.0f);
    state.addPendingMessage(juce::MidiMessage::createSysExMessage("x", 1));

    RunaEventBuffer block;
    int n = 0;
    {
        // The counter's scope covers just the take, so allocations made while filling the queue do
        // not count.
        test::ScopedAllocationCounter counter;
        n = state.takePendingEvents(block);
        EXPECT_EQ(counter.getNumAllocations(), 0);
    }

    ASSERT_EQ(n, 4) << "the system message stays out";
    const auto* e = block.begin();
    EXPECT_TRUE(e[0].isNoteOn());
    EXPECT_EQ(e[0].getChannel(), 2);
    EXPECT_EQ(e[0].getNoteNumber(), 64);
    // The float velocity 1.0 becomes the highest MIDI value, 127.
    EXPECT_EQ(e[0].getVelocity(), 127);
    EXPECT_TRUE(e[1].isController());
    EXPECT_EQ(e[1].getControllerNumber(), 74);
    EXPECT_EQ(e[1].getValue(), 127);
    EXPECT_TRUE(e[2].isPitchWheel());
    EXPECT_EQ(e[2].getPitchWheelValue(), 12288);
    EXPECT_TRUE(e[3].isNoteOff());

    RunaEventBuffer next;
    EXPECT_EQ(state.takePendingEvents(next), 0) << "each message reaches one block";

    // a queue nobody empties stops growing
    for (int i = 0; i < 3 * CustomKeyboardState::QueueCapacity; ++i)
        state.addPendingMessage(juce::MidiMessage::controllerEvent(1, 1, i % 128));

    int total = 0;

    // Each pass takes one block until a take returns zero. The buffer is reused, so it is cleared
    // between passes.
    for (RunaEventBuffer b; (n = state.takePendingEvents(b)) > 0; b.clear())
        total += n;

    // Three times the capacity was offered, so a total of at most twice the capacity proves that
    // messages were dropped.
    EXPECT_LE(total, 2 * CustomKeyboardState::QueueCapacity);
    EXPECT_GT(total, 0);
}

TEST(CustomKeyboardState, AnotherThreadFeedsTheKeysWhileBlocksTakeThem)
{
    // a listener like the MPE keyboard's: it only counts
    struct Counter : public CustomKeyboardState::MessageListener
    {
        void incomingMessage(const juce::MidiMessage&) override { ++count; }
        // Atomic because the callback runs on the feeder thread while the test thread reads the
        // result.
        std::atomic<int> count{0};
    } counter;

    CustomKeyboardState state;
    state.addMessageListener(&counter);
    std::atomic<bool> done{false};
    constexpr int NumNotes = 2000;

    std::thread feeder(
        [&]
        {
            for (int i = 0; i < NumNotes; ++i)
            {
                state.addPendingMessage(i % 2 == 0 ? juce::MidiMessage::noteOn(1, i % 128, (juce::uint8)100)
                                                   : juce::MidiMessage::pitchWheel(2, i % 16384));

                if (i % 64 == 0)
                    std::this_thread::yield();
            }

            done = true;
        });

    int received = 0;

    // Stops when the feeder is done and a take comes back empty. Waiting for NumNotes events alone
    // could go on forever, since a full queue drops messages.
    while (!done.load() || received < NumNotes)
    {
        RunaEventBuffer block;
        const int n = state.takePendingEvents(block);
        received += n;

        if (done.load() && n == 0)
            break;
    }

    feeder.join();
    RunaEventBuffer rest;
    // Picks up what may have been queued between the last take and the end of the feeder.
    received += state.takePendingEvents(rest);
    EXPECT_GT(received, 0);
    EXPECT_LE(received, NumNotes);
    // Even steps send notes, which listeners do not get, and odd steps send pitch wheels: 1000 of
    // 2000. Listeners are called whether or not the queue had room, so this count is exact while
    // received is just bounded.
    EXPECT_EQ(counter.count.load(), NumNotes / 2);
    state.removeMessageListener(&counter);
}

TEST(CustomKeyboardState, MessageListenersSeeEverythingButTheNotes)
{
    struct Log : public CustomKeyboardState::MessageListener
    {
        void incomingMessage(const juce::MidiMessage& m) override { messages.push_back(m); }
        std::vector<juce::MidiMessage> messages;
    } log;

    CustomKeyboardState state;
    state.addMessageListener(&log);
    // Adding the same listener again must have no effect, otherwise the log would hold four
    // messages instead of two.
    state.addMessageListener(&log);

    state.noteOn(2, 60, 1.0f);
    state.addPendingMessage(juce::MidiMessage::noteOn(3, 61, (juce::uint8)100));
    state.addPendingMessage(juce::MidiMessage::pitchWheel(2, 12288));
    state.addPendingMessage(juce::MidiMessage::controllerEvent(2, 74, 127));

    ASSERT_EQ(log.messages.size(), 2u) << "added once; notes come through the key listeners";
    EXPECT_TRUE(log.messages[0].isPitchWheel());
    EXPECT_EQ(log.messages[1].getControllerNumber(), 74);

    state.removeMessageListener(&log);
    state.addPendingMessage(juce::MidiMessage::channelPressureChange(2, 90));
    EXPECT_EQ(log.messages.size(), 2u);
}

} // namespace
} // namespace runa
