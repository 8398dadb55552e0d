/*
 * Lists the time-variant modulators a chain offers and builds the one at a given row. The
 * constructor fills the table; createProcessor() reads the row's identifier from it and compares
 * that with the class types, so the identifier rather than the row number decides what is built.
 * Most classes are constructed directly, two come from the creator registry, and each gets the
 * owner's main controller and the mode.
 */
#include "modules/modulators/TimeVariantModulatorFactoryType.h"

#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/core/Processor.h"
#include "modules/modulators/ControlModulator.h"
#include "modules/modulators/GlobalTimeVariantModulator.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/MacroModulator.h"
#include "modules/modulators/PitchwheelModulator.h"

namespace runa
{

TimeVariantModulatorFactoryType::TimeVariantModulatorFactoryType(int modulationMode, Processor* ownerProcessor)
    : FactoryType(ownerProcessor), mode(modulationMode)
{
    // The rows follow the enum in the header: LFO is row 0, the hardcoded modulator row 6. A new
    // type needs the same position in both.
    typeList.add({"LFO", "LFO Modulator"});
    typeList.add({"MidiController", "Midi Controller"});
    typeList.add({"PitchWheel", "Pitch Wheel Modulator"});
    typeList.add({"MacroModulator", "Macro Control Modulator"});
    typeList.add({"GlobalTimeVariantModulator", "Global Time Variant Modulator"});
    typeList.add({"ScriptTimeVariantModulator", "Script Time Variant Modulator"});
    // the one identifier with blanks; saved trees carry it as written
    typeList.add({"Hardcoded Timevariant Modulator", "HardcodedTimeVariantModulator"});
}

TimeVariantModulatorFactoryType::~TimeVariantModulatorFactoryType() = default;

Processor* TimeVariantModulatorFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    // With seven entries, row 7 or -1 ends here, before the table is read by reference and the
    // owner is dereferenced.
    if (getOwnerProcessor() == nullptr || !juce::isPositiveAndBelow(typeIndex, typeList.size()))
        return nullptr;

    // the hardcoded and the script modulator are classes of the weavenet and
    // scripting layers, registered at start-up
    const auto& type = typeList.getReference(typeIndex).type;
    auto* mc = getOwnerProcessor()->getMainController();

    if (type == GlobalTimeVariantModulator::getClassType())
        return new GlobalTimeVariantModulator(mc, id, mode);

    if (type == LfoModulator::getClassType())
        return new LfoModulator(mc, id, mode);

    if (type == ControlModulator::getClassType())
        return new ControlModulator(mc, id, mode);

    if (type == MacroModulator::getClassType())
        return new MacroModulator(mc, id, mode);

    if (type == PitchwheelModulator::getClassType())
        return new PitchwheelModulator(mc, id, mode);

    // These types have one voice, so the registry's integer argument carries the plain mode.
    if (type == juce::Identifier("Hardcoded Timevariant Modulator") ||
        type == juce::Identifier("ScriptTimeVariantModulator"))
        return ModuleCreatorRegistry::create(type, mc, id, mode);

    return nullptr;
}

} // namespace runa
