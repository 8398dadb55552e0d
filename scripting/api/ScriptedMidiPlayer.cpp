/*
 * Gives scripts control over a MidiPlayer: transport, sequence choice, event editing, time
 * signatures, file loading and callbacks. A script call enters through a static Wrapper function,
 * which converts the var arguments and forwards to the matching method; that method looks up the
 * player and returns a neutral result if there is none. Script-side sequence indexes are
 * one-based, with -1 for the current sequence, and findSequence turns them into a sequence
 * pointer. Events travel as ScriptingMessageHolder objects: they are read out as copies, edited by
 * the script and written back by a flush call. In the other direction, two helper objects and a
 * sequence listener carry recorded events, play state changes and sequence changes back into
 * script functions.
 */
#include "scripting/api/ScriptedMidiPlayer.h"

#include "frontend/MainController.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/MidiMetronome.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "scripting/api/ScriptingMidiProcessor.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

namespace scripted_midi_player_cpp
{
// Turns each rectangle into a nested array in the order x, y, width, height, so a rectangle at
// (10, 20) sized 30 by 5 becomes [10, 20, 30, 5]. An empty list gives an empty array.
juce::var toArray(const juce::RectangleList<float>& rectangles)
{
    juce::Array<juce::var> result;

    for (const auto& r : rectangles)
        result.add(juce::Array<juce::var>{r.getX(), r.getY(), r.getWidth(), r.getHeight()});

    return result;
}
} // namespace scripted_midi_player_cpp

/** Lets a script function edit each recorded event: the event is copied
    into a message holder, the function runs synchronously on the recording
    thread and the holder's event is copied back. */
class ScriptingObjects::ScriptedMidiPlayer::ScriptEventRecordProcessor : public MidiPlayer::EventRecordProcessor
{
public:
    // Registers itself with the player as the last step, once the callback and the holder are
    // ready, because the player can call processRecordEvent from then on. The function is set up
    // to take one argument, the message holder.
    ScriptEventRecordProcessor(ScriptedMidiPlayer& h, const juce::var& f)
        : handle(h), recordFunction(h.getScriptProcessor(), &h, f, 1),
          holder(new ScriptingMessageHolder(h.getScriptProcessor())), holderValue(holder), player(h.getPlayer())
    {
        // Retaining the function keeps it alive for as long as this object exists, even when the
        // script passed an inline function that nothing else refers to.
        recordFunction.retainFunction();
        recordFunction.setThisObject(&handle);
        recordFunction.registerCallSource(&handle, "onRecordEvent");

        if (auto* p = dynamic_cast<MidiPlayer*>(player.get()))
            p->addEventRecordProcessor(this);
    }

    // Unregisters so that the player is not left with a pointer to a deleted processor. If the
    // player has gone first, the weak reference is null and there is nothing to undo.
    ~ScriptEventRecordProcessor() override
    {
        if (auto* p = dynamic_cast<MidiPlayer*>(player.get()))
            p->removeEventRecordProcessor(this);
    }

    // Overwrites the caller's event with whatever the holder contains after the call, so a script
    // that changes nothing leaves the event as it was. The same holder serves each recorded event,
    // which avoids creating an object per event; a script that stores the holder will therefore
    // find a later event in it.
    void processRecordEvent(RunaEvent& e) override
    {
        holder->setEvent(e);
        recordFunction.callSync(&holderValue, 1);
        e = holder->getEvent();
    }

private:
    // A plain reference, so this object must not outlive the script object that created it. The
    // script object's destructor deletes it for that reason.
    ScriptedMidiPlayer& handle;
    WeakCallbackHolder recordFunction;
    // Plain pointer for quick access to the object that holderValue keeps alive through its
    // reference count. It must be declared before holderValue, which is initialised from it.
    ScriptingMessageHolder* holder;
    juce::var holderValue;
    // Weak because the processor can be deleted while the script object, and with it this helper,
    // still exists.
    juce::WeakReference<MidiProcessor> player;
};

/** Calls the playback function with (timestamp, play state): at once when
    synchronous, else once on the next pooled UI tick. */
