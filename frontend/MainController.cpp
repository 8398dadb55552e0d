#include "frontend/MainController.h"

#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/SampleManager.h"

#include <atomic>

namespace runa
{

namespace maincontroller_detail
{
std::atomic<MainController*> currentController{nullptr};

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
    lockFreeDispatcher = std::make_unique<LockFreeDispatcher>(*this);
    moduleChangeScheduler = std::make_unique<ModuleChangeScheduler>(*this);

    // the kill-state handler takes the loading thread's id, so the sample
    // manager (and its thread) comes first
    sampleManager = std::make_unique<SampleManager>(*this);
    killStateHandler = std::make_unique<KillStateHandler>(*this);

    maincontroller_detail::currentController.store(this);
}

MainController::~MainController()
{
    MainController* expected = this;
    maincontroller_detail::currentController.compare_exchange_strong(expected, nullptr);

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
    moduleChangeScheduler.reset();
    killStateHandler.reset();
    lockFreeDispatcher.reset();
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

    // The suspension fades the voices out; the sound generators kill them
    // while voice starts are blocked.
    if (auto* chain = getMainChainProcessor())
        killStateHandler->killVoicesAndCall(
            chain, [](Processor*) { return SafeFunctionCall::done; }, ThreadRole::SampleLoadingThread);
}

void MainController::setAudioProcessingSuspended(bool shouldBeSuspended)
{
    // a block renders under the audio lock: once we have it, none is running
    const juce::ScopedLock sl(audioLock);
    audioProcessingSuspended.store(shouldBeSuspended);
}

Processor* MainController::getMainChainProcessor() noexcept
{
    // The master chain class does not exist yet, so there is no module to
    // hand out; this becomes the master chain once getMainSynthChain() can
    // return one.
    return nullptr;
}

} // namespace runa
