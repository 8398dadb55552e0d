#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** The base of the sounds of a sound generator: a reference-counted toolkit
    sound that also answers for a velocity range. */
class ModulatorSynthSound : public juce::SynthesiserSound
{
public:
    ~ModulatorSynthSound() override;

    bool appliesToNote(int midiNoteNumber) override = 0;
    bool appliesToChannel(int midiChannel) override = 0;
    virtual bool appliesToVelocity(int velocity) = 0;

    /** The channel, note and velocity tests together. */
    bool appliesTo(int midiChannel, int midiNoteNumber, int velocity);

    using Ptr = juce::ReferenceCountedObjectPtr<ModulatorSynthSound>;
};

} // namespace runa
