#pragma once

#include "modules/core/FactoryType.h"

namespace runa
{

/** The voice-start modulator types a chain can create. */
class VoiceStartModulatorFactoryType : public FactoryType
{
public:
    enum
    {
        constantModulator = 0,
        velocityModulator,
        keyModulator,
        randomModulator,
        globalVoiceStartModulator,
        globalStaticTimeVariantModulator,
        arrayModulator,
        scriptVoiceStartModulator,
        eventDataModulator,
        numTypes
    };

    VoiceStartModulatorFactoryType(int numVoices, int mode, Processor* owner);
    ~VoiceStartModulatorFactoryType() override;

    /** The module of that row with the owner's main controller, or null for an
        unknown row, a type that cannot be built here or a gone owner. */
    Processor* createProcessor(int typeIndex, const juce::String& id) override;

    const juce::Array<TypeEntry>& getTypeList() const override { return typeList; }

    using FactoryType::createProcessor;

private:
    const int numVoices;
    const int mode;
    juce::Array<TypeEntry> typeList;
};

} // namespace runa
