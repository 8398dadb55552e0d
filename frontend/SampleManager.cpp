#include "frontend/SampleManager.h"

#include <functional>

#include "core/util/WeakListenerList.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "modules/core/NonRealtimeProcessor.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"

namespace runa
{

MainController::SampleManager::PreloadListener::PreloadListener(SampleManager& m) : manager(&m)
{
    m.registerPreloadListener(this);
}

MainController::SampleManager::PreloadListener::~PreloadListener()
{
    if (auto* m = manager.get())
        m->unregisterPreloadListener(this);

    masterReference.clear();
}

//==============================================================================
MainController::SampleManager::PreloadListenerUpdater::PreloadListenerUpdater(SampleManager& m) : manager(m)
{
    startTimer(ListenerUpdateMilliseconds);
}

MainController::SampleManager::PreloadListenerUpdater::~PreloadListenerUpdater()
{
    stopTimer();
}

void MainController::SampleManager::PreloadListenerUpdater::timerCallback()
{
    if (!changed.exchange(false))
        return;

    juce::Array<juce::WeakReference<PreloadListener>> listeners;

    {
        const juce::ScopedLock sl(manager.listenerLock);
        listeners = manager.preloadListeners;
    }

    // the flag is read when the update is delivered
    const bool pending = manager.isLoadingPending();

    for (const auto& l : listeners)
        if (auto* listener = l.get())
            listener->loadingStateChanged(pending);
}

//==============================================================================
MainController::SampleManager::PreloadJob::PreloadJob(MainController& mc_, SampleManager& m)
    : SampleThreadPool::Job("Internal Preloading"), mc(mc_), manager(m)
{
}

MainController::SampleManager::PreloadJob::~PreloadJob() = default;

bool MainController::SampleManager::PreloadJob::waitUntilAudioStopped()
{
    auto& ksh = mc.getKillStateHandler();
    const auto role = ksh.getCurrentThread();

    auto stopRequested = [this] { return shouldExit() || juce::Thread::currentThreadShouldExit(); };

    if ((role == ThreadRole::ScriptingThread || role == ThreadRole::SampleLoadingThread) &&
        ksh.getState() != KillStateHandler::State::Suspended)
    {
        for (int i = 0; i < MaxSuspensionWaitSlices && ksh.isAudioRunning() && !stopRequested(); ++i)
            juce::Thread::sleep(KillStateHandler::WaitSliceMilliseconds);
    }

    return !ksh.isAudioRunning();
}

SampleThreadPool::Job::Status MainController::SampleManager::PreloadJob::runJob()
{
    auto stopRequested = [this] { return shouldExit() || juce::Thread::currentThreadShouldExit(); };

    for (;;)
    {
        std::unique_ptr<QueuedFunction> current;

        if (!heldItems.empty())
        {
            current = std::make_unique<QueuedFunction>(std::move(heldItems.front()));
            heldItems.pop_front();
        }
        else
        {
            QueuedFunction next;

            if (!manager.pendingFunctions.pop(next))
                break;

            current = std::make_unique<QueuedFunction>(std::move(next));
        }

        manager.setLoadingMessage("Kill voices...");

        // the ticket asks the audio thread to fade out and stay silent; an
        // item queued before the engine was active came without one
        if (!current->item.ticket.isValid())
            current->item.ticket = SuspendHelpers::ScopedTicket(&mc);

        if (!waitUntilAudioStopped())
        {
            if (stopRequested())
            {
                // stopping: the function is dropped uncalled, its ticket returned
                manager.removePendingProcessor(current->key);
                break;
            }

            // Audio still renders (the host stopped calling blocks mid-fade):
            // the function must not touch the module tree now. It stays
            // first in line, with its ticket, and is tried again; the
            // pending flag and the message stay.
            heldItems.push_front(std::move(*current));
            return runAgain;
        }

        manager.setLoadingMessage({});

        auto status = SafeFunctionCall::done;

        try
        {
            status = current->item.item.call();
        }
        catch (const LockFreeDispatcher::AbortSignal&)
        {
            status = SafeFunctionCall::aborted;
        }
        catch (...)
        {
            // a failing job must not take the loading thread down
            status = SafeFunctionCall::done;
        }

        manager.removePendingProcessor(current->key);

        // a waiting function without a ticket asks for one before this
        // ticket goes back, so the engine stays suspended between the two
        if (status != SafeFunctionCall::aborted && !heldItems.empty() && !heldItems.front().item.ticket.isValid())
            heldItems.front().item.ticket = SuspendHelpers::ScopedTicket(&mc);

        // the item and its ticket go now
        current.reset();

        if (stopRequested())
            break;

        if (status == SafeFunctionCall::aborted)
        {
            holdRemainingWithoutTickets();
            break;
        }
    }

    manager.clearLoadingPending();
    return done;
}

void MainController::SampleManager::PreloadJob::holdRemainingWithoutTickets()
{
    QueuedFunction next;

    while (manager.pendingFunctions.pop(next))
        heldItems.push_back(std::move(next));

    for (auto& waiting : heldItems)
        waiting.item.ticket = SuspendHelpers::ScopedTicket(); // the old ticket goes back with the temporary
}

//==============================================================================
MainController::SampleManager::SampleManager(MainController& mc_)
    : mc(mc_), samplerThreadPool(std::make_unique<SampleThreadPool>()), deferredJob(mc_, *this)
{
    updater = std::make_unique<PreloadListenerUpdater>(*this);
    projectHandler = std::make_unique<FrontendHandler>(&mc);
    pendingProcessors.ensureStorageAllocated(8);
}

MainController::SampleManager::~SampleManager()
{
    {
        const juce::ScopedLock sl(listenerLock);
        preloadListeners.clear();
    }

    deferredJob.signalJobShouldExit();
    samplerThreadPool->stop(DestructorTimeoutMilliseconds);

    // the items left are destroyed uncalled; their tickets go back
    pendingFunctions.clear();
    deferredJob.heldItems.clear();

    samplerThreadPool.reset();
    masterReference.clear();
    updater.reset();
}

juce::Thread::ThreadID MainController::SampleManager::getLoadingThreadId() const noexcept
{
    return samplerThreadPool != nullptr ? samplerThreadPool->getThreadId() : nullptr;
}

void MainController::SampleManager::stopLoadingThread()
{
    deferredJob.signalJobShouldExit();

    if (samplerThreadPool != nullptr)
        samplerThreadPool->stop(StopTimeoutMilliseconds);
}

//==============================================================================
void MainController::SampleManager::queueDeferredFunction(Processor* p, const SafeFunctionCall::Function& f)
{
    if (!f)
        return;

    // recorded before the push: the loading thread may take and run the item
    // at once, and its removal must find the entry
    {
        const juce::SpinLock::ScopedLockType sl(pendingProcessorLock);
        pendingProcessors.add(p);
    }

    // from here until the item is destroyed the engine stays suspended
    pendingFunctions.push({PreloadJob::Item(SafeFunctionCall(p, f), SuspendHelpers::ScopedTicket(&mc)), p});

    markLoadingPending();

    // A running job may already have looked at an empty queue, so it is
    // queued again; only an idle pool has its other jobs cancelled first.
    if (!deferredJob.isQueued())
    {
        if (!deferredJob.isRunning())
            samplerThreadPool->clearPendingTasks();

        samplerThreadPool->addJob(&deferredJob);
    }
}

bool MainController::SampleManager::hasQueuedFunction(Processor* p) const
{
    if (p == nullptr)
        return false;

    const juce::SpinLock::ScopedLockType sl(pendingProcessorLock);

    return pendingProcessors.contains(p);
}

int MainController::SampleManager::getNumQueuedFunctions() const noexcept
{
    // one entry per function from its queuing until it has run or was dropped
    const juce::SpinLock::ScopedLockType sl(pendingProcessorLock);
    return pendingProcessors.size();
}

void MainController::SampleManager::removePendingProcessor(const Processor* key)
{
    const juce::SpinLock::ScopedLockType sl(pendingProcessorLock);
    pendingProcessors.removeFirstMatchingValue(key);
}

//==============================================================================
bool MainController::SampleManager::markLoadingPending()
{
    const bool wasPending = loadingPending.exchange(true);

    if (!wasPending)
        updater->markChanged();

    return wasPending;
}

void MainController::SampleManager::clearLoadingPending()
{
    loadingProgress.store(0.0);
    loadingPending.store(false);
    updater->markChanged();
}

void MainController::SampleManager::setLoadingMessage(const juce::String& text)
{
    const juce::ScopedLock sl(messageLock);
    loadingMessage = text;
}

juce::String MainController::SampleManager::getLoadingMessage() const
{
    const juce::ScopedLock sl(messageLock);
    return loadingMessage;
}

void MainController::SampleManager::registerPreloadListener(PreloadListener* l)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::addOnce(preloadListeners, l);
}

