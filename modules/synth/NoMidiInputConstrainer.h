#pragma once

#include "modules/core/FactoryType.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** Keeps voice-dependent modules out of chains that have no voices of their
    own: refuses "HarmonicFilter", "StereoFX", "PolyshapeFX" and every
    envelope and voice-start modulator type. */
class NoMidiInputConstrainer : public FactoryType::Constrainer
{
public:
    NoMidiInputConstrainer();
    ~NoMidiInputConstrainer() override;

    bool allowType(const juce::Identifier& typeName) override;
    juce::String getDescription() const override { return "No voice modulators"; }

private:
    juce::Array<juce::Identifier> forbiddenTypes;

    JUCE_DECLARE_NON_COPYABLE(NoMidiInputConstrainer)
};

} // namespace runa
