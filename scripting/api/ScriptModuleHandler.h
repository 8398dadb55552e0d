#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

class Chain;
class JavascriptProcessor;
class Modulator;
class Processor;

/** Adds modules to a parent's chains and removes them for scripts. The
    tree changes with the audio suspended: on the script thread at once,
    elsewhere through the controller's module-change service. Changes asked
    for on the audio thread are refused with a script error.
*/
class ScriptModuleHandler
{
public:
    ScriptModuleHandler(Processor* parent, JavascriptProcessor* owner);

    /** The module of that id already in the chain (whatever its type), else
        a new one of the type, inserted before the module at index (appended
        for an index outside the chain). Throws when the chain's factory
        cannot make the type. */
    Processor* addModule(Chain* chain, const juce::String& type, const juce::String& id, int index = -1);

    /** Adds (or reuses, by id) a global modulator of the source's kind to the
        chain and connects it to the source, a modulator of a global
        modulator container. Throws when the source is missing, in no
        container or of no usable kind, or when the receiver can't be made or
        connected. */
    Modulator* addAndConnectToGlobalModulator(Chain* chain, Modulator* source, const juce::String& id, bool isStatic);

    /** True (and nothing happens) without a module; the module leaves its
        parent chain and is deleted later, off the audio thread. False for a
        module in no chain, which stays. */
    bool removeModule(Processor* module);

private:
    static Chain* findParentChain(Processor* module);

    bool isAudioThread() const;

    juce::WeakReference<Processor> parent;
    juce::WeakReference<JavascriptProcessor> owner;
};

} // namespace runa