class ScriptingObjects::ScriptedMidiPlayer::PlaybackUpdater : public PooledUIUpdater::SimpleTimer,
                                                              public MidiPlayer::PlaybackListener
{
public:
    // Needs a living player, since the timer base is built from the player's main controller.
    // setPlaybackCallback checks this before it creates the object.
    PlaybackUpdater(ScriptedMidiPlayer& h, const juce::var& f, bool sync)
        : SimpleTimer(h.getPlayer()->getMainController()->getGlobalUIUpdater()), synchronous(sync),
          function(h.getScriptProcessor(), &h, f, 2), player(h.getPlayer())
    {
        function.retainFunction();
        function.setThisObject(&h);
        function.registerCallSource(&h, "onPlaybackChange");
        h.getPlayer()->addPlaybackListener(this);

        // The timer is needed just for the deferred mode; a synchronous updater calls the function
        // straight from playbackChanged.
        if (!synchronous)
            start();
    }

    // Stops the timer before unregistering, so no tick can start a callback on an object that is
    // being taken apart.
    ~PlaybackUpdater() override
    {
        stop();

        if (auto* p = dynamic_cast<MidiPlayer*>(player.get()))
            p->removePlaybackListener(this);
    }

    // In deferred mode this stores the values first and raises the flag last, so a tick that sees
    // the flag also finds the values that belong to it or newer ones. Changes between two ticks
    // merge: after play, stop and play again within one interval the script gets one call, with
    // the last state.
    void playbackChanged(int timestamp, MidiPlayer::PlayState state) override
    {
        lastTimestamp = timestamp;
        lastState = static_cast<int>(state);

        if (synchronous)
            timerCallback(true);
        else
            pending = true;
    }

    // exchange reads and clears the flag in one step. A change that arrives while the script
    // function is running sets the flag again and is reported on the next tick instead of being
    // lost.
    void timerCallback() override { timerCallback(pending.exchange(false)); }

private:
    // Shared end point of both modes: playbackChanged passes true, while the timer passes the flag
    // it has just cleared.
    void timerCallback(bool shouldCall)
    {
        if (!shouldCall)
            return;

        const juce::var args[2] = {lastTimestamp.load(), lastState.load()};
        function.callSync(args, 2);
    }

    const bool synchronous;
    // Set by playbackChanged and cleared by the timer tick. It is atomic, like the two values
    // below, because the notification and the tick can come from different threads.
    std::atomic<bool> pending{false};
    std::atomic<int> lastTimestamp{0};
    std::atomic<int> lastState{0};
    WeakCallbackHolder function;
    juce::WeakReference<MidiProcessor> player;
};

//==============================================================================
struct ScriptingObjects::ScriptedMidiPlayer::Wrapper
{
    // The cast does no check at run time. It relies on these functions being registered by the
    // ScriptedMidiPlayer constructor, so that the object handed in is of that class.
    static ScriptedMidiPlayer& self(ApiClass* o) { return *static_cast<ScriptedMidiPlayer*>(o); }

    static juce::var play(ApiClass* o, juce::var t) { return self(o).play(VarKind::toInt(t)); }
    static juce::var stop(ApiClass* o, juce::var t) { return self(o).stop(VarKind::toInt(t)); }
    static juce::var record(ApiClass* o, juce::var t) { return self(o).record(VarKind::toInt(t)); }

    // Wrappers around methods without a result return undefined explicitly, because each
    // registered function has to hand a var back to the script.
    static juce::var setSequence(ApiClass* o, juce::var i)
    {
        self(o).setSequence(VarKind::toInt(i));
        return juce::var::undefined();
    }

    static juce::var setTrack(ApiClass* o, juce::var i)
    {
        self(o).setTrack(VarKind::toInt(i));
        return juce::var::undefined();
    }

    static juce::var getNumSequences(ApiClass* o) { return self(o).getNumSequences(); }
    static juce::var getNumTracks(ApiClass* o) { return self(o).getNumTracks(); }
    static juce::var getPlayState(ApiClass* o) { return self(o).getPlayState(); }
    static juce::var getPlaybackPosition(ApiClass* o) { return self(o).getPlaybackPosition(); }

    static juce::var setPlaybackPosition(ApiClass* o, juce::var p)
    {
        self(o).setPlaybackPosition(static_cast<double>(p));
        return juce::var::undefined();
    }

    static juce::var getLastPlayedNotePosition(ApiClass* o) { return self(o).getLastPlayedNotePosition(); }
    // True means that there is no current sequence. A current sequence that holds no events still
    // gives false here, while isSequenceEmpty with -1 gives true for it.
    static juce::var isEmpty(ApiClass* o) { return !self(o).hasCurrentSequence(); }
    static juce::var isSequenceEmpty(ApiClass* o, juce::var i) { return self(o).isSequenceEmpty(VarKind::toInt(i)); }

    static juce::var create(ApiClass* o, juce::var n, juce::var d, juce::var bars)
    {
        self(o).create(VarKind::toInt(n), VarKind::toInt(d), VarKind::toInt(bars));
        return juce::var::undefined();
    }

    static juce::var clearAllSequences(ApiClass* o)
    {
        self(o).clearAllSequences();
        return juce::var::undefined();
    }

    // The short forms without an index share the code of the indexed ones by passing -1, which
    // findSequence resolves to the current sequence.
    static juce::var getEventList(ApiClass* o) { return self(o).getEventListFromSequence(-1); }

    static juce::var getEventListFromSequence(ApiClass* o, juce::var i)
    {
        return self(o).getEventListFromSequence(VarKind::toInt(i));
    }

    // Unlike the other short forms, this one passes the actual one-based number of the current
    // sequence, because the index is also handed on to the player's flushEdit. If the attribute is
    // 0, findSequence returns null and nothing is written.
    static juce::var flushMessageList(ApiClass* o, juce::var list)
    {
        if (auto* p = self(o).getPlayer())
            self(o).flushMessageListToSequence(list, static_cast<int>(p->getAttribute(MidiPlayer::CurrentSequence)));

        return juce::var::undefined();
    }

