#pragma once

#include "modules/core/FactoryType.h"

namespace runa
{

/** The 25 effect types an effect chain can create, by type id.

    The effect classes belong to the effect modules; a row whose class is
    not part of this build creates nothing (null), as does an index outside
    the table. The hardcoded network effects live in a higher layer: their
    rows create what ModuleCreatorRegistry holds for their type ids.
*/
class EffectProcessorChainFactoryType : public FactoryType
{
public:
    /** The rows of the table, in order. */
    enum EffectTypes
    {
        PolyphonicFilter = 0,
        HarmonicFilter,
        HarmonicFilterMono,
        CurveEq,
        StereoEffect,
        SimpleReverb,
        SimpleGain,
        Convolution,
        Delay,
        Chorus,
        Phaser,
        RouteFX,
        SendFX,
        Saturation,
        ScriptFxProcessor,
        PolyScriptFxProcessor,
        SlotFX,
        EmptyFX,
        Dynamics,
        AnalyserEffect,
        ShapeFX,
        PolyshapeFX,
        HardcodedMasterFX,
        HardcodedPolyphonicFX,
        MidiMetronome,
        numEffectTypes
    };

    /** The rows marked for voices get numVoices. */
    EffectProcessorChainFactoryType(int numVoices, Processor* ownerProcessor);
    ~EffectProcessorChainFactoryType() override;

    using FactoryType::createProcessor;

    Processor* createProcessor(int typeIndex, const juce::String& id) override;

    const juce::Array<TypeEntry>& getTypeList() const override { return typeNames; }

    int getNumVoices() const noexcept { return numVoices; }

private:
    void fillTypeNameList();

    juce::Array<TypeEntry> typeNames;
    const int numVoices;

    JUCE_DECLARE_NON_COPYABLE(EffectProcessorChainFactoryType)
};

} // namespace runa
