#pragma once

#include "core/objects/TempoListener.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/midi/RunaMidiSequence.h"
#include "resources/files/PoolReference.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

namespace runa
{

/** Plays the current track of one of its MIDI sequences into its sound
    generator's events in step with the host tempo, loops a normalised range
    of it and records incoming events into it (overdub).

    Time is counted in ticks, 960 per quarter note; positions are normalised
    (0 start, 1 end of the current sequence). The audio thread reads the
    sequence list under the read side of its lock; the message and script
    threads replace it whole under the write side.
*/
class MidiPlayer : public MidiProcessor, public TempoListener
{
public:
    enum class PlayState
    {
        Stop = 0,
        Play,
        Record
    };

    enum Attributes
    {
        CurrentPosition = 0,
        CurrentSequence,
        CurrentTrack,
        LoopEnabled,
        LoopStart,
        LoopEnd,
        PlaybackSpeed,
        numAttributes
    };

    /** Told of every start, stop and record command. */
    class PlaybackListener
    {
    public:
        virtual ~PlaybackListener() = default;
        virtual void playbackChanged(int timestamp, PlayState newState) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(PlaybackListener)
    };

    /** Told when the current sequence was loaded, replaced or edited, and
        when every sequence was removed (message thread). */
    class SequenceListener
    {
    public:
        virtual ~SequenceListener() = default;
        virtual void sequenceLoaded(RunaMidiSequence::Ptr sequence) = 0;
        virtual void sequencesCleared() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(SequenceListener)
    };

    /** Sees every event about to be recorded, on the recording thread; it may
        change the event or mark it ignored. */
    class EventRecordProcessor
    {
    public:
        virtual ~EventRecordProcessor() = default;
        virtual void processRecordEvent(RunaEvent& e) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(EventRecordProcessor)
    };

    static constexpr int MaxOverdubEvents = 256;

    MidiPlayer(MainController* mc, const juce::String& id);
    ~MidiPlayer() override;

