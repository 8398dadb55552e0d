#pragma once

#include "modules/core/FactoryType.h"

namespace runa
{

/** The time-variant modulator types a chain can create (one voice each). */
class TimeVariantModulatorFactoryType : public FactoryType
{
public:
    enum
    {
        lfoModulator = 0,
        midiController,
        pitchWheel,
        macroModulator,
        globalTimeVariantModulator,
        scriptTimeVariantModulator,
        hardcodedTimeVariantModulator,
        numTypes
    };

    TimeVariantModulatorFactoryType(int mode, Processor* owner);
    ~TimeVariantModulatorFactoryType() override;

    /** The module of that row with the owner's main controller, or null for an
        unknown row, a type that cannot be built here or a gone owner. */
    Processor* createProcessor(int typeIndex, const juce::String& id) override;

    const juce::Array<TypeEntry>& getTypeList() const override { return typeList; }

    using FactoryType::createProcessor;

private:
    const int mode;
    juce::Array<TypeEntry> typeList;
};

} // namespace runa
