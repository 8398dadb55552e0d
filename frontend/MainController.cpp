/*
 * Owns the services of one controller instance and connects them to the host's audio callback.
 * prepareToPlay() turns the host's rate and block size into the processing specs, and
 * processBlockCommon() then renders each block under the audio lock: kill state, events, position
 * and tempo, master chain, fade, MIDI output. Preset loads, oversampler swaps and large preview
 * buffers go through the kill-state handler as jobs aimed at the sample loading thread, and such a
 * job finds the controller through the processor it is handed. State shared with the audio thread
 * is mostly atomic or guarded by the audio lock. Construction and destruction follow the
 * dependencies between the services, so their order matters.
 */
#include "frontend/MainController.h"

#include "core/gui/ComponentTreeHelpers.h"
#include "core/logging/DebugLogger.h"
#include "core/neural/NeuralNetworkRegistry.h"
#include "core/objects/AutoSaver.h"
#include "core/util/WeakListenerList.h"
#include "frontend/CodeHandler.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/CustomFontRegistry.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/MacroSettings.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/PluginBypassHandler.h"
#include "frontend/ProcessorChangeHandler.h"
#include "frontend/SampleManager.h"
#include "frontend/UserPresetHandler.h"
#include "markdown/MarkdownContentProcessor.h"
#include "markdown/ProjectDocDatabaseHolder.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/modulators/GlobalModulator.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/presets/ModuleStateManager.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"
#include "ui/data/RunaRLottieManager.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>

namespace runa
{

namespace maincontroller_detail
{
// The controller constructed last. A destructor clears it only while it still points to itself, so
// destroying an older instance leaves a newer one in place.
std::atomic<MainController*> currentController{nullptr};

// how long an offline block waits for the audio lock at most
constexpr double maxOfflineLockWaitMs = 5000.0;

/** Tries the lock in 1 ms steps until it is taken or the time is up. */
bool waitForLockOffline(juce::CriticalSection& lock)
{
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + maxOfflineLockWaitMs;

    while (juce::Time::getMillisecondCounterHiRes() < giveUp)
    {
        // Sleeps before the first try, since the caller has just failed to enter the lock itself.
        juce::Thread::sleep(1);

        if (lock.tryEnter())
            return true;
    }

    // On false the lock is not held, so the caller must not exit it.
    return false;
}

// Process-wide, so all controllers report the same device type.
std::atomic<int> currentDeviceType{static_cast<int>(MainController::DeviceType::Desktop)};

// Built on first use, which is in the controller's constructor, so the audio thread later finds
// the identifier ready.
const juce::Identifier& getIsPlayingId()
{
    static const juce::Identifier id("isPlaying");
    return id;
}

const juce::Identifier& getPpqPositionId()
{
    static const juce::Identifier id("ppqPosition");
    return id;
}

const char* getSuspensionDescription(MainController::ScopedDispatchSuspension::Reason r) noexcept
{
    return r == MainController::ScopedDispatchSuspension::Reason::ProcessorChange ? "processor added / removed"
                                                                                  : "reset main controller";
}
} // namespace maincontroller_detail

MainController::ScopedDispatchSuspension::ScopedDispatchSuspension(MainController& mc, Reason reason)
    : suspender(mc.getRootDispatcher(), dispatch::State::Suspended,
                dispatch::CharPtr(maincontroller_detail::getSuspensionDescription(reason)))
{
}

MainController::BufferPreviewListener::~BufferPreviewListener() = default;

// The initialiser list hands members on to others: rootDispatcher takes the address of
// globalUIUpdater, processorHandler takes rootDispatcher, eventIdHandler takes masterEventBuffer.
// C++ initialises members in the order of their declaration in the class, not in the order written
// here, so moving a declaration can break these links.
MainController::MainController()
    : rootDispatcher(&globalUIUpdater), processorHandler(rootDispatcher), customAutomationSourceManager(rootDispatcher),
      controlUndoManager(UndoManagerUnits, UndoManagerTransactions), eventIdHandler(masterEventBuffer),
      updateDispatcher(this), hostBlockRenderer(*this), secondaryUndoManager(UndoManagerUnits, UndoManagerTransactions)
{
    // node constructors record their properties while any controller lives
    weavenet::NodePropertyRegistry::acquireShared();

    // ring buffers that modules make before any node exists get their property objects too
    SimpleRingBuffer::setPropertyObjectFactory(weavenet::data::createRingBufferPropertyObject);

    // the audio thread sends it: delivered on the updater's clock, no message posted
    blocksizeBroadcaster.enableLockFreeUpdate(&globalUIUpdater);
    nonRealtimeBroadcaster.enableLockFreeUpdate(&globalUIUpdater);

    // notifyPositionChange() compares each new position with this one, so the first block needs a
    // defined, stopped state to compare with.
    lastPosition.resetToDefault();

    // Both properties exist from here on: setHostTransport() reads the playing state before it
    // writes it, and later updates replace values instead of adding entries.
    hostInfo = new juce::DynamicObject();
    hostInfo->setProperty(maincontroller_detail::getIsPlayingId(), false);
    hostInfo->setProperty(maincontroller_detail::getPpqPositionId(), 0.0);

    globalLookSwap = std::make_unique<GlobalLookSwap>(*this);
    pluginBypassHandler = std::make_unique<PluginBypassHandler>(this);
    pluginBypassHandler->start();
    codeHandler = std::make_unique<CodeHandler>(*this);
    lockFreeDispatcher = std::make_unique<LockFreeDispatcher>(*this);
    moduleStateManager = std::make_unique<ModuleStateManager>(this);
    userPresetHandler = std::make_unique<UserPresetHandler>(*this);
    processorChangeHandler = std::make_unique<ProcessorChangeHandler>(*this);
    moduleChangeScheduler = std::make_unique<ModuleChangeScheduler>(*this);

    // the kill-state handler takes the loading thread's id, so the sample
    // manager (and its thread) comes first
    sampleManager = std::make_unique<SampleManager>(*this);

    // its pools and folders come from the sample manager's file handler
    expansionHandler = std::make_unique<ExpansionHandler>(this);
    macroSettings = std::make_unique<MacroSettings>(*this);
    killStateHandler = std::make_unique<KillStateHandler>(*this);

    javascriptThreadPool = std::make_unique<JavascriptThreadPool>(this);
    neuralNetworks = std::make_unique<NeuralNetworkRegistry>();
    // Started only after the network registry exists, so work on the script thread finds it in
    // place.
    javascriptThreadPool->startThread(juce::Thread::Priority::high);
    // A thread has an id only once it has been started, so this must follow startThread().
    killStateHandler->setScriptingThread(javascriptThreadPool->getThreadId());

    // its locks ask the kill-state handler for their owners
    midiAutomationHandler = std::make_unique<MidiControllerAutomationHandler>(this);

    autoSaver = std::make_unique<AutoSaver>(this);
    debugLogger = std::make_unique<DebugLogger>(this);
    fontRegistry = std::make_unique<CustomFontRegistry>();

    // Published after the services above exist, so getCurrentMainController() does not hand out a
    // controller whose service pointers are still null.
    maincontroller_detail::currentController.store(this);

    // MIDI learn, MPE, then the module states
    if (auto* manager = dynamic_cast<UserPresetStateManager*>(midiAutomationHandler.get()))
        userPresetHandler->addStateManager(manager);

    // A handler that does not implement UserPresetStateManager gives null in the cast and is left
    // out.
    if (auto* manager = dynamic_cast<UserPresetStateManager*>(&midiAutomationHandler->getMPEData()))
        userPresetHandler->addStateManager(manager);

    userPresetHandler->addStateManager(moduleStateManager.get());

    // resetController() and compileAllScripts() clear this object rather than replace it, so
    // references held elsewhere keep seeing the current globals.
    globalVariableObject = new juce::DynamicObject();

    // edits within half a second form one undo step
    startTimer(500);
}

// Made by the first call without a lock, so that call must not race with another one; later calls
// return the same manager.
juce::ApplicationCommandManager& MainController::getCommandManager()
{
    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();

    return *commandManager;
}

// Each service goes only after those that still call it. A new service that others reach needs its
// own place in this sequence, because members not reset by hand are destroyed afterwards in
// reverse order of declaration.
MainController::~MainController()
{
    // Stopped while the object is still whole, so timerCallback() cannot run on members that are
    // being torn down.
    stopTimer();

    // no script job runs while the services go
    javascriptThreadPool->clearAllJobs(true);

    // the global scripted look takes the thread pool's lock as it goes; the
    // framework-wide look is not replaced any more
    globalLookSwap->cancelPendingUpdate();
    // Calls the base class directly, because the version in this class would also set off a swap
    // of the framework-wide look.
    GlobalScriptCompileBroadcaster::setCurrentScriptLookAndFeel(nullptr);

    // A plain store of null would wipe out a controller made after this one. The exchange writes
    // the value it found into expected when it fails, hence the local variable.
    MainController* expected = this;
    maincontroller_detail::currentController.compare_exchange_strong(expected, nullptr);

    // its offline renderer uses the services below
    debugLogger.reset();

    // The hooks run while the sample manager, the handlers and the locks still exist; the script
    // jobs and the debug logger are already gone.
    notifyShutdownToRegisteredObjects();

    // the loading thread uses the other services: it ends first
    sampleManager->stopLoadingThread();

    // Installation jobs ran on the loading thread, which has ended. The
    // expansions are file handlers beside the sample manager's own; they go
    // while it still exists.
    expansionHandler.reset();
    sampleManager.reset();

    // removed modules still waiting for deletion go while every service lives
    // (their destructors reach the macro settings and may hand over children)
    moduleChangeScheduler->deletePendingModules();
    moduleChangeScheduler.reset();
    midiAutomationHandler.reset();
    userPresetHandler.reset();
    moduleStateManager.reset();
    // the dispatcher's timer reads the kill state; it goes first
    lockFreeDispatcher.reset();
    killStateHandler.reset();

    // discarded jobs may still own modules, whose destructors reach it
    macroSettings.reset();

    // a pending oversampler swap ran or was discarded with the jobs above
    oversampler.reset();

    // Balances acquireShared() in the constructor.
    weavenet::NodePropertyRegistry::releaseShared();
}

void MainController::notifyShutdownToRegisteredObjects()
{
    // a hook may delete registered objects, so the walk runs over a copy
    const auto objects = registeredObjects;

    for (const auto& ref : objects)
    {
        // An object deleted by an earlier hook reads as null here and is skipped.
        if (auto* o = ref.get())
        {
            // its destructor must not reach back into this controller
            o->registered = false;
            o->onControllerDestroyed();
        }
    }

    registeredObjects.clear();
}

void MainController::timerCallback()
{
    // The ticks run on a fixed 500 ms grid and do not restart with an edit: edits at 100 and 400
    // ms are undone together, edits at 400 and 600 ms separately.
    controlUndoManager.beginNewTransaction();
}

MainController* MainController::getCurrentMainController() noexcept
{
    return maincontroller_detail::currentController.load();
}

// Adds without looking for an existing entry, which is why unregisterControlledObject() goes
// through the whole list instead of stopping at the first match.
void MainController::registerControlledObject(ControlledObject* object)
{
    if (object != nullptr)
        registeredObjects.add(object);
}

void MainController::unregisterControlledObject(ControlledObject* object)
{
    // Backwards, so that removing entry i does not shift the entries still to be visited.
    for (int i = registeredObjects.size(); --i >= 0;)
        if (registeredObjects.getReference(i).get() == object)
            registeredObjects.remove(i);
}

juce::CriticalSection& MainController::getLock() noexcept
{
    // The logger is null early in the constructor and after the destructor has reset it, and the
    // lock may be asked for at both times.
    if (debugLogger != nullptr && debugLogger->isLogging())
        debugLogger->checkPriorityInversion(audioLock);

    return audioLock;
}

// Leaves the lookup to the lock-order check; getLockUnchecked() maps the type to its lock without
// one.
juce::CriticalSection& MainController::getLockChecked(LockHelpers::Type t)
{
    return LockHelpers::checkLockOrder(this, t);
}

// The script and sample locks are borrowed from the thread pool and the sample manager, so the
// reference is valid only as long as those services live.
juce::CriticalSection& MainController::getLockUnchecked(LockHelpers::Type t) noexcept
{
    switch (t)
    {
    case LockHelpers::Type::ScriptLock:
        return javascriptThreadPool->getScriptLock();
    case LockHelpers::Type::SampleLock:
        return sampleManager->getSampleLock();
    case LockHelpers::Type::IteratorLock:
        return iteratorLock;
    case LockHelpers::Type::AudioLock:
        return audioLock;
    case LockHelpers::Type::MessageLock:
    case LockHelpers::Type::numLockTypes:
    default:
        break;
    }

    // The message lock is no critical section of this class. Its callers get a valid reference
    // that guards nothing shared with the message thread.
    static juce::CriticalSection unusedLock;
    return unusedLock;
}

// The change flag is set in either case. With killVoices the voices are killed at once, and the
// job does nothing itself: it is there so that the kill-state handler goes through its cycle for
// the chain.
void MainController::notifyEnvelopesChanged(bool killVoices)
{
    pendingChange.store(true);

    if (!killVoices)
        return;

    if (auto* chain = getMainSynthChain())
    {
        chain->killAllVoices();
        killStateHandler->killVoicesAndCall(
            chain, [](Processor*) { return SafeFunctionCall::done; }, ThreadRole::SampleLoadingThread);
    }
}

void MainController::setAudioProcessingSuspended(bool shouldBeSuspended)
{
    // a block renders under the audio lock: once we have it, none is running
    const juce::ScopedLock sl(audioLock);
    audioProcessingSuspended.store(shouldBeSuspended);
}

// Load and store are two steps, not one atomic addition, so calls must not overlap. For example,
// 480 samples at 48000 Hz add 0.01 seconds.
void MainController::advanceUptime(int numSamples, double sampleRate) noexcept
{
    if (sampleRate > 0.0 && numSamples > 0)
        uptime.store(uptime.load() + static_cast<double>(numSamples) / sampleRate);
}

// Runs f on each living listener in list order. The lock also keeps other threads from changing
// the list during the walk; when it is refused, nobody is told.
template <typename Fn>
void MainController::callTempoListeners(Fn&& f)
{
    // the audio thread already owns it while a block renders: nothing is taken
    const LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    // by index: a listener may add or remove listeners while it is told
    for (int i = 0; i < tempoListeners.size(); ++i)
        if (auto* l = tempoListeners.getReference(i).get())
            f(*l);
}

// Stores the position on each call but tells the listeners only when playback starts or stops, so
// the old state has to be read before it is overwritten.
void MainController::setHostTransport(bool isPlaying, double ppqPosition)
{
    const bool wasPlaying = static_cast<bool>(hostInfo->getProperty(maincontroller_detail::getIsPlayingId()));

    hostInfo->setProperty(maincontroller_detail::getIsPlayingId(), isPlaying);
    hostInfo->setProperty(maincontroller_detail::getPpqPositionId(), ppqPosition);

    if (wasPlaying != isPlaying)
        callTempoListeners([isPlaying, ppqPosition](TempoListener& l) { l.onTransportChange(isPlaying, ppqPosition); });
}

// Both numbers are stored before the comparison, so a change from 4/4 to 3/8 gives one call with
// (3, 8) and not one for each number.
void MainController::setHostTimeSignature(int numerator, int denominator)
{
    const int oldNumerator = signatureNumerator.exchange(numerator);
    const int oldDenominator = signatureDenominator.exchange(denominator);

    if (oldNumerator != numerator || oldDenominator != denominator)
        callTempoListeners([numerator, denominator](TempoListener& l) { l.onSignatureChange(numerator, denominator); });
}

void MainController::setBpm(double newTempo)
{
    // exchange() returns the previous tempo, which makes storing and comparing one atomic step: if
    // two threads set the same new tempo, only one of them tells the listeners.
    if (currentTempo.exchange(newTempo) != newTempo)
        callTempoListeners([newTempo](TempoListener& l) { l.tempoChanged(newTempo); });
}

// Also brings the listener up to date at once with tempo, signature and transport, in that order.
// A listener already in the list is not added again but still gets these three calls.
void MainController::addTempoListener(TempoListener* listener)
{
    if (listener == nullptr)
        return;

    bool isPlaying = false;
    double ppqPosition = 0.0;

    {
        const LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);

        if (sl.isRefused())
            return;

        bool listed = false;

        // dead entries go when the list is next changed
        for (int i = tempoListeners.size(); --i >= 0;)
        {
            auto* l = tempoListeners.getReference(i).get();

            if (l == nullptr)
                tempoListeners.remove(i);

            // No early exit, so that the walk reaches all dead entries. A dead one cannot count as
            // listed, because listener is not null here.
            listed |= l == listener;
        }

        if (!listed)
            tempoListeners.add(listener);

        // the block writes the transport under this lock
        isPlaying = static_cast<bool>(hostInfo->getProperty(maincontroller_detail::getIsPlayingId()));
        ppqPosition = static_cast<double>(hostInfo->getProperty(maincontroller_detail::getPpqPositionId()));
    }

