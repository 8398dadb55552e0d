/*
 * Plays, records, edits and saves MIDI sequences inside a sound generator's MIDI chain. Each audio
 * block, addEventsToBuffer() checks the transport state and playBlock() turns the sequence's
 * events into timestamped events, then moves the playhead. Recorded input goes the other way:
 * processEvent() captures it into fixed arrays, and a UI timer merges it into the sequence through
 * flushEdit(), which makes an undoable action. Sequences are shared, reference-counted objects;
 * the list is guarded by sequenceLock, and listeners hear of changes through deliver(), directly
 * or on a timer tick.
 */
#include "modules/midi/MidiPlayer.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/SampleManager.h"
#include "modules/midi/MidiFileReader.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/ModulatorSynth.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/SharedPoolBase.h"

#include <cmath>

namespace runa
{

namespace midi_player_cpp
{
// Saving and loading take their property names from these functions, so the two sides cannot drift
// apart on a key.
const juce::Identifier& currentSequenceId()
{
    static const juce::Identifier id("CurrentSequence");
    return id;
}

const juce::Identifier& currentTrackId()
{
    static const juce::Identifier id("CurrentTrack");
    return id;
}

const juce::Identifier& loopEnabledId()
{
    static const juce::Identifier id("LoopEnabled");
    return id;
}

const juce::Identifier& playbackSpeedId()
{
    static const juce::Identifier id("PlaybackSpeed");
    return id;
}

const juce::Identifier& midiFilesId()
{
    static const juce::Identifier id("MidiFiles");
    return id;
}

const juce::Identifier& fileNameId()
{
    static const juce::Identifier id("FileName");
    return id;
}

// The tick resolution as a double for the conversions below. At 120 bpm and 48000 Hz a quarter
// note is 24000 samples, so one of its 960 ticks lasts 25 samples.
constexpr double ticks = RunaMidiSequence::TicksPerQuarter;

/** The smallest loop: one beat of the sequence's signature. */
/** A tick or sample position as an event's timestamp: a long sequence gives
    positions beyond any int, which a plain cast cannot take. */
int toTimeStamp(double position)
{
    // Positions below zero land on 0 and those above maxWrittenTimeStamp on that limit.
    return FloatSanitizers::toClampedInt(position, 0, static_cast<int>(RunaEvent::maxWrittenTimeStamp), 0);
}

double minLoopLength(const RunaMidiSequence::TimeSignature& s)
{
    const double d = s.denominator * s.numBars;
    return d > 0.0 ? 1.0 / d : 0.0;
}

/** Maps captured ticks of a recording pass into the loop range: a tick past
    the loop end continues from the loop start. */
struct LoopWrap
{
    // Without a sequence both ends stay 0, the loop length is 0 and operator() hands ticks back
    // unchanged; getRecordedEvents() relies on this when nothing is selected.
    explicit LoopWrap(const RunaMidiSequence* s)
    {
        if (s == nullptr)
            return;

        const auto length = s->getLength();
        const auto sig = s->getTimeSignature();
        start = sig.normalisedLoopStart * length;
        end = sig.normalisedLoopEnd * length;
    }

    int operator()(int tick) const
    {
        const double loopLength = end - start;

        // The negated comparison also catches a NaN length, which would otherwise reach fmod().
        if (!(loopLength > 0.0) || tick < end)
            return tick;

        // With a loop from 960 to 2880, tick 3000 gives 960 + 120 = 1080. Tick 4900 lies 2020 past
        // the end, more than one loop of 1920, and gives 960 + 100 = 1060. The end itself counts
        // as outside: 2880 gives 960.
        return toTimeStamp(start + std::fmod(static_cast<double>(tick) - end, loopLength));
    }

    double start = 0.0;
    double end = 0.0;
};

/** Notes that start this close before the loop end and are released after
    the wrap were meant for the loop start. */
constexpr int lateNoteTicks = 192;
} // namespace midi_player_cpp

//==============================================================================
/** Replaces the events of one sequence's current track; undo puts the old
    ones back. */
struct MidiPlayer::EditAction : public juce::UndoableAction
{
    // index counts from 1, as the CurrentSequence parameter does, hence the - 1 for the lookup.
    // The old events and signature are read here, so the action has to be built before the
    // sequence changes.
    EditAction(MidiPlayer& p, int index, const juce::Array<RunaEvent>& events, RunaMidiSequence::TimestampFormat f)
        : player(&p), newEvents(events), format(f), sequenceIndex(index)
    {
        if (auto s = p.getSequenceWithIndex(index - 1))
        {
            // The old events are kept in ticks whatever format the new ones have, which is why
            // undo() names Ticks and not the stored format.
            oldEvents = s->getEventList(p.getSampleRate(), p.getHostTempo(), RunaMidiSequence::TimestampFormat::Ticks);
            timeSignature = s->getTimeSignature();
        }
    }

    bool perform() override { return apply(newEvents, format); }
    bool undo() override { return apply(oldEvents, RunaMidiSequence::TimestampFormat::Ticks); }

    bool apply(const juce::Array<RunaEvent>& events, RunaMidiSequence::TimestampFormat f)
    {
        // An undo manager from outside can outlive the player. The weak reference is null by then,
        // and the action reports failure instead of reaching into a deleted object.
        if (auto* p = dynamic_cast<MidiPlayer*>(player.get()))
        {
            p->applyEdit(sequenceIndex, events, f, timeSignature);
            return true;
        }

        return false;
    }

    juce::WeakReference<MidiProcessor> player;
    RunaMidiSequence::TimeSignature timeSignature;
    juce::Array<RunaEvent> newEvents, oldEvents;
    RunaMidiSequence::TimestampFormat format;
    int sequenceIndex;
};

/** A time signature change of one sequence; undo puts the old one back. */
struct MidiPlayer::TimesigUndo : public juce::UndoableAction
{
    TimesigUndo(MidiPlayer& p, int index, const RunaMidiSequence::TimeSignature& s)
        : player(&p), sequenceIndex(index), newSignature(s)
    {
        // Read before perform() runs; afterwards the sequence would already report the new
        // signature.
        if (auto seq = p.getSequenceWithIndex(index - 1))
            oldSignature = seq->getTimeSignature();
    }

    bool perform() override { return apply(newSignature); }
    bool undo() override { return apply(oldSignature); }

    bool apply(const RunaMidiSequence::TimeSignature& s)
    {
        if (auto* p = dynamic_cast<MidiPlayer*>(player.get()))
            return p->setTimeSignature(s, sequenceIndex, false);

        return false;
    }

    juce::WeakReference<MidiProcessor> player;
    int sequenceIndex;
    RunaMidiSequence::TimeSignature oldSignature, newSignature;
};

// oldIndex is found by searching oldList, so oldList has to be declared ahead of oldIndex in the
// class: members are initialised in the order of their declaration. The lists hold references to
// the sequences, so a sequence that was swapped out lives on for undo().
MidiPlayer::SequenceListAction::SequenceListAction(MidiPlayer& p, const RunaMidiSequence::List& list, int index)
    : player(&p), oldList(p.getSequenceListCopy()), newList(list), oldIndex(oldList.indexOf(p.getCurrentSequence())),
      newIndex(index)
{
}

bool MidiPlayer::SequenceListAction::perform()
{
    if (auto* p = dynamic_cast<MidiPlayer*>(player.get()))
    {
        p->swapSequenceList(newList, newIndex);
        return true;
    }

    return false;
}

bool MidiPlayer::SequenceListAction::undo()
{
    if (auto* p = dynamic_cast<MidiPlayer*>(player.get()))
    {
        p->swapSequenceList(oldList, oldIndex);
        return true;
    }

    return false;
}

/** Hands a sequence to the sequence listeners on the message thread. */
class MidiPlayer::SequenceUpdater : public PooledUIUpdater::SimpleTimer
{
public:
    // The timer runs from construction on and uses the player by reference, so the player must
    // destroy this object before its own members go.
    SequenceUpdater(MidiPlayer& p) : SimpleTimer(p.getMainController()->getGlobalUIUpdater()), player(p) { start(); }

    ~SequenceUpdater() override { stop(); }

    // One slot holds the latest sequence: several posts between two ticks end in a single delivery
    // of the last one. The dirty flag is separate because null is a valid message, meaning that no
    // sequence is selected.
    void post(RunaMidiSequence::Ptr s)
    {
        const juce::SpinLock::ScopedLockType sl(pendingLock);
        pending = std::move(s);
        dirty = true;
    }

