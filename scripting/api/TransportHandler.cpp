/*
 * Connects script functions to tempo, transport, signature, beat, grid and bypass events, and
 * passes clock commands on to the master clock. A registration builds a Callback, which checks the
 * function, and swaps it into a slot; each event except bypass has a synchronous slot directly
 * followed by an asynchronous one. Listener methods store the reported state and hand it to both
 * slots through callBoth(). A synchronous callback runs there and then, while an asynchronous one
 * posts a message that returns through changeCallback() and callAsync(). Slots change under both
 * the audio lock and slotLock, so a reader needs to hold just one of them.
 */
#include "scripting/api/TransportHandler.h"

#include "core/util/TempoSyncer.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/PluginBypassHandler.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace transport_handler_cpp
{

using TH = ScriptingApi::TransportHandler;

// Turns script values into typed arguments: numbers go through VarKind::toInt and flags through a
// bool cast. The sync and function values pass through unconverted, because registration has to
// inspect the original script objects.
struct Wrapper
{
    static TH& self(ApiClass* o) { return *static_cast<TH*>(o); }

    static juce::var setOnTempoChange(ApiClass* o, juce::var sync, juce::var f)
    {
        self(o).setOnTempoChange(sync, f);
        return juce::var::undefined();
    }

    static juce::var setOnTransportChange(ApiClass* o, juce::var sync, juce::var f)
    {
        self(o).setOnTransportChange(sync, f);
        return juce::var::undefined();
    }

    static juce::var setOnSignatureChange(ApiClass* o, juce::var sync, juce::var f)
    {
        self(o).setOnSignatureChange(sync, f);
        return juce::var::undefined();
    }

    static juce::var setOnBeatChange(ApiClass* o, juce::var sync, juce::var f)
    {
        self(o).setOnBeatChange(sync, f);
        return juce::var::undefined();
    }

    static juce::var setOnGridChange(ApiClass* o, juce::var sync, juce::var f)
    {
        self(o).setOnGridChange(sync, f);
        return juce::var::undefined();
    }

    static juce::var setOnBypass(ApiClass* o, juce::var f)
    {
        self(o).setOnBypass(f);
        return juce::var::undefined();
    }

    static juce::var setSyncMode(ApiClass* o, juce::var mode)
    {
        self(o).setSyncMode(VarKind::toInt(mode));
        return juce::var::undefined();
    }

    static juce::var startInternalClock(ApiClass* o, juce::var timestamp)
    {
        self(o).startInternalClock(VarKind::toInt(timestamp));
        return juce::var::undefined();
    }

    static juce::var stopInternalClock(ApiClass* o, juce::var timestamp)
    {
        self(o).stopInternalClock(VarKind::toInt(timestamp));
        return juce::var::undefined();
    }

    static juce::var stopInternalClockOnExternalStop(ApiClass* o, juce::var shouldStop)
    {
        self(o).stopInternalClockOnExternalStop(static_cast<bool>(shouldStop));
        return juce::var::undefined();
    }

    static juce::var setLinkBpmToSyncMode(ApiClass* o, juce::var shouldPrefer)
    {
        self(o).setLinkBpmToSyncMode(static_cast<bool>(shouldPrefer));
        return juce::var::undefined();
    }

    static juce::var setEnableGrid(ApiClass* o, juce::var enabled, juce::var tempoFactor)
    {
        self(o).setEnableGrid(static_cast<bool>(enabled), VarKind::toInt(tempoFactor));
        return juce::var::undefined();
    }

    static juce::var sendGridSyncOnNextCallback(ApiClass* o)
    {
        self(o).sendGridSyncOnNextCallback();
        return juce::var::undefined();
    }

    static juce::var isNonRealtime(ApiClass* o) { return self(o).isNonRealtime(); }
};

// Used in the constructor's initialiser list, where a null processor must yield a null controller
// instead of being dereferenced.
MainController* controllerOf(ProcessorWithScriptingContent* p)
{
    return p != nullptr ? p->getMainController() : nullptr;
}

} // namespace transport_handler_cpp

