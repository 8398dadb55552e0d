#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

class MainController;
class Processor;

/** Creators of module types whose classes live in a higher layer than the
    factory types that list them (the hardcoded network modules of weavenet).

    The higher layer registers one creator per type id through one explicit
    start-up call (registerHardcodedModuleTypes() in weavenet/hardcoded, made by
    the plug-in start-up and by the tests); a factory type row with such an id
    asks this registry and creates nothing while no creator is registered.

    Registration and lookup may happen on any thread.
*/
class ModuleCreatorRegistry
{
public:
    /** Creates the module; the int is the factory's voice count or
        modulation mode, as the row needs it. */
    using CreateFunction = Processor* (*)(MainController* mc, const juce::String& id, int voicesOrMode);

    /** The int of a row that needs both a voice count and a modulation mode
        (polyphonic modulators): the mode in the low byte. */
    static constexpr int packVoicesAndMode(int numVoices, int mode) noexcept
    {
        return (numVoices << 8) | (mode & 0xff);
    }
    static constexpr int unpackVoices(int packed) noexcept { return packed >> 8; }
    static constexpr int unpackMode(int packed) noexcept { return packed & 0xff; }

    /** Stores f for the type id, replacing an earlier creator; a null f
        removes it. */
    static void registerCreator(const juce::Identifier& typeId, CreateFunction f);

    /** The creator of the type id, null when none is registered. */
    static CreateFunction getCreator(const juce::Identifier& typeId);

    /** The registered creator's module, or null when there is none. */
    static Processor* create(const juce::Identifier& typeId, MainController* mc, const juce::String& id,
                             int voicesOrMode);
};

} // namespace runa
