#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** MIDI files of outside origin, read with their note-ons paired in one
    pass. The toolkit pairs each note-on with its note-off by searching the
    rest of the track for it, and puts a note-off before a repeated note-on
    by inserting it into the middle of the track's array, so a track of many
    note-ons without note-offs costs the square of its length. */
struct MidiFileReader
{
    /** The stream's file into file, as the toolkit's reader with matching
        note-offs reads it; false when that reader fails (the file then
        holds what it read so far, unpaired). Pass the file on by moving it:
        the toolkit copies a track by searching from each note-on for its
        note-off. */
    static bool read(juce::InputStream& in, juce::MidiFile& file);

    /** The toolkit's updateMatchedPairs() in one pass: each note-on is paired
        with the first later note-off or note-on of its channel and note
        number; before such a note-on a note-off of its time is put. Other
        events keep their pairing when it names an event of the sequence. */
    static void matchNoteOffs(juce::MidiMessageSequence& sequence);

    MidiFileReader() = delete;
};

} // namespace runa
