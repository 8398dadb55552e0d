/*
 * Carries MIDI messages from the interface to the audio thread and keeps the key colours. Notes
 * played on the state arrive through its own listener calls, other messages through
 * addPendingMessage, and both end in queue(), whose lock-free queue takePendingEvents empties.
 * Added messages are also kept for about half a second for getPendingMessages and passed on to the
 * message listeners.
 */
#include "core/gui/CustomKeyboardState.h"

#include "core/events/RunaEventBuffer.h"

#include <cstring>

namespace runa
{

CustomKeyboardState::CustomKeyboardState()
{
    for (int i = 0; i < numColouredKeys; ++i)
    {
        keyColours[static_cast<size_t>(i)] = 0;
        setColourForSingleKey(i, juce::Colours::transparentBlack);
    }

    juce::MidiKeyboardState::addListener(this);
}

CustomKeyboardState::~CustomKeyboardState()
{
    juce::MidiKeyboardState::removeListener(this);
}

void CustomKeyboardState::setColourForSingleKey(int key, juce::Colour c)
{
    if (isColouredKey(key))
        keyColours[static_cast<size_t>(key)] = c.getARGB();

    sendChangeMessage();
}

juce::Colour CustomKeyboardState::getColourForSingleKey(int key) const
{
    return isColouredKey(key) ? juce::Colour(keyColours[static_cast<size_t>(key)].load()) : juce::Colour();
}

bool CustomKeyboardState::isColourDefinedForKey(int key) const
{
    // Transparent black is also the default colour, so storing it makes a key undefined again.
    return getColourForSingleKey(key) != juce::Colour();
}

void CustomKeyboardState::addMessageListener(MessageListener* l)
{
    ReadWriteSpinLock::ScopedWriteLock sl(messageListenerLock);
    messageListeners.addIfNotAlreadyThere(l);
}

void CustomKeyboardState::removeMessageListener(MessageListener* l)
{
    ReadWriteSpinLock::ScopedWriteLock sl(messageListenerLock);
    messageListeners.removeAllInstancesOf(l);
}

void CustomKeyboardState::sendToMessageListeners(const juce::MidiMessage& m)
{
    if (m.isNoteOnOrOff())
        return;

    ReadWriteSpinLock::ScopedReadLock sl(messageListenerLock);

    for (auto* l : messageListeners)
        l->incomingMessage(m);
}

void CustomKeyboardState::addPendingMessage(const juce::MidiMessage& m)
{
    {
        const auto now = static_cast<int>(juce::Time::getMillisecondCounter());
        // The lock ends with this block, so neither the queue nor the listeners run under it.
        const juce::ScopedLock sl(pendingLock);
        pendingMessages.addEvent(m, now);
        // With now at 10000, stamps 0 to 9499 go and 9500 stays.
        pendingMessages.clear(0, now - 500);
    }

    queue(m);
    sendToMessageListeners(m);
}

void CustomKeyboardState::handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    queue(juce::MidiMessage::noteOn(channel, note, velocity));
}

void CustomKeyboardState::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    queue(juce::MidiMessage::noteOff(channel, note, velocity));
}

void CustomKeyboardState::queue(const juce::MidiMessage& m)
{
    // The limit of three also keeps the copy below inside ShortMessage::data.
    const int size = m.getRawDataSize();

    // system messages never reach the voices this way
    if (size < 1 || size > 3 || m.isSysEx())
        return;

    ShortMessage s;
    std::memcpy(s.data, m.getRawData(), static_cast<size_t>(size));
    s.size = size;
    // Does not allocate; when there is no room the message is dropped.
    blockQueue.try_enqueue(s);
}

int CustomKeyboardState::takePendingEvents(RunaEventBuffer& target) noexcept
{
    ShortMessage s;
    // The loop tests for room before it dequeues, since a message taken out first would be lost
    // when the buffer is full.
    int n = 0;

    // the rest waits for the next block once the buffer is full
    while (target.getNumUsed() < RunaEventBuffer::BufferSize && blockQueue.try_dequeue(s))
    {
        const auto e = RunaEvent::fromRawMidi(s.data, s.size, 0);

        // Messages that convert to an empty event are used up but not counted.
        if (!e.isEmpty())
        {
            target.addEvent(e);
            ++n;
        }
    }

    return n;
}

juce::MidiBuffer CustomKeyboardState::getPendingMessages() const
{
    const juce::ScopedLock sl(pendingLock);
    return pendingMessages;
}

} // namespace runa
