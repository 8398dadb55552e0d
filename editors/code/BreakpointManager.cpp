/*
 * Keeps breakpoint lines unique and sorted, and tells weakly held listeners about an addition when
 * the caller asks for it.
 */
#include "editors/code/BreakpointManager.h"

namespace mcl
{

void BreakpointManager::addBreakpoint(int line, bool sendNotification)
{
    if (lines.contains(line))
        return;

    lines.addUsingDefaultSort(line);

    if (sendNotification)
        sendBreakpointChangeMessage();
}

void BreakpointManager::sendBreakpointChangeMessage()
{
    // Iterates over a copy, so a listener may add or remove listeners from its callback without
    // disturbing this loop.
    const auto copy = listeners;

    for (auto& l : copy)
        if (l.get() != nullptr)
            l->breakpointsChanged();
}

void BreakpointManager::addListener(Listener* l)
{
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add(l);
}

void BreakpointManager::removeListener(Listener* l)
{
    listeners.removeIf([l](const juce::WeakReference<Listener>& r) { return r.get() == l || r.get() == nullptr; });
}

} // namespace mcl