    void timerCallback() override
    {
        // Runs before the dirty check, so retired sequences are freed on the next tick even when
        // no update waits.
        player.releaseRetired();
        RunaMidiSequence::Ptr s;

        {
            const juce::SpinLock::ScopedLockType sl(pendingLock);

            if (!dirty)
                return;

            s = pending;
        }

        // deliver() gives false while the listener list is being changed. The sequence then stays
        // pending and the next tick tries again.
        if (player.deliver(s))
        {
            const juce::SpinLock::ScopedLockType sl(pendingLock);
            dirty = false;
            pending = nullptr;
        }
    }

private:
    MidiPlayer& player;
    juce::SpinLock pendingLock;
    RunaMidiSequence::Ptr pending;
    bool dirty = false;
};

/** Merges captured overdub events every 30 ms. */
class MidiPlayer::OverdubUpdater : public PooledUIUpdater::SimpleTimer
{
public:
    OverdubUpdater(MidiPlayer& p) : SimpleTimer(p.getMainController()->getGlobalUIUpdater()), player(p) { start(); }
    ~OverdubUpdater() override { stop(); }

    void timerCallback() override { player.updateOverdub(); }

private:
    MidiPlayer& player;
};

//==============================================================================
MidiPlayer::MidiPlayer(MainController* mc, const juce::String& id)
    : MidiProcessor(mc, id), ownedUndoManager(std::make_unique<juce::UndoManager>(30000, 30))
{
    for (const char* name :
         {"CurrentPosition", "CurrentSequence", "CurrentTrack", "LoopEnabled", "LoopStart", "LoopEnd", "PlaybackSpeed"})
        parameterNames.add(juce::Identifier(name));

    updateParameterSlots();

    sequenceUpdater = std::make_unique<SequenceUpdater>(*this);
    overdubUpdater = std::make_unique<OverdubUpdater>(*this);

    // Set before the tempo listener is added, so blocks have a usable value even if no tempo
    // change ever arrives. The controller is used unchecked in this constructor and must not be
    // null.
    ticksPerSample = midi_player_cpp::ticks / samplesPerQuarter();
    mc->addTempoListener(this);
}

MidiPlayer::~MidiPlayer()
{
    auto* mc = getMainController();
    // Callbacks are cut off first and data goes last: the listeners are removed, then the two
    // timers are destroyed, as their ticks reach into the sequence list that is cleared at the
    // end.
    mc->removeTempoListener(this);

    if (syncToMasterClock)
        mc->removeMusicalUpdateListener(this);

    overdubUpdater = nullptr;
    sequenceUpdater = nullptr;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(sequenceLock);
        sequences.clear();
    }
}

//==============================================================================
double MidiPlayer::getHostTempo() const
{
    // A tempo of zero or less would divide by zero in samplesPerQuarter(), so 120 bpm stands in
    // for it.
    const double bpm = getMainController()->getBpm();
    return bpm > 0.0 ? bpm : 120.0;
}

double MidiPlayer::samplesPerQuarter() const
{
    // Before prepareToPlay() there may be no sample rate yet; 44100 keeps the result finite. At
    // 120 bpm that gives 0.5 s * 44100 = 22050 samples.
    const double sr = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    return 60.0 / getHostTempo() * sr;
}

double MidiPlayer::getPlaybackRatio() const
{
    return getMainController()->getGlobalMidiPlaybackRatio() * playbackSpeed.load();
}

RunaMidiSequence::Ptr MidiPlayer::getCurrentSequence() const
{
    return getSequenceWithIndex(currentSequenceIndex.load());
}

RunaMidiSequence::Ptr MidiPlayer::getSequenceWithIndex(int index) const
{
    // The returned pointer holds its own reference, so the sequence stays alive for the caller
    // after the lock is gone, even if it is removed from the list meanwhile. An index outside the
    // list gives null.
    ReadWriteSpinLock::ScopedReadLock sl(sequenceLock);
    return index >= 0 ? sequences[index] : nullptr;
}

int MidiPlayer::getNumSequences() const
{
    ReadWriteSpinLock::ScopedReadLock sl(sequenceLock);
    return sequences.size();
}

RunaMidiSequence::List MidiPlayer::getSequenceListCopy() const
{
    // Copies the references, not the sequences: callers can walk the list without the lock but
    // still see later edits of each sequence.
    ReadWriteSpinLock::ScopedReadLock sl(sequenceLock);
    return sequences;
}

//==============================================================================
float MidiPlayer::getAttribute(int index) const
{
    switch (index)
    {
    case CurrentPosition:
        return static_cast<float>(getPlaybackPosition());
    case CurrentSequence:
        // Sequences and tracks count from 1 in the parameters and from 0 inside. With no sequence
        // selected the index is -1 and the parameter reads 0.
        return static_cast<float>(currentSequenceIndex.load() + 1);
    case CurrentTrack:
        return static_cast<float>(currentTrackIndex.load() + 1);
    case LoopEnabled:
        return loopEnabled.load() ? 1.0f : 0.0f;
    case LoopStart:
        return static_cast<float>(getLoopStart());
    case LoopEnd:
        return static_cast<float>(getLoopEnd());
    case PlaybackSpeed:
        return static_cast<float>(playbackSpeed.load());
    default:
        return 1.0f;
    }
}

void MidiPlayer::applyAttribute(int index, float value, dispatch::DispatchType)
{
    // A NaN or infinite value is dropped here, ahead of the integer casts and clamps below, which
    // have no meaningful result for it.
    if (!std::isfinite(value))
        return;

    const double x = value;

    switch (index)
    {
    case CurrentPosition:
        if (auto s = getCurrentSequence())
        {
            const double p = juce::jlimit(getLoopStart(), getLoopEnd(), x);
            ticksSincePlaybackStart = s->getLengthInQuarters() * midi_player_cpp::ticks * p;
            updatePositionFromTicks();
        }
        break;
    case CurrentSequence:
    {
        // The loop range belongs to the current sequence, so the old range has to be read before
        // the index changes.
        const double oldStart = getLoopStart();
        const double oldEnd = getLoopEnd();
        const int n = getNumSequences();
        // 0 deselects by giving -1, and a value past the end picks the last sequence: with 2
        // sequences, 5 becomes index 1. In an empty list everything ends at -1.
        currentSequenceIndex = juce::jlimit(-1, n - 1, static_cast<int>(x - 1.0));
        updatePositionFromTicks();
        notifyLoopChange(oldStart, oldEnd);
        sequenceUpdater->post(getCurrentSequence());
        break;
    }
    case CurrentTrack:
        // 0 and 1 both select the first track. There is no upper limit here; the value is passed
        // to the sequence as it is.
        currentTrackIndex = juce::jmax(0, static_cast<int>(x - 1.0));

        if (auto s = getCurrentSequence())
            s->setCurrentTrackIndex(currentTrackIndex);
        break;
    case LoopEnabled:
        loopEnabled = x > 0.5;
        break;
    case LoopStart:
    case LoopEnd:
    {
        const double v = std::isfinite(x) ? juce::jlimit(0.0, 1.0, x) : 0.0;

        if (auto s = getCurrentSequence())
        {
            auto sig = s->getTimeSignature();
            // a sequence shorter than one beat loops as a whole
            const double minLength = juce::jmin(1.0, midi_player_cpp::minLoopLength(sig));
            double start = sig.normalisedLoopStart, end = sig.normalisedLoopEnd;

            if (index == LoopStart)
            {
                // The moved end yields to the one that stays: with an end of 0.5 and a minimum of
                // 0.0625, a start of 0.9 becomes 0.4375. The other branch does the same for the
                // end.
                start = juce::jmin(v, end - minLength);
                end = juce::jmax(end, start);
            }
            else
            {
                end = juce::jmax(v, start + minLength);
                start = juce::jmin(start, end);
            }

            // Keeping the minimum length can push an end out of range: a start of 0.95 plus 0.0625
            // gives an end of 1.0125, cut to 1.0 here. The end is clamped first because it bounds
            // the start.
            end = juce::jlimit(0.0, 1.0, end);
            start = juce::jlimit(0.0, end, start);
            s->setLoopRange(start, end);
        }

        updatePositionFromTicks();
        break;
    }
    case PlaybackSpeed:
        if (x != playbackSpeed.load())
            playbackSpeed = juce::jlimit(0.01, 16.0, x);
        break;
    default:
        break;
    }
}