//==============================================================================
ScriptingApi::TransportHandler::Callback::Callback(TransportHandler& owner, const juce::Identifier& eventName,
                                                   const juce::var& f, bool isSynchronous,
                                                   std::initializer_list<Kind> argumentKinds)
    : synchronous(isSynchronous), numArgs(static_cast<int>(argumentKinds.size())),
      holder(owner.getScriptProcessor(), &owner, f, static_cast<int>(argumentKinds.size()))
{
    // The kinds array has three places, so an event can declare at most three arguments. Entries
    // past numArgs keep their default and are not read.
    std::copy(argumentKinds.begin(), argumentKinds.end(), kinds.begin());

    // Gives the atomics a defined value before fillArguments() can read them.
    for (auto& v : values)
        v.store(0.0);

    holder.registerCallSource(&owner, eventName.toString());

    // A synchronous callback runs on the thread that reports the event, so only an inline function
    // is accepted. Throwing from the constructor means such a callback never comes into existence,
    // and the script gets the error at registration.
    if (synchronous)
    {
        // A value that is not an object, such as a number, becomes a null pointer here and ends in
        // the same error as an ordinary function.
        auto* inlineFunction =
            f.isObject() ? RunaJavascriptEngine::RootObject::FunctionCall::asInlineFunction(f.getObject()) : nullptr;

        if (inlineFunction == nullptr)
            throw juce::String("Must use inline functions for synchronous callback");

        // The count must match exactly: a tempo callback declares one kind, so an inline function
        // with two parameters fails with "Expected 1", while a grid callback needs three.
        if (inlineFunction->getNumParameters() != numArgs)
            throw juce::String("Parameter amount mismatch for callback. Expected ") + juce::String(numArgs);
    }

    if (auto* mc = owner.getMainController())
        setUpdater(mc->getGlobalUIUpdater());

    // Makes the handler the receiver of this callback's posted messages; its changeCallback()
    // finds the matching slot and queues the function.
    addListener(&owner);
    holder.retainFunction();
    holder.setHighPriority(!synchronous);
}

// Values travel as doubles whatever their kind, and the kind restores the script type. With the
// grid's kinds Integer, Integer, Boolean, the stored 3.0, 128.0, 1.0 become 3, 128 and true. The
// caller's array needs room for numArgs entries.
void ScriptingApi::TransportHandler::Callback::fillArguments(juce::var* args) const
{
    for (int i = 0; i < numArgs; ++i)
    {
        const double v = values[static_cast<size_t>(i)].load();

        switch (kinds[static_cast<size_t>(i)])
        {
        case Kind::Number:
            args[i] = v;
            break;
        case Kind::Integer:
            args[i] = static_cast<int>(v);
            break;
        case Kind::Boolean:
            args[i] = v != 0.0;
            break;
        }
    }
}

void ScriptingApi::TransportHandler::Callback::call(double a, double b, double c, bool forceSynchronous)
{
    // Stored before the mode is chosen, because the asynchronous path carries no arguments of its
    // own and reads these values later.
    values[0].store(a);
    values[1].store(b);
    values[2].store(c);

    if (synchronous || forceSynchronous)
    {
        // Room for the largest argument list; numArgs tells the holder how many entries count.
        juce::var args[3];
        fillArguments(args);
        holder.callSync(args, numArgs);
        return;
    }

    postChangeMessage();
}

void ScriptingApi::TransportHandler::Callback::callAsync()
{
    // Reads the values when the message is handled, not when it was posted. Tempo reports of 120,
    // 121 and 122 before that moment therefore lead to a call with 122.
    juce::var args[3];
    fillArguments(args);
    holder.call(args, numArgs);
}

//==============================================================================
ScriptingApi::TransportHandler::TransportHandler(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 6), ControlledObject(transport_handler_cpp::controllerOf(p), true)
{
    using W = transport_handler_cpp::Wrapper;

    // These numbers reach the master clock unchanged through setSyncMode(), so they have to agree
    // with the modes it understands. Their count matches the 6 given to the base class.
    addConstant("Inactive", 0);
    addConstant("ExternalOnly", 1);
    addConstant("InternalOnly", 2);
    addConstant("PreferInternal", 3);
    addConstant("PreferExternal", 4);
    addConstant("SyncInternal", 5);

    addFunction(RUNA_API_NAME("setOnTempoChange"), W::setOnTempoChange);
    addFunction(RUNA_API_NAME("setOnTransportChange"), W::setOnTransportChange);
    addFunction(RUNA_API_NAME("setOnSignatureChange"), W::setOnSignatureChange);
    addFunction(RUNA_API_NAME("setOnBeatChange"), W::setOnBeatChange);
    addFunction(RUNA_API_NAME("setOnGridChange"), W::setOnGridChange);
    addFunction(RUNA_API_NAME("setOnBypass"), W::setOnBypass);
    addFunction(RUNA_API_NAME("setSyncMode"), W::setSyncMode);
    addFunction(RUNA_API_NAME("startInternalClock"), W::startInternalClock);
    addFunction(RUNA_API_NAME("stopInternalClock"), W::stopInternalClock);
    addFunction(RUNA_API_NAME("stopInternalClockOnExternalStop"), W::stopInternalClockOnExternalStop);
    addFunction(RUNA_API_NAME("setLinkBpmToSyncMode"), W::setLinkBpmToSyncMode);
    addFunction(RUNA_API_NAME("setEnableGrid"), W::setEnableGrid);
    addFunction(RUNA_API_NAME("sendGridSyncOnNextCallback"), W::sendGridSyncOnNextCallback);
    addFunction(RUNA_API_NAME("isNonRealtime"), W::isNonRealtime);

    // Only the tempo listener is added up front. Beat and grid updates need a separate
    // subscription, made when a script registers for one of them.
    if (auto* mc = getMainController())
        mc->addTempoListener(this);
}