    static juce::var flushMessageListToSequence(ApiClass* o, juce::var list, juce::var i)
    {
        self(o).flushMessageListToSequence(list, VarKind::toInt(i));
        return juce::var::undefined();
    }

    static juce::var getTimeSignature(ApiClass* o) { return self(o).getTimeSignatureFromSequence(-1); }

    static juce::var getTimeSignatureFromSequence(ApiClass* o, juce::var i)
    {
        return self(o).getTimeSignatureFromSequence(VarKind::toInt(i));
    }

    static juce::var setTimeSignature(ApiClass* o, juce::var s) { return self(o).setTimeSignatureToSequence(-1, s); }

    static juce::var setTimeSignatureToSequence(ApiClass* o, juce::var i, juce::var s)
    {
        return self(o).setTimeSignatureToSequence(VarKind::toInt(i), s);
    }

    static juce::var getNoteRectangleList(ApiClass* o, juce::var area) { return self(o).getNoteRectangleList(area); }

    static juce::var convertEventListToNoteRectangles(ApiClass* o, juce::var list, juce::var area)
    {
        return self(o).convertEventListToNoteRectangles(list, area);
    }

    static juce::var setRecordEventCallback(ApiClass* o, juce::var f)
    {
        self(o).setRecordEventCallback(f);
        return juce::var::undefined();
    }

    static juce::var setPlaybackCallback(ApiClass* o, juce::var f, juce::var sync)
    {
        self(o).setPlaybackCallback(f, static_cast<bool>(sync));
        return juce::var::undefined();
    }

    static juce::var setSequenceCallback(ApiClass* o, juce::var f)
    {
        self(o).setSequenceCallback(f);
        return juce::var::undefined();
    }

    static juce::var setFile(ApiClass* o, juce::var f, juce::var clear, juce::var select)
    {
        return self(o).setFile(f, static_cast<bool>(clear), static_cast<bool>(select));
    }

    static juce::var getMidiFileList(ApiClass* o) { return self(o).getMidiFileList(); }

    static juce::var reset(ApiClass* o)
    {
        self(o).reset();
        return juce::var::undefined();
    }

    static juce::var undo(ApiClass* o)
    {
        self(o).undo();
        return juce::var::undefined();
    }

    static juce::var redo(ApiClass* o)
    {
        self(o).redo();
        return juce::var::undefined();
    }

    static juce::var setUseGlobalUndoManager(ApiClass* o, juce::var b)
    {
        self(o).setUseGlobalUndoManager(static_cast<bool>(b));
        return juce::var::undefined();
    }

    static juce::var setSyncToMasterClock(ApiClass* o, juce::var b)
    {
        self(o).setSyncToMasterClock(static_cast<bool>(b));
        return juce::var::undefined();
    }

    static juce::var setUseTimestampInTicks(ApiClass* o, juce::var b)
    {
        self(o).setUseTimestampInTicks(static_cast<bool>(b));
        return juce::var::undefined();
    }

    // A constant that needs neither the object nor a player, so it works even after the player has
    // been deleted.
    static juce::var getTicksPerQuarter(ApiClass*) { return RunaMidiSequence::TicksPerQuarter; }

    static juce::var setGlobalPlaybackRatio(ApiClass* o, juce::var r)
    {
        self(o).setGlobalPlaybackRatio(static_cast<double>(r));
        return juce::var::undefined();
    }

    static juce::var setAutomationHandlerConsumesControllerEvents(ApiClass* o, juce::var b)
    {
        self(o).setAutomationHandlerConsumesControllerEvents(static_cast<bool>(b));
        return juce::var::undefined();
    }

    static juce::var connectToMetronome(ApiClass* o, juce::var id)
    {
        self(o).connectToMetronome(id.toString());
        return juce::var::undefined();
    }

    static juce::var asMidiProcessor(ApiClass* o) { return self(o).asMidiProcessor(); }

    static juce::var saveAsMidiFile(ApiClass* o, juce::var f, juce::var track)
    {
        return self(o).saveAsMidiFile(f, VarKind::toInt(track));
    }

    static juce::var connectToPanel(ApiClass* o, juce::var panel)
    {
        self(o).connectToPanel(panel);
        return juce::var::undefined();
    }

    static juce::var setRepaintOnPositionChange(ApiClass* o, juce::var shouldRepaint)
    {
        self(o).setRepaintOnPositionChange(static_cast<bool>(shouldRepaint));
        return juce::var::undefined();
    }
};

