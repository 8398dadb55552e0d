/*
 * Removes, moves, rescales, converts and sorts events in place, using only the fixed array and its
 * count. Operations that take events out close any gap first and then zero the vacated slots, so
 * the slots past the count stay empty. Events entering another buffer go through addEvent, which
 * finds their ordered place; the import from a MIDI buffer appends directly instead. The two
 * moving operations stop scanning at the first timestamp that reaches their limit, so they depend
 * on the source being sorted.
 */
#include "core/events/RunaEventBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace runa
{

RunaEvent RunaEventBuffer::popEvent(int index) noexcept
{
    if (index < 0 || index >= numUsed)
        return {};

    // The copy must be taken before the move below overwrites this slot.
    const RunaEvent e = buffer[index];
    // With 5 events and index 1, the 3 events in slots 2 to 4 move to slots 1 to 3, and slot 4 is
    // zeroed.
    const int numAfter = numUsed - index - 1;

    if (numAfter > 0)
        std::memmove(static_cast<void*>(buffer + index), static_cast<const void*>(buffer + index + 1),
                     sizeof(RunaEvent) * static_cast<std::size_t>(numAfter));

    --numUsed;
    zeroSlots(numUsed, 1);
    return e;
}

void RunaEventBuffer::subtractFromTimeStamps(int delta) noexcept
{
    for (int i = 0; i < numUsed; ++i)
    {
        // Widening to 64 bits keeps a large negative delta from overflowing int before the clamp.
        const auto t = static_cast<long long>(buffer[i].getTimeStamp()) - delta;
        buffer[i].setTimeStamp(static_cast<int>(RunaEvent::clampTimeStamp(t)));
    }
}

void RunaEventBuffer::multiplyTimeStamps(int factor) noexcept
{
    for (int i = 0; i < numUsed; ++i)
    {
        const auto t = static_cast<long long>(buffer[i].getTimeStamp()) * factor;
        buffer[i].setTimeStamp(static_cast<int>(RunaEvent::clampTimeStamp(t)));
    }
}

void RunaEventBuffer::moveEventsBelow(RunaEventBuffer& target, int highestTimestamp) noexcept
{
    if (numUsed == 0 || &target == this)
        return;

    int numMoved = 0;

    // With timestamps 0, 64, 128 and a limit of 128, two events move and the third ends in slot 0.
    while (numMoved < numUsed && buffer[numMoved].getTimeStamp() < highestTimestamp)
    {
        target.addEvent(buffer[numMoved]);
        ++numMoved;
    }

    if (numMoved == 0)
        return;

    const int numRemaining = numUsed - numMoved;

    if (numRemaining > 0)
        std::memmove(static_cast<void*>(buffer), static_cast<const void*>(buffer + numMoved),
                     sizeof(RunaEvent) * static_cast<std::size_t>(numRemaining));

    zeroSlots(numRemaining, numMoved);
    numUsed = numRemaining;
}

void RunaEventBuffer::moveEventsAbove(RunaEventBuffer& target, int lowestTimestamp) noexcept
{
    // In a sorted buffer the last event is the latest, so if it lies below the limit there is
    // nothing to move.
    if (numUsed == 0 || &target == this || buffer[numUsed - 1].getTimeStamp() < lowestTimestamp)
        return;

    int first = 0;

    while (first < numUsed && buffer[first].getTimeStamp() < lowestTimestamp)
        ++first;

    for (int i = first; i < numUsed; ++i)
        target.addEvent(buffer[i]);

    // The moved events are the tail, so the remaining ones already sit in place.
    zeroSlots(first, numUsed - first);
    numUsed = first;
}

void RunaEventBuffer::copyFrom(const RunaEventBuffer& other) noexcept
{
    if (&other == this)
        return;

    const int n = std::min(other.numUsed, BufferSize);

    if (n > 0)
        std::memcpy(static_cast<void*>(buffer), static_cast<const void*>(other.buffer),
                    sizeof(RunaEvent) * static_cast<std::size_t>(n));

    numUsed = n;
}

void RunaEventBuffer::addEvent(const juce::MidiMessage& midiMessage, int sampleNumber) noexcept
{
    RunaEvent e(midiMessage);
    e.setTimeStamp(sampleNumber);
    addEvent(e);
}

void RunaEventBuffer::addEvents(const juce::MidiBuffer& midiBuffer) noexcept
{
    clear();

    for (const auto metadata : midiBuffer)
    {
        if (numUsed >= BufferSize)
            break;

        const auto e = RunaEvent::fromRawMidi(metadata.data, metadata.numBytes, metadata.samplePosition);

        // A juce::MidiBuffer iterates in sample order, so a plain append keeps the timestamps
        // sorted.
        if (!e.isEmpty())
            buffer[numUsed++] = e;
    }
}

void RunaEventBuffer::addEvents(const RunaEventBuffer& other) noexcept
{
    if (&other == this)
    {
        // Adding a buffer to itself: walk a snapshot of it (still no allocation).
        const RunaEventBuffer snapshot(other);
        // The snapshot has another address, so this call takes the loop below and does not recurse
        // again.
        addEvents(snapshot);
        return;
    }

    for (int i = 0; i < other.numUsed && numUsed < BufferSize; ++i)
        addEvent(other.buffer[i]);
}

void RunaEventBuffer::sortTimeStamps() noexcept
{
    if (numUsed < 2)
        return;

    if (numUsed == 2)
    {
        if (buffer[1].getTimeStamp() < buffer[0].getTimeStamp())
            buffer[0].swapWith(buffer[1]);

        return;
    }

    // std::sort works in place, whereas std::stable_sort may allocate a temporary buffer.
    std::sort(buffer, buffer + numUsed,
              [](const RunaEvent& a, const RunaEvent& b) noexcept { return a.getTimeStamp() < b.getTimeStamp(); });
}

} // namespace runa
