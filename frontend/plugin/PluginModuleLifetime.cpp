#include "frontend/plugin/PluginModuleLifetime.h"

#include "core/threads/ThreadStopper.h"

// JUCE's message thread of a plug-in is declared with its window system
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <memory>
#include <mutex>

// The wrapper's own entry points, renamed where the wrapper is compiled
// (product/resources), and the plug-in's creation entry.
extern "C" bool juceModuleEntry(void* sharedLibraryHandle);
extern "C" bool juceModuleExit();
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace runa
{
namespace
{

/** What a live instance holds of JUCE, held once more for the module. */
struct JuceSetup
{
    juce::ScopedJuceInitialiser_GUI initialiser;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

struct ModuleState
{
    std::mutex lock;
    std::unique_ptr<JuceSetup> setup;
    int entries = 0;
};

ModuleState& moduleState()
{
    static ModuleState state;
    return state;
}

/** Ends the hold. The message thread is asked to stop and waited for in
    short steps when nothing else uses it, before JUCE's own stop polls for
    it in steps of 2 ms. */
void release(std::unique_ptr<JuceSetup> setup)
{
    if (setup == nullptr)
        return;

    if (setup->messageThread.getReferenceCount() == 1 && setup->messageThread->isRunning())
        ThreadStopper::stop(*setup->messageThread, 10000);

    setup.reset();
}

} // namespace

void PluginModuleLifetime::instanceCreated()
{
    auto& state = moduleState();
    const std::lock_guard<std::mutex> guard(state.lock);

    if (state.setup == nullptr)
        state.setup = std::make_unique<JuceSetup>();
}

void PluginModuleLifetime::moduleEntered()
{
    auto& state = moduleState();
    const std::lock_guard<std::mutex> guard(state.lock);
    ++state.entries;
}

void PluginModuleLifetime::moduleExited()
{
    auto& state = moduleState();
    std::unique_ptr<JuceSetup> setup;

    {
        const std::lock_guard<std::mutex> guard(state.lock);

        if (state.entries > 0 && --state.entries == 0)
            setup = std::move(state.setup);
    }

    release(std::move(setup));
}

} // namespace runa

// The module's static objects register their destructors here instead of
// with the C library, and they never run. The module stays loaded once
// opened, so they would run only at the process's exit, before the host's
// own (registered earlier): while the module's threads still run and before
// a host that tears down late releases its instances, whose code would then
// use destroyed objects (the toolkit's list of objects deleted at shutdown,
// freed and then written, corrupts the heap the host shares). The process's
// end reclaims all of it.
extern "C" __attribute__((visibility("hidden"))) int __cxa_atexit(void (*)(void*), void*, void*) noexcept
{
    return 0;
}

// The module's entry points as the host sees them: JUCE's, with the hold.
extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle)
{
    runa::PluginModuleLifetime::moduleEntered();
    return juceModuleEntry(sharedLibraryHandle);
}

extern "C" __attribute__((visibility("default"))) bool ModuleExit()
{
    const bool result = juceModuleExit();
    runa::PluginModuleLifetime::moduleExited();
    return result;
}

juce::AudioProcessor* JUCE_CALLTYPE runaCreatePluginFilterHeld()
{
    runa::PluginModuleLifetime::instanceCreated();
    return createPluginFilter();
}