    // outside the lock, so the audio thread never waits for a listener
    const auto bpm = currentTempo.load();
    // As long as no positive tempo is known the listener gets 120 BPM, the fallback that
    // getSamplesPerQuarter() uses as well.
    listener->tempoChanged(bpm > 0.0 ? bpm : 120.0);
    listener->onSignatureChange(signatureNumerator.load(), signatureDenominator.load());
    listener->onTransportChange(isPlaying, ppqPosition);
}

// callTempoListeners() walks the list under the same lock, so once the entry is gone no other
// thread is in the middle of that walk with this listener. Dead entries go along the way.
void MainController::removeTempoListener(TempoListener* listener)
{
    const LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    for (int i = tempoListeners.size(); --i >= 0;)
    {
        auto* l = tempoListeners.getReference(i).get();

        if (l == nullptr || l == listener)
            tempoListeners.remove(i);
    }
}

void MainController::setCurrentDeviceType(DeviceType t) noexcept
{
    maincontroller_detail::currentDeviceType.store(static_cast<int>(t));
}

MainController::DeviceType MainController::getCurrentDeviceType() noexcept
{
    return static_cast<DeviceType>(maincontroller_detail::currentDeviceType.load());
}

void MainController::resetDeviceType() noexcept
{
    setCurrentDeviceType(DeviceType::Desktop);
}

// The table is indexed by the enum's integer value and -1 stands for the current device: 2 gives
// "iPadAUv3", 5 gives an empty string. A new device type needs its name at the matching position
// and the count of 5 raised here and in fileNameHasDeviceType().
juce::String MainController::getDeviceTypeName(int deviceType)
{
    static const char* const names[] = {"Desktop", "iPad", "iPadAUv3", "iPhone", "iPhoneAUv3"};

    if (deviceType == -1)
        deviceType = static_cast<int>(getCurrentDeviceType());

    return juce::isPositiveAndBelow(deviceType, 5) ? juce::String(names[deviceType]) : juce::String();
}