ScriptingApi::TransportHandler::~TransportHandler()
{
    // Listeners are removed before the slots are emptied, so the handler is detached from its
    // event sources first. Without a controller there is nothing to detach from, but the slots are
    // still cleared.
    if (auto* mc = getMainController())
    {
        mc->getPluginBypassHandler().getBroadcaster().removeListener(this);
        mc->removeTempoListener(this);
        mc->removeMusicalUpdateListener(this);
    }

    // Each old callback comes back as a temporary and is released after replaceCallback() has let
    // go of its locks.
    for (size_t i = 0; i < NumSlots; ++i)
        replaceCallback(i, nullptr);
}

//==============================================================================
std::shared_ptr<ScriptingApi::TransportHandler::Callback>
ScriptingApi::TransportHandler::registerCallback(Slot syncSlot, const juce::Identifier& eventName,
                                                 const juce::var& sync, const juce::var& f, Kinds kinds)
{
    // The pairing relies on the order of the Slot enum. For the grid, syncSlot is 8: a synchronous
    // registration uses slot 8 and checks 9, an asynchronous one uses 9 and checks 8.
    const bool synchronous = ScriptConversions::isSynchronousNotification(sync);
    const auto slot = static_cast<size_t>(synchronous ? syncSlot : syncSlot + 1);
    const auto other = static_cast<size_t>(synchronous ? syncSlot + 1 : syncSlot);

    // Holds the displaced callback until after the swap, so its script function is not released
    // while the audio lock is held.
    std::shared_ptr<Callback> removed;

    // Without this, a function registered again in the other mode would sit in both slots and run
    // twice per event. A different function in the other slot stays, so one event can serve a
    // synchronous and an asynchronous callback together.
    if (auto current = getCallback(other); current != nullptr && current->matches(f))
        removed = replaceCallback(other, nullptr);

    // throws before the slot changes
    auto created = std::make_shared<Callback>(*this, eventName, f, synchronous, kinds);
    // The new callback is also returned, so the caller can deliver the current state through it at
    // once.
    removed = replaceCallback(slot, created);
    return created;
}

std::shared_ptr<ScriptingApi::TransportHandler::Callback> ScriptingApi::TransportHandler::getCallback(size_t slot) const
{
    // Copying a shared_ptr while another thread swaps it is a data race, hence the lock. The copy
    // then keeps the callback alive after the lock is released.
    const juce::SpinLock::ScopedLockType sl(slotLock);
    return callbacks[slot];
}

std::shared_ptr<ScriptingApi::TransportHandler::Callback>
ScriptingApi::TransportHandler::replaceCallback(size_t slot, std::shared_ptr<Callback> c)
{
    // the audio thread reads the slots while it holds the audio lock
    static juce::CriticalSection withoutController;
    auto* mc = getMainController();
    // The audio lock comes first and the spin lock second, so slotLock is held just for the swap
    // and not while waiting for the audio thread. ScopedLock needs some lock object, so the static
    // one steps in when there is no controller.
    const juce::ScopedLock audioLock(mc != nullptr ? mc->getLock() : withoutController);
    const juce::SpinLock::ScopedLockType sl(slotLock);
    // After the swap c owns the previous callback. Returning it leaves its destruction to the
    // caller, outside both locks.
    std::swap(callbacks[slot], c);
    return c;
}

// The new function is called immediately with the last reported tempo, or 120 before any report.
// The forced call makes this first run happen within the registration even for an asynchronous
// callback.
void ScriptingApi::TransportHandler::setOnTempoChange(const juce::var& sync, const juce::var& f)
{
    registerCallback(TempoSync, "onTempoChange", sync, f, {Callback::Kind::Number})->call(tempo.load(), 0.0, 0.0, true);
}

