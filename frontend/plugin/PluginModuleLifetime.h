#pragma once

namespace runa
{

/** Keeps the module's JUCE set up (its message thread, window system and
    timer thread) from the first instance until the host leaves the module,
    instead of tearing it down with every last instance: a host that scans
    the plug-in and then makes the real instance, or closes and reopens one,
    would otherwise wait for JUCE's thread stops and rebuild its window
    system each time. Called on the host's thread, as the module's entry
    points are. */
class PluginModuleLifetime
{
public:
    /** An instance is being made: JUCE is set up from here on. */
    static void instanceCreated();

    /** The host entered the module once more. */
    static void moduleEntered();

    /** The host left the module once; when it has left as often as it
        entered, the hold ends, and with no instance left JUCE is torn down
        as after the last instance. */
    static void moduleExited();
};

} // namespace runa
