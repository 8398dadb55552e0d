/*
 * Folds a sound's channel, note and velocity tests into one answer, stopping at the first failure.
 */
#include "modules/synth/ModulatorSynthSound.h"

namespace runa
{

ModulatorSynthSound::~ModulatorSynthSound() = default;

bool ModulatorSynthSound::appliesTo(int midiChannel, int midiNoteNumber, int velocity)
{
    return appliesToChannel(midiChannel) && appliesToNote(midiNoteNumber) && appliesToVelocity(velocity);
}

} // namespace runa
