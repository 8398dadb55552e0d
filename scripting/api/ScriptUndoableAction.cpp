/*
 * Calls a script function as an undo step: the constructor binds the function and its this-object,
 * and perform and undo both go through run, which queues the call or makes it directly depending
 * on the current thread.
 */
#include "scripting/api/ScriptUndoableAction.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace script_undo_cpp
{
// The base class is initialised before the constructor body runs, so a null processor has to be
// turned into a null controller here.
MainController* controllerOf(ProcessorWithScriptingContent* p)
{
    return p != nullptr ? p->getMainController() : nullptr;
}
} // namespace script_undo_cpp

ScriptUndoableAction::ScriptUndoableAction(ProcessorWithScriptingContent* p, const juce::var& t, const juce::var& f)
    : ControlledObject(script_undo_cpp::controllerOf(p)), thisObject(t), callback(p, f, 1)
{
    callback.retainFunction();
    callback.setStrongThisObject(thisObject);
}

bool ScriptUndoableAction::run(bool isUndo)
{
    if (!callback)
        return false;

    auto* mc = getMainController();
    // Without a controller the role is unknown and falls into the default case, so nothing is
    // called.
    const auto role = mc != nullptr ? mc->getKillStateHandler().getCurrentThread() : ThreadRole::UnknownThread;
    const juce::var arg(isUndo);

    switch (role)
    {
    case ThreadRole::MessageThread:
        callback.call(&arg, 1);
        return true;
    case ThreadRole::ScriptingThread:
    case ThreadRole::SampleLoadingThread:
    {
        const auto r = callback.callSync(&arg, 1);

        if (r.failed())
            throw r.getErrorMessage();

        return true;
    }
    default:
        // the audio thread may not run script code: nothing was done, so the
        // step does not claim it was
        return false;
    }
}

} // namespace runa
