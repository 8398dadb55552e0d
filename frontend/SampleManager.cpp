#include "frontend/SampleManager.h"

#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"

namespace runa
{

/** The "Sample Loading Thread": runs the queued functions when woken. */
class MainController::SampleManager::LoadingThread : public juce::Thread
{
public:
    explicit LoadingThread(SampleManager& m) : juce::Thread("Sample Loading Thread"), manager(m) {}

    ~LoadingThread() override { stop(StopTimeoutMilliseconds); }

    void run() override
    {
        while (!threadShouldExit())
        {
            if (wakeUp.wait(500) && !threadShouldExit())
                manager.runDeferredFunctions();
        }
    }

    void wake() { wakeUp.signal(); }

    void stop(int timeoutMs)
    {
        signalThreadShouldExit();
        wakeUp.signal();
        stopThread(timeoutMs);
    }

private:
    SampleManager& manager;
    juce::WaitableEvent wakeUp;
};

//==============================================================================
MainController::SampleManager::SampleManager(MainController& mc_) : mc(mc_)
{
    pendingProcessors.ensureStorageAllocated(8);
    loadingThread = std::make_unique<LoadingThread>(*this);
    loadingThread->startThread();
}

MainController::SampleManager::~SampleManager()
{
    loadingThread->stop(2000);
    loadingThread.reset();

    // the items left are destroyed uncalled; their tickets go back
    pendingFunctions.clear();
}

juce::Thread::ThreadID MainController::SampleManager::getLoadingThreadId() const noexcept
{
    return loadingThread != nullptr ? loadingThread->getThreadId() : nullptr;
}

void MainController::SampleManager::stopLoadingThread()
{
    if (loadingThread != nullptr)
        loadingThread->stop(StopTimeoutMilliseconds);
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
    pendingFunctions.push({Item(SafeFunctionCall(p, f), SuspendHelpers::ScopedTicket(&mc)), p});

    markLoadingPending();

    if (loadingThread != nullptr)
        loadingThread->wake();
}

bool MainController::SampleManager::hasQueuedFunction(Processor* p) const
{
    if (p == nullptr)
        return false;

    const juce::SpinLock::ScopedLockType sl(pendingProcessorLock);

    return pendingProcessors.contains(p);
}

void MainController::SampleManager::removePendingProcessor(const Processor* key)
{
    const juce::SpinLock::ScopedLockType sl(pendingProcessorLock);
    pendingProcessors.removeFirstMatchingValue(key);
}

void MainController::SampleManager::runDeferredFunctions()
{
    auto& ksh = mc.getKillStateHandler();
    QueuedFunction queued;

    while (pendingFunctions.pop(queued))
    {
        setLoadingMessage("Kill voices...");

        const auto role = ksh.getCurrentThread();

        // the function runs after the wait whether or not the engine got there
        if ((role == ThreadRole::ScriptingThread || role == ThreadRole::SampleLoadingThread) &&
            ksh.getState() != KillStateHandler::State::Suspended)
        {
            for (int i = 0; i < MaxSuspensionWaitSlices && ksh.isAudioRunning(); ++i)
                juce::Thread::sleep(KillStateHandler::WaitSliceMilliseconds);
        }

        setLoadingMessage({});

        auto status = SafeFunctionCall::done;

        try
        {
            status = queued.item.item.call();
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

        removePendingProcessor(queued.key);

        // the item and its ticket go now
        queued = QueuedFunction();

        if (status == SafeFunctionCall::aborted || loadingThread->threadShouldExit())
            break;
    }

    clearLoadingPending();
}

//==============================================================================
bool MainController::SampleManager::markLoadingPending()
{
    return loadingPending.exchange(true);
}

void MainController::SampleManager::clearLoadingPending()
{
    loadingProgress.store(0.0);
    loadingPending.store(false);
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

} // namespace runa