juce::Rectangle<int> MainController::getDefaultDeviceBounds()
{
    switch (getCurrentDeviceType())
    {
    case DeviceType::Desktop:
    case DeviceType::iPad:
        return {0, 0, 1024, 768};
    case DeviceType::iPadAUv3:
        return {0, 0, 1024, 335};
    case DeviceType::iPhone:
        return {0, 0, 568, 320};
    case DeviceType::iPhoneAUv3:
        return {0, 0, 568, 172};
    default:
        return {};
    }
}

// A case-sensitive search anywhere in the name without its extension. It does not tell which type
// was found: "Main_iPhoneAUv3" already matches at "iPhone".
bool MainController::fileNameHasDeviceType(const juce::File& f)
{
    const auto name = f.getFileNameWithoutExtension();

    for (int t = 0; t < 5; ++t)
        if (name.contains(getDeviceTypeName(t)))
            return true;

    return false;
}

bool MainController::isMemoryLimitedDevice() noexcept
{
    const auto t = getCurrentDeviceType();
    return t == DeviceType::iPadAUv3 || t == DeviceType::iPhoneAUv3;
}

// A memory-limited device overrides the user's setting. The setting acts as a divisor of which
// only 2, 4 and 8 count; 3, for example, gives 1.0.
float MainController::getVoiceAmountMultiplier() const noexcept
{
    if (isMemoryLimitedDevice())
        return 0.25f;

    switch (voiceAmountSetting.load())
    {
    case 2:
        return 0.5f;
    case 4:
        return 0.25f;
    case 8:
        return 0.125f;
    default:
        return 1.0f;
    }
}

// Hands target the connections that exist at this moment: first the global cables, then one for
// each neural network. Later changes reach registered hosts through sendRuntimeTargetChange().
void MainController::connectToRuntimeTargets(
    const std::function<void(bool add, const runtime_target::connection&)>& target, bool add)
{
    if (!target)
        return;

    // The cast gives null both for a missing routing manager and for one that is no source list;
    // either way the cables are skipped.
    if (auto* cables = dynamic_cast<runtime_target::source_list*>(getGlobalRoutingManager()))
        cables->forEachConnection([&](const runtime_target::connection& c) { target(add, c); });

    for (const auto& id : neuralNetworks->getIdList())
        if (auto n = neuralNetworks->getOrCreate(juce::Identifier(id)))
            target(add, n->createConnection());
}

// A known key gets its function replaced in place, so there is one entry per key and
// removeRuntimeTargetHost() may stop at the first match.
void MainController::addRuntimeTargetHost(const void* key, RuntimeTargetHost host)
{
    if (key == nullptr || !host)
        return;

    const juce::ScopedLock sl(runtimeHostLock);

    for (auto& h : runtimeHosts)
    {
        if (h.first == key)
        {
            h.second = std::move(host);
            return;
        }
    }

    runtimeHosts.emplace_back(key, std::move(host));
}

void MainController::removeRuntimeTargetHost(const void* key)
{
    const juce::ScopedLock sl(runtimeHostLock);

    for (auto it = runtimeHosts.begin(); it != runtimeHosts.end(); ++it)
    {
        if (it->first == key)
        {
            runtimeHosts.erase(it);
            return;
        }
    }
}

void MainController::sendRuntimeTargetChange(bool add, const runtime_target::connection& c)
{
    // hosts are called under the lock so a host removed elsewhere is never called late;
    // a host may remove itself or another host from inside its call
    const juce::ScopedLock sl(runtimeHostLock);

    for (size_t i = 0; i < runtimeHosts.size(); ++i)
    {
        // Key and function are copied because the call may erase this very entry, which would
        // otherwise destroy the function while it runs.
        const auto key = runtimeHosts[i].first;
        auto host = runtimeHosts[i].second;
        host(add, c);

        // After a removal the next entry has moved to index i. With hosts A, B, C, if A removes
        // itself, B is at 0 and must be visited there. At i == 0 the unsigned index wraps round
        // and the loop's ++i brings it back to 0. A host that removes an earlier one is covered
        // too, since its own key has then moved down.
        if (i >= runtimeHosts.size() || runtimeHosts[i].first != key)
            --i;
    }
}

// Called by more than the host: preset loads, resets, a new maximum block size and the oversampler
// job run it again with the stored host values. Values from before the host's first call are
// rejected, so these callers need no check of their own.
void MainController::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // Written as a negated comparison so that NaN is rejected too; sampleRate <= 0.0 would let it
    // through.
    if (!(sampleRate > 0.0) || samplesPerBlock < 1)
        return;

    const double previousRate = processingSampleRate.load();
    const int previousSize = processingBufferSize.load();
    const int factor = oversamplingFactor.load();

    hostSampleRate.store(sampleRate);
    hostBlockSize.store(samplesPerBlock);

    // With a host block of 1024, a maximum of 512 and factor 2 the engine is prepared for 512 * 2
    // = 1024 samples at twice the host rate. processBlockCommon() compares each block with this
    // size.
    const int bufferSize = juce::jmin(samplesPerBlock, maximumBlockSize.load()) * factor;
    const double rate = sampleRate * factor;
    processingBufferSize.store(bufferSize);
    processingSampleRate.store(rate);

    // Keeps the pointer to the setting, not its value: updatePosition() loads the current value on
    // each block without looking the setting up again.
    if (auto* setting = getGlobalTempoSetting())
        tempoOverride.store(setting);

    // Null when the concrete controller is no AudioProcessor; getHostPlayHead() then answers null.
    // With the cast done here, the audio thread only loads a pointer.
    hostProcessor.store(dynamic_cast<juce::AudioProcessor*>(this));

    auto* chain = getMainSynthChain();

    if (chain != nullptr)
    {
        refreshOversampling(chain->getMatrix().getNumSourceChannels(), true);
        chain->getMatrix().setNumDestinationChannels(2, juce::dontSendNotification);
    }
    else
    {
        refreshOversampling(juce::jmax(2, multiChannelBuffer.getNumChannels()), true);
    }

    // a new oversampler that went in at once has prepared everything again
    if (oversamplingFactor.load() != factor)
        return;

    // Synchronous and ahead of the chain, so the listeners know the new specs by the time the
    // modules are prepared.
    specBroadcaster.sendMessage(juce::sendNotificationSync, rate, bufferSize);

    if (chain != nullptr)
        chain->prepareToPlay(rate, bufferSize);

    {
        // a refused lock (the caller breaks the lock order) skips the work:
        // the block path then keeps an unprepared oversampler silent
        const LockHelpers::SafeLock itLock(this, LockHelpers::Type::IteratorLock, chain != nullptr);

        if (!itLock.isRefused())
        {
            const LockHelpers::SafeLock audio(this, LockHelpers::Type::AudioLock);

            if (!audio.isRefused())
            {
                if (chain != nullptr)
                    chain->setLive(true);

                // initProcessing() takes the number of samples before upsampling, so this is the
                // host's block size and not the enlarged one. Storing it afterwards marks the
                // oversampler as ready for renderMasterChain().
                if (oversampler != nullptr)
                {
                    oversampler->initProcessing(static_cast<size_t>(samplesPerBlock));
                    oversamplerBlockSize.store(samplesPerBlock);
                }
            }
        }
    }

    if (previousRate != rate || previousSize != bufferSize)
        codeHandler->postConsoleMessage("New Buffer Specifications: Samplerate: " + juce::String(rate) +
                                            ", Buffersize: " + juce::String(bufferSize),
                                        0, chain);

    masterClock.prepareToPlay(rate, bufferSize);
}

// Doubles from 1 until the truncated ratio is reached or the maximum stops it, so the result is a
// power of two. With enough headroom a ratio of 3, such as 132300 to 44100, gives 4. A minimum
// rate at or below the host rate gives 1, as do rates that are not positive.
int MainController::getOversamplingFactorFor(double minRate, double hostRate) noexcept
{
    if (!(hostRate > 0.0) || !(minRate > 0.0))
        return 1;

    const int ratio = static_cast<int>(minRate / hostRate);
    int factor = 1;

    while (factor < ratio && factor < MaximumOversamplingFactor)
        factor *= 2;

    return factor;
}

// Compares the installed oversampler with what rates and channels call for and queues a job only
// if they differ, so repeated calls cost little. A processing size of 0 means that prepareToPlay()
// has not yet supplied host values.
void MainController::refreshOversampling(int numChannels, bool resizeBuffer)
{
    if (processingBufferSize.load() <= 0)
        return;

    if (resizeBuffer)
        updateMultiChannelBuffer(numChannels);

    const int newFactor = getOversamplingFactorFor(minimumSampleRate.load(), hostSampleRate.load());
    // Read after the resize: if that was refused, the oversampler has to fit the channels the
    // buffer really has.
    const int bufferChannels = juce::jmax(1, multiChannelBuffer.getNumChannels());

    // the loading thread may be swapping the oversampler: its channel count is kept apart
    const int oversamplerChannelCount = oversamplerChannels.load();
    // Without an oversampler the stored count is 0, and a change of channels then needs no
    // rebuild.
    const bool channelsDiffer = oversamplerChannelCount > 0 && oversamplerChannelCount != bufferChannels;

    if (newFactor == oversamplingFactor.load() && !channelsDiffer)
        return;

    // Captures only plain numbers and takes the controller from the processor, since the job may
    // run later and on another thread.
    auto job = [newFactor, bufferChannels](Processor* p)
    {
        auto& mc = *p->getMainController();
        std::unique_ptr<juce::dsp::Oversampling<float>> newOversampler;

        if (newFactor > 1)
        {
            // The second argument is the number of doubling stages, hence the logarithm: factor 2
            // needs 1 stage, 4 needs 2, 8 needs 3. The last two arguments ask for maximum quality
            // and no rounding of the latency to whole samples.
            newOversampler = std::make_unique<juce::dsp::Oversampling<float>>(
                static_cast<size_t>(bufferChannels), static_cast<size_t>(std::log2(newFactor)),
                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        }

        {
            // Only the swap and the counters are done under the lock; the filters are built before
            // it and freed after it, so the audio thread is held up briefly. If the lock is
            // refused, the old oversampler and its factor stay together.
            const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);

            if (sl.isRefused())
                return SafeFunctionCall::done;

            std::swap(mc.oversampler, newOversampler);
            // Zero marks the new oversampler as unprepared: renderMasterChain() stays silent with
            // it until prepareToPlay() has stored a size.
            mc.oversamplerBlockSize.store(0);
            mc.oversamplerChannels.store(mc.oversampler != nullptr ? bufferChannels : 0);
            mc.oversamplingFactor.store(newFactor);
        }

        // Prepares everything again with the new factor. The nested call of refreshOversampling()
        // normally finds factor and channels matching, so no further job follows.
        mc.prepareToPlay(mc.hostSampleRate.load(), mc.hostBlockSize.load());
        mc.allNotesOff(false);

        // the old one goes here, off the audio thread
        newOversampler.reset();
        return SafeFunctionCall::done;
    };

    // The job is tied to the main chain; without one the installed factor stays in use.
    if (auto* chain = getMainSynthChain())
        killStateHandler->killVoicesAndCall(chain, job, ThreadRole::SampleLoadingThread);
}

