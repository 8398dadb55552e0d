#include "modules/effects/EffectProcessorChainFactoryType.h"

#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/core/Processor.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/MidiMetronome.h"
#include "modules/effects/PolyFilterEffect.h"

namespace runa
{

EffectProcessorChainFactoryType::EffectProcessorChainFactoryType(int voices, Processor* ownerProcessor)
    : FactoryType(ownerProcessor), numVoices(voices)
{
    fillTypeNameList();
}

EffectProcessorChainFactoryType::~EffectProcessorChainFactoryType() = default;

void EffectProcessorChainFactoryType::fillTypeNameList()
{
    // index order is the creation index of createProcessor()
    typeNames.add({"PolyphonicFilter", "Filter"});
    typeNames.add({"HarmonicFilter", "Harmonic Filter"});
    typeNames.add({"HarmonicFilterMono", "Harmonic Filter Monophonic"});
    typeNames.add({"CurveEq", "Parametriq EQ"});
    typeNames.add({"StereoFX", "Stereo FX"});
    typeNames.add({"SimpleReverb", "Simple Reverb"});
    typeNames.add({"SimpleGain", "Simple Gain"});
    typeNames.add({"Convolution", "Convolution Reverb"});
    typeNames.add({"Delay", "Delay"});
    typeNames.add({"Chorus", "Chorus"});
    typeNames.add({"PhaseFX", "Phase FX"});
    typeNames.add({"RouteFX", "Routing Matrix"});
    typeNames.add({"SendFX", "Send Effect"});
    typeNames.add({"Saturator", "Saturator"});
    typeNames.add({"ScriptFX", "Script FX"});
    typeNames.add({"PolyScriptFX", "Polyphonic Script FX"});
    typeNames.add({"SlotFX", "Effect Slot"});
    typeNames.add({"EmptyFX", "Empty"});
    typeNames.add({"Dynamics", "Dynamics"});
    typeNames.add({"Analyser", "Analyser"});
    typeNames.add({"ShapeFX", "Shape FX"});
    typeNames.add({"PolyshapeFX", "Polyshape FX"});
    typeNames.add({"Hardcoded Master FX", "HardcodedMasterFX"});
    typeNames.add({"HardcodedPolyphonicFX", "Hardcoded Polyphonic FX"});
    typeNames.add({"MidiMetronome", "MidiMetronome"});

    jassert(typeNames.size() == numEffectTypes);
}

Processor* EffectProcessorChainFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    auto* ownerProcessor = getOwnerProcessor();

    if (!juce::isPositiveAndBelow(typeIndex, static_cast<int>(numEffectTypes)) || ownerProcessor == nullptr)
        return nullptr;

    switch (typeIndex)
    {
    case HardcodedMasterFX:
    case HardcodedPolyphonicFX:
    case ScriptFxProcessor:
    case PolyScriptFxProcessor:
        // classes of the weavenet and scripting layers, registered at start-up
        return ModuleCreatorRegistry::create(typeNames.getReference(typeIndex).type,
                                             ownerProcessor->getMainController(), id, numVoices);
    case MidiMetronome:
        return new runa::MidiMetronome(ownerProcessor->getMainController(), id);
    case CurveEq:
        return new runa::CurveEq(ownerProcessor->getMainController(), id);
    case PolyphonicFilter:
        return new PolyFilterEffect(ownerProcessor->getMainController(), id, numVoices);
    case SimpleGain:
        return new GainEffect(ownerProcessor->getMainController(), id);
    default:
        break;
    }

    // The effect modules of the other rows (filters, reverbs, delays, the
    // send, slot and script effects, ...) are not part of this build: each
    // row creates nothing until its class exists.
    return nullptr;
}

} // namespace runa