void MidiPlayer::notifyLoopChange(double oldStart, double oldEnd)
{
    // Selecting another sequence can move the loop although nobody set LoopStart or LoopEnd. Just
    // the ends that differ from the old range are applied and reported.
    if (getLoopEnd() != oldEnd)
    {
        applyAttribute(LoopEnd, static_cast<float>(getLoopEnd()), dispatch::DispatchType::sendNotificationAsync);
        getDispatcher().setAttribute(LoopEnd, 0.0f, dispatch::DispatchType::sendNotificationAsync);
    }

    if (getLoopStart() != oldStart)
    {
        applyAttribute(LoopStart, static_cast<float>(getLoopStart()), dispatch::DispatchType::sendNotificationAsync);
        getDispatcher().setAttribute(LoopStart, 0.0f, dispatch::DispatchType::sendNotificationAsync);
    }
}

void MidiPlayer::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MidiProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    // ticksPerSample depends on the sample rate too, so a new rate has to go through the tempo
    // code even at an unchanged tempo.
    tempoChanged(getHostTempo());
}

//==============================================================================
double MidiPlayer::getPlaybackPosition() const
{
    const double p = currentPosition;
    // currentPosition keeps growing while playing, as playBlock() adds to it without wrapping:
    // 1.25 reads as 0.25 here. The stopped marker -1.0 comes out as zero.
    return std::isfinite(p) ? std::fmod(p, 1.0) : 0.0;
}

double MidiPlayer::getPlaybackPositionInLoopRange() const
{
    const double p = getPlaybackPosition();
    return p < getLoopStart() || p > getLoopEnd() ? getLoopStart() : p;
}

double MidiPlayer::getLoopStart() const
{
    auto s = getCurrentSequence();
    return s != nullptr ? s->getTimeSignature().normalisedLoopStart : 0.0;
}

double MidiPlayer::getLoopEnd() const
{
    auto s = getCurrentSequence();
    return s != nullptr ? s->getTimeSignature().normalisedLoopEnd : 1.0;
}

void MidiPlayer::setTicksSincePlaybackStart(double newTicks)
{
    ticksSincePlaybackStart = newTicks;
    updatePositionFromTicks();
}

double MidiPlayer::getPositionFromTicks() const
{
    // A stopped player gives 0.0 and not the marker -1.0. A seek while stopped therefore leaves a
    // position of 0.0, which addEventsToBuffer() turns back into the marker.
    if (playState.load() == PlayState::Stop)
        return 0.0;

    auto s = getCurrentSequence();

    if (s == nullptr)
        return 0.0;

    const auto sig = s->getTimeSignature();
    const double length = s->getLength();
    const double loopLength = (sig.normalisedLoopEnd - sig.normalisedLoopStart) * length;

    // An empty loop range or sequence would make the fmod() or the division below yield NaN.
    if (loopLength <= 0.0 || length <= 0.0)
        return 0.0;

    // Ticks count from the loop start. With a length of 3840 and a loop from 0.25 to 0.75, 2000
    // ticks are 80 past one loop of 1920, so the position is (80 + 960) / 3840, about 0.271.
    return (std::fmod(ticksSincePlaybackStart, loopLength) + sig.normalisedLoopStart * length) / length;
}

void MidiPlayer::updatePositionFromTicks()
{
    currentPosition = getPositionFromTicks();

    if (auto s = getCurrentSequence())
        s->setPlaybackPosition(currentPosition);
}

//==============================================================================
void MidiPlayer::tempoChanged(double newTempo)
{
    const double sr = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    // At 120 bpm and 48000 Hz this is 960 / 24000 = 0.04 ticks per sample. Speed and the global
    // ratio are left out, as getPlaybackRatio() adds them for each block.
    ticksPerSample = midi_player_cpp::ticks / (60.0 / (newTempo > 0.0 ? newTempo : 120.0) * sr);
}

void MidiPlayer::onTransportChange(bool isPlaying, double)
{
    if (syncToMasterClock && !isPlaying)
        stopPlaybackNow(0);
}

void MidiPlayer::onResync(double ppqPosition)
{
    // The counter is overwritten and not advanced, so a difference that has built up against the
    // host is gone. At a ratio of 1, 2.5 quarters give 2400 ticks.
    ticksSincePlaybackStart = getPlaybackRatio() * ppqPosition * midi_player_cpp::ticks;
    updatePositionFromTicks();
}

void MidiPlayer::onGridChange(int gridIndex, std::uint16_t timestamp, bool firstGridEventInPlayback)
{
    // The first grid event of a playback starts the player; later ones have nothing to do.
    if (!syncToMasterClock || !firstGridEventInPlayback)
        return;

    if (playState.load() == PlayState::Stop)
    {
        // record() sets this flag when it is called in sync while stopped, since the clock decides
        // when a take begins.
        if (recordOnNextPlaybackStart)
            startRecordingNow(timestamp);
        else
            startPlaybackNow(timestamp);
    }

    // The host may start in the middle of a song. This has to follow the start above, which sets
    // the tick counter to 0 and would undo the seek.
    if (gridIndex != 0)
    {
        const double gridQuarters = getMainController()->getMasterClock().getSamplesPerGrid() / samplesPerQuarter();
        ticksSincePlaybackStart = gridQuarters * gridIndex * midi_player_cpp::ticks * playbackSpeed.load();
        updatePositionFromTicks();
    }
}

//==============================================================================
bool MidiPlayer::play(int timestamp)
{
    // In sync the clock starts playback in onGridChange(), so a manual start is refused. The
    // exception is a running recording, where play ends the take and the playhead moves on.
    if (syncToMasterClock && !isRecording())
        return false;

    return startPlaybackNow(timestamp);
}

bool MidiPlayer::stop(int timestamp)
{
    if (syncToMasterClock)
    {
        // In sync, stopping is left to onTransportChange(); a call here just cancels a recording
        // that waits for the clock.
        recordOnNextPlaybackStart = false;
        return false;
    }

    return stopPlaybackNow(timestamp);
}

bool MidiPlayer::record(int timestamp)
{
    if (syncToMasterClock && playState.load() == PlayState::Stop)
    {
        recordOnNextPlaybackStart = true;
        return false;
    }

    return startRecordingNow(timestamp);
}

void MidiPlayer::applyTransportCommand(PlayState command)
{
    switch (command)
    {
    case PlayState::Play:
        play(0);
        break;
    case PlayState::Stop:
        stop(0);
        break;
    case PlayState::Record:
        record(0);
        break;
    }
}

bool MidiPlayer::startPlaybackNow(int timestamp)
{
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    auto s = getCurrentSequence();

    if (s == nullptr)
        return false;

    // Going from recording to playback is a change of state alone: position and tick counter stay,
    // so the take continues without a jump.
    if (isRecording())
    {
        playState = PlayState::Play;
        sendPlaybackChangeMessage(timestamp);
        return true;
    }

    currentPosition = 0.0;
    s->resetPlayback();
    playState = PlayState::Play;
    // The next block begins at this sample offset and not at its first sample; playBlock() uses
    // the value once and sets it back to 0.
    timeStampForNextCommand = timestamp;
    sendPlaybackChangeMessage(timestamp);
    ticksSincePlaybackStart = 0.0;
    return true;
}

bool MidiPlayer::stopPlaybackNow(int timestamp)
{
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    auto s = getCurrentSequence();

    if (s == nullptr)
        return false;

    // Pending notes are dealt with in both cases differently, but either way the sustain pedals
    // are released: flushPendingNotes() ends with releaseSustain().
    if (flushPendingNotesOnStop.load())
        flushPendingNotes();
    else
        releaseSustain();

    s->resetPlayback();
    playState = PlayState::Stop;
    timeStampForNextCommand = timestamp;
    // -1.0 is the marker for a stopped player, on which addEventsToBuffer() returns early.
    // Position 0.0 would look like a playhead at the start.
    currentPosition = -1.0;
    sendPlaybackChangeMessage(timestamp);
    return true;
}

bool MidiPlayer::startRecordingNow(int timestamp)
{
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);

    // Just a stopped player is rewound. Recording started during playback punches in where the
    // playhead is.
    if (playState.load() == PlayState::Stop)
    {
        currentPosition = 0.0;
        ticksSincePlaybackStart = 0.0;

        if (auto s = getCurrentSequence())
            s->resetPlayback();
    }

    playState = PlayState::Record;
    sendPlaybackChangeMessage(timestamp);
    timeStampForNextCommand = timestamp;
    // Needs the new state: getPositionFromTicks() returns 0.0 while the state is Stop. From a
    // fresh start, 0 ticks put the playhead at the loop start, which can lie after 0.0.
    updatePositionFromTicks();
    return false;
}

