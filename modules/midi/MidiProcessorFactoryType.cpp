/*
 * Builds the MIDI processors of a chain from a type index and lists the types for a menu. One
 * numbering ties this together: for the four own types, the row in typeList, the menu item id
 * minus startId and the index given to createProcessor are the same number. The sub-factory's
 * types follow them.
 */
#include "modules/midi/MidiProcessorFactoryType.h"

#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/midi/ChokeGroupProcessor.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/midi/Transposer.h"
#include "modules/synth/ModulatorSynth.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

MidiProcessorFactoryType::MidiProcessorFactoryType(Processor* ownerProcessor)
    : FactoryType(ownerProcessor), hardcodedScripts(std::make_unique<HardcodedScriptFactoryType>(ownerProcessor))
{
    // The rows must stay in the order of the header's enum, because createProcessor switches on
    // the row number: row 1 is Transposer, and transposer is 1.
    typeList.add({"ScriptProcessor", "Script Processor"});
    typeList.add({"Transposer", "Transposer"});
    typeList.add({"MidiPlayer", "MIDI Player"});
    typeList.add({"ChokeGroupProcessor", "Choke Group Processor"});
    typeList.addArray(hardcodedScripts->getAllowedTypes());
}

MidiProcessorFactoryType::~MidiProcessorFactoryType() = default;

int MidiProcessorFactoryType::addToPopupMenu(juce::PopupMenu& m, int startId)
{
    const auto allowed = getAllowedTypes();

    for (int i = 0; i < numOwnTypes; ++i)
    {
        const auto entry = i < allowed.size() ? allowed.getReference(i) : TypeEntry();
        m.addItem(startId + i, entry.name, entry.type.isValid());
    }

    juce::PopupMenu hardcoded;
    const int nextId = hardcodedScripts->addToPopupMenu(hardcoded, startId + numOwnTypes);
    m.addSubMenu("Hardcoded Scripts", hardcoded);
    return nextId;
}

Processor* MidiProcessorFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    if (typeIndex < 0)
        return nullptr;

    // The index goes on unshifted, since the sub-factory's rows continue the numbering: 4 is its
    // first type.
    if (typeIndex >= numOwnTypes)
        return hardcodedScripts->createProcessor(typeIndex, id);

    auto* o = getOwnerProcessor();

    if (o == nullptr)
        return nullptr;

    MidiProcessor* p = nullptr;

    switch (typeIndex)
    {
    case transposer:
        p = new Transposer(o->getMainController(), id);
        break;
    case scriptProcessor:
        // the script layer registers the type's creator
        p = dynamic_cast<MidiProcessor*>(
            ModuleCreatorRegistry::create("ScriptProcessor", o->getMainController(), id, 0));
        break;
    case midiPlayer:
        p = new MidiPlayer(o->getMainController(), id);
        break;
    case chokeGroupProcessor:
        p = new ChokeGroupProcessor(o->getMainController(), id);
        break;
    default:
        break;
    }

    // The cast gives null when the owner is no ModulatorSynth; the processor is still returned,
    // with a null owner synth.
    if (p != nullptr)
        p->setOwnerSynth(dynamic_cast<ModulatorSynth*>(o));

    return p;
}

} // namespace runa
