#pragma once

#include "modules/core/FactoryType.h"

namespace runa
{

/** The envelope types a chain can create. */
class EnvelopeModulatorFactoryType : public FactoryType
{
public:
    enum
    {
        simpleEnvelope = 0,
        ahdsrEnvelope,
        tableEnvelope,
        scriptEnvelope,
        mpeModulator,
        voiceKiller,
        globalEnvelopeModulator,
        eventDataEnvelope,
        numTypes
    };

    EnvelopeModulatorFactoryType(int numVoices, int mode, Processor* owner);
    ~EnvelopeModulatorFactoryType() override;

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