void MainController::setMaximumBlockSize(int newMaximumBlockSize)
{
    if (newMaximumBlockSize == maximumBlockSize.load())
        return;

    maximumBlockSize.store(juce::jlimit(MinimumMaximumBlockSize, DefaultMaximumBlockSize, newMaximumBlockSize));

    if (hostBlockSize.load() > 0)
        prepareToPlay(hostSampleRate.load(), hostBlockSize.load());
}

// Returns true only if this call asks for a different oversampler. Before the first
// prepareToPlay() the minimum is just stored, the result is false, and the later prepare picks the
// value up.
bool MainController::setMinimumSampleRate(double newMinimumSampleRate)
{
    minimumSampleRate.store(juce::jlimit(1.0, MaximumMinimumSampleRate, newMinimumSampleRate));

    if (processingBufferSize.load() <= 0)
        return false;

    const int newFactor = getOversamplingFactorFor(minimumSampleRate.load(), hostSampleRate.load());
    const int bufferChannels = juce::jmax(1, multiChannelBuffer.getNumChannels());
    // the loading thread may be swapping the oversampler: its channel count is kept apart
    const int oversamplerChannelCount = oversamplerChannels.load();
    const bool channelsDiffer = oversamplerChannelCount > 0 && oversamplerChannelCount != bufferChannels;
    // Decided before refreshOversampling(), because the new oversampler may go in at once and the
    // comparison would then find no difference.
    const bool changes = newFactor != oversamplingFactor.load() || channelsDiffer;

    refreshOversampling(bufferChannels, false);
    return changes && getMainSynthChain() != nullptr;
}

// The flags of setSize() keep the old samples, clear the added space and reuse the allocation when
// it is large enough.
void MainController::updateMultiChannelBuffer(int numChannels)
{
    const int numSamples = processingBufferSize.load();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    const LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);

    // skipped when refused: the block path renders no more samples than it holds
    if (!sl.isRefused())
        multiChannelBuffer.setSize(numChannels, numSamples, true, true, true);
}

//==============================================================================
// Block processing.

namespace maincontroller_detail
{
// Missing optional values get a neutral default: 120 BPM, 4/4 and position 0, so the code behind
// it need not test for absent fields.
juce::AudioPlayHead::CurrentPositionInfo toCurrentPositionInfo(const juce::AudioPlayHead::PositionInfo& p)
{
    juce::AudioPlayHead::CurrentPositionInfo r;
    r.resetToDefault();
    r.bpm = p.getBpm().orFallback(120.0);

    if (auto sig = p.getTimeSignature())
    {
        r.timeSigNumerator = sig->numerator;
        r.timeSigDenominator = sig->denominator;
    }

    r.timeInSamples = p.getTimeInSamples().orFallback(0);
    r.timeInSeconds = p.getTimeInSeconds().orFallback(0.0);
    r.editOriginTime = p.getEditOriginTime().orFallback(0.0);
    r.ppqPosition = p.getPpqPosition().orFallback(0.0);
    r.ppqPositionOfLastBarStart = p.getPpqPositionOfLastBarStart().orFallback(0.0);

    if (auto fr = p.getFrameRate())
        r.frameRate = *fr;

    r.isPlaying = p.getIsPlaying();
    r.isRecording = p.getIsRecording();

    if (auto loop = p.getLoopPoints())
    {
        r.ppqLoopStart = loop->ppqStart;
        r.ppqLoopEnd = loop->ppqEnd;
    }

    r.isLooping = p.getIsLooping();
    return r;
}

// The length of a quarter note in samples: 48000 * 60 / 120 = 24000. A tempo of zero or less
// counts as 120, so there is no division by zero.
double getSamplesPerQuarter(double bpm, double sampleRate) noexcept
{
    return sampleRate * 60.0 / (bpm > 0.0 ? bpm : 120.0);
}

/** A linear gain ramp over every channel of the block. */
void applyFade(juce::AudioBuffer<float>& b, bool fadeOut) noexcept
{
    const int n = b.getNumSamples();

    for (int c = 0; c < b.getNumChannels(); ++c)
        b.applyGainRamp(c, 0, n, fadeOut ? 1.0f : 0.0f, fadeOut ? 0.0f : 1.0f);
}
} // namespace maincontroller_detail

// Asked anew each time and not cached, because the play head belongs to the host and may change
// between callbacks. Null until prepareToPlay() has stored the host processor.
juce::AudioPlayHead* MainController::getHostPlayHead()
{
    if (auto* p = hostProcessor.load())
        return p->getPlayHead();

    return nullptr;
}

// Both tests are needed: the flag says that a block is rendering, the id that it renders on the
// calling thread. Another thread asking in the meantime gets false.
bool MainController::isInsideAudioRendering() const noexcept
{
    return audioThreadInside.load() && audioThreadId.load() == juce::Thread::getCurrentThreadId();
}

// Renders one block in place. Each early return clears the MIDI buffer, and the audio if there is
// any, so the host's input does not pass through unprocessed. Once the audio lock is held there is
// no early return, because thread marks, lock owner and lock must be restored at the end; an exit
// added there has to do the same.
void MainController::processBlockCommon(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // stamped on every block, so a listener added while the host plays sees
    // a fresh time
    pluginBypassHandler->noteBlockProcessed();

    auto& ksh = *killStateHandler;

    // offline, the block waits for a restore that keeps the engine silent:
    // how long the restore takes must not change the render
    const bool offlineBlock = nonRealtime.load() && !ksh.isExportThread();

    if (offlineBlock)
        ksh.waitForRestoreBeforeOfflineBlock();

    // a host state restore swaps the tree: the block is silent (an effect's
    // input must not come out unprocessed)
    if (ksh.isRestoringState())
    {
        buffer.clear();
        midiMessages.clear();
        return;
    }

    // the activity light of the interface reads and clears it
    if (!midiMessages.isEmpty())
        midiInputFlag.store(true, std::memory_order_relaxed);

    const int numSamples = buffer.getNumSamples();

    // a host flushing parameters: no kill-state step is spent on it (a fade
    // would be lost) and nothing renders
    if (numSamples <= 0)
    {
        midiMessages.clear();
        return;
    }

    // the one step that may wait, once per change of the mode
    sampleManager->applyNonRealtimeChange();
    auto& logger = *debugLogger;

    // Lives until the function returns, so the early returns below are measured as well.
    const DebugLogger::PerformanceScope performanceScope(DebugLogger::Location::MainRenderCallback,
                                                         getMainSynthChain());
    logger.logAudioCallback(processingSampleRate.load(), numSamples);

    // Flushes denormal numbers to zero for the rest of the callback; decaying tails would
    // otherwise reach them and slow the processor down.
    const juce::ScopedNoDenormals noDenormals;

    if (logger.isLogging())
        logger.checkPriorityInversion(audioLock);

    ksh.stepKillState();

    const bool exporting = ksh.isCurrentlyExporting();
    // Read once after the step, so the silence test and the choice of the fade below work from the
    // same state even if another thread asks for a change in between.
    const auto killState = ksh.getState();

    if (killState == KillStateHandler::State::Suspended && !ksh.isExportThread())
    {
        buffer.clear();
        midiMessages.clear(); // the host's input never goes back out
        return;
    }

    // a block the engine was not prepared for would overrun its buffers
    if (numSamples * oversamplingFactor.load() > processingBufferSize.load())
    {
        // For example, a processing size of 1024 at factor 2 admits 512 host samples; 513 would
        // need 1026.
        buffer.clear();
        midiMessages.clear();
        return;
    }

    if (numSamples != currentBlockSize.load())
    {
        currentBlockSize.store(numSamples);
        // Sent only when the length differs from the last block's, through the lock-free delivery
        // set up in the constructor.
        blocksizeBroadcaster.sendMessage(juce::sendNotificationAsync, numSamples);
    }

    // Must be asked before tryEnter(): the lock is re-entrant, so entering succeeds too when this
    // thread already holds it. The owner entry then belongs to the outer holder and must be
    // neither set nor cleared here.
    const bool alreadyOwned = ksh.isLockedByCurrentThread(LockHelpers::Type::AudioLock);

    // offline, a block waits for the lock (a state save, a tree change)
    // instead of going silent where a render without them sounds
    if (!audioLock.tryEnter() && !(offlineBlock && maincontroller_detail::waitForLockOffline(audioLock)))
    {
        cpuUsage.store(0.0f);
        buffer.clear();
        midiMessages.clear();

        // The time of this block passes although nothing renders, so the uptime still moves on.
        if (processingSampleRate.load() > 0.0)
            advanceUptime(numSamples, hostSampleRate.load());

        return;
    }

    if (!alreadyOwned)
        ksh.setLockOwner(LockHelpers::Type::AudioLock, ksh.getCurrentThread());

    // Saved and put back at the end, so that a call nested inside another block on this thread
    // leaves the outer block marked as rendering.
    const bool wasInside = audioThreadInside.load();
    const auto previousThread = audioThreadId.load();
    audioThreadId.store(juce::Thread::getCurrentThreadId());
    audioThreadInside.store(true);

    runningHostBlockSize = hostBlockSize.load();
    blockStartTime = juce::Time::getMillisecondCounterHiRes() * 0.001;
    // Emptied for each block, so events that the last render left behind do not play twice.
    masterEventBuffer.clear();

    // an offline render hands its events in through the MIDI buffer
    if (exporting && ksh.isExportThread())
        masterEventBuffer.addEvents(midiMessages);
    else
        keyboardState.takePendingEvents(masterEventBuffer); // on-screen keys and UI notes

    // Comes before the render, so the listeners know this block's tempo and transport when the
    // chain processes it.
    updatePosition(numSamples, exporting);

    // The chain then sees factor times as many samples: an event at sample 100 must sit at 200
    // with factor 2 to sound at the same moment.
    if (oversampler != nullptr)
        masterEventBuffer.multiplyTimeStamps(oversamplingFactor.load());

    renderMasterChain(buffer, numSamples);

    // the ramp runs over what the chain produced, so tails fade as well
    if (killState == KillStateHandler::State::FadingOut)
        maincontroller_detail::applyFade(buffer, true);
    else if (killState == KillStateHandler::State::FadingIn)
        maincontroller_detail::applyFade(buffer, false);

    const double hostRate = hostSampleRate.load();

    // The load is the time spent as a percentage of the host block's length: 2 ms for 480 samples
    // at 48000 Hz, which last 10 ms, give 20. A rise shows at once, a fall only by 1 percent per
    // block: after 20, a block of 10 shows 19.8, so short peaks stay readable.
    if (runningHostBlockSize > 0 && hostRate > 0.0)
    {
        const double elapsed = juce::Time::getMillisecondCounterHiRes() * 0.001 - blockStartTime;
        const auto u = static_cast<float>(elapsed * hostRate / runningHostBlockSize) * 100.0f;
        const float stored = cpuUsage.load();
        cpuUsage.store(u > stored ? u : stored * 0.99f);
    }

    if (processingSampleRate.load() > 0.0)
        advanceUptime(numSamples, hostRate);

    // After the render, so events the chain sends during this block can still leave with it. The
    // call also empties the buffer of what the host passed in.
    writeMidiOutput(midiMessages, numSamples);
    logger.addAudioBlock(midiMessages, buffer);

    audioThreadInside.store(wasInside);
    audioThreadId.store(previousThread);

    // The owner is cleared while the lock is still held; after exit() this could erase the entry
    // of the thread that took the lock next.
    if (!alreadyOwned)
        ksh.setLockOwner(LockHelpers::Type::AudioLock, ThreadRole::Free);

    audioLock.exit();
}

