#pragma once

#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"

#include <array>

namespace runa
{

/** The sound of the macro source: every note and channel. */
class MacroModulationSourceSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** A voice that renders nothing and never ends by itself. */
class MacroModulationSourceVoice : public ModulatorSynthVoice
{
public:
    explicit MacroModulationSourceVoice(ModulatorSynth* owner) : ModulatorSynthVoice(owner) {}

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void computeBlock(int, int) override {}
    void endIfFinished() override {}
};

/** "MacroModulationSource": eight modulation chains "Macro 1" .. "Macro 8"
    whose values drive the master chain's macro controls once per sub-block,
    sent only on change and never reported to the host. */
class MacroModulationSource : public ModulatorSynth
{
public:
    static constexpr int NumMacros = 8;

    enum ChainIndex
    {
        FirstMacroChain = ModulatorSynth::numInternalChains,
        numMacroSourceChains = FirstMacroChain + NumMacros
    };

    MacroModulationSource(MainController* mc, const juce::String& id, int numVoices);
    ~MacroModulationSource() override;

    static juce::Identifier getClassType() { return "MacroModulationSource"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Macro Modulation Source"; }
    juce::String getDescription() const override
    {
        return "A container that processes Modulator instances that can be used as modulation sources for the macro "
               "control system";
    }

    Processor* getChild(int processorIndex) override;
    const Processor* getChild(int processorIndex) const override;
    int getNumChildren() const override { return numMacroSourceChains; }
    int getNumFixedChains() const override { return numMacroSourceChains; }

    bool requiresGainEnvelope() const override { return false; }

    /** The base step, then each active macro chain's first value of the
        range goes to its macro when it changed. */
    void beforeVoiceRendering(int startSample, int numSamples) override;

    /** Every voice is reset at once, with no fade. */
    void killAllVoices() override;

    ModulatorChain* getMacroChain(int macroIndex) const noexcept;
    float getLastMacroValue(int macroIndex) const noexcept { return lastMacroValues[(size_t)macroIndex]; }

private:
    std::array<float, NumMacros> lastMacroValues{};
    std::array<ModulatorChain*, NumMacros> macroChains{};

    JUCE_DECLARE_NON_COPYABLE(MacroModulationSource)
};

} // namespace runa
