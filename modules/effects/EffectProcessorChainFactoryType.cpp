/*
 * Lists the effect types that a chain can hold and builds an effect from its position in that
 * list. The constructor fills the list once, and createProcessor() then uses the same index both
 * to choose a class and to look up a row. Most classes are constructed directly, while the
 * hardcoded and scripted ones come from a registry under the type stored in their row. The order
 * of the rows and the enum values of the switch therefore have to agree.
 */
#include "modules/effects/EffectProcessorChainFactoryType.h"

#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/core/Processor.h"
#include "modules/effects/AnalyserEffect.h"
#include "modules/effects/ChorusEffect.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/DelayEffect.h"
#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/EmptyFX.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/MidiMetronome.h"
#include "modules/effects/PhaseFX.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/effects/RouteEffect.h"
#include "modules/effects/SaturatorEffect.h"
#include "modules/effects/SendEffect.h"
#include "modules/effects/SimpleReverbEffect.h"
#include "modules/effects/SlotFX.h"
#include "modules/effects/StereoEffect.h"

namespace runa
{

EffectProcessorChainFactoryType::EffectProcessorChainFactoryType(int voices, Processor* ownerProcessor)
    : FactoryType(ownerProcessor), numVoices(voices)
{
    // The rows must exist before createProcessor() runs, since it reads them by index. The stored
    // voice count is passed on to the effects whose constructors take one.
    fillTypeNameList();
}

EffectProcessorChainFactoryType::~EffectProcessorChainFactoryType() = default;

void EffectProcessorChainFactoryType::fillTypeNameList()
{
    // index order is the creation index of createProcessor()
    typeNames.add({"PolyphonicFilter", "Filter"});
    // A row's place is its index, counted from 0, so "SimpleGain" in the seventh row is 6. A row
    // inserted in the middle shifts all rows after it and needs the same change in the enum.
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

    // This catches a missing or extra row in debug builds only, and it compares the count alone:
    // two swapped rows would pass.
    jassert(typeNames.size() == numEffectTypes);
}

Processor* EffectProcessorChainFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    auto* ownerProcessor = getOwnerProcessor();

    // The 25 rows allow the indices 0 to 24; a negative index, 25 or above, or an owner that no
    // longer exists gives null. The owner is needed because each effect gets its main controller
    // from it.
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
        // The namespace is spelled out because the enumerator of the same name hides the class
        // inside this member function. The other qualified names that match their case label need
        // it for the same reason.
        return new runa::MidiMetronome(ownerProcessor->getMainController(), id);
    case CurveEq:
        return new runa::CurveEq(ownerProcessor->getMainController(), id);
    case PolyphonicFilter:
        // The voice count goes to this filter, the stereo effect and the registry classes; the
        // remaining effects are built without one.
        return new PolyFilterEffect(ownerProcessor->getMainController(), id, numVoices);
    case SimpleGain:
        return new GainEffect(ownerProcessor->getMainController(), id);
    case EmptyFX:
        return new runa::EmptyFX(ownerProcessor->getMainController(), id);
    case Saturation:
        return new SaturatorEffect(ownerProcessor->getMainController(), id);
    case SimpleReverb:
        return new SimpleReverbEffect(ownerProcessor->getMainController(), id);
    case SlotFX:
        return new runa::SlotFX(ownerProcessor->getMainController(), id);
    case Chorus:
        return new ChorusEffect(ownerProcessor->getMainController(), id);
    case Phaser:
        return new runa::PhaseFX(ownerProcessor->getMainController(), id);
    case RouteFX:
        return new RouteEffect(ownerProcessor->getMainController(), id);
    case SendFX:
        return new SendEffect(ownerProcessor->getMainController(), id);
    case Convolution:
        return new ConvolutionEffect(ownerProcessor->getMainController(), id);
    case AnalyserEffect:
        return new runa::AnalyserEffect(ownerProcessor->getMainController(), id);
    case StereoEffect:
        return new runa::StereoEffect(ownerProcessor->getMainController(), id, numVoices);
    case Delay:
        return new DelayEffect(ownerProcessor->getMainController(), id);
    case Dynamics:
        return new DynamicsEffect(ownerProcessor->getMainController(), id);
    default:
        // An index within range can still end in null, so callers have to check the result. A
        // non-null result is a raw pointer that the caller owns until a chain takes it over.
        break;
    }

    // the harmonic filters and the shape effects are not part of this build:
    // their rows create nothing until their classes exist
    return nullptr;
}

} // namespace runa
