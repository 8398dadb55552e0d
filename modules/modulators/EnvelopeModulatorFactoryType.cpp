/*
 * Maps a row of the type list to a new envelope module. Built-in types are constructed directly,
 * while the two scripting types go through the creator registry by their type name. The voice
 * count and mode given to the constructor are passed on to each module, and the result is a plain
 * pointer that nothing here keeps, so the caller has to take it over.
 */
#include "modules/modulators/EnvelopeModulatorFactoryType.h"

#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/EventDataEnvelope.h"
#include "modules/modulators/GlobalEnvelopeModulator.h"
#include "modules/modulators/MPEModulator.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/modulators/TableEnvelope.h"

namespace runa
{

EnvelopeModulatorFactoryType::EnvelopeModulatorFactoryType(int voices, int modulationMode, Processor* ownerProcessor)
    : FactoryType(ownerProcessor), numVoices(voices), mode(modulationMode)
{
    // The rows must stand in the order of the header's enum, because createProcessor() switches on
    // the row index: row 2 has to be "TableEnvelope", as tableEnvelope is 2.
    typeList.add({"SimpleEnvelope", "Simple Envelope"});
    typeList.add({"AHDSR", "AHDSR Envelope"});
    typeList.add({"TableEnvelope", "Table Envelope"});
    typeList.add({"ScriptEnvelopeModulator", "Script Envelope Modulator"});
    typeList.add({"MPEModulator", "MPE Modulator"});
    typeList.add({"WeavenetVoiceKiller", "Weavenet Voice Killer"});
    typeList.add({"GlobalEnvelopeModulator", "Global Envelope Modulator"});
    typeList.add({"EventDataEnvelope", "EventData Envelope"});
}

EnvelopeModulatorFactoryType::~EnvelopeModulatorFactoryType() = default;

Processor* EnvelopeModulatorFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    auto* o = getOwnerProcessor();

    if (o == nullptr)
        return nullptr;

    switch (typeIndex)
    {
    case simpleEnvelope:
        return new SimpleEnvelope(o->getMainController(), id, numVoices, mode);
    case ahdsrEnvelope:
        return new AhdsrEnvelope(o->getMainController(), id, numVoices, mode);
    case tableEnvelope:
    {
        // Both times are set before the caller sees the module, and without notification, so it
        // starts out with 20 for attack and release.
        auto* e = new TableEnvelope(o->getMainController(), id, numVoices, mode);
        e->setAttribute(TableEnvelope::Attack, 20.0f, dispatch::DispatchType::dontSendNotification);
        e->setAttribute(TableEnvelope::Release, 20.0f, dispatch::DispatchType::dontSendNotification);
        return e;
    }
    case globalEnvelopeModulator:
        return new GlobalEnvelopeModulator(o->getMainController(), id, numVoices, mode);
    case eventDataEnvelope:
        return new EventDataEnvelope(o->getMainController(), id, numVoices, mode);
    case mpeModulator:
        return new MPEModulator(o->getMainController(), id, numVoices, mode);
    // The row is 3 or 5 here, so the unguarded list access stays in range. The registry's creator
    // takes a single extra argument, which is why voice count and mode travel packed together.
    case scriptEnvelope:
    case voiceKiller:
        // classes of the scripting layer, registered at start-up
        return ModuleCreatorRegistry::create(typeList.getReference(typeIndex).type, o->getMainController(), id,
                                             ModuleCreatorRegistry::packVoicesAndMode(numVoices, mode));
    default:
        // the other types are not part of the framework build yet
        return nullptr;
    }
}

} // namespace runa
