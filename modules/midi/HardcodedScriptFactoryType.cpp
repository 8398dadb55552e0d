#include "modules/midi/HardcodedScriptFactoryType.h"

namespace runa
{

HardcodedScriptFactoryType::HardcodedScriptFactoryType(Processor* ownerProcessor) : FactoryType(ownerProcessor)
{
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

Processor* HardcodedScriptFactoryType::createProcessor(int typeIndex, const juce::String&)
{
    if (typeIndex < legatoWithRetrigger || typeIndex >= endOfTypes || getOwnerProcessor() == nullptr)
        return nullptr;

    // the hard-coded script processors are not part of the framework build
    // yet; each will be created here and given the owner synth
    return nullptr;
}

} // namespace runa
