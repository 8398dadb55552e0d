/*
 * Clears the event stack and removes events from its middle by id, keeping the rest in order.
 */
#include "core/events/FixedEventStack.h"

#include <cstring>

namespace runa
{

void FixedEventStack::clear() noexcept
{
    std::memset(static_cast<void*>(events), 0, sizeof(events));
    numUsed = 0;
}

bool FixedEventStack::popNoteOnForEventId(std::uint16_t id, RunaEvent& out) noexcept
{
    const int i = indexOf(id);

    if (i < 0)
        return false;

    out = events[i];

    // Events above the gap: with 5 used and i = 1, 3 move down and place 4 is emptied.
    const int numAfter = numUsed - i - 1;

    if (numAfter > 0)
        std::memmove(static_cast<void*>(events + i), static_cast<const void*>(events + i + 1),
                     sizeof(RunaEvent) * static_cast<std::size_t>(numAfter));

    --numUsed;
    events[numUsed] = RunaEvent();
    return true;
}

} // namespace runa
