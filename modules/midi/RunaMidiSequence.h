#pragma once

#include "core/events/RunaEvent.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "modules/core/RestorableObject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace runa
{

/** The tracks of one MIDI file held for the MIDI player, in ticks at 960 per
    quarter note, with a time signature, a normalised loop range and a
    playback cursor (the index of the event played last in the current
    track).

    Tracks are replaced whole under the write lock; the audio thread reads
    them under the read lock.
*/
class RunaMidiSequence : public juce::ReferenceCountedObject, public RestorableObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RunaMidiSequence>;
    using List = juce::ReferenceCountedArray<RunaMidiSequence>;

    static constexpr int TicksPerQuarter = 960;

    enum class TimestampFormat
    {
        Samples = 0,
        Ticks,
        SequenceDefault
    };

    struct TimeSignature : public RestorableObject
    {
        /** numBars / denominator * 4 * nominator. */
        double getNumQuarters() const noexcept { return numBars / denominator * 4.0 * nominator; }

        /** Bars for a length in quarter notes. */
        void setFromQuarters(double quarters) noexcept { numBars = quarters * denominator * 0.25 / nominator; }

        juce::ValueTree saveToValueTree() const override;
        void loadFromValueTree(const juce::ValueTree& v) override;

        juce::var toJSON() const;

        double numBars = 0.0;
        double nominator = 4.0;
        double denominator = 4.0;
        double bpm = 120.0;
        double normalisedLoopStart = 0.0;
        double normalisedLoopEnd = 1.0;
    };

    RunaMidiSequence();
    ~RunaMidiSequence() override;

    /** A sequence of the signature's length with one empty, current track. */
    static Ptr createEmpty(const TimeSignature& signature);

    juce::Identifier getId() const { return id; }
    void setId(const juce::Identifier& newId) { id = newId; }

    TimestampFormat getTimestampFormat() const noexcept { return timestampFormat; }
    void setTimestampFormat(TimestampFormat f) noexcept { timestampFormat = f; }

    /** A copy, read under the lock. */
    TimeSignature getTimeSignature() const;

    /** For edits while no other thread reads the sequence. */
    TimeSignature* getTimeSignaturePointer() noexcept { return &signature; }

    /** Sets the normalised loop range under the write lock. */
    void setLoopRange(double normalisedStart, double normalisedEnd);

    void setLengthInQuarters(double quarters);
    void setLengthFromTimeSignature(const TimeSignature& s);

    /** In ticks. */
    double getLength() const;
    double getLengthInQuarters() const;
    double getLengthInSeconds(double bpm) const { return getLengthInQuarters() * 60.0 / bpm; }

    int getNumTracks() const;

    /** Events of the current track, 0 without one. */
    int getNumEvents() const;

    /** -1 means the current track; null when absent. */
    const juce::MidiMessageSequence* getReadPointer(int trackIndex = -1) const;
    juce::MidiMessageSequence* getWritePointer(int trackIndex = -1);

    int getCurrentTrackIndex() const noexcept { return currentTrackIndex.load(); }

    /** Switches track keeping the playback time (see the source). */
    void setCurrentTrackIndex(int index);

    /** Appends an empty track and makes it current; returns its index. */
    int createEmptyTrack();

    /** Replaces the current track (appends when the index is past the end). */
    void swapCurrentTrack(std::unique_ptr<juce::MidiMessageSequence> track);

    void resetPlayback() noexcept { lastPlayedIndex = -1; }
    int getLastPlayedIndex() const noexcept { return lastPlayedIndex.load(); }

    /** The cursor moves before the first event at or after position * length. */
    void setPlaybackPosition(double normalisedPosition);

    /** The next event of the current track inside [start, end) ticks,
        wrapping from the loop end to the loop start; null when there is none.
        Audio thread. */
    const juce::MidiMessageSequence::MidiEventHolder* getNextEvent(juce::Range<double> tickRange);

    /** A copy of a played event and its note-off partner. */
    struct PlayedEvent
    {
        const void* identity = nullptr; // tells repeats apart, never read
        juce::MidiMessage message;
        bool hasNoteOff = false;
        juce::MidiMessage noteOff;
    };

    /** getNextEvent() with the event copied out under the lock, so a track
        replaced meanwhile cannot be read after it is freed. */
    bool getNextEvent(juce::Range<double> tickRange, PlayedEvent& result);

    /** The note-off partner of the event played last, or null. */
    const juce::MidiMessageSequence::MidiEventHolder* getMatchingNoteOff() const;

    /** Tick of the event played last over the length in ticks, 0 without one. */
    double getLastPlayedNotePosition() const;

    /** Reads the file's tracks, tempo and signature (the file is not changed). */
    void loadFrom(const juce::MidiFile& file);

    /** The current track's notes, controllers and pitch bends, sorted by time. */
    juce::Array<RunaEvent> getEventList(double sampleRate, double bpm,
                                        TimestampFormat format = TimestampFormat::SequenceDefault) const;

    /** Builds a track from the events and makes it the current one. */
    void setEvents(const juce::Array<RunaEvent>& events, double bpm, double sampleRate,
                   TimestampFormat format = TimestampFormat::SequenceDefault);

    /** Notes of the current track as rectangles, scaled into the area's size. */
    juce::RectangleList<float> getRectangleList(juce::Rectangle<float> targetArea) const;

    Ptr clone() const;

    /** A copy of the track (-1: the current one), null when there is none. */
    std::unique_ptr<juce::MidiMessageSequence> copyTrack(int trackIndex = -1) const;

    /** Drops every track but the current one, which becomes track 0. */
    void keepOnlyCurrentTrack();

    /** The tracks as a type-1 MIDI file of 960 ticks per quarter note in a
        new file of the system's temporary folder; a missing file on failure. */
    juce::File writeToTempFile() const;

    /** "MidiFile" with "ID", a "TimeSignature" child and the tracks in "Data". */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    TimestampFormat resolve(TimestampFormat f) const noexcept
    {
        return f == TimestampFormat::SequenceDefault ? timestampFormat : f;
    }

    const juce::MidiMessageSequence* currentTrack() const;

    const juce::MidiMessageSequence::MidiEventHolder* nextEventUnlocked(juce::Range<double> tickRange);
    void loadFromInto(const juce::MidiFile& file, TimeSignature signature);

    // without the lock, for callers that hold it
    double lengthUnlocked() const;
    double lengthInQuartersUnlocked() const;

    TimestampFormat timestampFormat = TimestampFormat::Samples;
    TimeSignature signature;
    mutable ReadWriteSpinLock lock;
    juce::Identifier id;
    juce::OwnedArray<juce::MidiMessageSequence> tracks;
    std::atomic<int> currentTrackIndex{0};
    std::atomic<int> lastPlayedIndex{-1};
    double artificialLengthInQuarters = -1.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(RunaMidiSequence)
};

} // namespace runa