    static juce::Identifier getClassType() { return "MidiPlayer"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MIDI Player"; }
    juce::String getDescription() const override { return "A player for MIDI sequences."; }

    float getAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    bool wantsWholeBuffer() const override { return true; }

    /** Records the block's incoming events (audio thread). */
    void processEvent(RunaEvent& e) override;

    /** Plays the events of this block (audio thread). */
    void addEventsToBuffer(RunaEventBuffer& buffer, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // TempoListener

    void tempoChanged(double newTempo) override;
    void onTransportChange(bool isPlaying, double ppqPosition) override;
    void onResync(double ppqPosition) override;
    void onGridChange(int gridIndex, std::uint16_t timestamp, bool firstGridEventInPlayback) override;

    //==========================================================================
    // Transport (timestamps are sample offsets in the current block)

    bool play(int timestamp);
    bool stop(int timestamp);
    bool record(int timestamp);
    void applyTransportCommand(PlayState command);

    bool startPlaybackNow(int timestamp);
    bool stopPlaybackNow(int timestamp);
    bool startRecordingNow(int timestamp);

    PlayState getPlayState() const noexcept { return playState.load(); }
    bool isRecording() const noexcept { return getPlayState() == PlayState::Record; }

    //==========================================================================
    // Sequences

    RunaMidiSequence::Ptr getCurrentSequence() const;
    RunaMidiSequence::Ptr getSequenceWithIndex(int index) const;
    int getNumSequences() const;
    RunaMidiSequence::List getSequenceListCopy() const;

    /** Appends; with select it becomes the current one. */
    void addSequence(RunaMidiSequence::Ptr sequence, bool select = true);

    /** Removes every sequence; listeners hear of it unless n is
        dontSendNotification. */
    void clearSequences(dispatch::DispatchType n);

    /** Removes one; the index stays, so the next sequence becomes current. */
    void removeSequence(int index);

    /** Replaces the whole list and selects newIndex (-1: none). */
    void swapSequenceList(const RunaMidiSequence::List& newList, int newIndex);

    /** An undoable replacement of the whole sequence list. */
    struct SequenceListAction : public juce::UndoableAction
    {
        SequenceListAction(MidiPlayer& p, const RunaMidiSequence::List& newList, int newIndex);

        bool perform() override;
        bool undo() override;

        juce::WeakReference<MidiProcessor> player;
        RunaMidiSequence::List oldList, newList;
        int oldIndex, newIndex;
    };

    /** Replaces the current track of the 1-based sequence (-1: the current
        one) with the events, as one undoable edit. */
    void flushEdit(const juce::Array<RunaEvent>& newEvents,
                   RunaMidiSequence::TimestampFormat format = RunaMidiSequence::TimestampFormat::SequenceDefault,
                   int sequenceIndex = -1);

    /** Sets the time signature of the 1-based sequence (-1: current), as an
        undoable step when an undo manager is in use and useUndoManager is
        set; otherwise at once, telling the sequence listeners at once. */
    bool setTimeSignature(RunaMidiSequence::TimeSignature newSignature, int sequenceIndex = -1,
                          bool useUndoManager = true);

    /** Loads the MIDI file of the pool reference as a new, selected
        sequence; false when the pool has no such file. */
    bool loadMidiFile(const PoolReference& reference);

    /** The reference of the sequence's file (-1: current), the override
        while it is valid; an empty reference past the end. */
    PoolReference getPoolReference(int index = -1) const;
    void setReferenceOverride(const PoolReference& r) { referenceOverride = r; }

    /** The reference strings of the project's MIDI-file pool. */
    juce::StringArray getMidiFileList();

    /** Puts the current sequence back to its file's events, as one edit. */
    void resetCurrentSequence();

    /** The project's MIDI-file folder, or "MidiFiles" in the plug-in's data
        folder when the project has none. */
    static juce::File getMidiFileFolder(MainController* mc);

    /** The highest track index saveAsMidiFile() writes, plus one. */
    static constexpr int MaxFileTracks = 256;

    /** Writes the current track of the current sequence, with its time
        signature, as track trackIndex (below MaxFileTracks) of the pool's
        MIDI file of the reference (960 ticks per quarter note); the other
        tracks of an existing file are kept, missing ones are filled with
        tracks of a 120 bpm tempo. The reference must lie inside
        getMidiFileFolder() or an expansion's MIDI files; the old file is replaced only
        once the new one is written. True when the file was written. */
    bool saveAsMidiFile(const juce::String& referenceString, int trackIndex);

    /** Drops the captured overdub events and empties the current sequence,
        as one undoable edit. */
    void clearCurrentSequence();

    /** The notes of the running recording pass in ticks; a held note ends
        at the current position. */
    juce::Array<RunaEvent> getRecordedEvents() const;

    /** Merges the captured overdub events into the current sequence now. */
    void updateOverdub();

    //==========================================================================
    // Position, tempo and switches

    double getPlaybackPosition() const;
    double getPlaybackPositionInLoopRange() const;
    double getLoopStart() const;
    double getLoopEnd() const;

    double getTicksSincePlaybackStart() const noexcept { return ticksSincePlaybackStart; }
    void setTicksSincePlaybackStart(double ticks);

    /** The main controller's global ratio times the playback speed. */
    double getPlaybackRatio() const;
    double getTicksPerSample() const { return getPlaybackRatio() * ticksPerSample; }

    void setSyncToMasterClock(bool shouldSync);

    void setAutomationHandlerConsumesControllerEvents(bool shouldConsume) noexcept
    {
        automationHandlerConsumesControllerEvents = shouldConsume;
    }

    void setFlushPendingNotesOnStop(bool shouldFlush) noexcept { flushPendingNotesOnStop = shouldFlush; }

    /** Ends the notes waiting in the chain and releases held sustain pedals. */
    void flushPendingNotes();

    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    /** Drops the owned undo manager and uses the given one (null: no undo). */
    void setExternalUndoManager(juce::UndoManager* um);

    /** The given undo manager, or the owned one for null. */
    void setUndoManager(juce::UndoManager* um);

    //==========================================================================
    // Listeners

    void addPlaybackListener(PlaybackListener* l);
    void removePlaybackListener(PlaybackListener* l);
    void addSequenceListener(SequenceListener* l);
    void removeSequenceListener(SequenceListener* l);
    void addEventRecordProcessor(EventRecordProcessor* p);
    void removeEventRecordProcessor(EventRecordProcessor* p);

    void sendPlaybackChangeMessage(int timestamp);

    /** Tells the sequence listeners of the current sequence: at once, or with
        sendNotificationAsync on the next updater tick. */
    void sendSequenceUpdateMessage(dispatch::DispatchType n);

    /** Through every record processor; false when one ignored the event. */
    bool passEventToRecordProcessors(RunaEvent& e);

    /** Note pairs captured and not yet merged. */
    int getNumOverdubNotes() const noexcept { return numOverdubNotes; }

private:
    struct EditAction;
    struct TimesigUndo;
    class SequenceUpdater;
    class OverdubUpdater;

    struct NotePair
    {
        RunaEvent on;
        RunaEvent off;
    };

    /** Sends a sustain release on every channel whose pedal is down. */
    void releaseSustain();

    double samplesPerQuarter() const;
    double getHostTempo() const;
    double getPositionFromTicks() const;
    void updatePositionFromTicks();
    void applyEdit(int sequenceIndex, const juce::Array<RunaEvent>& events, RunaMidiSequence::TimestampFormat f,
                   const RunaMidiSequence::TimeSignature& signature);
    bool deliver(RunaMidiSequence::Ptr s);
    void playBlock(RunaEventBuffer& buffer, int numSamples, RunaMidiSequence& seq, double s, double e);
    void notifyLoopChange(double oldStart, double oldEnd);

    /** Loads the reference's pooled file into the sequence; false when the pool has none. */
    bool loadPooledFile(const PoolReference& reference, RunaMidiSequence& sequence);

    /** Removed sequences wait here for the next updater tick, so that the
        audio thread never lets go of the last reference. */
    void retire(const RunaMidiSequence::List& removed);
    void releaseRetired();

    RunaMidiSequence::List sequences;
    RunaMidiSequence::List retired;
    juce::CriticalSection retiredLock;
    juce::Array<PoolReference> poolReferences;
    PoolReference referenceOverride;
    mutable ReadWriteSpinLock sequenceLock;

    std::atomic<int> currentSequenceIndex{-1};
    std::atomic<int> currentTrackIndex{0};
    std::atomic<PlayState> playState{PlayState::Stop};
    std::atomic<bool> loopEnabled{true};
    std::atomic<double> playbackSpeed{1.0};

    // written by the audio thread and by commands of other threads
    std::atomic<double> currentPosition{-1.0};
    std::atomic<double> blockStartPosition{-1.0};
    std::atomic<double> ticksSincePlaybackStart{0.0};
    std::atomic<double> ticksPerSample{0.0};
    std::atomic<int> timeStampForNextCommand{0};
    std::atomic<int> lastBlockSize{-1};

    std::atomic<bool> syncToMasterClock{false};
    std::atomic<bool> recordOnNextPlaybackStart{false};
    std::atomic<bool> automationHandlerConsumesControllerEvents{false};
    std::atomic<bool> flushPendingNotesOnStop{false};

    std::array<std::atomic<std::uint8_t>, 16> sustainState{};
    std::atomic<bool> anySustain{false};

    mutable ReadWriteSpinLock overdubLock;
    std::array<NotePair, MaxOverdubEvents> overdubNotes{};
    int numOverdubNotes = 0;
    std::array<RunaEvent, MaxOverdubEvents> overdubOther{};
    int numOverdubOther = 0;

    std::unique_ptr<juce::UndoManager> ownedUndoManager;
    juce::UndoManager* undoManager = nullptr;

    juce::Array<juce::WeakReference<PlaybackListener>> playbackListeners;
    juce::Array<juce::WeakReference<SequenceListener>> sequenceListeners;
    ReadWriteSpinLock sequenceListenerLock;
    juce::Array<juce::WeakReference<EventRecordProcessor>> recordProcessors;
    ReadWriteSpinLock listenerLock;

    std::unique_ptr<SequenceUpdater> sequenceUpdater;
    std::unique_ptr<OverdubUpdater> overdubUpdater;

    JUCE_DECLARE_NON_COPYABLE(MidiPlayer)
};

} // namespace runa