//==============================================================================
ScriptingObjects::ScriptedMidiPlayer::ScriptedMidiPlayer(ProcessorWithScriptingContent* p, MidiProcessor* m)
    : ConstScriptingObject(p, 0), player(dynamic_cast<MidiPlayer*>(m)), sequenceCallback(p, this, juce::var(), 1)
{
    using W = Wrapper;

    // The name in each entry is what a script calls, and the number of var parameters of the
    // wrapper function sets how many arguments it takes. A new script method needs the method
    // itself, a wrapper and an entry here.
    addFunction(RUNA_API_NAME("play"), W::play);
    addFunction(RUNA_API_NAME("stop"), W::stop);
    addFunction(RUNA_API_NAME("record"), W::record);
    addFunction(RUNA_API_NAME("setSequence"), W::setSequence);
    addFunction(RUNA_API_NAME("setTrack"), W::setTrack);
    addFunction(RUNA_API_NAME("getNumSequences"), W::getNumSequences);
    addFunction(RUNA_API_NAME("getNumTracks"), W::getNumTracks);
    addFunction(RUNA_API_NAME("getPlayState"), W::getPlayState);
    addFunction(RUNA_API_NAME("getPlaybackPosition"), W::getPlaybackPosition);
    addFunction(RUNA_API_NAME("setPlaybackPosition"), W::setPlaybackPosition);
    addFunction(RUNA_API_NAME("getLastPlayedNotePosition"), W::getLastPlayedNotePosition);
    addFunction(RUNA_API_NAME("isEmpty"), W::isEmpty);
    addFunction(RUNA_API_NAME("isSequenceEmpty"), W::isSequenceEmpty);
    addFunction(RUNA_API_NAME("create"), W::create);
    addFunction(RUNA_API_NAME("clearAllSequences"), W::clearAllSequences);
    addFunction(RUNA_API_NAME("getEventList"), W::getEventList);
    addFunction(RUNA_API_NAME("getEventListFromSequence"), W::getEventListFromSequence);
    addFunction(RUNA_API_NAME("flushMessageList"), W::flushMessageList);
    addFunction(RUNA_API_NAME("flushMessageListToSequence"), W::flushMessageListToSequence);
    addFunction(RUNA_API_NAME("getTimeSignature"), W::getTimeSignature);
    addFunction(RUNA_API_NAME("getTimeSignatureFromSequence"), W::getTimeSignatureFromSequence);
    addFunction(RUNA_API_NAME("setTimeSignature"), W::setTimeSignature);
    addFunction(RUNA_API_NAME("setTimeSignatureToSequence"), W::setTimeSignatureToSequence);
    addFunction(RUNA_API_NAME("getNoteRectangleList"), W::getNoteRectangleList);
    addFunction(RUNA_API_NAME("convertEventListToNoteRectangles"), W::convertEventListToNoteRectangles);
    addFunction(RUNA_API_NAME("setRecordEventCallback"), W::setRecordEventCallback);
    addFunction(RUNA_API_NAME("setPlaybackCallback"), W::setPlaybackCallback);
    addFunction(RUNA_API_NAME("setSequenceCallback"), W::setSequenceCallback);
    addFunction(RUNA_API_NAME("setFile"), W::setFile);
    addFunction(RUNA_API_NAME("getMidiFileList"), W::getMidiFileList);
    addFunction(RUNA_API_NAME("reset"), W::reset);
    addFunction(RUNA_API_NAME("undo"), W::undo);
    addFunction(RUNA_API_NAME("redo"), W::redo);
    addFunction(RUNA_API_NAME("setUseGlobalUndoManager"), W::setUseGlobalUndoManager);
    addFunction(RUNA_API_NAME("setSyncToMasterClock"), W::setSyncToMasterClock);
    addFunction(RUNA_API_NAME("setUseTimestampInTicks"), W::setUseTimestampInTicks);
    addFunction(RUNA_API_NAME("getTicksPerQuarter"), W::getTicksPerQuarter);
    addFunction(RUNA_API_NAME("setGlobalPlaybackRatio"), W::setGlobalPlaybackRatio);
    addFunction(RUNA_API_NAME("setAutomationHandlerConsumesControllerEvents"),
                W::setAutomationHandlerConsumesControllerEvents);
    addFunction(RUNA_API_NAME("connectToMetronome"), W::connectToMetronome);
    addFunction(RUNA_API_NAME("asMidiProcessor"), W::asMidiProcessor);
    addFunction(RUNA_API_NAME("saveAsMidiFile"), W::saveAsMidiFile);
    addFunction(RUNA_API_NAME("connectToPanel"), W::connectToPanel);
    addFunction(RUNA_API_NAME("setRepaintOnPositionChange"), W::setRepaintOnPositionChange);

    // The player stays null if the processor passed in is not a MidiPlayer; the object can still
    // be used then, but its methods return their neutral results.
    if (auto* mp = getPlayer())
        mp->addSequenceListener(this);
}

// Leaves the player's listener list first, then deletes the two helpers, whose destructors
// unregister them in turn. The helpers hold pointers or references to this object, so they have to
// go while it is still intact.
ScriptingObjects::ScriptedMidiPlayer::~ScriptedMidiPlayer()
{
    if (auto* mp = getPlayer())
        mp->removeSequenceListener(this);

    connectedPanel = nullptr;
    recordProcessor = nullptr;
    playbackUpdater = nullptr;
    stopTimer();
}

// Returns null if the constructor got another kind of processor or if the player has been deleted
// since. Callers look the player up on each call instead of storing the pointer, and test the
// result before using it.
MidiPlayer* ScriptingObjects::ScriptedMidiPlayer::getPlayer() const
{
    return dynamic_cast<MidiPlayer*>(player.get());
}

