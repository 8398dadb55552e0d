#include "modules/synth/MacroModulationSource.h"

#include "frontend/MainController.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"

namespace runa
{

void MacroModulationSourceVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s,
                                           int pitchWheel)
{
    ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);
    uptime = 0.0;
    pitchDelta = 1.0;
}

//==============================================================================
MacroModulationSource::MacroModulationSource(MainController* mc, const juce::String& id, int numVoices)
    : ModulatorSynth(mc, id, numVoices)
{
    for (int i = 0; i < NumMacros; ++i)
        addChainSetup(
            {this, "Macro " + juce::String(i + 1), ModulatorChain::BufferedChain::Normal, Modulation::GainMode});

    finishChainSetup();

    const auto colour = juce::Colour(0xff90ffb1).withSaturation(0.4f).withMultipliedBrightness(0.9f);

    for (int i = 0; i < NumMacros; ++i)
    {
        auto& slot = modChains[2 + i];
        macroChains[(size_t)i] = slot.getChain();
        slot.setCheckForConstantValues(true);
        slot.setIncludeMonophonicValues(true);
        slot.getChain()->setColour(colour);
    }

    for (int i = 0; i < numVoices; ++i)
        addVoice(new MacroModulationSourceVoice(this));

    addSound(new MacroModulationSourceSound());

    disableChain(GainChain, true);
    disableChain(PitchChain, true);
    disableChain(FxChain, true);
}

MacroModulationSource::~MacroModulationSource() = default;

Processor* MacroModulationSource::getChild(int processorIndex)
{
    if (processorIndex >= FirstMacroChain && processorIndex < numMacroSourceChains)
        return macroChains[(size_t)(processorIndex - FirstMacroChain)];

    return ModulatorSynth::getChild(processorIndex);
}

const Processor* MacroModulationSource::getChild(int processorIndex) const
{
    return const_cast<MacroModulationSource*>(this)->getChild(processorIndex);
}

ModulatorChain* MacroModulationSource::getMacroChain(int macroIndex) const noexcept
{
    return juce::isPositiveAndBelow(macroIndex, NumMacros) ? macroChains[(size_t)macroIndex] : nullptr;
}

void MacroModulationSource::beforeVoiceRendering(int startSample, int numSamples)
{
    ModulatorSynth::beforeVoiceRendering(startSample, numSamples);

    auto* mc = getMainController();
    auto* master = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (master == nullptr)
        return;

    // modulation moves the macros, not the user: nothing goes to the host
    const bool hostUpdates = mc->allowHostUpdates.exchange(false);

    for (int i = 0; i < NumMacros; ++i)
    {
        auto& slot = modChains[2 + i];

        if (!slot.getChain()->needsProcessing())
            continue;

        const float* mono = slot.getMonophonicValues(startSample);
        const float m = mono != nullptr ? mono[0] : 1.0f;
        const float* voice = slot.getVoiceValuesForWriting(startSample);
        const float v = voice != nullptr ? voice[0] : slot.getConstantValue();
        const float value = v * m;

        if (value != lastMacroValues[(size_t)i])
            master->setMacroControl(i, value * 127.0f, juce::sendNotificationAsync);

        lastMacroValues[(size_t)i] = value;
        slot.setDisplayValue(value);
    }

    mc->allowHostUpdates.store(hostUpdates);
}

void MacroModulationSource::killAllVoices()
{
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getModulatorSynthVoice(i))
            v->resetVoice();
}

} // namespace runa