// Moves the master clock on by numSamples without asking the host. The listeners get the internal
// play head that results from a default position at 120 BPM in 4/4.
void MainController::processInternalClockChange(int numSamples)
{
    juce::AudioPlayHead::CurrentPositionInfo defaultPosition;
    defaultPosition.resetToDefault();
    defaultPosition.bpm = 120.0;
    defaultPosition.timeSigNumerator = 4;
    defaultPosition.timeSigDenominator = 4;

    const auto grid = masterClock.processAndCheckGrid(numSamples, defaultPosition);
    const auto pos = masterClock.createInternalPlayHead();
    notifyPositionChange(pos, grid);
}

// Settles the position first and the tempo second. The host's position is used if external sync is
// allowed and the host answers, otherwise the master clock supplies one; during an export the host
// is not asked for either.
void MainController::updatePosition(int numSamples, bool isExporting)
{
    using PositionInfo = juce::AudioPlayHead::CurrentPositionInfo;

    PositionInfo pos;
    pos.resetToDefault();
    // -1 marks a tempo the host has not supplied yet; the step after the position fills it in
    // where it can.
    double hostTempo = -1.0;
    bool hostAnswered = false;

    const double rate = processingSampleRate.load();
    auto* playHead = getHostPlayHead();

    if (masterClock.allowExternalSync() && playHead != nullptr)
    {
        if (!isExporting)
        {
            // A host may have a play head and still return no position, hence the separate
            // hostAnswered flag.
            if (auto p = playHead->getPosition())
            {
                pos = maincontroller_detail::toCurrentPositionInfo(*p);
                hostTempo = pos.bpm;
                hostAnswered = true;
            }
        }

        if (!hostAnswered)
            pos = masterClock.createInternalPlayHead();

        // Moves the position to where this part of the host block starts. An offset of 256 at
        // 48000 Hz adds 5.33 ms and, at 120 BPM, 256 / 24000 = 0.0107 quarter notes.
        const int offset = chunkOffset.load();

        if (offset > 0 && rate > 0.0)
        {
            pos.timeInSamples += offset;
            pos.timeInSeconds += offset / rate;
            pos.ppqPosition += offset / maincontroller_detail::getSamplesPerQuarter(pos.bpm, rate);
        }
    }

    if (masterClock.shouldCreateInternalInfo(pos) || isExporting)
    {
        // An export has no host tempo to follow, so the clock runs on the one last in use.
        if (isExporting)
            pos.bpm = currentTempo.load();

        // pos is replaced by the internal position two lines on, and the check for an external
        // stop needs both.
        const auto hostPosition = pos;
        const auto grid = masterClock.processAndCheckGrid(numSamples, pos);
        pos = masterClock.createInternalPlayHead();

        if (!isExporting)
            masterClock.checkInternalClockForExternalStop(pos, hostPosition);

        notifyPositionChange(pos, grid);
        // Written after notifyPositionChange(), which still compares with the previous block; the
        // other way round no beat would ever be seen to change.
        lastPosition = pos;
    }
    else
    {
        const auto grid = masterClock.updateFromExternalPlayHead(pos, numSamples);

        if (hostAnswered)
        {
            notifyPositionChange(pos, grid);
            lastPosition = pos;
        }
        else
        {
            // The host is to lead but gave no position: the transport and signature fall back to
            // their defaults without a call to the listeners.
            lastPosition.resetToDefault();
            setHostTransportSilently(false, 0.0);
            signatureNumerator.store(lastPosition.timeSigNumerator);
            signatureDenominator.store(lastPosition.timeSigDenominator);
        }
    }

    // The host's tempo is wanted even where its position was not used, for example when external
    // sync is not allowed. Without a play head -1 stays, and getBpmToUse() has to decide.
    if (hostTempo == -1.0)
    {
        if (isExporting)
        {
            hostTempo = pos.bpm;
        }
        else if (playHead != nullptr)
        {
            const auto p = playHead->getPosition();
            hostTempo = p.hasValue() ? p->getBpm().orFallback(120.0) : 120.0;
        }
    }

    const auto* overrideSource = tempoOverride.load();
    const double overrideTempo = overrideSource != nullptr ? overrideSource->load() : -1.0;
    const double tempo = masterClock.getBpmToUse(hostTempo, overrideTempo);

    if (tempo != currentTempo.load())
    {
        // The clock comes first, so a listener that asks it from inside tempoChanged() already
        // gets the new tempo.
        masterClock.setBpm(tempo);
        setBpm(tempo);
    }
}

// Turns the difference between pos and lastPosition into listener calls in a fixed order: resync,
// transport, signature, beat, grid.
void MainController::notifyPositionChange(const juce::AudioPlayHead::CurrentPositionInfo& pos,
                                          const MasterClock::GridInfo& grid)
{
    if (grid.isResync)
    {
        const double ppq = pos.ppqPosition;
        callTempoListeners([ppq](TempoListener& l) { l.onResync(ppq); });
    }

    // setHostTransport() reports a change of the play state itself; this flag keeps the first grid
    // event from sending a second transport call in the same block.
    const bool playStateChanged = pos.isPlaying != lastPosition.isPlaying;
    setHostTransport(pos.isPlaying, pos.ppqPosition);

    // the state itself did not change, but playback now has its first grid
    if (!playStateChanged && grid.isGridEvent && grid.isFirstGridEvent)
    {
        const bool playing = pos.isPlaying;
        const double ppq = pos.ppqPosition;
        callTempoListeners([playing, ppq](TempoListener& l) { l.onTransportChange(playing, ppq); });
    }

    setHostTimeSignature(pos.timeSigNumerator, pos.timeSigDenominator);

    if (musicalUpdateListeners.isEmpty())
        return;

    // Counts beats in units of the signature's denominator, while the position counts quarter
    // notes: in 6/8 a position of 3.0 is 8 * 0.25 * 3.0 = beat 6.
    const auto beatOf = [](const juce::AudioPlayHead::CurrentPositionInfo& p)
    { return static_cast<int>(p.timeSigDenominator * 0.25 * p.ppqPosition); };

    const int beatIndex = beatOf(pos);

    // Compares only the ends of two blocks, so a block that spans several beats leads to one call
    // with the latest index.
    if (beatIndex != beatOf(lastPosition))
    {
        // Keeps the divisions below valid if the host reports a denominator of 0.
        const int denominator = juce::jmax(1, pos.timeSigDenominator);
        const bool newBar = pos.ppqPositionOfLastBarStart != 0.0
                                ? (pos.ppqPosition - pos.ppqPositionOfLastBarStart) < 4.0 / denominator
                                : beatIndex % denominator == 0;

        callMusicalUpdateListeners([beatIndex, newBar](TempoListener& l) { l.onBeatChange(beatIndex, newBar); });
    }

    if (grid.isGridEvent)
        callMusicalUpdateListeners([grid](TempoListener& l)
                                   { l.onGridChange(grid.gridIndex, grid.timestamp, grid.isFirstGridEvent); });
}