// The one place where script indexes are translated: -1 is the current sequence, 1 becomes index 0
// and 3 becomes index 2. Zero and other negative values give null, as does a missing player. A
// non-null result therefore also means that getPlayer was not null, which several callers rely on.
RunaMidiSequence::Ptr ScriptingObjects::ScriptedMidiPlayer::findSequence(int oneBasedIndex) const
{
    auto* mp = getPlayer();

    if (mp == nullptr)
        return nullptr;

    if (oneBasedIndex == -1)
        return mp->getCurrentSequence();

    return oneBasedIndex > 0 ? mp->getSequenceWithIndex(oneBasedIndex - 1) : nullptr;
}

bool ScriptingObjects::ScriptedMidiPlayer::hasCurrentSequence() const
{
    return findSequence(-1) != nullptr;
}

// Passes the timestamp on unchanged. False means that there is no player or that the player itself
// returned false; stop and record work the same way.
bool ScriptingObjects::ScriptedMidiPlayer::play(int timestamp)
{
    auto* mp = getPlayer();
    return mp != nullptr && mp->play(timestamp);
}

bool ScriptingObjects::ScriptedMidiPlayer::stop(int timestamp)
{
    auto* mp = getPlayer();
    return mp != nullptr && mp->stop(timestamp);
}

bool ScriptingObjects::ScriptedMidiPlayer::record(int timestamp)
{
    auto* mp = getPlayer();
    return mp != nullptr && mp->record(timestamp);
}

// The one-based index goes into the attribute without conversion or range check, as a float
// because that is the type attributes use. Listeners are notified asynchronously, so they may not
// have reacted yet when the script continues.
void ScriptingObjects::ScriptedMidiPlayer::setSequence(int oneBasedIndex)
{
    if (auto* mp = getPlayer())
        mp->setAttribute(MidiPlayer::CurrentSequence, static_cast<float>(oneBasedIndex),
                         dispatch::DispatchType::sendNotificationAsync);
}

void ScriptingObjects::ScriptedMidiPlayer::setTrack(int oneBasedIndex)
{
    if (auto* mp = getPlayer())
        mp->setAttribute(MidiPlayer::CurrentTrack, static_cast<float>(oneBasedIndex),
                         dispatch::DispatchType::sendNotificationAsync);
}

int ScriptingObjects::ScriptedMidiPlayer::getNumSequences() const
{
    auto* mp = getPlayer();
    return mp != nullptr ? mp->getNumSequences() : 0;
}

// Counts the tracks of the current sequence, not of all loaded ones, and gives 0 if there is none.
int ScriptingObjects::ScriptedMidiPlayer::getNumTracks() const
{
    auto s = findSequence(-1);
    return s != nullptr ? s->getNumTracks() : 0;
}

int ScriptingObjects::ScriptedMidiPlayer::getPlayState() const
{
    auto* mp = getPlayer();
    return mp != nullptr ? static_cast<int>(mp->getPlayState()) : 0;
}

// The check for a current sequence also covers a missing player, which is why getPlayer is used
// here without a test of its own.
double ScriptingObjects::ScriptedMidiPlayer::getPlaybackPosition() const
{
    return hasCurrentSequence() ? getPlayer()->getPlaybackPosition() : 0.0;
}

void ScriptingObjects::ScriptedMidiPlayer::setPlaybackPosition(double position)
{
    if (hasCurrentSequence())
        getPlayer()->setAttribute(MidiPlayer::CurrentPosition, static_cast<float>(juce::jlimit(0.0, 1.0, position)),
                                  dispatch::DispatchType::sendNotification);
}

// The results tell three cases apart: -1.0 if the player is missing or stopped, 0.0 if it is
// active without a sequence, otherwise the value from the sequence. A script should test for a
// negative value before using it as a position.
double ScriptingObjects::ScriptedMidiPlayer::getLastPlayedNotePosition() const
{
    auto* mp = getPlayer();

    if (mp == nullptr || mp->getPlayState() == MidiPlayer::PlayState::Stop)
        return -1.0;

    auto s = mp->getCurrentSequence();
    return s != nullptr ? s->getLastPlayedNotePosition() : 0.0;
}

// A sequence that does not exist counts as empty, so index 0 or a missing player gives true.
bool ScriptingObjects::ScriptedMidiPlayer::isSequenceEmpty(int oneBasedIndex) const
{
    auto s = findSequence(oneBasedIndex);
    return s == nullptr || s->getNumEvents() == 0;
}

void ScriptingObjects::ScriptedMidiPlayer::create(int nominator, int denominator, int numBars)
{
    auto* mp = getPlayer();

    if (mp == nullptr)
        return;

    // Zero or negative values are rejected before the signature is built, so that no sequence
    // without length or with a zero denominator reaches the player.
    if (nominator <= 0 || denominator <= 0 || numBars <= 0)
    {
        reportObjectError(this, "Invalid time signature");
        return;
    }

    RunaMidiSequence::TimeSignature sig;
    sig.nominator = nominator;
    sig.denominator = denominator;
    sig.numBars = numBars;
    mp->addSequence(RunaMidiSequence::createEmpty(sig), true);
}

