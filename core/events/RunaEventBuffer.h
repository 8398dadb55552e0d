#pragma once

#include "core/events/RunaEvent.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace juce
{
class MidiBuffer;
class MidiMessage;
} // namespace juce

namespace runa
{

/** The fixed-capacity, timestamp-ordered container in which events travel
    through one audio block.

    256 events and a count live inside the object; no operation allocates or
    throws. Every inserting operation keeps the timestamps (bits 0..27) non-
    decreasing from index 0 to count - 1, an event of equal timestamp going
    behind the ones already there. A full buffer silently drops inserted
    events; callers that must not lose events check getNumUsed() themselves.

    Slots at and above the count are zero after clear(), after removals and
    after the moving operations; copyFrom() leaves slots above the new count as
    they were.

    Not thread-safe: a buffer belongs to the thread that processes the block.
*/
class RunaEventBuffer
{
public:
    static constexpr int BufferSize = 256;

    RunaEventBuffer() noexcept = default;
    RunaEventBuffer(const RunaEventBuffer&) noexcept = default;
    RunaEventBuffer& operator=(const RunaEventBuffer&) noexcept = default;

    /** Same count and every used event equal in all 16 bytes. */
    bool operator==(const RunaEventBuffer& other) const noexcept
    {
        return numUsed == other.numUsed &&
               (numUsed == 0 ||
                std::memcmp(buffer, other.buffer, sizeof(RunaEvent) * static_cast<std::size_t>(numUsed)) == 0);
    }

    bool operator!=(const RunaEventBuffer& other) const noexcept { return !(*this == other); }

    //==========================================================================
    /** Zeroes the used events, count 0. */
    void clear() noexcept
    {
        if (numUsed > 0)
        {
            zeroSlots(0, numUsed);
            numUsed = 0;
        }
    }

    /** A copy of events[index] for index 0..255 (not checked against the
        count); any other index gives an empty event. */
    RunaEvent getEvent(int index) const noexcept
    {
        return static_cast<unsigned>(index) < static_cast<unsigned>(BufferSize) ? buffer[index] : RunaEvent();
    }

    /** Removes and returns the event at index (below the count): later events
        move down one slot and the vacated last slot is zeroed. Any other index
        returns an empty event and changes nothing. */
    RunaEvent popEvent(int index) noexcept;

    /** Every used event: timestamp = max(0, timestamp - delta), clamped to
        0x3FFFFFFF, flags kept. */
    void subtractFromTimeStamps(int delta) noexcept;

    /** Every used event: timestamp = factor * timestamp clamped to
        0..0x3FFFFFFF, flags kept. */
    void multiplyTimeStamps(int factor) noexcept;

    /** Moves the leading events whose timestamp is below highestTimestamp into
        target (ordered insertion; lost when target is full); the rest move
        down to index 0. */
    void moveEventsBelow(RunaEventBuffer& target, int highestTimestamp) noexcept;

    /** Moves the trailing events whose timestamp is at or above
        lowestTimestamp into target (ordered insertion, in order). */
    void moveEventsAbove(RunaEventBuffer& target, int lowestTimestamp) noexcept;

    /** Copies other's events over this buffer's first slots and takes its
        count; slots above the new count are left as they were. */
    void copyFrom(const RunaEventBuffer& other) noexcept;

    //==========================================================================
    /** Ordered insertion: behind every event with an equal or smaller
        timestamp. Does nothing when the buffer already holds 256 events. */
    void addEvent(const RunaEvent& e) noexcept
    {
        if (numUsed >= BufferSize)
            return;

        const int i = findInsertPosition(e.getTimeStamp());

        if (i < numUsed)
            insertEventAt(e, i);
        else
            buffer[numUsed++] = e;
    }

    /** Converts the message, sets its timestamp to sampleNumber
        (clamped, flags kept) and inserts it with addEvent; an Empty result is
        inserted too. */
    void addEvent(const juce::MidiMessage& midiMessage, int sampleNumber) noexcept;

    /** Clears the buffer, then appends each message of the MIDI buffer in its
        own order (no sorting), skipping those that convert to Empty, the
        timestamp being the sample position (clamped); stops at 256 events.
        Works on the raw bytes: no juce::MidiMessage is built, nothing is
        allocated. */
    void addEvents(const juce::MidiBuffer& midiBuffer) noexcept;

    /** addEvent for each of other's events, in order. */
    void addEvents(const RunaEventBuffer& other) noexcept;

    /** Moves events index..count-1 up one slot and stores e at index, count + 1.
        Meant for index 0..count with count below 256 (what addEvent uses); a
        full buffer is left unchanged and an index outside 0..count is clamped
        into it (so an empty buffer always gets the event at slot 0). */
    void insertEventAt(const RunaEvent& e, int index) noexcept
    {
        if (numUsed >= BufferSize)
            return;

        const RunaEvent copy = e; // e may live inside this buffer

        if (index < 0)
            index = 0;
        else if (index > numUsed)
            index = numUsed;

        if (index < numUsed)
            std::memmove(static_cast<void*>(buffer + index + 1), static_cast<const void*>(buffer + index),
                         sizeof(RunaEvent) * static_cast<std::size_t>(numUsed - index));

        buffer[index] = copy;
        ++numUsed;
    }