// Takes one of three routes: straight into the host's buffer, through the oversampler on up to two
// host channels, or through the wide buffer and the chain's routing matrix. The caller holds the
// audio lock, so oversampler and buffer cannot be exchanged halfway. Without a chain the buffer is
// left as it is.
void MainController::renderMasterChain(juce::AudioBuffer<float>& buffer, int numSamples)
{
    auto* chain = getMainSynthChain();

    if (chain == nullptr)
        return;

    const int factor = oversamplingFactor.load();
    const int numRenderChannels = multiChannelBuffer.getNumChannels();

    // a swapped-in oversampler not yet prepared for this size, or a wide
    // buffer a refused resize left short, would be overrun
    if ((oversampler != nullptr && numSamples > oversamplerBlockSize.load()) ||
        (numRenderChannels > 2 && multiChannelBuffer.getNumSamples() < numSamples * factor))
    {
        buffer.clear();
        return;
    }

    // The buffers made here only wrap the channel pointers they are given, so the chain's output
    // lands directly in the memory of the caller or of the oversampler.
    const auto renderPossiblyOversampled = [&](float* const* channels, int numChannels)
    {
        if (oversampler == nullptr)
        {
            juce::AudioBuffer<float> b(channels, numChannels, numSamples);
            chain->renderBlock(b, masterEventBuffer);
            return;
        }

        // the oversampler handles only the channels it was built for: until a
        // changed channel count rebuilds it, the others stay as they are
        const int numOversampled = juce::jmin(numChannels, oversamplerChannels.load());

        juce::dsp::AudioBlock<float> input(channels, static_cast<size_t>(numOversampled),
                                           static_cast<size_t>(numSamples));
        auto up = oversampler->processSamplesUp(input);
        input.clear();

        // A fixed array on the stack, so this list of pointers needs no heap memory on the audio
        // thread; at most 32 channels go to the chain.
        float* upChannels[32] = {};
        const int numUp = juce::jmin(32, static_cast<int>(up.getNumChannels()));

        for (int c = 0; c < numUp; ++c)
            upChannels[c] = up.getChannelPointer(static_cast<size_t>(c));

        juce::AudioBuffer<float> b(upChannels, numUp, numSamples * factor);
        chain->renderBlock(b, masterEventBuffer);
        oversampler->processSamplesDown(input);
    };

    // Up to two render channels need no routing, so the host's own buffer serves as the render
    // target.
    if (numRenderChannels <= 2)
    {
        if (oversampler == nullptr)
        {
            chain->renderBlock(buffer, masterEventBuffer);
            return;
        }

        renderPossiblyOversampled(buffer.getArrayOfWritePointers(), juce::jmin(2, buffer.getNumChannels()));
        return;
    }

    // more than two channels: render all of them, then route them back
    multiChannelBuffer.clear();
    const int numShared = juce::jmin(buffer.getNumChannels(), numRenderChannels);
    const int renderSamples = juce::jmin(numSamples, multiChannelBuffer.getNumSamples());

    // Carries the host's input into the wide buffer, so that effects in the chain have it to work
    // on.
    for (int i = 0; i < numShared; ++i)
        multiChannelBuffer.copyFrom(i, 0, buffer, i, 0, renderSamples);

    renderPossiblyOversampled(multiChannelBuffer.getArrayOfWritePointers(), numRenderChannels);
    // Cleared because the routing below adds: two source channels sent to the same destination are
    // mixed.
    buffer.clear();

    const auto& matrix = chain->getMatrix();

    for (int i = 0; i < numShared; ++i)
    {
        // -1 stands for a source channel without a connection.
        const int d = matrix.getConnectedDestination(i);

        if (d != -1 && d < buffer.getNumChannels())
            buffer.addFrom(d, 0, multiChannelBuffer, i, 0, renderSamples);
    }
}

// Sends the events due in this block and moves the others closer. With 512 samples an event at 100
// leaves now at position 100, while one at 700 stays and is stored as 188 for the next block.
void MainController::writeMidiOutput(juce::MidiBuffer& midiMessages, int numSamples)
{
    midiMessages.clear();

    // Tried and not waited for: if another thread is just adding an event, this block sends
    // nothing and the events stay in the buffer.
    const ReadWriteSpinLock::ScopedTryReadLock sl(outputEventLock);

    if (!sl.isLocked() && !outputEventLock.holdsWriteLock())
        return;

    if (outputEventBuffer.isEmpty())
        return;

    RunaEventBuffer thisBlock;
    outputEventBuffer.moveEventsBelow(thisBlock, numSamples);

    RunaEventBuffer::Iterator it(thisBlock);
    RunaEvent e;
    int position = 0;

    while (it.getNextEvent(e, position))
        midiMessages.addEvent(e.toMidiMessage(), position);

    outputEventBuffer.subtractFromTimeStamps(numSamples);
}

// The event waits in a buffer of its own until writeMidiOutput() reaches its time stamp.
void MainController::sendToMidiOut(const RunaEvent& e)
{
    const ReadWriteSpinLock::ScopedWriteLock sl(outputEventLock);
    outputEventBuffer.addEvent(e);
}

template <typename Fn>
void MainController::callMusicalUpdateListeners(Fn&& f)
{
    const LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    for (int i = 0; i < musicalUpdateListeners.size(); ++i)
        if (auto* l = musicalUpdateListeners.getReference(i).get())
            f(*l);
}

// Unlike addTempoListener() this gives no starting values; the first call comes with the next beat
// or grid event.
void MainController::addMusicalUpdateListener(TempoListener* listener)
{
    if (listener == nullptr)
        return;

    const LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    bool listed = false;

    for (int i = musicalUpdateListeners.size(); --i >= 0;)
    {
        auto* l = musicalUpdateListeners.getReference(i).get();

        if (l == nullptr)
            musicalUpdateListeners.remove(i);

        listed |= l == listener;
    }

    if (!listed)
        musicalUpdateListeners.add(listener);
}

void MainController::removeMusicalUpdateListener(TempoListener* listener)
{
    const LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    for (int i = musicalUpdateListeners.size(); --i >= 0;)
    {
        auto* l = musicalUpdateListeners.getReference(i).get();

        if (l == nullptr || l == listener)
            musicalUpdateListeners.remove(i);
    }
}

// Reports a state with position 0 without storing it, so the next setHostTransport() still
// compares with the host's own last state.
void MainController::sendTransportToListeners(bool isPlaying)
{
    callTempoListeners([isPlaying](TempoListener& l) { l.onTransportChange(isPlaying, 0.0); });
}

// Stores the same two values as setHostTransport() but tells nobody.
void MainController::setHostTransportSilently(bool isPlaying, double ppqPosition)
{
    hostInfo->setProperty(maincontroller_detail::getIsPlayingId(), isPlaying);
    hostInfo->setProperty(maincontroller_detail::getPpqPositionId(), ppqPosition);
}

//==============================================================================
// Preset life cycle.

void MainController::loadPresetFromValueTree(const juce::ValueTree& v)
{
    if (!v.isValid())
    {
        // shown on the message thread, whichever thread asked
        juce::MessageManager::callAsync(
            []
            {
                juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "No valid container",
                                                       "This preset is not a container file");
            });
        return;
    }

    // Two kinds of root are accepted: a snippet that holds a "Processor" child, or the tree of a
    // main container itself. Any other valid tree is ignored without a message.
    const bool isSnippet = v.getType() == juce::Identifier("extended_snippet");
    const bool isChain = v.getType() == juce::Identifier("Processor") &&
                         v.getProperty("Type").toString() == ModulatorSynthChain::getClassType().toString();

    if (!isSnippet && !isChain)
        return;

    auto* chain = getMainSynthChain();

    if (chain == nullptr)
        return;

    // A deep copy, since the job may run after the caller has gone on to change its own tree.
    const auto tree = v.createCopy();

    auto job = [tree](Processor* p)
    {
        auto& mc = *p->getMainController();
        auto* masterChain = mc.getMainSynthChain();

        if (masterChain == nullptr)
            return SafeFunctionCall::done;

        // Each step needs the one before it: the old preset goes before the new modules are built,
        // scripts compile once those exist, the audio is prepared for the finished tree, and MIDI
        // automation and macros come last because they connect to what was built.
        try
        {
            auto& sm = mc.getSampleManager();
            sm.markLoadingPending();
            sm.setLoadingMessage("Closing...");
            mc.clearPreset(0);
            sm.setSkipPreloading(true);

            const auto processorTree =
                tree.getType() == juce::Identifier("Processor") ? tree : tree.getChildWithName("Processor");

            masterChain->setId(processorTree.getProperty("ID", "MainSynthChain").toString());

            mc.setBuildingModules(true);
            sm.setLoadingMessage("Building modules...");
            masterChain->loadFromValueTree(processorTree);
            mc.setBuildingModules(false);
            // A module may refer to one that is built after it. Such a connection can only be made
            // once the whole tree stands.
            GlobalModulator::retryPendingConnections(masterChain);

            sm.setLoadingMessage("Compiling scripts...");
            auto midiAutomation = processorTree.getChildWithName("MidiAutomation");
            masterChain->compileAllScripts();

            // A rate of 0 means that the host has not prepared the engine yet; its first call of
            // prepareToPlay() then does this work.
            if (mc.getProcessingSampleRate() > 0.0)
            {
                sm.setLoadingMessage("Initialising audio...");
                mc.prepareToPlay(mc.getHostSampleRate(), mc.getHostBlockSize());
            }

            if (midiAutomation.isValid())
                mc.getMidiAutomationHandler()->loadFromValueTree(midiAutomation);

            masterChain->loadMacros(processorTree, true);

            if (!mc.getKillStateHandler().isActive())
                sm.clearLoadingPending();

            mc.allNotesOff(true);
            mc.getUserPresetHandler().initDefaultPresetManager({});
        }
        catch (const juce::String&)
        {
            // An error while building skips the matching call above, so the flag is lowered here.
            // Only a thrown juce::String ends up in this branch.
            mc.setBuildingModules(false);

            // no preload job will end the pending loading
            if (!mc.getKillStateHandler().isActive())
                mc.getSampleManager().clearLoadingPending();
        }

        return SafeFunctionCall::done;
    };

    killStateHandler->killVoicesAndCall(chain, job, ThreadRole::SampleLoadingThread);
}

