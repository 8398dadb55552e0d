#pragma once

namespace juce
{
class File;
class MidiMessageSequence;
class String;
class StringArray;
} // namespace juce

namespace runa
{

/** MIDI files and their rendering by the fluidsynth program, for the tools
    that make audio from the General MIDI sound font. */
class FluidSynthRender
{
public:
    /** Writes one track as a MIDI file, replacing the file once it is
        whole; false, with an error that names the file and the cause (the
        disk full), when it cannot be written. */
    static bool writeMidi(const juce::MidiMessageSequence& track, int ticksPerQuarter, const juce::File& file,
                          juce::String& error);

    /** Runs the program over the MIDI file with the sound font into a WAV file
        ("-ni -q", then the options, then the files); the arguments go to the
        program as they are, without a shell. A sound font it cannot load
        fails the render (the program would take its default font instead),
        and so does a render that is not whole: the program said a write
        failed, or the file lasts less than the MIDI file (a full disk).
        An interrupt of this process ends the program (SignalCleanup). Says
        on stderr what failed. */
    static bool render(const juce::String& program, const juce::StringArray& options, const juce::File& soundFont,
                       const juce::File& midi, const juce::File& wav);

    FluidSynthRender() = delete;
};

} // namespace runa