// Brings the note-offs that wait in the chain's future buffer forward and mutes the note-ons
// there, so that stopping leaves no note hanging until its original end. If the audio lock is
// refused the buffer is left alone, but the pedals are still released.
void MidiPlayer::flushPendingNotes()
{
    auto* owner = getOwnerSynth();
    auto* chain = owner != nullptr ? owner->getMidiProcessorChain() : nullptr;

    if (chain != nullptr)
    {
        LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

        if (!sl.isRefused())
        {
            bool moved = false;

            for (auto& e : chain->getFutureBuffer())
            {
                if (e.isNoteOff())
                {
                    // A block of 512 samples gives 510, near the end of the block. The jmax()
                    // covers a last block size below 2, including the 0 that holds before a first
                    // block is rendered.
                    e.setTimeStamp(juce::jmax(0, lastBlockSize - 2));
                    moved = true;
                }
                else if (e.isNoteOn())
                {
                    e.ignoreEvent(true);
                }
            }

            // The rewritten timestamps break the order of the buffer, so it is sorted once after
            // the loop, and just if an event moved.
            if (moved)
                chain->getFutureBuffer().sortTimeStamps();
        }
    }

    releaseSustain();
}

void MidiPlayer::releaseSustain()
{
    if (anySustain)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (sustainState[static_cast<size_t>(i)] != 0)
            {
                // sustainState is indexed by channel & 15, so channel 16 sits in slot 0 and has to
                // be translated back. Controller 64 is the sustain pedal in the MIDI standard, and
                // value 0 lifts it.
                RunaEvent release(RunaEvent::Type::Controller, 64, 0, static_cast<std::uint8_t>(i == 0 ? 16 : i));
                release.setArtificial();
                addArtificialEvent(release);
            }
        }

        for (auto& v : sustainState)
            v = 0;

        anySustain = false;
    }
}

//==============================================================================
void MidiPlayer::addEventsToBuffer(RunaEventBuffer& buffer, int numSamples)
{
    lastBlockSize = numSamples;

    // A NaN position would fail each comparison below and never be caught, so it becomes the
    // stopped marker first.
    if (!std::isfinite(currentPosition))
        currentPosition = -1.0;

    if (currentSequenceIndex.load() < 0 || currentPosition == -1.0)
        return;

    auto seq = getCurrentSequence();

    if (seq == nullptr)
        return;

    const auto sig = seq->getTimeSignature();
    const double s = sig.normalisedLoopStart;
    const double e = sig.normalisedLoopEnd;

    // Past the loop end without looping, the sequence is over. In sync the host's transport owns
    // the state, so the player stays in Play and stays silent; otherwise it stops itself. A
    // recording is exempt, as it always loops.
    if (e < currentPosition && !isRecording() && !loopEnabled.load())
    {
        if (syncToMasterClock)
            recordOnNextPlaybackStart = false;
        else
            stopPlaybackNow(0);

        return;
    }

    // Reached when a seek or a parameter change recomputed the position of a stopped player to
    // 0.0. The marker is restored here so that the next blocks return early.
    if (playState.load() == PlayState::Stop)
    {
        seq->resetPlayback();
        timeStampForNextCommand = 0;
        currentPosition = -1.0;
        return;
    }

    seq->setCurrentTrackIndex(currentTrackIndex);

    // The loop range can have been moved away from under the playhead. Recomputing from the tick
    // counter folds the position back into the range.
    if (currentPosition < s || currentPosition > e)
        updatePositionFromTicks();

    playBlock(buffer, numSamples, *seq, s, e);
}

// Plays the ticks this block covers. The range is worked out in ticks from position, ratio and
// block size, each event found in it is converted back to a sample offset, and the playhead then
// moves on by the same number of ticks. s and e are the normalised loop start and end.
void MidiPlayer::playBlock(RunaEventBuffer& buffer, int numSamples, RunaMidiSequence& seq, double s, double e)
{
    auto* mc = getMainController();
    const double ratio = getPlaybackRatio();
    // After a start at sample 100 a block of 512 covers 412 samples, at 0.04 ticks per sample
    // 16.48 ticks.
    const double blockTicks = ratio * ticksPerSample * (numSamples - timeStampForNextCommand);
    const double length = seq.getLength();

    // Saved before the playhead moves on, because processEvent() places recorded events relative
    // to the start of the block.
    blockStartPosition = getPlaybackPosition();

    // The length divides the advance at the end and the ratio divides in offsetOf(), so neither
    // may be zero. The negated test also rejects a NaN ratio.
    if (length == 0.0 || !(ratio > 0.0))
        return;

    const double startTicks = getPlaybackPosition() * length;
    const double sum = startTicks + blockTicks;
    // recording always loops
    const bool looping = loopEnabled.load() || isRecording();
    // Without looping the range is cut at the sequence's length. With looping it may run past the
    // end, and events found after the wrap have ticks below startTicks.
    const double endTicks = looping || sum < length ? sum : length;
    const double loopLength = (e - s) * length;
    const double spq = samplesPerQuarter();
    const std::uint8_t channel = static_cast<std::uint8_t>(juce::jlimit(1, 16, currentTrackIndex.load() + 1));

    // Converts a tick to a sample offset in this block. In a loop of 3840 ticks with the block
    // starting at 3800, an event at tick 10 is 3790 behind; adding the loop length makes it 50
    // ticks ahead, 1250 samples at 25 samples per tick. A ratio of 2 halves that to 625.
    const auto offsetOf = [&](double tick)
    {
        double offsetTicks = tick - startTicks;

        if (offsetTicks < 0.0)
            offsetTicks += loopLength;

        return midi_player_cpp::toTimeStamp(timeStampForNextCommand +
                                            offsetTicks / ratio * spq / midi_player_cpp::ticks);
    };

    // Remembers the first 16 events of the block by identity. In a loop shorter than the block the
    // same events come round again, and meeting a known one ends the search instead of letting it
    // go on and on.
    std::array<const void*, 16> seen{};
    int numSeen = 0;
    RunaMidiSequence::PlayedEvent played;

    while (seq.getNextEvent({startTicks, juce::jmax(endTicks, startTicks)}, played))
    {
        if (std::find(seen.begin(), seen.begin() + numSeen, played.identity) != seen.begin() + numSeen)
            break;

        if (numSeen < static_cast<int>(seen.size()))
            seen[static_cast<size_t>(numSeen++)] = played.identity;

        const auto& m = played.message;
        RunaEvent ev(m);
        ev.setTimeStamp(offsetOf(m.getTimeStamp()));
        ev.setArtificial();
        // The channel follows the selected track and replaces the one in the file; tracks beyond
        // the 16th share channel 16.
        ev.setChannel(channel);

        if (ev.isController())
        {
            if (ev.getControllerNumber() == 64)
            {
                // Pedal values are remembered per channel so that releaseSustain() can lift the
                // pedals that are still down when playback stops. Channel 16 goes to slot 0.
                sustainState[channel & 15] = ev.getValue();
                anySustain =
                    std::any_of(sustainState.begin(), sustainState.end(), [](const auto& v) { return v.load() != 0; });
            }

            auto* automation = mc->getMidiAutomationHandler();

            // A controller event reaches the buffer unless the automation handler is allowed to
            // consume it, exists and reports that it used it.
            if (!automationHandlerConsumesControllerEvents.load() || automation == nullptr ||
                !automation->applyControllerEvent(ev))
                buffer.addEvent(ev);
        }
        else if (ev.isPitchWheel())
        {
            buffer.addEvent(ev);
        }
        else if (ev.isNoteOn() && !isBypassed())
        {
            // The note-on is registered before its note-off is built, as the lookup below has to
            // find it.
            mc->getEventHandler().storeArtificialNoteOn(ev);
            buffer.addEvent(ev);

            if (played.hasNoteOff)
            {
                RunaEvent noteOff(played.noteOff);
                noteOff.setChannel(channel);
                noteOff.setArtificial();
                // Channel and artificial flag are set first, so the note-off looks up the id with
                // the same data the note-on was stored with.
                noteOff.setEventId(mc->getEventHandler().findNoteOnId(noteOff));
                noteOff.setTimeStamp(offsetOf(played.noteOff.getTimeStamp()));

                // A note that ends in this block goes straight to the buffer. A later end is
                // handed over as an artificial event, with a timestamp beyond the block.
                if (noteOff.getTimeStamp() < numSamples)
                    buffer.addEvent(noteOff);
                else
                    addArtificialEvent(noteOff);
            }
        }
    }

    timeStampForNextCommand = 0;
    // Both counters grow without wrapping; getPlaybackPosition() and getPositionFromTicks() fold
    // them when they are read.
    currentPosition = currentPosition.load() + blockTicks / length;
    ticksSincePlaybackStart = ticksSincePlaybackStart.load() + blockTicks;
}