// The replacement is announced before anything is deleted, so listeners can let go of the old
// modules first. During destruction the reset runs directly on the calling thread, with no job
// queued.
void MainController::clearPreset(int resetMode)
{
    auto* chain = getMainSynthChain();

    if (chain == nullptr)
        return;

    const auto processors = ProcessorIterator<Processor>(chain).getLivingProcessors();
    juce::ignoreUnused(processors);

    processorChangeHandler->announceChange(chain, ProcessorChangeHandler::EventType::TreeReplaced,
                                           juce::MessageManager::existsAndIsCurrentThread());

    if (isBeingDestroyed())
    {
        resetController(resetMode);
        return;
    }

    killStateHandler->killVoicesAndCall(
        chain,
        [resetMode](Processor* p)
        {
            p->getMainController()->resetController(resetMode);
            return SafeFunctionCall::done;
        },
        ThreadRole::SampleLoadingThread);
}

// Returns the engine to an empty preset while the root dispatcher is held suspended, so listeners
// are not served from a half-cleared state.
void MainController::resetController(int resetMode)
{
    const ScopedDispatchSuspension suspension(*this, ScopedDispatchSuspension::Reason::Reset);
    juce::ignoreUnused(resetMode);

    midiAutomationHandler->getMPEData().resetUserPresetState();
    // The histories go before the chain is reset, because their actions may refer to modules that
    // the reset deletes.
    controlUndoManager.clearUndoHistory();
    secondaryUndoManager.clearUndoHistory();
    getScriptComponentEditBroadcaster()->getUndoManager().clearUndoHistory();
    masterClock.reset();

    if (auto* chain = getMainSynthChain())
        chain->reset();

    globalVariableObject->clear();

    for (int i = 0; i < CustomKeyboardState::numColouredKeys; ++i)
        setKeyboardColour(i, juce::Colour(0x00000000));

    // The emptied chain is prepared with the host values already known; if there are none yet, the
    // call returns without doing anything.
    prepareToPlay(hostSampleRate.load(), hostBlockSize.load());

    if (auto* chain = getMainSynthChain())
        processorChangeHandler->announceChange(chain, ProcessorChangeHandler::EventType::ModulesChanged, false);
}

// Small sizes are raised when read, not when stored: a stored 10 is returned as 14.
float MainController::getCodeFontSize() const noexcept
{
    return juce::jmax(14.0f, codeFontSize.load());
}

void MainController::setCodeFontSize(float newSize)
{
    codeFontSize.store(newSize);

    if (codeFontSizeBroadcaster.getNumListeners() > 0)
        codeFontSizeBroadcaster.sendMessage(juce::sendNotificationSync, newSize);
}

void MainController::readSettingsFromTree()
{
    // A missing setting counts as enabled, so the guard is off only if it was stored as false.
    // isVoid() has to be asked because a void value would convert to false.
    const auto guard = getGlobalSetting("AudioThreadGuardEnabled");
    killStateHandler->setAudioThreadGuardEnabled(guard.isVoid() || static_cast<bool>(guard));

    const auto fontSize = getGlobalSetting("CodeFontSize");

    if (!fontSize.isVoid())
        codeFontSize.store(static_cast<float>(static_cast<double>(fontSize)));
}

// The globals are cleared first, so no script sees values left over from the last run, and the
// default user preset is set up only after all scripts have compiled.
void MainController::compileAllScripts()
{
    globalVariableObject->clear();

    // writes nothing unless script file writing is on (never in the plug-in)
    saveExternalScriptFiles();

    if (auto* chain = getMainSynthChain())
        chain->compileAllScripts();

    userPresetHandler->initDefaultPresetManager({});
}

// With killNow false this only raises an atomic flag, which is cheap enough for the audio thread.
// With true a job kills the voices of every synth in the tree and then calls this method again
// with false, so the flag is raised too and no second job follows.
void MainController::allNotesOff(bool killNow)
{
    if (!killNow)
    {
        allNotesOffRequested.store(true);
        return;
    }

    auto* chain = getMainSynthChain();

    if (chain == nullptr)
        return;

    killStateHandler->killVoicesAndCall(
        chain,
        [](Processor* p)
        {
            auto* mc = p->getMainController();
            ProcessorIterator<ModulatorSynth> it(mc->getMainSynthChain());

            while (auto* s = it.getNextProcessor())
                s->killAllVoices();

            mc->allNotesOff(false);
            return SafeFunctionCall::done;
        },
        ThreadRole::SampleLoadingThread);
}

int MainController::getNumActiveVoices() const
{
    if (auto* chain = getMainSynthChain())
        return chain->getNumActiveVoices();

    return 0;
}

void MainController::rebuildVoiceLimits()
{
    // collected under the iterator lock, called after releasing it
    ProcessorIterator<ModulatorSynth> it(getMainSynthChain());

    // Passes each synth its own VoiceLimit attribute again, so the limit is applied anew.
    while (auto* s = it.getNextProcessor())
        s->setVoiceLimit(static_cast<int>(s->getAttribute(ModulatorSynth::VoiceLimit)));
}

// A key outside the coloured range changes no colour but still sends a change message, so the
// keyboard's listeners refresh.
void MainController::setKeyboardColour(int keyNumber, juce::Colour colour)
{
    if (keyNumber >= 0 && keyNumber < CustomKeyboardState::numColouredKeys)
        keyboardState.setColourForSingleKey(keyNumber, colour);
    else
        keyboardState.sendChangeMessage();
}

void MainController::setLowestKeyToDisplay(int keyNumber)
{
    keyboardState.setLowestKey(keyNumber);
}

//==============================================================================
// Buffer preview.

void MainController::addPreviewListener(BufferPreviewListener* l)
{
    {
        const juce::ScopedLock sl(audioLock);

        // If addOnce() adds nothing, the listener gets no starting call either.
        if (!WeakListenerList::addOnce(previewListeners, l))
            return;
    }

    // Called after the lock is released, so the audio thread does not wait for the listener. A
    // position of -1 means that no preview is playing.
    l->previewStateChanged(previewBufferPosition.load() != -1.0, previewBuffer);
}

void MainController::removePreviewListener(BufferPreviewListener* l)
{
    const juce::ScopedLock sl(audioLock);

    for (int i = previewListeners.size(); --i >= 0;)
    {
        auto* existing = previewListeners.getReference(i).get();

        if (existing == nullptr || existing == l)
            previewListeners.remove(i);
    }
}

// Small buffers are installed on the calling thread. Larger ones go to a job, which calls
// installPreviewBuffer() and not this method; otherwise a job that ran on another thread would
// queue the next one.
void MainController::setBufferToPlay(const juce::AudioSampleBuffer& buffer, double previewSampleRate,
                                     const std::function<void(int)>& endFunction)
{
    const bool onLoadingThread = killStateHandler->getCurrentThread() == ThreadRole::SampleLoadingThread;

    if (buffer.getNumSamples() > MaxPreviewBufferSizeOffLoadingThread && !onLoadingThread)
    {
        auto* chain = getMainSynthChain();

        if (chain == nullptr)
            return;

        // Keeps the samples alive after the caller's buffer is gone, and copies of the job share
        // them instead of duplicating them.
        auto copy = std::make_shared<juce::AudioSampleBuffer>(buffer);

        killStateHandler->killVoicesAndCall(
            chain,
            [copy, previewSampleRate, endFunction](Processor* p)
            {
                // installed here, whichever thread the step chose
                p->getMainController()->installPreviewBuffer(*copy, previewSampleRate, endFunction);
                return SafeFunctionCall::done;
            },
            ThreadRole::SampleLoadingThread);
        return;
    }

    installPreviewBuffer(buffer, previewSampleRate, endFunction);
}

void MainController::installPreviewBuffer(const juce::AudioSampleBuffer& buffer, double previewSampleRate,
                                          const std::function<void(int)>& endFunction)
{
    // The allocation and the copying happen before the lock is taken; under it the buffers are
    // only swapped.
    juce::AudioSampleBuffer copy(buffer);

    {
        const juce::ScopedLock sl(audioLock);
        previewBufferPosition.store(0.0);
        std::swap(previewBuffer, copy);
        previewEndFunction = endFunction;

        const double hostRate = hostSampleRate.load();

        // The speed is the number of preview samples per host sample: 44100 Hz material at a host
        // rate of 88200 gives 0.5. Without a host rate the last speed stays.
        if (hostRate > 0.0)
            previewBufferSpeed.store(previewSampleRate / hostRate);

        // A fade left over from stopBufferToPlay() would otherwise turn the new preview down.
        previewFading.store(false);
        previewFadeGain.store(1.0f);
    }

    // the old buffer goes here, outside the lock
    copy.setSize(0, 0);

    for (int i = 0; i < previewListeners.size(); ++i)
        if (auto* l = previewListeners.getReference(i).get())
            l->previewStateChanged(true, previewBuffer);
}

