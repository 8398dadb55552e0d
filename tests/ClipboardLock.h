#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa::test
{

/** The system clipboard for one test, emptied at the start.

    The test processes CTest runs side by side share one display, and with it
    one clipboard: a copy in one test replaces what another just copied, and
    a process that ends takes its copy with it. A test that copies, pastes or
    reads what the clipboard holds keeps one of these from before its first
    use to after its last; the others wait for it. Processes on another
    display take another lock.
*/
class ClipboardLock
{
public:
    ClipboardLock() : lock("runa-test-clipboard-" + displayName())
    {
        lock.enter();
        juce::SystemClipboard::copyTextToClipboard({});
    }

    ~ClipboardLock() { lock.exit(); }

private:
    static juce::String displayName()
    {
        return juce::SystemStats::getEnvironmentVariable("DISPLAY", "none").retainCharacters("0123456789.");
    }

    juce::InterProcessLock lock;

    JUCE_DECLARE_NON_COPYABLE(ClipboardLock)
};

} // namespace runa::test