void ScriptingApi::TransportHandler::setOnTransportChange(const juce::var& sync, const juce::var& f)
{
    // As with the tempo, the script learns the present play state at once. The flag is passed as
    // 1.0 or 0.0 and turned back into a bool by its kind.
    registerCallback(TransportSync, "onTransportChange", sync, f, {Callback::Kind::Boolean})
        ->call(playing.load() ? 1.0 : 0.0, 0.0, 0.0, true);
}

void ScriptingApi::TransportHandler::setOnSignatureChange(const juce::var& sync, const juce::var& f)
{
    // The first call delivers the stored signature, 4 and 4 until another one is reported.
    registerCallback(SignatureSync, "onTimeSignatureChange", sync, f,
                     {Callback::Kind::Integer, Callback::Kind::Integer})
        ->call(nominator.load(), denominator.load(), 0.0, true);
}

void ScriptingApi::TransportHandler::setOnBeatChange(const juce::var& sync, const juce::var& f)
{
    if (f.isUndefined())
    {
        subscribeToMusicalUpdates(false);
        return;
    }

    // Unlike tempo, transport and signature, a beat registration makes no initial call; the
    // function first runs when a beat is reported.
    subscribeToMusicalUpdates(true);
    registerCallback(BeatSync, "onBeatChange", sync, f, {Callback::Kind::Integer, Callback::Kind::Boolean});
}

void ScriptingApi::TransportHandler::setOnGridChange(const juce::var& sync, const juce::var& f)
{
    if (f.isUndefined())
    {
        subscribeToMusicalUpdates(false);
        return;
    }

    subscribeToMusicalUpdates(true);
    // The order of the kinds must follow the values onGridChange() passes: index, timestamp, first
    // flag. There is no initial call here either.
    registerCallback(GridSync, "onGridChange", sync, f,
                     {Callback::Kind::Integer, Callback::Kind::Integer, Callback::Kind::Boolean});
}

void ScriptingApi::TransportHandler::setOnBypass(const juce::var& f)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    // Built as asynchronous, so an ordinary function is accepted and no parameter count is
    // checked. The old callback stays in previous until the end of this method.
    auto previous = replaceCallback(
        Bypass, std::make_shared<Callback>(*this, "onBypass", f, false, Kinds{Callback::Kind::Boolean}));

    auto& broadcaster = mc->getPluginBypassHandler().getBroadcaster();
    // Removing first keeps a single listener however often a script registers; otherwise one
    // bypass change would run the callback several times.
    broadcaster.removeListener(this);
    broadcaster.addListener(*this,
                            [](TransportHandler& t, bool isBypassed)
                            {
                                // The slot is looked up at each bypass change, so the listener
                                // follows replacements, and the copy keeps the callback alive
                                // during the call. The forced call runs the function inside the
                                // notification, although it was built as asynchronous.
                                if (auto c = t.getCallback(Bypass))
                                    c->call(isBypassed ? 1.0 : 0.0, 0.0, 0.0, true);
                            });
}

void ScriptingApi::TransportHandler::subscribeToMusicalUpdates(bool shouldSubscribe)
{
    auto* mc = getMainController();

    // The flag makes repeated requests harmless: registering a beat and then a grid callback adds
    // the listener once, as the second request finds it already set.
    if (mc == nullptr || shouldSubscribe == subscribedToMusicalUpdates)
        return;

    subscribedToMusicalUpdates = shouldSubscribe;

    if (shouldSubscribe)
        mc->addMusicalUpdateListener(this);
    else
        mc->removeMusicalUpdateListener(this);
}

//==============================================================================
void ScriptingApi::TransportHandler::setSyncMode(int syncMode)
{
    if (auto* mc = getMainController())
        mc->getMasterClock().setSyncMode(syncMode);
}

void ScriptingApi::TransportHandler::changeInternalClock(int timestamp, bool startPlaying)
{
    auto* mc = getMainController();

    // A false result from changeState() ends the method, so listeners are not told of a change the
    // clock did not report.
    if (mc == nullptr || !mc->getMasterClock().changeState(timestamp, true, startPlaying))
        return;

    // on the audio thread the listeners hear the change within the call
    if (mc->getKillStateHandler().getCurrentThread() == ThreadRole::AudioThread)
        mc->processInternalClockChange(mc->getMasterClock().getBlockSize());
}