    //==========================================================================
    int getNumUsed() const noexcept { return numUsed; }
    bool isEmpty() const noexcept { return numUsed == 0; }

    /** Timestamp of the first / last used event; 0 for an empty buffer. */
    int getMinTimeStamp() const noexcept { return numUsed > 0 ? buffer[0].getTimeStamp() : 0; }
    int getMaxTimeStamp() const noexcept { return numUsed > 0 ? buffer[numUsed - 1].getTimeStamp() : 0; }

    /** Two events: swapped only when the second is strictly earlier; more: an
        unstable sort by timestamp (equal timestamps may change order). */
    void sortTimeStamps() noexcept;

    /** True when no used event has a smaller timestamp than the one before it. */
    bool timeStampsAreSorted() const noexcept
    {
        for (int i = 1; i < numUsed; ++i)
            if (buffer[i].getTimeStamp() < buffer[i - 1].getTimeStamp())
                return false;

        return true;
    }

    /** The used events, for range-based for loops. */
    RunaEvent* begin() noexcept { return buffer; }
    RunaEvent* end() noexcept { return buffer + numUsed; }
    const RunaEvent* begin() const noexcept { return buffer; }
    const RunaEvent* end() const noexcept { return buffer + numUsed; }

    //==========================================================================
    /** Walks a buffer from index 0 with optional filters for ignored and
        artificial events. The count is re-read at every step, so events
        appended during the walk are visited. Over a const buffer every
        pointer it hands out is read-only. */
    template <typename BufferType>
    class IteratorBase
    {
    public:
        using EventType = std::conditional_t<std::is_const_v<BufferType>, const RunaEvent, RunaEvent>;

        explicit IteratorBase(BufferType& bufferToIterate) noexcept : b(&bufferToIterate) {}

        /** Skips the filtered events; if one remains, copies it to out, sets
            samplePosition to its timestamp and returns true. Otherwise returns
            false and leaves out untouched. */
        bool getNextEvent(RunaEvent& out, int& samplePosition, bool skipIgnoredEvents = false,
                          bool skipArtificialEvents = false) noexcept
        {
            if (auto* e = getNextEventPointer(skipIgnoredEvents, skipArtificialEvents))
            {
                out = *e;
                samplePosition = e->getTimeStamp();
                return true;
            }

            return false;
        }

        /** The same walk, returning a pointer into the buffer (through which
            the event may be changed in place), or null at the end. */
        EventType* getNextEventPointer(bool skipIgnoredEvents = false, bool skipArtificialEvents = false) noexcept
        {
            const int i = RunaEventBuffer::findNext(*b, index, skipIgnoredEvents, skipArtificialEvents);
            return i >= 0 ? b->buffer + i : nullptr;
        }

        /** The same walk, read-only. */
        const RunaEvent* getNextConstEventPointer(bool skipIgnoredEvents = false,
                                                  bool skipArtificialEvents = false) noexcept
        {
            return getNextEventPointer(skipIgnoredEvents, skipArtificialEvents);
        }

    private:
        BufferType* b;
        int index = 0;
    };

    using Iterator = IteratorBase<RunaEventBuffer>;
    using ConstIterator = IteratorBase<const RunaEventBuffer>;

private:
    /** Advances index past the filtered events; returns the index of the next
        remaining event (and moves index past it) or -1 at the end. */
    static int findNext(const RunaEventBuffer& b, int& index, bool skipIgnored, bool skipArtificial) noexcept
    {
        while (index < b.numUsed) // re-read every step
        {
            const RunaEvent& e = b.buffer[index];

            if ((skipIgnored && e.isIgnored()) || (skipArtificial && e.isArtificial()))
            {
                ++index;
                continue;
            }

            return index++;
        }

        return -1;
    }

    /** The first index whose timestamp is greater than t, or numUsed. A plain
        linear scan from the front (the buffer need not be sorted), four events
        per branch. */
    int findInsertPosition(int t) const noexcept
    {
        int i = 0;

        for (; i + 4 <= numUsed; i += 4)
        {
            const int anyLater = int(t < buffer[i].getTimeStamp()) | int(t < buffer[i + 1].getTimeStamp()) |
                                 int(t < buffer[i + 2].getTimeStamp()) | int(t < buffer[i + 3].getTimeStamp());
            if (anyLater != 0)
                break;
        }

        while (i < numUsed && t >= buffer[i].getTimeStamp())
            ++i;

        return i;
    }

    void zeroSlots(int start, int num) noexcept
    {
        if (num > 0)
            std::memset(static_cast<void*>(buffer + start), 0, sizeof(RunaEvent) * static_cast<std::size_t>(num));
    }

    RunaEvent buffer[BufferSize]{};
    int numUsed = 0;
};

} // namespace runa
