#pragma once

#include <juce_core/juce_core.h>

namespace mcl
{

/** A sorted list of breakpoint lines with listeners. */
class BreakpointManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void breakpointsChanged() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    virtual ~BreakpointManager() = default;

    /** Adds the line unless it is there, keeping the list sorted. */
    void addBreakpoint(int line, bool sendNotification);

    /** breakpointsChanged() on every live listener, in registration order. */
    void sendBreakpointChangeMessage();

    void addListener(Listener* l);
    void removeListener(Listener* l);

    const juce::Array<int>& getBreakpoints() const noexcept { return lines; }

private:
    juce::Array<int> lines;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(BreakpointManager)
};

} // namespace mcl
