/*
 * Turns normalised values into display text with stateless functions, so they can be handed to a
 * table as plain function pointers.
 */
#include "modules/modulators/ModulatorTableTexts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace runa
{

juce::String ModulatorTableTexts::midiValue(float v)
{
    return juce::String(juce::roundToInt(v * 127.0f));
}

juce::String ModulatorTableTexts::pitchWheelValue(float v)
{
    // A value of 0.5 gives 0, the wheel at rest.
    return juce::String(juce::roundToInt(v * 16384.0f - 8192.0f));
}

juce::String ModulatorTableTexts::noteName(float v)
{
    // The limit keeps the result a valid MIDI note: 1.2 gives 152, then 127.
    const int note = juce::jlimit(0, 127, juce::roundToInt(v * 127.0f));
    return juce::MidiMessage::getMidiNoteName(note, true, true, 3);
}

juce::String ModulatorTableTexts::decibels(float v)
{
    // The test keeps zero and negatives out of the logarithm; 0.5 gives "-6.0 dB".
    const float db = v > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(v)) : -100.0f;
    return juce::String(db, 1) + " dB";
}

juce::String ModulatorTableTexts::semitones(float v)
{
    return juce::String(v * 12.0f, 2) + " st";
}

} // namespace runa