void MidiPlayer::processEvent(RunaEvent& e)
{
    if (isBypassed())
        return;

    if (e.isAllNotesOff())
    {
        if (syncToMasterClock)
            recordOnNextPlaybackStart = false;
        else
            stopPlaybackNow(e.getTimeStamp());
    }

    // The player's own output is marked as artificial, so this check keeps a playing sequence from
    // being recorded into itself again.
    if (e.isArtificial() || !isRecording() || e.isIgnored())
        return;

    auto seq = getCurrentSequence();

    if (seq == nullptr)
        return;

    // the block's own start: the position has already moved on by the block
    const double start = blockStartPosition.load();
    const double position = start >= 0.0 ? start : getPlaybackPosition();
    // The event's offset in the block is converted to ticks and added to the block's start. At 120
    // bpm and 48000 Hz, sample 240 is 9.6 ticks; halfway through a sequence of 4 quarters that is
    // 1920 + 9.6.
    const double tick = e.getTimeStamp() * midi_player_cpp::ticks / samplesPerQuarter() +
                        seq->getLengthInQuarters() * position * midi_player_cpp::ticks;

    // Channel and timestamp change on a copy, because e goes on through the MIDI chain and has to
    // keep its own.
    auto copy = e;
    copy.setChannel(static_cast<std::uint8_t>(juce::jlimit(1, 16, currentTrackIndex.load() + 1)));
    copy.setTimeStamp(midi_player_cpp::toTimeStamp(tick));

    // A record processor can edit the copy or mark it as ignored, which keeps it out of the take
    // while the note still sounds.
    if (!passEventToRecordProcessors(copy))
        return;

    if (copy.isNoteOn())
    {
        ReadWriteSpinLock::ScopedWriteLock sl(overdubLock);

        // A pair whose note-off is Empty belongs to a key that is still held. The same note-on
        // arriving again while its pair is open is not stored twice.
        for (int i = 0; i < numOverdubNotes; ++i)
        {
            const auto& pair = overdubNotes[static_cast<size_t>(i)];

            if (pair.off.getType() == RunaEvent::Type::Empty && pair.on.getEventId() == copy.getEventId() &&
                pair.on.getNumber() == copy.getNumber() && pair.on.getChannel() == copy.getChannel())
                return;
        }

        // The arrays have a fixed size, so capturing allocates no memory. Once full, further
        // note-ons are dropped until updateOverdub() has taken finished pairs out.
        if (numOverdubNotes < MaxOverdubEvents - 1)
            overdubNotes[static_cast<size_t>(numOverdubNotes++)] = {copy, RunaEvent()};
    }
    else if (copy.isNoteOff())
    {
        copy.ignoreEvent(false);
        ReadWriteSpinLock::ScopedWriteLock sl(overdubLock);

        for (int i = 0; i < numOverdubNotes; ++i)
        {
            auto& pair = overdubNotes[static_cast<size_t>(i)];

            // The note-off closes the open pair with its event id. One without an open pair, for
            // example from a key pressed before the recording began, is not recorded.
            if (pair.off.getType() == RunaEvent::Type::Empty && pair.on.getEventId() == copy.getEventId())
            {
                pair.off = copy;
                break;
            }
        }
    }
    else
    {
        ReadWriteSpinLock::ScopedWriteLock sl(overdubLock);

        if (numOverdubOther < MaxOverdubEvents - 1)
            overdubOther[static_cast<size_t>(numOverdubOther++)] = copy;
    }
}

bool MidiPlayer::passEventToRecordProcessors(RunaEvent& e)
{
    ReadWriteSpinLock::ScopedReadLock sl(listenerLock);

    for (auto& p : recordProcessors)
        if (auto* rp = p.get())
            rp->processRecordEvent(e);

    return !e.isIgnored();
}

//==============================================================================
void MidiPlayer::updateOverdub()
{
    // The captured events are copied to local arrays under the lock and merged after it is
    // released, so processEvent() does not wait while the sequence is edited.
    std::array<NotePair, MaxOverdubEvents> notes;
    std::array<RunaEvent, MaxOverdubEvents> others;
    int numNotes = 0, numOthers = 0;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(overdubLock);

        // Finished pairs move out and open ones close ranks in place. kept cannot overtake i, so
        // no pair is overwritten before it has been read. Held notes wait here until a later tick
        // finds their note-off.
        int kept = 0;

        for (int i = 0; i < numOverdubNotes; ++i)
        {
            const auto& pair = overdubNotes[static_cast<size_t>(i)];

            if (pair.off.getType() != RunaEvent::Type::Empty)
                notes[static_cast<size_t>(numNotes++)] = pair;
            else
                overdubNotes[static_cast<size_t>(kept++)] = pair;
        }

        numOverdubNotes = kept;

        for (int i = 0; i < numOverdubOther; ++i)
            others[static_cast<size_t>(numOthers++)] = overdubOther[static_cast<size_t>(i)];

        numOverdubOther = 0;
    }

    if (numNotes == 0 && numOthers == 0)
        return;

    auto seq = getCurrentSequence();

    if (seq == nullptr)
        return;

    // A new sequence may have no track yet, and the edit needs one to write to.
    if (seq->getNumTracks() == 0)
        seq->createEmptyTrack();

    const midi_player_cpp::LoopWrap wrap(seq.get());
    auto list = seq->getEventList(getSampleRate(), getHostTempo(), RunaMidiSequence::TimestampFormat::Ticks);

    // fresh ids after those of the listed notes
    auto nextId = static_cast<std::uint16_t>(list.size());

    for (int i = 0; i < numNotes; ++i)
    {
        auto on = notes[static_cast<size_t>(i)].on;
        auto off = notes[static_cast<size_t>(i)].off;
        on.setTimeStamp(wrap(on.getTimeStamp()));
        off.setTimeStamp(wrap(off.getTimeStamp()));

        // a note held over the loop end: a late one moves to the loop start,
        // any other ends at the loop end
        if (off.getTimeStamp() <= on.getTimeStamp())
        {
            // In a loop from 0 to 3840, a note from 3700 to 4000 has its end wrapped to 160. It
            // started 140 ticks before the end, fewer than 192, so it becomes 0 to 160. One that
            // started at 3000 ends at 3839 instead.
            if (wrap.end - on.getTimeStamp() < midi_player_cpp::lateNoteTicks)
                on.setTimeStamp(midi_player_cpp::toTimeStamp(wrap.start));
            else
                off.setTimeStamp(midi_player_cpp::toTimeStamp(wrap.end) - 1);

            // Keeps the note at least one tick long, also where the wrapped end falls on the loop
            // start itself.
            off.setTimeStamp(juce::jmax(off.getTimeStamp(), on.getTimeStamp() + 1));
        }

        // Both halves get the same id, which is what pairs them in the list.
        on.setEventId(nextId);
        off.setEventId(nextId);
        ++nextId;
        list.add(on);
        list.add(off);
    }

    for (int i = 0; i < numOthers; ++i)
    {
        auto e = others[static_cast<size_t>(i)];
        e.setTimeStamp(wrap(e.getTimeStamp()));
        list.add(e);
    }

    // The list holds the old events and the new ones, as an edit replaces the whole track. One
    // merge is one edit, so undo takes back what this tick added.
    flushEdit(list, RunaMidiSequence::TimestampFormat::Ticks, -1);
}

void MidiPlayer::flushEdit(const juce::Array<RunaEvent>& newEvents, RunaMidiSequence::TimestampFormat format,
                           int sequenceIndex)
{
    // -1 stands for the current sequence. It is resolved now and stored in the action, so an undo
    // after another sequence was selected still changes the right one.
    const int index = sequenceIndex == -1 ? currentSequenceIndex.load() + 1 : sequenceIndex;

    if (getSequenceWithIndex(index - 1) == nullptr)
        return;

    auto action = std::make_unique<EditAction>(*this, index, newEvents, format);

    if (undoManager != nullptr)
    {
        // With the player's own undo manager each edit is a step of its own. A manager from
        // outside keeps control of its transactions, so its owner can group edits.
        if (undoManager == ownedUndoManager.get())
            undoManager->beginNewTransaction();

        // The undo manager takes ownership of the action, hence release(). Without a manager the
        // action runs once and is deleted with its unique_ptr.
        undoManager->perform(action.release());
    }
    else
    {
        action->perform();
    }
}