void ScriptingObjects::ScriptedMidiPlayer::clearAllSequences()
{
    if (auto* mp = getPlayer())
        mp->clearSequences(dispatch::DispatchType::sendNotificationAsync);
}

// Returns copies: each event gets a message holder of its own, and changes to it have no effect on
// the sequence until the list is passed to a flush function. A sequence that is not found gives an
// empty array.
juce::var ScriptingObjects::ScriptedMidiPlayer::getEventListFromSequence(int oneBasedIndex)
{
    juce::Array<juce::var> result;

    // Zero gets its own error message because it is the typical slip of a script that counts from
    // zero; other indexes without a sequence just give an empty list.
    if (oneBasedIndex == 0)
    {
        reportObjectError(this, "Nope. One based!!!");
        return result;
    }

    auto s = findSequence(oneBasedIndex);

    if (s == nullptr)
        return result;

    const auto format =
        useTicks ? RunaMidiSequence::TimestampFormat::Ticks : RunaMidiSequence::TimestampFormat::Samples;
    // This changes the sequence itself and not just this query: the format stays set after the
    // call. It follows the current useTicks setting, so the timestamps match what the script asked
    // for.
    s->setTimestampFormat(format);

    auto* mp = getPlayer();
    // Tempo and sample rate may not be known yet, and zero would make the conversion to samples
    // meaningless. With both fallbacks, 120 BPM and 44100 Hz, a quarter note lasts 0.5 seconds, or
    // 22050 samples.
    const double bpm = mp->getMainController()->getBpm() > 0.0 ? mp->getMainController()->getBpm() : 120.0;
    const double sr = mp->getSampleRate() > 0.0 ? mp->getSampleRate() : 44100.0;

    for (const auto& e : s->getEventList(sr, bpm, format))
    {
        auto* h = new ScriptingMessageHolder(getScriptProcessor());
        h->setEvent(e);
        result.add(juce::var(h));
    }

    return result;
}

// Does nothing if the value is no array or the sequence is not found. An empty array is accepted
// and passes an empty event list to the player.
void ScriptingObjects::ScriptedMidiPlayer::flushMessageListToSequence(const juce::var& list, int oneBasedIndex)
{
    auto* items = list.getArray();
    auto s = findSequence(oneBasedIndex);

    if (items == nullptr || s == nullptr)
        return;

    juce::Array<RunaEvent> events;

    // Elements that are not message holders are skipped silently, so the number of events can be
    // smaller than the length of the array.
    for (const auto& item : *items)
        if (auto* h = ScriptingMessageHolder::fromVar(item))
            events.add(h->getEvent());

    // The timestamps are taken to be in the unit that useTicks selects now. A script that switches
    // the unit between reading the list and flushing it would have its numbers read in the wrong
    // unit.
    const auto format =
        useTicks ? RunaMidiSequence::TimestampFormat::Ticks : RunaMidiSequence::TimestampFormat::Samples;
    s->setTimestampFormat(format);
    getPlayer()->flushEdit(events, format, oneBasedIndex);
}

// Gives an empty var instead of an object if the sequence is not found, so a script has to test
// the result before it reads properties from it.
juce::var ScriptingObjects::ScriptedMidiPlayer::getTimeSignatureFromSequence(int oneBasedIndex) const
{
    auto s = findSequence(oneBasedIndex);
    return s != nullptr ? s->getTimeSignature().toJSON() : juce::var();
}

// Works as a partial update: it starts with a copy of the current signature and replaces the
// properties that the object contains. Passing just Nominator 3 for a 4/4 sequence gives 3/4 and
// keeps the bars and loop range. The copy takes effect when the player accepts it in the last
// line.
bool ScriptingObjects::ScriptedMidiPlayer::setTimeSignatureToSequence(int oneBasedIndex, const juce::var& signature)
{
    auto s = findSequence(oneBasedIndex);

    if (s == nullptr || signature.getDynamicObject() == nullptr)
        return false;

    auto sig = s->getTimeSignature();
    // Returns the current value if the property is missing or is not a number. A text such as "3"
    // or a boolean is therefore ignored and not converted.
    const auto read = [&signature](const char* key, double current)
    {
        const auto v = signature.getProperty(key, current);
        return v.isDouble() || v.isInt() || v.isInt64() ? static_cast<double>(v) : current;
    };

    sig.numBars = read("NumBars", sig.numBars);
    sig.nominator = read("Nominator", sig.nominator);
    sig.denominator = read("Denominator", sig.denominator);
    sig.normalisedLoopStart = read("LoopStart", sig.normalisedLoopStart);
    sig.normalisedLoopEnd = read("LoopEnd", sig.normalisedLoopEnd);

    // The player is given a real one-based index, so -1 is replaced by the number of the current
    // sequence.
    const int index =
        oneBasedIndex == -1 ? static_cast<int>(getPlayer()->getAttribute(MidiPlayer::CurrentSequence)) : oneBasedIndex;
    return getPlayer()->setTimeSignature(sig, index);
}

