#pragma once

#include "frontend/MainController.h"
#include "modules/core/Processor.h"

namespace runa
{

/** Adds and removes modules off the audio thread.

    The caller's add or remove function runs inside the kill-and-call step on
    the sample-loading thread; the change is finished on the message thread
    through the lock-free dispatcher: the parent's editors are rebuilt and a
    removed module is deleted there, after its delete listeners were told.
*/
class MainController::ModuleChangeScheduler
{
public:
    enum class ChangeKind : int
    {
        Delete = 0,
        Add = 1
    };

    explicit ModuleChangeScheduler(MainController& mc) : mc(mc) {}

    /** Deletes the removed modules whose deletion job has not run yet. */
    ~ModuleChangeScheduler();

    /** On the scripting thread at once, else through killVoicesAndCall with
        the sample-loading thread as target: f(p), then completeChange(p, Add). */
    void scheduleAdd(Processor* p, const SafeFunctionCall::Function& f);

    /** Deferred deletion of a module already taken out of its chain (the
        module is owned by the controller from now on). With an empty f the
        module is marked pending-delete at once and deleted by a dispatcher
        job; returns whether that job ran at once. Otherwise f(p) runs through
        killVoicesAndCall (sample-loading thread) before the same deletion;
        returns what killVoicesAndCall returns. */
    bool scheduleRemove(Processor* p, const SafeFunctionCall::Function& f = {});

    /** Add: the parent's forced editor rebuild on the message thread.
        Delete: marks p and its subtree pending-delete now; on the message
        thread tells its delete listeners, rebuilds the parent's editors and
        deletes p. Returns whether the dispatcher ran the job at once. */
    bool completeChange(Processor* p, ChangeKind kind);

    /** The removed modules that wait for their deletion job. */
    int getNumPendingDeletions() const;

    /** Deletes every removed module still waiting (after telling its delete
        listeners), also those handed over while this runs. The controller
        calls it while it is destroyed, before the scheduler goes. */
    void deletePendingModules();

private:
    /** Takes p off the pending list; false when it is not (or no longer) there. */
    bool takePendingDeletion(Processor* p);

    MainController& mc;

    mutable juce::CriticalSection pendingLock;
    juce::Array<Processor*> pendingDeletions;

    JUCE_DECLARE_NON_COPYABLE(ModuleChangeScheduler)
};

} // namespace runa