void MidiPlayer::applyEdit(int sequenceIndex, const juce::Array<RunaEvent>& events, RunaMidiSequence::TimestampFormat f,
                           const RunaMidiSequence::TimeSignature& signature)
{
    auto s = getSequenceWithIndex(sequenceIndex - 1);

    if (s == nullptr)
        return;

    // The signature comes from before the edit and is applied again below, so replacing the events
    // does not change the number of bars or the loop.
    s->setEvents(events, getHostTempo(), getSampleRate() > 0.0 ? getSampleRate() : 44100.0, f);

    // a sequence without bars keeps the length of its events
    if (signature.numBars > 0.0)
        s->setLengthFromTimeSignature(signature);

    // Listeners follow the current sequence, so an edit or undo on another one changes its data
    // without a message.
    if (s == getCurrentSequence())
    {
        updatePositionFromTicks();
        sequenceUpdater->post(s);
    }
}

bool MidiPlayer::setTimeSignature(RunaMidiSequence::TimeSignature newSignature, int sequenceIndex, bool useUndoManager)
{
    const int index = sequenceIndex == -1 ? currentSequenceIndex.load() + 1 : sequenceIndex;
    auto s = getSequenceWithIndex(index - 1);

    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    // Zero bars is allowed.
    if (s == nullptr || !(newSignature.nominator > 0.0) || !(newSignature.denominator > 0.0) ||
        !(newSignature.numBars >= 0.0))
        return false;

    // The start is clamped first because it is the lower bound of the end: a start of 0.6 with an
    // end of 0.4 gives an empty loop at 0.6.
    newSignature.normalisedLoopStart = juce::jlimit(0.0, 1.0, newSignature.normalisedLoopStart);
    newSignature.normalisedLoopEnd =
        juce::jlimit(newSignature.normalisedLoopStart, 1.0, newSignature.normalisedLoopEnd);

    if (useUndoManager && undoManager != nullptr)
    {
        if (undoManager == ownedUndoManager.get())
            undoManager->beginNewTransaction();

        // The action calls back into this method with useUndoManager off, and that second call
        // does the work below.
        return undoManager->perform(new TimesigUndo(*this, index, newSignature));
    }

    s->setLengthFromTimeSignature(newSignature);
    updatePositionFromTicks();

    auto current = getCurrentSequence();

    // Listeners are told at once if their list is free; otherwise the updater does it on a later
    // tick.
    if (!deliver(current))
        sequenceUpdater->post(current);

    return true;
}

//==============================================================================
void MidiPlayer::addSequence(RunaMidiSequence::Ptr sequence, bool select)
{
    if (sequence == nullptr)
        return;

    // The track is selected before the sequence joins the list, where the audio code can pick it
    // up. The write lock ends before getCurrentSequence() takes the read lock further down.
    sequence->setCurrentTrackIndex(currentTrackIndex);
    int last = 0;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(sequenceLock);
        sequences.add(sequence);
        last = sequences.size() - 1;
    }

    if (select)
    {
        currentSequenceIndex = last;
        sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    }

    sequenceUpdater->post(getCurrentSequence());
}

bool MidiPlayer::loadPooledFile(const PoolReference& reference, RunaMidiSequence& sequence)
{
    auto* pools = getMainController()->getSampleManager().getProjectHandler().getPoolCollection();

    if (pools == nullptr || !reference.isValid())
        return false;

    auto item = pools->getMidiFilePool().loadFromReference(reference, PoolLoadMode::CacheWeak);

    if (!item)
        return false;

    auto* data = item.getData();
    auto* file = data != nullptr ? data->get() : nullptr;

    if (file == nullptr)
        return false;

    // read while the pool's item is held: a copy of the file would search
    // each note-on's note-off again
    sequence.loadFrom(*file);
    return true;
}

bool MidiPlayer::loadMidiFile(const PoolReference& reference)
{
    RunaMidiSequence::Ptr s(new RunaMidiSequence());

    if (!loadPooledFile(reference, *s))
        return false;

    const auto name = reference.getFile().getFileNameWithoutExtension();

    // A file name with spaces, for example, is no valid juce::Identifier; the sequence then keeps
    // the id it has.
    if (juce::Identifier::isValidIdentifier(name))
        s->setId(name);

    // poolReferences runs parallel to the sequence list: the same index names a sequence and the
    // file it came from.
    poolReferences.add(reference);
    addSequence(s, true);
    return true;
}

PoolReference MidiPlayer::getPoolReference(int index) const
{
    if (referenceOverride.isValid())
        return referenceOverride;

    // -1 means the current sequence. If none is selected the index stays -1 and an empty reference
    // is returned.
    const int i = index == -1 ? currentSequenceIndex.load() : index;
    return juce::isPositiveAndBelow(i, poolReferences.size()) ? poolReferences[i] : PoolReference();
}

juce::StringArray MidiPlayer::getMidiFileList()
{
    auto* pools = getMainController()->getSampleManager().getProjectHandler().getPoolCollection();
    return pools != nullptr ? pools->getMidiFilePool().getReferenceStrings() : juce::StringArray();
}

void MidiPlayer::resetCurrentSequence()
{
    const int index = currentSequenceIndex.load();
    RunaMidiSequence temp;

    // The file is read into a temporary sequence and its events go through flushEdit(), so a reset
    // can be undone and the sequence object in the list stays the same.
    if (!juce::isPositiveAndBelow(index, poolReferences.size()) || !loadPooledFile(poolReferences[index], temp))
        return;

    // applyEdit() converts the samples back to ticks with the same fallback rate. Both places have
    // to agree, or the events would be stretched.
    const double sr = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    flushEdit(temp.getEventList(sr, getHostTempo(), RunaMidiSequence::TimestampFormat::Samples),
              RunaMidiSequence::TimestampFormat::Samples, -1);
}

void MidiPlayer::clearSequences(dispatch::DispatchType n)
{
    // The actions in the player's own history name sequences by index, which means nothing once
    // the list is empty. A history from outside is left alone, as it may hold other edits.
    if (undoManager == ownedUndoManager.get() && undoManager != nullptr)
        undoManager->clearUndoHistory();

    RunaMidiSequence::List old;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(sequenceLock);
        // A swap keeps the write lock short: the old list moves out whole, and its sequences are
        // let go later through retire().
        old.swapWith(sequences);
        currentSequenceIndex = -1;
    }

    retire(old);
    poolReferences.clear();

    if (n != dispatch::DispatchType::dontSendNotification)
    {
        ReadWriteSpinLock::ScopedReadLock sl(sequenceListenerLock);

        for (auto& l : sequenceListeners)
            if (auto* sl2 = l.get())
                sl2->sequencesCleared();
    }
}

void MidiPlayer::retire(const RunaMidiSequence::List& removed)
{
    // Takes over references to removed sequences, so that the last one is dropped in
    // releaseRetired() on the updater's tick and not wherever the removal happened to run.
    const juce::ScopedLock sl(retiredLock);
    retired.addArray(removed);
}

void MidiPlayer::releaseRetired()
{
    // Declared outside the inner block on purpose: the references are dropped after retiredLock is
    // free, so deleting large sequences blocks nobody in retire().
    RunaMidiSequence::List released;

    {
        const juce::ScopedLock sl(retiredLock);
        released.swapWith(retired);
    }
}

void MidiPlayer::removeSequence(int index)
{
    RunaMidiSequence::Ptr removed;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(sequenceLock);

        if (!juce::isPositiveAndBelow(index, sequences.size()))
            return;

        removed = sequences.removeAndReturn(index);
    }

    RunaMidiSequence::List one;
    one.add(removed);
    retire(one);

    if (index < poolReferences.size())
        poolReferences.remove(index);

    // Applies the unchanged index again so that it is clamped to the shorter list: with the last
    // of 3 sequences selected and removed, parameter value 3 now gives index 1.
    applyAttribute(CurrentSequence, static_cast<float>(currentSequenceIndex.load() + 1),
                   dispatch::DispatchType::sendNotification);
    getDispatcher().setAttribute(CurrentSequence, 0.0f, dispatch::DispatchType::sendNotification);
    deliver(getCurrentSequence());
}

void MidiPlayer::swapSequenceList(const RunaMidiSequence::List& newList, int newIndex)
{
    // Done before the swap, so the audio code does not meet a sequence that still has another
    // track selected.
    for (auto* s : newList)
        if (s != nullptr)
            s->setCurrentTrackIndex(currentTrackIndex);

    // Starts as a copy of the new list and holds the previous one after the swap. The copying,
    // which may allocate, is thereby done before the write lock is taken.
    RunaMidiSequence::List old(newList);

    {
        ReadWriteSpinLock::ScopedWriteLock sl(sequenceLock);
        old.swapWith(sequences);
    }

    retire(old);
    applyAttribute(CurrentSequence, static_cast<float>(newIndex + 1), dispatch::DispatchType::sendNotification);
    getDispatcher().setAttribute(CurrentSequence, 0.0f, dispatch::DispatchType::sendNotification);
    sequenceUpdater->post(getCurrentSequence());
}

