#pragma once

#include "modules/core/FactoryType.h"

namespace runa
{

/** The hard-coded script MIDI processors: MIDI processors with an interface
    of script components but no script. Its rows continue the numbering of the
    MIDI processor factory, so createProcessor() takes the indices 4 to 11. */
class HardcodedScriptFactoryType : public FactoryType
{
public:
    enum
    {
        legatoWithRetrigger = 4,
        ccSwapper,
        releaseTrigger,
        cc2Note,
        channelFilter,
        channelSetter,
        midiMuter,
        arpeggiator,
        endOfTypes
    };

    /** owner: the sound generator that owns the chain. */
    explicit HardcodedScriptFactoryType(Processor* owner);
    ~HardcodedScriptFactoryType() override;

    /** The module of the row (4 to 11) with the owner synth set; null for any
        other index, a type that cannot be built here or a gone owner. */
    Processor* createProcessor(int typeIndex, const juce::String& id) override;

    const juce::Array<TypeEntry>& getTypeList() const override { return typeList; }

    using FactoryType::createProcessor;

private:
    juce::Array<TypeEntry> typeList;
};

} // namespace runa
