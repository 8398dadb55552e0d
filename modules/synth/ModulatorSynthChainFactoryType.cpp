/*
 * Builds sound generators from the rows of a table. The constructor fills a list of type names and
 * display names, and createProcessor turns a row index into a new object, so the row position is
 * the link between the two. New generators take their main controller from the owner processor and
 * come back as raw pointers that the caller has to take over.
 */
#include "modules/synth/ModulatorSynthChainFactoryType.h"

#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/core/Processor.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/AudioLooper.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "modules/synth/MacroModulationSource.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "modules/synth/NoiseSynth.h"
#include "modules/synth/SendContainer.h"
#include "modules/synth/SilentSynth.h"
#include "modules/synth/SineSynth.h"
#include "modules/synth/WaveSynth.h"
#include "modules/synth/WavetableSynth.h"

namespace runa
{

ModulatorSynthChainFactoryType::ModulatorSynthChainFactoryType(int voices, Processor* ownerProcessor)
    : FactoryType(ownerProcessor), numVoices(voices)
{
    // The rows must stay in the order of SynthTypes, because the enum value is used as the
    // position in this list: SineSynth is 1 and therefore has to be the second row.
    typeNames.add({"StreamingSampler", "Sampler"});
    typeNames.add({"SineSynth", "Sine Wave Generator"});
    typeNames.add({"SynthChain", "Container"});
    typeNames.add({"GlobalModulatorContainer", "Global Modulator Container"});
    typeNames.add({"WaveSynth", "Waveform Generator"});
    typeNames.add({"Noise", "Noise Generator"});
    typeNames.add({"WavetableSynth", "Wavetable Synthesiser"});
    typeNames.add({"AudioLooper", "Audio Loop Player"});
    typeNames.add({"SynthGroup", "Synthesiser Group"});
    typeNames.add({"ScriptSynth", "Weavenet Synthesiser"});
    typeNames.add({"MacroModulationSource", "Macro Modulation Source"});
    typeNames.add({"SendContainer", "Send Container"});
    typeNames.add({"SilentSynth", "Silent Synth"});
}

ModulatorSynthChainFactoryType::~ModulatorSynthChainFactoryType() = default;

Processor* ModulatorSynthChainFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    auto* o = getOwnerProcessor();
    auto* mc = o != nullptr ? o->getMainController() : nullptr;

    // The generators are constructed with the main controller, so a factory without an owner
    // creates nothing.
    if (mc == nullptr)
        return nullptr;

    // a full group would refuse the new generator and nobody would own it
    if (auto* g = dynamic_cast<ModulatorSynthGroup*>(o))
        if (g->getNumChildSynths() >= ModulatorSynthGroup::MaxNumChildren)
            return nullptr;

    switch (typeIndex)
    {
    case SynthChain:
        return new ModulatorSynthChain(mc, id, numVoices);
    case SynthGroup:
        return new ModulatorSynthGroup(mc, id, numVoices);
    // Inside this class the enumerator hides the class of the same name, so this case and others
    // like it need the runa:: prefix to reach the class.
    case GlobalModulatorContainer:
        return new runa::GlobalModulatorContainer(mc, id, numVoices);
    case SendContainer:
        return new runa::SendContainer(mc, id);
    case WavetableSynth:
        return new runa::WavetableSynth(mc, id, numVoices);
    case SineSynth:
        return new runa::SineSynth(mc, id, numVoices);
    case WaveSynth:
        return new runa::WaveSynth(mc, id, numVoices);
    case MacroModulationSource:
        return new runa::MacroModulationSource(mc, id, numVoices);
    case AudioLooper:
        return new runa::AudioLooper(mc, id, numVoices);
    case Noise:
        return new NoiseSynth(mc, id, numVoices);
    case SilentSynth:
        return new runa::SilentSynth(mc, id, numVoices);
    case StreamingSampler:
        return new ModulatorSampler(mc, id, numVoices);
    // The type string is read from the row itself, so the name registered for the class has to
    // match the one in the table.
    case ScriptSynth:
        // a class of the scripting layer, registered at start-up
        return ModuleCreatorRegistry::create(typeNames.getReference(typeIndex).type, mc, id, numVoices);
    default:
        // the other rows belong to generator modules that are not part of
        // this build
        return nullptr;
    }
}

} // namespace runa
