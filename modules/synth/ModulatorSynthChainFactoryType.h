#pragma once

#include "modules/core/FactoryType.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** The 13 sound generator types a container or a synth group can create.

    Every row is listed; a row whose class is not part of this build creates
    nothing (null), as does an index outside the table. The send container
    always gets one voice, the others the factory's voice count. The factory
    of a synth group that already holds its eight children creates nothing.
*/
class ModulatorSynthChainFactoryType : public FactoryType
{
public:
    /** The rows of the table, in order. */
    enum SynthTypes
    {
        StreamingSampler = 0,
        SineSynth,
        SynthChain,
        GlobalModulatorContainer,
        WaveSynth,
        Noise,
        WavetableSynth,
        AudioLooper,
        SynthGroup,
        ScriptSynth,
        MacroModulationSource,
        SendContainer,
        SilentSynth,
        numSynthTypes
    };

    ModulatorSynthChainFactoryType(int numVoices, Processor* ownerProcessor);
    ~ModulatorSynthChainFactoryType() override;

    using FactoryType::createProcessor;

    /** The new generator's Processor part, or null. */
    Processor* createProcessor(int typeIndex, const juce::String& id) override;

    const juce::Array<TypeEntry>& getTypeList() const override { return typeNames; }

    int getNumVoices() const noexcept { return numVoices; }

private:
    juce::Array<TypeEntry> typeNames;
    const int numVoices;

    JUCE_DECLARE_NON_COPYABLE(ModulatorSynthChainFactoryType)
};

} // namespace runa
