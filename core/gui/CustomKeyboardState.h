#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "core/threads/SafeChangeBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <concurrentqueue/concurrentqueue.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace runa
{

class RunaEventBuffer;

/** The controller's MIDI keyboard state with a colour per key (0 to 126) and
    the lowest key to display. Setting a key colour sends a change message.

    Notes of the on-screen keyboard (noteOn and noteOff of the keyboard state)
    and added pending messages also go into a lock-free queue of short
    messages, which the audio thread empties into each block's events with
    takePendingEvents(). */
class CustomKeyboardState : public juce::MidiKeyboardState,
                            public SafeChangeBroadcaster,
                            private juce::MidiKeyboardState::Listener
{
public:
    static constexpr int numColouredKeys = 127;

    /** Messages waiting for a block beyond this are dropped. */
    static constexpr int QueueCapacity = 1024;

    /** Sees every message other than the keyboard's notes that reaches the
        state (pitch wheel, pressure, controllers), on the thread that adds
        it; it must neither lock nor wait. Notes come through the
        juce::MidiKeyboardState::Listener calls. */
    class MessageListener
    {
    public:
        virtual ~MessageListener() = default;
        virtual void incomingMessage(const juce::MidiMessage& m) = 0;
    };

    CustomKeyboardState();
    ~CustomKeyboardState() override;

    /** Listeners are added and removed on the message thread. */
    void addMessageListener(MessageListener* l);
    void removeMessageListener(MessageListener* l);

    /** Stores c for keys 0 to 126; sends a change message for any key. */
    void setColourForSingleKey(int key, juce::Colour c);

    /** Transparent for keys without a colour and keys outside 0 to 126. */
    juce::Colour getColourForSingleKey(int key) const;
    bool isColourDefinedForKey(int key) const;

    /** Adds a message, stamped with the millisecond counter, to the pending
        messages and drops those older than 500 ms; key states stay. */
    void addPendingMessage(const juce::MidiMessage& m);

    /** A copy of the pending messages. */
    juce::MidiBuffer getPendingMessages() const;

    /** Moves the queued keyboard messages into the buffer at timestamp 0,
        as many as it has room for; neither locks nor allocates (audio thread; one caller at a time).
        Returns the number of events added. */
    int takePendingEvents(RunaEventBuffer& target) noexcept;

    void setLowestKey(int key) noexcept { lowestKey = key; }
    int getLowestKey() const noexcept { return lowestKey; }

private:
    /** A channel message of up to three bytes. */
    struct ShortMessage
    {
        std::uint8_t data[3] = {};
        int size = 0;
    };

    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    void queue(const juce::MidiMessage& m);
    void sendToMessageListeners(const juce::MidiMessage& m);

    static bool isColouredKey(int key) noexcept { return key >= 0 && key < numColouredKeys; }

    std::array<std::atomic<std::uint32_t>, numColouredKeys> keyColours;
    juce::CriticalSection pendingLock;
    juce::MidiBuffer pendingMessages;
    moodycamel::ConcurrentQueue<ShortMessage> blockQueue{QueueCapacity};
    std::atomic<int> lowestKey{40};

    ReadWriteSpinLock messageListenerLock;
    juce::Array<MessageListener*> messageListeners;
};

} // namespace runa