void ScriptingApi::TransportHandler::startInternalClock(int timestamp)
{
    changeInternalClock(timestamp, true);
}

void ScriptingApi::TransportHandler::stopInternalClock(int timestamp)
{
    changeInternalClock(timestamp, false);
}

void ScriptingApi::TransportHandler::stopInternalClockOnExternalStop(bool shouldStop)
{
    if (auto* mc = getMainController())
        mc->getMasterClock().setStopInternalClockOnExternalStop(shouldStop);
}

void ScriptingApi::TransportHandler::setLinkBpmToSyncMode(bool shouldPrefer)
{
    if (auto* mc = getMainController())
        mc->getMasterClock().setLinkBpmToSyncMode(shouldPrefer);
}

void ScriptingApi::TransportHandler::setEnableGrid(bool shouldBeEnabled, int tempoFactor)
{
    // Checked before the clock is touched, and also when the grid is being switched off. Both -1
    // and 19 are refused and leave the current grid as it was.
    if (!juce::isPositiveAndBelow(tempoFactor, TempoSyncer::NumTempos))
    {
        reportObjectError(this, "Illegal tempo value. Use 1-18");
        return;
    }

    if (auto* mc = getMainController())
        mc->getMasterClock().setClockGrid(shouldBeEnabled, tempoFactor);
}

void ScriptingApi::TransportHandler::sendGridSyncOnNextCallback()
{
    // Only sets a mark on the master clock; no callback runs from here.
    if (auto* mc = getMainController())
        mc->getMasterClock().setNextGridIsFirst();
}

bool ScriptingApi::TransportHandler::isNonRealtime() const
{
    auto* mc = getMainController();
    // Without a controller the answer is false, as if running in real time.
    return mc != nullptr && mc->isNonRealtime();
}

//==============================================================================
void ScriptingApi::TransportHandler::callBoth(Slot syncSlot, double a, double b, double c)
{
    // The slots are read here without slotLock, which is sound only while the caller holds the
    // audio lock that replaceCallback() also takes. The synchronous callback runs first, then the
    // asynchronous one is posted, and an empty slot is skipped.
    if (auto& s = callbacks[static_cast<size_t>(syncSlot)])
        s->call(a, b, c);

    if (auto& s = callbacks[static_cast<size_t>(syncSlot + 1)])
        s->call(a, b, c);
}

void ScriptingApi::TransportHandler::tempoChanged(double newTempo)
{
    // Stored even when no callback is registered, because a later setOnTempoChange() starts with
    // this value.
    tempo.store(newTempo);
    callBoth(TempoSync, newTempo);
}

void ScriptingApi::TransportHandler::onTransportChange(bool isPlaying, double)
{
    // The stored flag serves the first call of a later registration. The position argument is not
    // used.
    playing.store(isPlaying);
    callBoth(TransportSync, isPlaying ? 1.0 : 0.0);
}

void ScriptingApi::TransportHandler::onBeatChange(int newBeatIndex, bool isNewBar)
{
    beatIndex.store(newBeatIndex);
    newBar.store(isNewBar);
    // The values follow the kinds given in setOnBeatChange(): the index as Integer, the bar flag
    // as Boolean.
    callBoth(BeatSync, newBeatIndex, isNewBar ? 1.0 : 0.0);
}

void ScriptingApi::TransportHandler::onGridChange(int newGridIndex, std::uint16_t timestamp, bool first)
{
    gridIndex.store(newGridIndex);
    gridTimestamp.store(timestamp);
    firstGridEventInPlayback.store(first);
    // The 16-bit timestamp and the index fit a double exactly, so the conversion back to integers
    // loses nothing.
    callBoth(GridSync, newGridIndex, timestamp, first ? 1.0 : 0.0);
}

void ScriptingApi::TransportHandler::onSignatureChange(int numerator, int newDenominator)
{
    // Both parts are stored before the callbacks run, so a registration made after this report
    // begins with the new signature.
    nominator.store(numerator);
    denominator.store(newDenominator);
    callBoth(SignatureSync, numerator, newDenominator);
}

void ScriptingApi::TransportHandler::changeCallback(PooledUIUpdater::Broadcaster* b)
{
    // The broadcaster is matched by address against the slots. A callback that was replaced while
    // its message was pending matches none of them, so its function is not queued any more. The
    // copied pointer keeps a match alive through callAsync().
    for (size_t i = 0; i < NumSlots; ++i)
        if (auto c = getCallback(i); c != nullptr && c.get() == b)
            c->callAsync();
}

} // namespace runa