juce::var ScriptingObjects::ScriptedMidiPlayer::getNoteRectangleList(const juce::var& area) const
{
    juce::Array<juce::var> result;
    auto s = findSequence(-1);

    if (s == nullptr)
        return result;

    return scripted_midi_player_cpp::toArray(s->getRectangleList(ScriptConversions::rectangleFromVar(area)));
}

// Draws a list that need not belong to a loaded sequence, by filling a temporary one and asking it
// for its rectangles; the player's own sequences stay untouched. A value that is no array gives
// undefined, while an empty array goes through the normal path.
juce::var ScriptingObjects::ScriptedMidiPlayer::convertEventListToNoteRectangles(const juce::var& list,
                                                                                 const juce::var& area) const
{
    auto* items = list.getArray();

    if (items == nullptr)
        return juce::var::undefined();

    RunaMidiSequence::Ptr temp(new RunaMidiSequence());
    temp->createEmptyTrack();

    // The temporary sequence takes over the timestamp format of the current one, so that events
    // read from there keep their unit. Without a current sequence it stays at its default format.
    if (auto current = findSequence(-1))
        temp->setTimestampFormat(current->getTimestampFormat());

    juce::Array<RunaEvent> events;

    for (const auto& item : *items)
        if (auto* h = ScriptingMessageHolder::fromVar(item))
            events.add(h->getEvent());

    temp->setEvents(events, 120.0, 44100.0);
    return scripted_midi_player_cpp::toArray(temp->getRectangleList(ScriptConversions::rectangleFromVar(area)));
}

void ScriptingObjects::ScriptedMidiPlayer::setRecordEventCallback(const juce::var& f)
{
    auto* callable = dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject());

    if (callable == nullptr)
    {
        reportObjectError(this, "You need to pass in an inline function");
        return;
    }

    // Recorded events are processed synchronously, so a function that can block or allocate would
    // hold up the recording. Unlike the check above, this one has no return of its own.
    if (!callable->isAudioThreadSafe())
        reportObjectError(this, "This callable object is not realtime safe!");

    // Deletes the old processor first, so that it unregisters before the new one registers.
    // Assigning the new object directly would leave both registered for a moment, and an event
    // recorded then could pass through both functions.
    recordProcessor = nullptr;

    if (getPlayer() != nullptr)
        recordProcessor = std::make_unique<ScriptEventRecordProcessor>(*this, f);
}

// Replaces any earlier callback. Passing something that cannot be called removes the callback
// without an error, because the old updater is deleted before the check.
void ScriptingObjects::ScriptedMidiPlayer::setPlaybackCallback(const juce::var& f, bool synchronous)
{
    playbackUpdater = nullptr;

    if (getPlayer() != nullptr && dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) != nullptr)
        playbackUpdater = std::make_unique<PlaybackUpdater>(*this, f, synchronous);
}

void ScriptingObjects::ScriptedMidiPlayer::setSequenceCallback(const juce::var& f)
{
    // The assignment replaces the whole holder, so the function must be retained and given its
    // this object and call source afterwards, on the new holder.
    sequenceCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
    sequenceCallback.retainFunction();
    sequenceCallback.setThisObject(this);
    sequenceCallback.registerCallSource(this, "onSequenceChange");
}

// The script function receives this player object, not the sequence that was loaded, and has to
// query the details through it.
void ScriptingObjects::ScriptedMidiPlayer::sequenceLoaded(RunaMidiSequence::Ptr)
{
    if (sequenceCallback)
        sequenceCallback.callWithValue(juce::var(this));
}

void ScriptingObjects::ScriptedMidiPlayer::sequencesCleared()
{
    if (sequenceCallback)
    {
        sequenceCallback.callWithValue(juce::var(this));
        repaintPanel();
    }
}

bool ScriptingObjects::ScriptedMidiPlayer::saveAsMidiFile(const juce::var& file, int trackIndex)
{
    auto* mp = getPlayer();
    const auto reference = ScriptFile::pathFromVar(file);

    if (mp == nullptr || reference.isEmpty())
        return false;

    return mp->saveAsMidiFile(reference, trackIndex);
}

// Anything other than a script panel is reported, and a panel connected earlier stays connected.
void ScriptingObjects::ScriptedMidiPlayer::connectToPanel(const juce::var& panel)
{
    if (auto* p = dynamic_cast<ScriptingApi::Content::ScriptPanel*>(panel.getObject()))
        connectedPanel = p;
    else
        reportObjectError(this, "Invalid panel");
}

void ScriptingObjects::ScriptedMidiPlayer::setRepaintOnPositionChange(bool shouldRepaint)
{
    // Returning early when nothing changes keeps repeated calls from restarting the timer, which
    // would delay the next tick each time.
    if (shouldRepaint == repaintOnPositionChange)
        return;

    repaintOnPositionChange = shouldRepaint;

    // Checks the position every 50 ms, about 20 times a second, independently of how often the
    // player itself moves on.
    if (shouldRepaint)
        startTimer(50);
    else
        stopTimer();
}

