#pragma once

#include "modules/core/FactoryType.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** Lets only polyphonic effects into the effect chain of a synth group
    member: a type whose identifier contains "poly" (in any case), or
    "StereoFX". */
class SynthGroupFXConstrainer : public FactoryType::Constrainer
{
public:
    SynthGroupFXConstrainer() = default;
    ~SynthGroupFXConstrainer() override;

    bool allowType(const juce::Identifier& typeName) override;
    juce::String getDescription() const override { return "Only Polyphonic FX"; }

private:
    JUCE_DECLARE_NON_COPYABLE(SynthGroupFXConstrainer)
};

} // namespace runa
