/*
 * Splits a module change into two steps: the caller's function, run while dispatching is
 * suspended, and a follow-up job posted through the lock-free dispatcher once that suspension has
 * ended. scheduleAdd and scheduleRemove wrap the first step, and both lead to completeChange,
 * which posts the second. A removed module waits in pendingDeletions between the steps. Whoever
 * takes it off that list deletes it, either the posted job or deletePendingModules, so the two
 * never delete the same module.
 */
#include "frontend/ModuleChangeScheduler.h"

#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"

namespace runa
{

namespace modulechange_detail
{
void rebuildParentEditors(Processor* p)
{
    if (auto* parent = p->getParentProcessor(false))
        parent->requestEditorRebuild(true);
}
} // namespace modulechange_detail

MainController::ModuleChangeScheduler::~ModuleChangeScheduler()
{
    deletePendingModules();
}

void MainController::ModuleChangeScheduler::deletePendingModules()
{
    // a module may hand over its own children while it is deleted, so the
    // list is drained until nothing is left
    for (;;)
    {
        Processor* p = nullptr;

        {
            // Held only while one entry is taken out, so the module's own code below runs without
            // it. With A and B waiting, where deleting A hands over C, the list becomes B, C and
            // the loop ends after C.
            const juce::ScopedLock sl(pendingLock);

            if (pendingDeletions.isEmpty())
                break;

            p = pendingDeletions.removeAndReturn(0);
        }

        p->notifyDeleteListeners();
        delete p;
    }
}

void MainController::ModuleChangeScheduler::scheduleAdd(Processor* p, const SafeFunctionCall::Function& f)
{
    auto addStep = [this, f](Processor* processor)
    {
        // Stays done when f is empty; the add then consists of the follow-up job alone.
        auto result = SafeFunctionCall::done;

        {
            const ScopedDispatchSuspension sds(mc, ScopedDispatchSuspension::Reason::ProcessorChange);

            if (f)
                result = f(processor);
        }

        // Called after the scope above has closed, because the job it posts has to run outside
        // suspension.
        completeChange(processor, ChangeKind::Add);
        return result;
    };

    auto& ksh = mc.getKillStateHandler();

    // The scripting thread runs the step in place, and the step's status is dropped.
    if (ksh.getCurrentThread() == ThreadRole::ScriptingThread)
        addStep(p);
    else
        ksh.killVoicesAndCall(p, addStep, ThreadRole::SampleLoadingThread);
}

bool MainController::ModuleChangeScheduler::scheduleRemove(Processor* p, const SafeFunctionCall::Function& f)
{
    if (!f)
        return completeChange(p, ChangeKind::Delete);

    auto removeStep = [this, f](Processor* processor)
    {
        SafeFunctionCall::Status result;

        {
            const ScopedDispatchSuspension sds(mc, ScopedDispatchSuspension::Reason::ProcessorChange);
            result = f(processor);
        }

        // Queues the deletion whatever status f gave; that status, not the outcome of the deletion
        // job, goes back to the kill-and-call step.
        completeChange(processor, ChangeKind::Delete);
        return result;
    };

    return mc.getKillStateHandler().killVoicesAndCall(p, removeStep, ThreadRole::SampleLoadingThread);
}

bool MainController::ModuleChangeScheduler::completeChange(Processor* p, ChangeKind kind)
{
    if (p == nullptr)
        return false;

    auto& dispatcher = mc.getLockFreeDispatcher();

    if (kind == ChangeKind::Add)
    {
        return dispatcher.callOnMessageThreadOutsideSuspension(p,
                                                               [](Dispatchable* d)
                                                               {
                                                                   if (auto* added = dynamic_cast<Processor*>(d))
                                                                       modulechange_detail::rebuildParentEditors(added);

                                                                   return Dispatchable::Status::OK;
                                                               });
    }

    {
        // The check and the insertion share one lock, so when two threads remove the same module
        // only one queues it and the other gets false.
        const juce::ScopedLock sl(pendingLock);

        if (pendingDeletions.contains(p))
            return false; // already on its way

        pendingDeletions.add(p);
    }

    // Must precede the post: the dispatcher may run the job at once, after which p no longer
    // exists.
    p->setPendingDelete();

    return dispatcher.callOnMessageThreadOutsideSuspension(p,
                                                           [this](Dispatchable* d)
                                                           {
                                                               auto* removed = dynamic_cast<Processor*>(d);

                                                               // If deletePendingModules took the entry first, the
                                                               // job does nothing and still reports OK.
                                                               if (removed == nullptr || !takePendingDeletion(removed))
                                                                   return Dispatchable::Status::OK;

                                                               // The listeners and the parent lookup both need the
                                                               // module alive, so the delete comes last.
                                                               removed->notifyDeleteListeners();
                                                               modulechange_detail::rebuildParentEditors(removed);
                                                               delete removed;
                                                               return Dispatchable::Status::OK;
                                                           });
}

int MainController::ModuleChangeScheduler::getNumPendingDeletions() const
{
    const juce::ScopedLock sl(pendingLock);
    return pendingDeletions.size();
}

bool MainController::ModuleChangeScheduler::takePendingDeletion(Processor* p)
{
    const juce::ScopedLock sl(pendingLock);
    return pendingDeletions.removeAllInstancesOf(p) > 0;
}

} // namespace runa