void MidiPlayer::sendSequenceUpdateMessage(dispatch::DispatchType n)
{
    if (n == dispatch::DispatchType::sendNotificationAsync)
        sequenceUpdater->post(getCurrentSequence());
    else
        deliver(getCurrentSequence());
}

bool MidiPlayer::deliver(RunaMidiSequence::Ptr s)
{
    // Does not wait for a thread that is changing the listeners but returns false, and it is up to
    // the caller to try again or to post the sequence.
    ReadWriteSpinLock::ScopedTryReadLock sl(sequenceListenerLock);

    if (!sl.isLocked())
        return false;

    for (auto& l : sequenceListeners)
    {
        if (auto* listener = l.get())
        {
            // A null sequence is the message that nothing is selected, so the listeners get
            // sequencesCleared() for it.
            if (s != nullptr)
                listener->sequenceLoaded(s);
            else
                listener->sequencesCleared();
        }
    }

    return true;
}

//==============================================================================
void MidiPlayer::setSyncToMasterClock(bool shouldSync)
{
    if (shouldSync != syncToMasterClock)
    {
        syncToMasterClock = shouldSync;

        if (shouldSync)
            getMainController()->addMusicalUpdateListener(this);
        else
            getMainController()->removeMusicalUpdateListener(this);
    }

    // Runs on each call, even if the mode did not change, so the player starts from a stopped
    // state in the new mode.
    stopPlaybackNow(0);
}

void MidiPlayer::setExternalUndoManager(juce::UndoManager* um)
{
    // The pointer is redirected before the player's own manager is deleted, so it does not dangle
    // in between. With null, flushEdit() performs edits without undo.
    undoManager = um;
    ownedUndoManager = nullptr;
}

void MidiPlayer::setUndoManager(juce::UndoManager* um)
{
    // Unlike setExternalUndoManager(), null here means going back to a manager of the player's
    // own, created again if it was given up. One that exists is kept with its history.
    if (um == nullptr && ownedUndoManager == nullptr)
        ownedUndoManager = std::make_unique<juce::UndoManager>(30000, 30);

    undoManager = um != nullptr ? um : ownedUndoManager.get();
}

//==============================================================================
void MidiPlayer::addPlaybackListener(PlaybackListener* l)
{
    // listenerLock guards the playback listeners and the record processors together; the sequence
    // listeners have a lock of their own, which deliver() tries without waiting.
    ReadWriteSpinLock::ScopedWriteLock sl(listenerLock);
    playbackListeners.addIfNotAlreadyThere(l);
}

void MidiPlayer::removePlaybackListener(PlaybackListener* l)
{
    ReadWriteSpinLock::ScopedWriteLock sl(listenerLock);
    playbackListeners.removeAllInstancesOf(l);
}

void MidiPlayer::addSequenceListener(SequenceListener* l)
{
    ReadWriteSpinLock::ScopedWriteLock sl(sequenceListenerLock);
    sequenceListeners.addIfNotAlreadyThere(l);
}

void MidiPlayer::removeSequenceListener(SequenceListener* l)
{
    ReadWriteSpinLock::ScopedWriteLock sl(sequenceListenerLock);
    sequenceListeners.removeAllInstancesOf(l);
}

void MidiPlayer::addEventRecordProcessor(EventRecordProcessor* p)
{
    ReadWriteSpinLock::ScopedWriteLock sl(listenerLock);
    recordProcessors.addIfNotAlreadyThere(p);
}

void MidiPlayer::removeEventRecordProcessor(EventRecordProcessor* p)
{
    ReadWriteSpinLock::ScopedWriteLock sl(listenerLock);
    recordProcessors.removeAllInstancesOf(p);
}

void MidiPlayer::sendPlaybackChangeMessage(int timestamp)
{
    ReadWriteSpinLock::ScopedReadLock sl(listenerLock);
    // The state is read once, so each listener of this round gets the same value even if the
    // transport changes meanwhile.
    const auto state = playState.load();

    for (auto& l : playbackListeners)
        if (auto* listener = l.get())
            listener->playbackChanged(timestamp, state);
}

//==============================================================================
juce::ValueTree MidiPlayer::saveToValueTree() const
{
    using namespace midi_player_cpp;
    auto v = MidiProcessor::saveToValueTree();
    v.setProperty(currentSequenceId(), getAttribute(CurrentSequence), nullptr);
    v.setProperty(currentTrackId(), getAttribute(CurrentTrack), nullptr);
    v.setProperty(loopEnabledId(), getAttribute(LoopEnabled), nullptr);
    v.setProperty(playbackSpeedId(), getAttribute(PlaybackSpeed), nullptr);

    juce::ValueTree files(midiFilesId());

    const auto list = getSequenceListCopy();

    for (int i = 0; i < list.size(); ++i)
    {
        auto child = list[i]->saveToValueTree();
        // A sequence without a file, such as one added directly, is saved with an empty name; its
        // events are stored in the child either way.
        const auto name = juce::isPositiveAndBelow(i, poolReferences.size()) ? poolReferences[i].getReferenceString()
                                                                             : juce::String();
        child.setProperty(fileNameId(), name, nullptr);
        files.addChild(child, -1, nullptr);
    }

    v.addChild(files, -1, nullptr);
    return v;
}

void MidiPlayer::loadFromValueTree(const juce::ValueTree& v)
{
    using namespace midi_player_cpp;
    MidiProcessor::loadFromValueTree(v);
    clearSequences(dispatch::DispatchType::dontSendNotification);

    for (const auto& child : v.getChildWithName(midiFilesId()))
    {
        RunaMidiSequence::Ptr s(new RunaMidiSequence());
        s->loadFromValueTree(child);
        poolReferences.add(PoolReference(getMainController(), child.getProperty(fileNameId(), "").toString(),
                                         FileHandlerBase::MidiFiles));
        // Nothing is selected while loading, and the reference is added just before its sequence
        // so that both lists keep the same indices.
        addSequence(s, false);
    }

    const auto readNumber = [&v](const juce::Identifier& id)
    {
        const double d = static_cast<double>(v.getProperty(id, 0.0));
        // A damaged number is read as 0, because applyAttribute() would ignore a NaN and leave the
        // previous setting in place.
        return static_cast<float>(std::isfinite(d) ? d : 0.0);
    };

    // Has to follow the loop above: the sequence index is clamped to the number of sequences and
    // would end at -1 in an empty list.
    for (const auto index : {CurrentSequence, CurrentTrack, LoopEnabled})
    {
        const juce::Identifier& id = index == CurrentSequence ? currentSequenceId()
                                     : index == CurrentTrack  ? currentTrackId()
                                                              : loopEnabledId();
        applyAttribute(index, readNumber(id), dispatch::DispatchType::dontSendNotification);
    }

    // Without this check a tree that lacks the speed would be read as 0 and clamped to 0.01, close
    // to a standstill, instead of normal speed.
    if (v.hasProperty(playbackSpeedId()))
        applyAttribute(PlaybackSpeed, readNumber(playbackSpeedId()), dispatch::DispatchType::dontSendNotification);
    else
        playbackSpeed = 1.0;
}

//==============================================================================
// Writing MIDI files

