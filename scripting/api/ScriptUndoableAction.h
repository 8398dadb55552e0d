#pragma once

#include "core/objects/ControlledObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** An undo step a script made: its function is called with false to
    perform and true to undo, with the script's this-object. On the message
    thread the call is queued for the script thread; on the script or
    sample-loading thread it runs at once and an error it raises is thrown
    on; on any other thread nothing is called and the step reports false. */
class ScriptUndoableAction : public juce::UndoableAction, public ControlledObject
{
public:
    /** The name under which script-made steps are stored. */
    static constexpr const char* TransactionName = "%SCRIPT_TRANSACTION%";

    ScriptUndoableAction(ProcessorWithScriptingContent* p, const juce::var& thisObject, const juce::var& f);

    /** False, without a call, once the function or its engine is gone. */
    bool perform() override { return run(false); }
    bool undo() override { return run(true); }

private:
    bool run(bool isUndo);

    juce::var thisObject;
    WeakCallbackHolder callback;
};

} // namespace runa
