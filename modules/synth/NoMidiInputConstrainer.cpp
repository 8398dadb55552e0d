/*
 * Decides by type name which modules a chain may hold. The constructor builds a deny list once,
 * from three fixed effect names and whatever two temporary modulator factories list; allowType
 * only searches that list.
 */
#include "modules/synth/NoMidiInputConstrainer.h"

#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/modulators/VoiceStartModulatorFactoryType.h"

namespace runa
{

NoMidiInputConstrainer::NoMidiInputConstrainer()
{
    forbiddenTypes.add("HarmonicFilter");
    forbiddenTypes.add("StereoFX");
    forbiddenTypes.add("PolyshapeFX");

    // every type the two voice-dependent modulator factories list
    const EnvelopeModulatorFactoryType envelopes(1, 0, nullptr);
    const VoiceStartModulatorFactoryType voiceStartModulators(1, 0, nullptr);

    // A type added to this factory later is refused without a change here, and a name already
    // listed is kept once.
    for (const auto& e : envelopes.getTypeList())
        forbiddenTypes.addIfNotAlreadyThere(e.type);

    for (const auto& e : voiceStartModulators.getTypeList())
        forbiddenTypes.addIfNotAlreadyThere(e.type);
}

NoMidiInputConstrainer::~NoMidiInputConstrainer() = default;

bool NoMidiInputConstrainer::allowType(const juce::Identifier& typeName)
{
    return !forbiddenTypes.contains(typeName);
}

} // namespace runa
