/*
 * Decides by exact, case-sensitive name whether a type may be added, looking it up in a list
 * filled once at construction.
 */
#include "modules/synth/SynthGroupConstrainer.h"

namespace runa
{

SynthGroupConstrainer::SynthGroupConstrainer()
{
    forbiddenTypes.add("SynthChain");
    forbiddenTypes.add("GlobalModulatorContainer");
    forbiddenTypes.add("SynthGroup");
}

SynthGroupConstrainer::~SynthGroupConstrainer() = default;

bool SynthGroupConstrainer::allowType(const juce::Identifier& typeName)
{
    return !forbiddenTypes.contains(typeName);
}

} // namespace runa
