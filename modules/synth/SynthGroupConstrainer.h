#pragma once

#include "modules/core/FactoryType.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** Keeps containers out of a synth group: refuses "SynthChain",
    "GlobalModulatorContainer" and "SynthGroup". */
class SynthGroupConstrainer : public FactoryType::Constrainer
{
public:
    SynthGroupConstrainer();
    ~SynthGroupConstrainer() override;

    bool allowType(const juce::Identifier& typeName) override;
    juce::String getDescription() const override { return "No container modules"; }

private:
    juce::Array<juce::Identifier> forbiddenTypes;

    JUCE_DECLARE_NON_COPYABLE(SynthGroupConstrainer)
};

} // namespace runa