void MainController::SampleManager::unregisterPreloadListener(PreloadListener* l)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::remove(preloadListeners, l);
}

//==============================================================================
void MainController::SampleManager::refreshWaitingSamplers()
{
    skipPreloading.store(false);

    // the samplers that deferred their preload during the hold
    for (auto& p : ModulatorSampler::collectSamplers(&mc))
        if (auto* s = dynamic_cast<ModulatorSampler*>(p.get()); s != nullptr && s->isPreloadPending())
            s->schedulePreload();
}

void MainController::SampleManager::setDiskMode(int mode)
{
    const bool useDiskMode = mode == 1;

    if (diskMode.exchange(useDiskMode) == useDiskMode)
        return;

    mc.allNotesOff(false);

    // every sampler takes the preload scale of the mode (mode + 1)
    std::function<void(Processor*)> apply = [&](Processor* p)
    {
        if (p == nullptr)
            return;

        if (auto* s = dynamic_cast<ModulatorSampler*>(p))
            s->setPreloadScaleFactor(mode + 1);

        for (int i = 0; i < p->getNumChildren(); ++i)
            apply(p->getChild(i));
    };

    apply(mc.getMainSynthChain());
}

namespace sample_manager_helpers
{

// Pre-order walk of the live tree; builds no list, so nothing is allocated.
void tellNonRealtimeModules(Processor* p, bool isNonRealtime)
{
    if (p == nullptr)
        return;

    if (auto* nrp = dynamic_cast<NonRealtimeProcessor*>(p))
        nrp->nonRealtimeModeChanged(isNonRealtime);

    for (int i = 0; i < p->getNumChildren(); ++i)
        tellNonRealtimeModules(p->getChild(i), isNonRealtime);
}

} // namespace sample_manager_helpers

void MainController::SampleManager::applyNonRealtimeChange()
{
    if (mc.isNonRealtime() == lastNonRealtime.load())
        return;

    // The host's audio thread and the export thread both get here; the audio
    // lock makes one of them apply the change and the other find it done. The
    // live tree changes only under the iterator and the audio lock, so holding
    // the audio lock also keeps it still while it is walked in place.
    const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);

    // refused: nothing is told and nothing stored; the next block tries again
    if (sl.isRefused())
        return;

    const bool requested = mc.isNonRealtime();

    if (requested == lastNonRealtime.load())
        return;

    if (auto* chain = mc.getMainSynthChain())
        sample_manager_helpers::tellNonRealtimeModules(chain, requested);

    lastNonRealtime.store(requested);

    // listeners hear of it on the message thread, never on the audio thread
    mc.getNonRealtimeBroadcaster().sendMessage(juce::sendNotificationAsync, requested);
}

//==============================================================================
juce::ValueTree MainController::SampleManager::findSampleMapTree(const juce::String& id) const
{
    static const juce::Identifier sampleMapId("SampleMapIdentifier");
    return sampleMapData.getChildWithProperty(sampleMapId, id);
}

} // namespace runa
