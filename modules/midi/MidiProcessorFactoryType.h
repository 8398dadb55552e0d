#pragma once

#include "modules/core/FactoryType.h"
#include "modules/midi/HardcodedScriptFactoryType.h"

#include <memory>

namespace runa
{

/** The MIDI processor types a MIDI processor chain can create: four types of
    its own, then the hard-coded script processors of its sub-factory, whose
    rows continue the numbering (4 to 11). */
class MidiProcessorFactoryType : public FactoryType
{
public:
    enum
    {
        scriptProcessor = 0,
        transposer,
        midiPlayer,
        chokeGroupProcessor,
        numOwnTypes
    };

    /** owner: the sound generator that owns the chain. */
    explicit MidiProcessorFactoryType(Processor* owner);
    ~MidiProcessorFactoryType() override;

    /** The four own types as items startId..startId + 3 (an unavailable row
        gives an empty item), then a sub-menu "Hardcoded Scripts" with the
        hard-coded types from startId + 4. Returns the next free id. */
    int addToPopupMenu(juce::PopupMenu& m, int startId = 1) override;

    /** 0..3 the own types, given the owner synth; above 3 the sub-factory's
        result; null for a negative index, a type that cannot be built here or
        a gone owner. */
    Processor* createProcessor(int typeIndex, const juce::String& id) override;

    const juce::Array<TypeEntry>& getTypeList() const override { return typeList; }

    HardcodedScriptFactoryType& getHardcodedScriptFactory() noexcept { return *hardcodedScripts; }

    using FactoryType::createProcessor;

private:
    std::unique_ptr<HardcodedScriptFactoryType> hardcodedScripts;
    juce::Array<TypeEntry> typeList;
};

} // namespace runa
