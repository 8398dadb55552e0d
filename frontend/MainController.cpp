#include "frontend/MainController.h"

#include "core/logging/DebugLogger.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/MacroSettings.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/SampleManager.h"
#include "frontend/UserPresetHandler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <atomic>

namespace runa
{

namespace maincontroller_detail
{
std::atomic<MainController*> currentController{nullptr};
std::atomic<int> currentDeviceType{static_cast<int>(MainController::DeviceType::Desktop)};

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

MainController::MainController()
    : rootDispatcher(&globalUIUpdater), processorHandler(rootDispatcher), customAutomationSourceManager(rootDispatcher),
      controlUndoManager(UndoManagerUnits, UndoManagerTransactions), eventIdHandler(masterEventBuffer),
      updateDispatcher(this)
{
    // node constructors record their properties while any controller lives
    weavenet::NodePropertyRegistry::acquireShared();

    hostInfo = new juce::DynamicObject();
    hostInfo->setProperty(maincontroller_detail::getIsPlayingId(), false);
    hostInfo->setProperty(maincontroller_detail::getPpqPositionId(), 0.0);

    lockFreeDispatcher = std::make_unique<LockFreeDispatcher>(*this);
    userPresetHandler = std::make_unique<UserPresetHandler>(*this);
    moduleChangeScheduler = std::make_unique<ModuleChangeScheduler>(*this);

    // the kill-state handler takes the loading thread's id, so the sample
    // manager (and its thread) comes first
    sampleManager = std::make_unique<SampleManager>(*this);
    macroSettings = std::make_unique<MacroSettings>(*this);
    killStateHandler = std::make_unique<KillStateHandler>(*this);

    // its locks ask the kill-state handler for their owners
    midiAutomationHandler = std::make_unique<MidiControllerAutomationHandler>(this);

    debugLogger = std::make_unique<DebugLogger>(this);

    maincontroller_detail::currentController.store(this);
}

MainController::~MainController()
{
    MainController* expected = this;
    maincontroller_detail::currentController.compare_exchange_strong(expected, nullptr);

    // its offline renderer uses the services below
    debugLogger.reset();

    // a hook may delete registered objects, so the walk runs over a copy
    const auto objects = registeredObjects;

    for (const auto& ref : objects)
    {
        if (auto* o = ref.get())
        {
            // its destructor must not reach back into this controller
            o->registered = false;
            o->onControllerDestroyed();
        }
    }

    registeredObjects.clear();

    // the loading thread uses the other services: it ends first
    sampleManager->stopLoadingThread();
    sampleManager.reset();

    // removed modules still waiting for deletion go while every service lives
    // (their destructors reach the macro settings)
    moduleChangeScheduler.reset();
    midiAutomationHandler.reset();
    userPresetHandler.reset();
    killStateHandler.reset();
    lockFreeDispatcher.reset();

    // discarded jobs may still own modules, whose destructors reach it
    macroSettings.reset();

    weavenet::NodePropertyRegistry::releaseShared();
}

MainController* MainController::getCurrentMainController() noexcept
{
    return maincontroller_detail::currentController.load();
}

void MainController::registerControlledObject(ControlledObject* object)
{
    if (object != nullptr)
        registeredObjects.add(object);
}

void MainController::unregisterControlledObject(ControlledObject* object)
{
    for (int i = registeredObjects.size(); --i >= 0;)
        if (registeredObjects.getReference(i).get() == object)
            registeredObjects.remove(i);
}

juce::CriticalSection& MainController::getLockChecked(LockHelpers::Type t)
{
    return LockHelpers::checkLockOrder(this, t);
}

juce::CriticalSection& MainController::getLockUnchecked(LockHelpers::Type t) noexcept
{
    switch (t)
    {
    case LockHelpers::Type::ScriptLock:
        return scriptLock;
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

    static juce::CriticalSection unusedLock;
    return unusedLock;
}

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

void MainController::advanceUptime(int numSamples, double sampleRate) noexcept
{
    if (sampleRate > 0.0 && numSamples > 0)
        uptime.store(uptime.load() + static_cast<double>(numSamples) / sampleRate);
}

template <typename Fn>
void MainController::callTempoListeners(Fn&& f)
{
    // re-entrant: the audio thread already holds it while a block renders
    const juce::ScopedLock sl(audioLock);

    // by index: a listener may add or remove listeners while it is told
    for (int i = 0; i < tempoListeners.size(); ++i)
        if (auto* l = tempoListeners.getReference(i).get())
            f(*l);
}

void MainController::setHostTransport(bool isPlaying, double ppqPosition)
{
    const bool wasPlaying = static_cast<bool>(hostInfo->getProperty(maincontroller_detail::getIsPlayingId()));

    hostInfo->setProperty(maincontroller_detail::getIsPlayingId(), isPlaying);
    hostInfo->setProperty(maincontroller_detail::getPpqPositionId(), ppqPosition);

    if (wasPlaying != isPlaying)
        callTempoListeners([isPlaying, ppqPosition](TempoListener& l) { l.onTransportChange(isPlaying, ppqPosition); });
}

void MainController::setHostTimeSignature(int numerator, int denominator)
{
    const int oldNumerator = signatureNumerator.exchange(numerator);
    const int oldDenominator = signatureDenominator.exchange(denominator);

    if (oldNumerator != numerator || oldDenominator != denominator)
        callTempoListeners([numerator, denominator](TempoListener& l) { l.onSignatureChange(numerator, denominator); });
}

void MainController::setBpm(double newTempo)
{
    if (currentTempo.exchange(newTempo) != newTempo)
        callTempoListeners([newTempo](TempoListener& l) { l.tempoChanged(newTempo); });
}

void MainController::addTempoListener(TempoListener* listener)
{
    if (listener == nullptr)
        return;

    bool isPlaying = false;
    double ppqPosition = 0.0;

    {
        const juce::ScopedLock sl(audioLock);

        bool listed = false;

        for (const auto& ref : tempoListeners)
            listed |= ref.get() == listener;

        if (!listed)
            tempoListeners.add(listener);

        // the block writes the transport under this lock
        isPlaying = static_cast<bool>(hostInfo->getProperty(maincontroller_detail::getIsPlayingId()));
        ppqPosition = static_cast<double>(hostInfo->getProperty(maincontroller_detail::getPpqPositionId()));
    }

    // outside the lock, so the audio thread never waits for a listener
    const auto bpm = currentTempo.load();
    listener->tempoChanged(bpm > 0.0 ? bpm : 120.0);
    listener->onSignatureChange(signatureNumerator.load(), signatureDenominator.load());
    listener->onTransportChange(isPlaying, ppqPosition);
}

void MainController::removeTempoListener(TempoListener* listener)
{
    const juce::ScopedLock sl(audioLock);

    for (int i = tempoListeners.size(); --i >= 0;)
        if (tempoListeners.getReference(i).get() == listener)
            tempoListeners.remove(i);
}

void MainController::setCurrentDeviceType(DeviceType t) noexcept
{
    maincontroller_detail::currentDeviceType.store(static_cast<int>(t));
}

MainController::DeviceType MainController::getCurrentDeviceType() noexcept
{
    return static_cast<DeviceType>(maincontroller_detail::currentDeviceType.load());
}

bool MainController::isMemoryLimitedDevice() noexcept
{
    const auto t = getCurrentDeviceType();
    return t == DeviceType::iPadAUv3 || t == DeviceType::iPhoneAUv3;
}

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

void MainController::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    if (!(sampleRate > 0.0) || samplesPerBlock <= 0)
        return;

    hostSampleRate = sampleRate;
    hostBlockSize = samplesPerBlock;

    const int bufferSize = juce::jmin(samplesPerBlock, maximumBlockSize);
    processingBufferSize.store(bufferSize);
    processingSampleRate.store(sampleRate);

    auto* chain = getMainSynthChain();

    if (chain != nullptr)
    {
        updateMultiChannelBuffer(chain->getMatrix().getNumSourceChannels());
        chain->getMatrix().setNumDestinationChannels(2, juce::dontSendNotification);
        chain->prepareToPlay(sampleRate, bufferSize);

        const LockHelpers::SafeLock itLock(this, LockHelpers::Type::IteratorLock);
        const LockHelpers::SafeLock audio(this, LockHelpers::Type::AudioLock);
        chain->setLive(true);
    }
    else
    {
        updateMultiChannelBuffer(juce::jmax(2, multiChannelBuffer.getNumChannels()));
    }
}

void MainController::updateMultiChannelBuffer(int numChannels)
{
    const int numSamples = processingBufferSize.load();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    const juce::ScopedLock sl(audioLock);
    multiChannelBuffer.setSize(numChannels, numSamples, true, true, true);
}

} // namespace runa