// A playing preview is not cut off but marked for fading, and its end function is dropped so that
// it is not called for a preview stopped by hand. A second call during the fade does not restart
// it. With nothing playing, the listeners are told straight away.
void MainController::stopBufferToPlay()
{
    if (previewBufferPosition.load() != -1.0)
    {
        const juce::ScopedLock sl(audioLock);
        previewEndFunction = {};

        if (!previewFading.load())
        {
            previewFading.store(true);
            previewFadeGain.store(1.0f);
        }

        return;
    }

    for (int i = 0; i < previewListeners.size(); ++i)
        if (auto* l = previewListeners.getReference(i).get())
            l->previewStateChanged(false, previewBuffer);
}

namespace maincontroller_detail
{
// Shared by all controllers and built on first use, so a factory can be set before any controller
// exists.
MainController::GlobalLookAndFeelFactory& lookAndFeelFactory()
{
    static MainController::GlobalLookAndFeelFactory f;
    return f;
}

MainController::GlobalLookAndFeelFactory& scriptLookAndFeelFactory()
{
    static MainController::GlobalLookAndFeelFactory f;
    return f;
}
} // namespace maincontroller_detail

// Returns the factory that was set before, so the caller can put it back. A look already made
// stays until the next swap.
MainController::GlobalLookAndFeelFactory MainController::setGlobalLookAndFeelFactory(GlobalLookAndFeelFactory f)
{
    return std::exchange(maincontroller_detail::lookAndFeelFactory(), std::move(f));
}

MainController::GlobalLookAndFeelFactory MainController::setScriptLookAndFeelFactory(GlobalLookAndFeelFactory f)
{
    return std::exchange(maincontroller_detail::scriptLookAndFeelFactory(), std::move(f));
}

void MainController::setCurrentScriptLookAndFeel(juce::ReferenceCountedObject* newLookAndFeel)
{
    GlobalScriptCompileBroadcaster::setCurrentScriptLookAndFeel(newLookAndFeel);

    const bool scripted = newLookAndFeel != nullptr;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // A swap still pending from another thread is older than this call and would undo it.
        globalLookSwap->cancelPendingUpdate();
        replaceGlobalLookAndFeel(scripted);
        return;
    }

    // scripts register their look on the script thread, presets reset it on
    // the loading thread: the components' look changes on the message thread
    globalLookSwap->scripted.store(scripted);
    // Several calls before the message thread gets to run collapse into one swap, which uses the
    // value stored last.
    globalLookSwap->triggerAsyncUpdate();
}

void MainController::replaceGlobalLookAndFeel(bool scripted)
{
    // Going from plain to plain would change nothing. From scripted to scripted the swap is still
    // made, since the new script brings its own look.
    if (!scripted && !globalLookIsScripted)
        return;

    std::unique_ptr<juce::LookAndFeel> next;

    if (auto& f =
            scripted ? maincontroller_detail::scriptLookAndFeelFactory() : maincontroller_detail::lookAndFeelFactory())
        next = f(*this);

    if (next == nullptr)
    {
        // without the script layer's factory the look stays what it is
        if (scripted)
            return;

        next = std::make_unique<juce::LookAndFeel_V4>();
    }

    // The old look stays alive in this local variable until the function ends: components still
    // point to it, and a look must not be deleted before they have been moved to the new one.
    auto old = std::move(globalLookAndFeel);
    globalLookAndFeel = std::move(next);
    globalLookIsScripted = scripted;

    // A SafePointer turns null when its component is deleted. Such entries must be gone before the
    // loop, which uses each of them without a test.
    globalLookUsers.removeIf([](const juce::Component::SafePointer<juce::Component>& c) { return c == nullptr; });

    // A component that has been given a look of its own in the meantime no longer uses the old one
    // and is left alone.
    for (auto& c : globalLookUsers)
        if (old == nullptr || &c->getLookAndFeel() == old.get())
            c->setLookAndFeel(globalLookAndFeel.get());
}

// Remembers the component, once, so that replaceGlobalLookAndFeel() can move it to a later look.
void MainController::applyGlobalLookAndFeel(juce::Component& c)
{
    c.setLookAndFeel(&getGlobalLookAndFeel());

    globalLookUsers.removeIf([](const juce::Component::SafePointer<juce::Component>& p) { return p == nullptr; });

    for (auto& p : globalLookUsers)
        if (p == &c)
            return;

    globalLookUsers.add(&c);
}

// Made on first use. The reference is valid only until the next swap, so components should get it
// through applyGlobalLookAndFeel() and not keep it themselves.
juce::LookAndFeel& MainController::getGlobalLookAndFeel()
{
    if (globalLookAndFeel == nullptr)
    {
        if (auto& f = maincontroller_detail::lookAndFeelFactory())
            globalLookAndFeel = f(*this);

        if (globalLookAndFeel == nullptr)
            globalLookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    }

    return *globalLookAndFeel;
}

void MainController::styleComboBox(juce::ComboBox& box)
{
    applyGlobalLookAndFeel(box);
    setPopupColoursRecursively(box, false);
}

// If several threads ask at once, one makes the manager and the others wait for it. It is kept
// even when init() reports an error, so the message appears once and the result is not null.
RLottieManager* MainController::getRLottieManager()
{
    std::call_once(rlottieManagerMade,
                   [this]
                   {
                       auto manager = std::make_unique<RunaRLottieManager>(this);
                       const auto status = manager->init();
                       rlottieManager = std::move(manager);

                       if (status.isNotEmpty())
                           sendOverlayMessage(CustomErrorMessage, status);
                   });

    return rlottieManager.get();
}

void MainController::setCurrentMarkdownPreview(MarkdownContentProcessor* p)
{
    currentMarkdownPreview = p;
}

MarkdownContentProcessor* MainController::getCurrentMarkdownPreview() const
{
    return currentMarkdownPreview.get();
}

// The use of cached data is switched on before the database is built, and the member is set only
// when the build is done; other threads asking meanwhile wait in call_once.
ProjectDocDatabaseHolder* MainController::getProjectDocHolder()
{
    std::call_once(projectDocHolderMade,
                   [this]
                   {
                       auto holder = std::make_unique<ProjectDocDatabaseHolder>(this);
                       holder->setForceCachedDataUsage(true);
                       holder->setForceCachedDataUsage(true, true);
                       holder->rebuildDatabase();
                       projectDocHolder = std::move(holder);
                   });

    return projectDocHolder.get();
}

// There is one holder for both overloads, so the address set here also applies to everyone using
// the other one.
ProjectDocDatabaseHolder* MainController::getProjectDocHolder(const juce::URL& documentationUrl)
{
    auto* holder = getProjectDocHolder();
    holder->setDocumentationBaseUrl(documentationUrl);
    return holder;
}

//==============================================================================
// Custom fonts and embedded documentation.

void MainController::restoreCustomFontValueTree(const juce::ValueTree& customFonts)
{
    // A failure is written to the console and not returned, so the caller carries on without these
    // fonts.
    const auto r = fontRegistry->restore(customFonts);

    if (r.failed())
        codeHandler->postConsoleMessage(r.getErrorMessage(), 1, nullptr);
}

// The source is handed over uncalled, so a failure shows up only when the fonts are first needed.
// The callback may capture this because the registry that keeps it belongs to the same controller.
void MainController::restoreCustomFontsOnFirstUse(std::function<juce::ValueTree()> source)
{
    fontRegistry->restoreOnFirstUse(std::move(source),
                                    [this](const juce::Result& r)
                                    {
                                        if (r.failed())
                                            codeHandler->postConsoleMessage(r.getErrorMessage(), 1, nullptr);
                                    });
}

juce::ValueTree MainController::exportCustomFontsAsValueTree() const
{
    return fontRegistry->exportAsValueTree();
}

void MainController::fillWithCustomFonts(juce::StringArray& names) const
{
    fontRegistry->fillWithCustomFonts(names);
}

juce::Typeface::Ptr MainController::getFont(const juce::String& name) const
{
    return fontRegistry->getFont(name);
}

juce::Font MainController::getFontFromString(const juce::String& name, float height) const
{
    return fontRegistry->getFontFromString(name, height);
}

void MainController::setGlobalFont(const juce::String& name)
{
    fontRegistry->setGlobalFont(name);
}

juce::Font MainController::getGlobalFont() const
{
    return fontRegistry->getGlobalFont();
}

float MainController::getStringWidth(const juce::String& text, const juce::String& fontName, float height,
                                     float extraSpacing) const
{
    return fontRegistry->getStringWidth(text, fontName, height, extraSpacing);
}

// An invalid tree is ignored, so documents set earlier stay available.
void MainController::setEmbeddedMarkdownDocs(const juce::ValueTree& docs)
{
    if (docs.isValid())
        embeddedMarkdownDocs = docs;
}

// Backslashes in the stored IDs are turned into slashes before the comparison, so an ID of
// guide\intro matches the request guide/intro; the request itself must use forward slashes. The
// first match wins, and no match gives an empty string.
juce::String MainController::getEmbeddedMarkdownContent(const juce::String& url) const
{
    static const juce::Identifier idId("ID");
    static const juce::Identifier contentId("Content");

    for (const auto& doc : embeddedMarkdownDocs)
        if (doc.getProperty(idId).toString().replaceCharacter('\\', '/') == url)
            return doc.getProperty(contentId).toString();

    return {};
}

} // namespace runa
