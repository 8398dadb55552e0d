/*
 * Builds a short MIDI sequence in memory, has FluidSynthRender write it and run fluidsynth on it,
 * then reads the resulting WAV back into a float buffer. Both files are temporary and go when
 * render() returns. get() does this on its first call and hands out the same buffer from then on.
 */
#include "tools/InstrumentNotes.h"

#include "tools/FluidSynthRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <memory>

namespace runa
{
namespace
{

juce::AudioBuffer<float> render()
{
    const juce::File soundFont("/usr/share/sounds/sf2/FluidR3_GM.sf2");

    if (!soundFont.existsAsFile())
    {
        std::cerr << "sound font not found: " << soundFont.getFullPathName() << "\n";
        return {};
    }

    // program, note, velocity, start and length in quarters (120 bpm)
    struct Note
    {
        int program, note, velocity;
        double start, length;
    };

    const Note notes[] = {{40, 67, 100, 0.0, 3.0}, {42, 43, 90, 2.0, 3.0}, {0, 60, 110, 4.0, 2.0},
                          {0, 64, 90, 4.0, 2.0},   {0, 67, 80, 4.0, 2.0},  {73, 79, 70, 6.0, 2.0},
                          {33, 36, 120, 7.0, 1.5}};

    constexpr int ticks = 480;
    juce::MidiMessageSequence track;

    for (int i = 0; i < static_cast<int>(std::size(notes)); ++i)
    {
        const auto& n = notes[i];
        // Overlapping notes need channels of their own, or one's program change would replace the
        // other's instrument. Seven notes take channels 1 to 7; a tenth would land on 10, the
        // General MIDI drum channel.
        const int channel = i % 15 + 1;
        track.addEvent(juce::MidiMessage::programChange(channel, n.program), n.start * ticks);
        // One tick after the program change, so the instrument is set before the note starts; at
        // 480 ticks to a quarter that is about 1 ms.
        track.addEvent(juce::MidiMessage::noteOn(channel, n.note, static_cast<juce::uint8>(n.velocity)),
                       n.start * ticks + 1);
        track.addEvent(juce::MidiMessage::noteOff(channel, n.note), (n.start + n.length) * ticks);
    }

    track.updateMatchedPairs();

    juce::TemporaryFile midi(".mid"), wav(".wav");
    juce::String error;

    if (!FluidSynthRender::writeMidi(track, ticks, midi.getFile(), error))
    {
        std::cerr << "error: " << error << "\n";
        return {};
    }

    if (!FluidSynthRender::render("fluidsynth",
                                  {"-g", "0.6", "-R", "0", "-C", "0", "-r", juce::String(InstrumentNotes::sampleRate),
                                   "-O", "float", "-T", "wav"},
                                  soundFont, midi.getFile(), wav.getFile()))
        return {};

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(wav.getFile().createInputStream().release(), true));

    if (reader == nullptr || reader->numChannels == 0)
        return {};

    juce::AudioBuffer<float> result(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&result, 0, result.getNumSamples(), 0, true, true);
    return result;
}

} // namespace

const juce::AudioBuffer<float>& InstrumentNotes::get()
{
    // A failed render is kept too: the empty buffer stays until the process ends, with no second
    // try.
    static const juce::AudioBuffer<float> notes = render();
    return notes;
}

} // namespace runa
