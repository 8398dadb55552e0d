/*
 * Lists the voice-start modulators a chain offers and builds the one at a given row. The
 * constructor fills the table handed to callers, while createProcessor() switches on the enum
 * value of the row without looking into that table, so both depend on the same order. Each module
 * gets the owner's main controller, the voice count and the mode fixed when the factory was built.
 */
#include "modules/modulators/VoiceStartModulatorFactoryType.h"

#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/modulators/ArrayModulator.h"
#include "modules/modulators/ConstantModulator.h"
#include "modules/modulators/EventDataModulator.h"
#include "modules/modulators/GlobalStaticTimeVariantModulator.h"
#include "modules/modulators/GlobalVoiceStartModulator.h"
#include "modules/modulators/KeyModulator.h"
#include "modules/modulators/RandomModulator.h"
#include "modules/modulators/VelocityModulator.h"

namespace runa
{

VoiceStartModulatorFactoryType::VoiceStartModulatorFactoryType(int voices, int modulationMode,
                                                               Processor* ownerProcessor)
    : FactoryType(ownerProcessor), numVoices(voices), mode(modulationMode)
{
    // Row positions must equal the enum values: Velocity is row 1, ArrayModulator row 6,
    // EventDataModulator row 8. Moving a line here alone would make a row create another type than
    // its entry names.
    typeList.add({"Constant", "Constant"});
    typeList.add({"Velocity", "Velocity Modulator"});
    typeList.add({"KeyNumber", "Notenumber Modulator"});
    typeList.add({"Random", "Random Modulator"});
    typeList.add({"GlobalVoiceStartModulator", "Global Voice Start Modulator"});
    typeList.add({"GlobalStaticTimeVariantModulator", "Global Static Time Variant Modulator"});
    typeList.add({"ArrayModulator", "Array Modulator"});
    typeList.add({"ScriptVoiceStartModulator", "Script Voice Start Modulator"});
    typeList.add({"EventDataModulator", "Event Data Modulator"});
}

VoiceStartModulatorFactoryType::~VoiceStartModulatorFactoryType() = default;

Processor* VoiceStartModulatorFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    auto* o = getOwnerProcessor();

    if (o == nullptr)
        return nullptr;

    auto* mc = o->getMainController();

    switch (typeIndex)
    {
    case constantModulator:
        return new ConstantModulator(mc, id, numVoices, mode);
    case velocityModulator:
        return new VelocityModulator(mc, id, numVoices, mode);
    case keyModulator:
        return new KeyModulator(mc, id, numVoices, mode);
    case randomModulator:
        return new RandomModulator(mc, id, numVoices, mode);
    case globalVoiceStartModulator:
        return new GlobalVoiceStartModulator(mc, id, numVoices, mode);
    case globalStaticTimeVariantModulator:
        return new GlobalStaticTimeVariantModulator(mc, id, numVoices, mode);
    case eventDataModulator:
        return new EventDataModulator(mc, id, numVoices, mode);
    case arrayModulator:
        return new ArrayModulator(mc, id, numVoices, mode);
    // The registry takes a single integer, hence voice count and mode are packed into it.
    case scriptVoiceStartModulator:
        // a class of the scripting layer, registered at start-up
        return ModuleCreatorRegistry::create("ScriptVoiceStartModulator", mc, id,
                                             ModuleCreatorRegistry::packVoicesAndMode(numVoices, mode));
    // Row numbers below 0 or past the last type also end here, so no range check is needed.
    default:
        // the other types are not part of the framework build yet
        return nullptr;
    }
}

} // namespace runa