namespace midi_player_save_cpp
{
// A track without notes that fills a gap before the saved one. 8192 is the centre of the pitch
// wheel, so the event bends nothing, and the end marker gives the track the length of the
// sequence.
juce::MidiMessageSequence fillerTrack(const juce::MidiMessage& signature, double endTick)
{
    juce::MidiMessageSequence t;
    t.addEvent(juce::MidiMessage::pitchWheel(1, 8192), 0.0);
    t.addEvent(signature, 0.0);
    t.addEvent(juce::MidiMessage::endOfTrack(), endTick);
    MidiFileReader::matchNoteOffs(t);
    return t;
}

/** The track in 960 ticks per quarter note, from the file's own division
    (time-code tracks stay as they are). */
juce::MidiMessageSequence rescaled(const juce::MidiMessageSequence& track, short division)
{
    juce::MidiMessageSequence t(track);

    if (division > 0 && division != RunaMidiSequence::TicksPerQuarter)
    {
        // A file with 480 ticks per quarter has a factor of 2, so tick 240 becomes 480 and keeps
        // its musical place. A time-code division is negative and skips this branch.
        const double factor = static_cast<double>(RunaMidiSequence::TicksPerQuarter) / division;

        for (auto* e : t)
            e->message.setTimeStamp(e->message.getTimeStamp() * factor);
    }

    return t;
}

/** Writes a temporary sibling and replaces the target only once the whole
    file is written, so a failed write leaves the old file. */
bool writeFile(const juce::MidiFile& file, const juce::File& target)
{
    if (!target.getParentDirectory().createDirectory())
        return false;

    // The temporary file is deleted with this object, so the early returns below leave none
    // behind.
    juce::TemporaryFile temp(target);

    {
        juce::FileOutputStream out(temp.getFile(), 16384);

        if (!out.openedOk() || !file.writeTo(out, 1))
            return false;

        // Buffered bytes reach the disk here, so a full disk shows in the status below. The block
        // then closes the stream, as a file that is still open may refuse to be moved on some
        // systems.
        out.flush();

        if (!out.getStatus().wasOk())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

/** Wildcard references never leave their folder; an absolute file must lie
    inside the MIDI-file folder. */
bool isInsideMidiFileFolder(MainController* mc, const PoolReference& r)
{
    if (r.isRelativeReference())
        return true;

    if (!r.isAbsoluteFile())
        return false;

    // a ".." step would only seem to lie inside
    const auto path = r.getFile().getFullPathName().replaceCharacter('\\', '/');

    // Backslashes have become slashes, so one split handles both path styles. Just a whole ".."
    // step counts; a name such as "a..b" passes.
    if (juce::StringArray::fromTokens(path, "/", "").contains(".."))
        return false;

    const auto folder = MidiPlayer::getMidiFileFolder(mc);
    return folder != juce::File() && r.getFile().isAChildOf(folder);
}
} // namespace midi_player_save_cpp

juce::File MidiPlayer::getMidiFileFolder(MainController* mc)
{
    auto folder = mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::MidiFiles);

    // a plug-in keeps its MIDI files in its data folder
    if (folder == juce::File())
        folder = FrontendHandler::getAppDataDirectory().getChildFile("MidiFiles");

    return folder;
}

// Writes the current track as track trackIndex of the target file. Tracks the file already has are
// kept, gaps are filled, and the MIDI-file pool is refreshed afterwards. The result is false if a
// check or the writing fails.
bool MidiPlayer::saveAsMidiFile(const juce::String& referenceString, int trackIndex)
{
    using namespace midi_player_save_cpp;

    auto seq = getCurrentSequence();

    if (seq == nullptr || trackIndex < 0 || trackIndex >= MaxFileTracks || referenceString.isEmpty())
        return false;

    const auto current = seq->copyTrack(currentTrackIndex.load());

    if (current == nullptr)
        return false;

    const auto sig = seq->getTimeSignature();
    const double endTick = seq->getLength();
    // The parts are cut to whole numbers and raised to at least 1, as the meta event cannot hold
    // fractions.
    const auto signatureEvent = juce::MidiMessage::timeSignatureMetaEvent(
        juce::jmax(1, static_cast<int>(sig.nominator)), juce::jmax(1, static_cast<int>(sig.denominator)));

    juce::MidiMessageSequence track(*current);
    track.addEvent(signatureEvent, 0.0);
    track.addEvent(juce::MidiMessage::endOfTrack(), endTick);
    // The signature and the end marker were added after the events, so the order is restored
    // before the note-offs are matched, which reads the track from front to back.
    track.sort();
    MidiFileReader::matchNoteOffs(track);

    const PoolReference reference(getMainController(), referenceString, FileHandlerBase::MidiFiles);

    // the file may not exist yet
    if (!reference.isValid(true) || reference.getFile() == juce::File() ||
        !isInsideMidiFileFolder(getMainController(), reference))
        return false;

    const auto target = reference.getFile();
    juce::MidiFile result;
    result.setTicksPerQuarterNote(RunaMidiSequence::TicksPerQuarter);

    if (target.existsAsFile())
    {
        // the file as it is on disk; one that is no MIDI file is left alone
        juce::MidiFile existing;
        juce::FileInputStream in(target);
        constexpr juce::int64 maxFileSize = 64 * 1024 * 1024;

        // The size is checked before reading, so a file above 64 MB is refused without being
        // loaded.
        if (!in.openedOk() || in.getTotalLength() > maxFileSize || !MidiFileReader::read(in, existing))
            return false;

        const auto division = existing.getTimeFormat();

        // An index inside the file replaces that track and keeps the others. They are rescaled
        // because the result has one division for the whole file.
        if (trackIndex < existing.getNumTracks())
        {
            for (int i = 0; i < existing.getNumTracks(); ++i)
                result.addTrack(i == trackIndex ? track : rescaled(*existing.getTrack(i), division));
        }
        else
        {
            for (int i = 0; i < existing.getNumTracks(); ++i)
                result.addTrack(rescaled(*existing.getTrack(i), division));

            // A file with 2 tracks and index 4 gets fillers at 2 and 3, and the new track lands at
            // 4.
            while (result.getNumTracks() < trackIndex)
                result.addTrack(fillerTrack(signatureEvent, endTick));

            result.addTrack(track);
        }
    }
    else
    {
        for (int i = 0; i < trackIndex; ++i)
        {
            juce::MidiMessageSequence filler;
            filler.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0); // 120 bpm
            result.addTrack(filler);
        }

        result.addTrack(track);
    }

    const bool ok = writeFile(result, target);

    // the pool forgets the old content and reads the file again
    if (auto* pools = getMainController()->getSampleManager().getProjectHandler().getPoolCollection())
    {
        auto& pool = pools->getMidiFilePool();
        pool.clearData();
        pool.loadFromReference(reference, PoolLoadMode::CacheWeak);
    }

    return ok;
}

void MidiPlayer::clearCurrentSequence()
{
    {
        // Captured notes that are not merged yet are dropped first; otherwise the next
        // updateOverdub() would write them into the sequence that was just emptied.
        ReadWriteSpinLock::ScopedWriteLock sl(overdubLock);

        for (int i = 0; i < numOverdubNotes; ++i)
            overdubNotes[static_cast<size_t>(i)] = {};

        numOverdubNotes = 0;
        numOverdubOther = 0;
    }

    // Clearing is an edit with an empty event list, so undo brings the events back. It runs after
    // overdubLock has been released.
    if (getCurrentSequence() != nullptr)
        flushEdit({}, RunaMidiSequence::TimestampFormat::Ticks, -1);
}

// Shows the notes of the running take that updateOverdub() has not merged yet, as pairs of note-on
// and note-off in loop ticks. It works on a copy, so the captured notes stay where they are.
juce::Array<RunaEvent> MidiPlayer::getRecordedEvents() const
{
    juce::Array<RunaEvent> result;
    auto seq = getCurrentSequence();
    const double length = seq != nullptr ? seq->getLength() : 0.0;
    const midi_player_cpp::LoopWrap wrap(seq.get());

    const double position = currentPosition.load();
    // The playhead in ticks, used as the end of held notes; 0 while the player is stopped.
    const int now = std::isfinite(position) && position >= 0.0 ? static_cast<int>(position * length) : 0;

    std::array<NotePair, MaxOverdubEvents> notes;
    int numNotes = 0;

    {
        ReadWriteSpinLock::ScopedReadLock sl(overdubLock);

        for (int i = 0; i < numOverdubNotes; ++i)
            notes[static_cast<size_t>(numNotes++)] = overdubNotes[static_cast<size_t>(i)];
    }

    result.ensureStorageAllocated(numNotes * 2);

    for (int i = 0; i < numNotes; ++i)
    {
        auto on = notes[static_cast<size_t>(i)].on;
        auto off = notes[static_cast<size_t>(i)].off;
        on.setTimeStamp(wrap(on.getTimeStamp()));

        if (off.getType() == RunaEvent::Type::Empty)
        {
            // A held key has no note-off yet, so one is made up that ends at the playhead. After a
            // loop wrap the playhead can lie before the note-on, and the note then gets a length
            // of one tick.
            off = RunaEvent(RunaEvent::Type::NoteOff, on.getNoteNumber(), 0, on.getChannel());
            off.setEventId(on.getEventId());
            off.setTimeStamp(juce::jmax(now, on.getTimeStamp() + 1));
        }
        else
            off.setTimeStamp(juce::jmax(wrap(off.getTimeStamp()), on.getTimeStamp() + 1));

        result.add(on);
        result.add(off);
    }

    return result;
}

} // namespace runa
