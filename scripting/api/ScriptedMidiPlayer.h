#pragma once

#include "core/threads/SuspendableTimer.h"
#include "modules/midi/MidiPlayer.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"

namespace runa
{

/** The script handle of a MIDI player ("MidiPlayer").

    Sequence indexes given by scripts are one-based; -1 means the current
    sequence. Event lists are message holders with sample timestamps, or
    ticks (960 per quarter note) after setUseTimestampInTicks(true).
*/
class ScriptingObjects::ScriptedMidiPlayer : public ConstScriptingObject,
                                             public MidiPlayer::SequenceListener,
                                             private SuspendableTimer
{
public:
    /** The module may be null or another kind of module. */
    ScriptedMidiPlayer(ProcessorWithScriptingContent* p, MidiProcessor* module);
    ~ScriptedMidiPlayer() override;

    juce::Identifier objectTypeId() const override { return "MidiPlayer"; }

    bool wrappedObjectExists() const override { return getPlayer() != nullptr; }
    bool wrappedObjectDeleted() const override { return !wrappedObjectExists(); }

    MidiPlayer* getPlayer() const;

    /** The player is alive and has a current sequence. */
    bool hasCurrentSequence() const;

    bool play(int timestamp);
    bool stop(int timestamp);
    bool record(int timestamp);

    void setSequence(int oneBasedIndex);
    void setTrack(int oneBasedIndex);
    int getNumSequences() const;
    int getNumTracks() const;
    int getPlayState() const;
    double getPlaybackPosition() const;
    void setPlaybackPosition(double position);
    double getLastPlayedNotePosition() const;
    bool isSequenceEmpty(int oneBasedIndex) const;

    /** Appends an empty sequence of that many bars and selects it. */
    void create(int nominator, int denominator, int numBars);
    void clearAllSequences();

    juce::var getEventListFromSequence(int oneBasedIndex);
    void flushMessageListToSequence(const juce::var& list, int oneBasedIndex);

    juce::var getTimeSignatureFromSequence(int oneBasedIndex) const;
    bool setTimeSignatureToSequence(int oneBasedIndex, const juce::var& signature);

    juce::var getNoteRectangleList(const juce::var& area) const;

    /** Rectangles of a list of message holders (in the current sequence's
        timestamp format), without touching the player; undefined for a value
        that is no array. */
    juce::var convertEventListToNoteRectangles(const juce::var& list, const juce::var& area) const;

    void setRecordEventCallback(const juce::var& f);
    void setPlaybackCallback(const juce::var& f, bool synchronous);
    void setSequenceCallback(const juce::var& f);

    /** Loads a MIDI file (reference text or file object) of the pool as a
        new sequence; with an empty text it only announces the current one. */
    bool setFile(const juce::var& file, bool clearExisting, bool selectNew);

    /** Writes the current sequence's track as track trackIndex of the pool
        MIDI file (reference text or file object); false without player or
        name, or when nothing was written. */
    bool saveAsMidiFile(const juce::var& file, int trackIndex);

    /** Repaints the script panel when the position changes (see
        setRepaintOnPositionChange); anything but a panel keeps the earlier
        one and is reported softly. */
    void connectToPanel(const juce::var& panel);

    /** Starts (50 ms) or stops the position check when the flag changes. */
    void setRepaintOnPositionChange(bool shouldRepaint);

    ScriptingApi::Content::ScriptPanel* getConnectedPanel() const { return connectedPanel.get(); }
    bool isRepaintingOnPositionChange() const noexcept { return repaintOnPositionChange; }

    juce::var getMidiFileList() const;
    void reset();

    void undo();
    void redo();
    void setUseGlobalUndoManager(bool shouldUse);
    void setSyncToMasterClock(bool shouldSync);
    void setUseTimestampInTicks(bool shouldUseTicks) noexcept { useTicks = shouldUseTicks; }
    void setGlobalPlaybackRatio(double ratio);
    void setAutomationHandlerConsumesControllerEvents(bool shouldConsume);

    /** Connects the metronome of that id to this player; nothing when the id
        names no metronome. */
    void connectToMetronome(const juce::String& metronomeId);

    juce::var asMidiProcessor() const;

    // MidiPlayer::SequenceListener
    void sequenceLoaded(RunaMidiSequence::Ptr sequence) override;
    void sequencesCleared() override;

private:
    struct Wrapper;
    class ScriptEventRecordProcessor;
    class PlaybackUpdater;

    /** One-based; -1 the current one. */
    RunaMidiSequence::Ptr findSequence(int oneBasedIndex) const;

    void timerCallback() override;
    void repaintPanel();

    juce::WeakReference<MidiProcessor> player;
    std::unique_ptr<ScriptEventRecordProcessor> recordProcessor;
    std::unique_ptr<PlaybackUpdater> playbackUpdater;
    WeakCallbackHolder sequenceCallback;
    bool useTicks = false;
    juce::WeakReference<ScriptingApi::Content::ScriptPanel> connectedPanel;
    bool repaintOnPositionChange = false;
    double lastPosition = -1.0;

    JUCE_DECLARE_NON_COPYABLE(ScriptedMidiPlayer)
};

} // namespace runa
