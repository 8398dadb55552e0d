#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Value-to-text functions for the tables of modulators and the chains of
    sound generators (v is a table or chain value, mostly 0..1). */
struct ModulatorTableTexts
{
    /** The nearest integer to v x 127. */
    static juce::String midiValue(float v);

    /** The nearest integer to v x 16384 - 8192. */
    static juce::String pitchWheelValue(float v);

    /** The note nearest to v x 127, with sharps and octave, middle C in
        octave 3 ("C3"). */
    static juce::String noteName(float v);

    /** 20 x log10(v), at least -100 (also for v <= 0), one decimal, " dB". */
    static juce::String decibels(float v);

    /** v x 12 with two decimals, " st". */
    static juce::String semitones(float v);
};

} // namespace runa
