/*
 * Lists the hard-coded script processors and builds the one a type index names. The index is
 * turned into a row of the list, the row's type goes to the creator registry, and the result is
 * tied to the owner synth.
 */
#include "modules/midi/HardcodedScriptFactoryType.h"

#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/synth/ModulatorSynth.h"

namespace runa
{

HardcodedScriptFactoryType::HardcodedScriptFactoryType(Processor* ownerProcessor) : FactoryType(ownerProcessor)
{
    // The rows must stay in the order of the enum, which starts at 4: index 6 reads row 2,
    // "ReleaseTrigger".
    typeList.add({"LegatoWithRetrigger", "Legato with Retrigger"});
    typeList.add({"CCSwapper", "CC Swapper"});
    typeList.add({"ReleaseTrigger", "Release Trigger"});
    typeList.add({"CC2Note", "MIDI CC to Note Generator"});
    typeList.add({"ChannelFilter", "MIDI Channel Filter"});
    typeList.add({"ChannelSetter", "MIDI Channel Setter"});
    typeList.add({"MidiMuter", "MidiMuter"});
    typeList.add({"Arpeggiator", "Arpeggiator"});
}

HardcodedScriptFactoryType::~HardcodedScriptFactoryType() = default;

Processor* HardcodedScriptFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    auto* o = getOwnerProcessor();

    if (typeIndex < legatoWithRetrigger || typeIndex >= endOfTypes || o == nullptr)
        return nullptr;

    // the script layer registers the creators; a type without one gives null
    const auto& type = typeList.getReference(typeIndex - legatoWithRetrigger).type;
    // The unique_ptr deletes a module that is no MidiProcessor; ownership passes to the caller at
    // release(), after the cast has succeeded.
    std::unique_ptr<Processor> created(ModuleCreatorRegistry::create(type, o->getMainController(), id, 0));
    auto* p = dynamic_cast<MidiProcessor*>(created.get());

    if (p == nullptr)
        return nullptr;

    created.release();
    p->setOwnerSynth(dynamic_cast<ModulatorSynth*>(o));
    return p;
}

} // namespace runa
