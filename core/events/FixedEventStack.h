#pragma once

#include "core/events/RunaEvent.h"

#include <cstdint>

namespace runa
{

/** A 16-event stack with lookup by event id. Never allocates.
    Pushing onto a full stack overwrites the top event. */
class FixedEventStack
{
public:
    static constexpr int Capacity = 16;

    FixedEventStack() noexcept = default;

    /** All 16 events zeroed, count 0. */
    void clear() noexcept;

    /** count = min(count + 1, 16), the event stored at count - 1 (so a full
        stack's top event is replaced). */
    void push(const RunaEvent& e) noexcept
    {
        const RunaEvent copy = e; // e may live inside this stack
        numUsed = numUsed < Capacity ? numUsed + 1 : Capacity;
        events[numUsed - 1] = copy;
    }

    /** Returns the top event, zeroes its slot, count - 1; an empty event when
        the stack is empty. */
    RunaEvent pop() noexcept
    {
        if (numUsed <= 0)
            return {};

        --numUsed;
        const RunaEvent e = events[numUsed];
        events[numUsed] = RunaEvent();
        return e;
    }

    /** Copies the first event from the bottom whose event id equals id into
        out and returns true; false (out untouched) when there is none. */
    bool copyNoteOnForEventId(std::uint16_t id, RunaEvent& out) const noexcept
    {
        const int i = indexOf(id);

        if (i < 0)
            return false;

        out = events[i];
        return true;
    }

    /** As copyNoteOnForEventId, and the found event is removed: later events
        move down one slot, the last slot is zeroed, count - 1. */
    bool popNoteOnForEventId(std::uint16_t id, RunaEvent& out) noexcept;

    /** The top event, null when empty. */
    RunaEvent* peek() noexcept { return numUsed > 0 ? events + (numUsed - 1) : nullptr; }
    const RunaEvent* peek() const noexcept { return numUsed > 0 ? events + (numUsed - 1) : nullptr; }

    int size() const noexcept { return numUsed; }

private:
    int indexOf(std::uint16_t id) const noexcept
    {
        for (int i = 0; i < numUsed; ++i)
            if (events[i].getEventId() == id)
                return i;

        return -1;
    }

    RunaEvent events[Capacity]{};
    int numUsed = 0;
};

} // namespace runa
