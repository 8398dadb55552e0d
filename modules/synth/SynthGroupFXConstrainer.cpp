/*
 * Decides from the type name alone: "poly" matches in upper or lower case, "StereoFX" only as
 * spelt.
 */
#include "modules/synth/SynthGroupFXConstrainer.h"

namespace runa
{

SynthGroupFXConstrainer::~SynthGroupFXConstrainer() = default;

bool SynthGroupFXConstrainer::allowType(const juce::Identifier& typeName)
{
    const auto text = typeName.toString();
    return text.toLowerCase().contains("poly") || text == "StereoFX";
}

} // namespace runa