void ScriptingObjects::ScriptedMidiPlayer::timerCallback()
{
    if (!repaintOnPositionChange)
        return;

    const double position = hasCurrentSequence() ? getPlaybackPosition() : 0.0;

    // Repaints when the position differs from the one seen at the last tick, so a stopped player
    // causes no repeated repaints. Any difference counts, including a jump backwards when the
    // sequence loops.
    if (position != lastPosition)
    {
        lastPosition = position;
        repaintPanel();
    }
}

void ScriptingObjects::ScriptedMidiPlayer::repaintPanel()
{
    if (auto* p = connectedPanel.get())
        p->repaint();
}

// Clears first if asked to, then loads and selects. An empty path is a valid request: combined
// with clearExisting it just unloads everything, and the result is true.
bool ScriptingObjects::ScriptedMidiPlayer::setFile(const juce::var& file, bool clearExisting, bool selectNew)
{
    auto* mp = getPlayer();

    if (mp == nullptr)
        return false;

    if (clearExisting)
        mp->clearSequences(dispatch::DispatchType::dontSendNotification);

    const juce::String reference = ScriptFile::pathFromVar(file);

    if (reference.isEmpty())
    {
        if (selectNew)
            mp->sendSequenceUpdateMessage(dispatch::DispatchType::sendNotificationAsync);

        return true;
    }

    const PoolReference r(mp->getMainController(), reference, FileHandlerBase::MidiFiles);
    mp->loadMidiFile(r);

    // The sequence count doubles as the one-based index of the last sequence: with three loaded, 3
    // selects the third. It must be read after loading to include the new one.
    if (selectNew)
        mp->setAttribute(MidiPlayer::CurrentSequence, static_cast<float>(mp->getNumSequences()),
                         dispatch::DispatchType::sendNotificationAsync);

    return r.isValid();
}

juce::var ScriptingObjects::ScriptedMidiPlayer::getMidiFileList() const
{
    juce::Array<juce::var> result;

    if (auto* mp = getPlayer())
        for (const auto& s : mp->getMidiFileList())
            result.add(s);

    return result;
}

void ScriptingObjects::ScriptedMidiPlayer::reset()
{
    if (hasCurrentSequence())
        getPlayer()->resetCurrentSequence();
}

// Needs a current sequence as well as an undo manager; if either is missing, the call does
// nothing. The same holds for redo.
void ScriptingObjects::ScriptedMidiPlayer::undo()
{
    if (hasCurrentSequence())
        if (auto* um = getPlayer()->getUndoManager())
            um->undo();
}

void ScriptingObjects::ScriptedMidiPlayer::redo()
{
    if (hasCurrentSequence())
        if (auto* um = getPlayer()->getUndoManager())
            um->redo();
}

// True hands the main controller's control undo manager to the player, so sequence edits share one
// history with the other actions recorded there. False passes null and ends that sharing.
void ScriptingObjects::ScriptedMidiPlayer::setUseGlobalUndoManager(bool shouldUse)
{
    if (auto* mp = getPlayer())
        mp->setExternalUndoManager(shouldUse ? mp->getMainController()->getControlUndoManager() : nullptr);
}

void ScriptingObjects::ScriptedMidiPlayer::setSyncToMasterClock(bool shouldSync)
{
    auto* mp = getPlayer();

    if (mp == nullptr)
        return;

    const bool clockOn = mp->getMainController()->getMasterClock().getSyncMode() != MasterClock::SyncMode::Inactive;

    // Switching the sync on is ignored while the master clock is inactive, so a script has to
    // enable the clock first and then call this. Switching it off is passed on in either case.
    if (!shouldSync || clockOn)
        mp->setSyncToMasterClock(shouldSync);
}

// The ratio is stored in the main controller, not in this player, so the setting is not limited to
// the player it is called on.
void ScriptingObjects::ScriptedMidiPlayer::setGlobalPlaybackRatio(double ratio)
{
    if (auto* mp = getPlayer())
        mp->getMainController()->setGlobalMidiPlaybackRatio(ratio);
}

void ScriptingObjects::ScriptedMidiPlayer::setAutomationHandlerConsumesControllerEvents(bool shouldConsume)
{
    if (auto* mp = getPlayer())
        mp->setAutomationHandlerConsumesControllerEvents(shouldConsume);
}

void ScriptingObjects::ScriptedMidiPlayer::connectToMetronome(const juce::String& metronomeId)
{
    auto* mp = getPlayer();
    auto* root = mp != nullptr ? mp->getMainController()->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return;

    // Searches from the main synth chain downwards. An unknown ID, or one that belongs to another
    // kind of processor, is ignored without an error.
    if (auto* m = dynamic_cast<MidiMetronome*>(ProcessorHelpers::findProcessorById(root, metronomeId)))
        m->connectToPlayer(mp);
}

// Creates a new script object for the same processor on each call, so two results are different
// objects that control one player. Without a player it returns an empty var.
juce::var ScriptingObjects::ScriptedMidiPlayer::asMidiProcessor() const
{
    auto* mp = getPlayer();
    return mp != nullptr ? juce::var(new ScriptingMidiProcessor(getScriptProcessor(), mp)) : juce::var();
}

} // namespace runa
