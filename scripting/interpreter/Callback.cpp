/*
 * Holds the stored arguments and locals of one script entry point and runs its block. The caller
 * attaches a body, fills the argument slots with setArgument and then calls run, which executes
 * the block in a scope built over the root object. Arguments and locals live in the object, not in
 * the run, so they outlast it until resetValues voids them. The debug text and the scope object
 * read that same state.
 */
#include "scripting/interpreter/Callback.h"

#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/InterpreterDebugRows.h"
#include "scripting/interpreter/VarGraph.h"

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

// The count is clamped to the slot arrays, so 6 becomes 4 and the loops over numArgs stay inside
// them.
RootObject::Callback::Callback(const juce::Identifier& id, int numArgs_, double bufferTime_)
    : callbackName(id), numArgs(juce::jlimit(0, MaxParameters, numArgs_)), bufferTime(bufferTime_)
{
    for (auto& v : parameterValues)
        v = juce::var::undefined();

    // The weak-reference masters are made here, on the compiling thread: the
    // debug rows of the children make weak references later, from the
    // completion's and the editor's threads at once.
    juce::WeakReference<Callback> self(this);
    juce::WeakReference<DebugableObjectBase> asObject(this);
    juce::ignoreUnused(self, asObject);
}

RootObject::Callback::~Callback()
{
    // Cleared before any member goes, so a debug row holding the callback weakly finds null, not a
    // half-destroyed object.
    masterReference.clear();
    VarGraph::clear(localProperties);
}

juce::String RootObject::Callback::debugValueText() const
{
    // A buffer time of zero gives 0 instead of a division by zero; an execution time of 0.5 in a
    // buffer time of 10 gives "5.00%".
    const double percentage = bufferTime > 0.0 ? lastExecutionTime / bufferTime * 100.0 : 0.0;
    return juce::String(percentage, 2) + "%";
}

int RootObject::Callback::debugChildCount() const
{
    return InterpreterDebugRows::callbackChildCount(*this);
}

std::shared_ptr<DebugInformationBase> RootObject::Callback::debugChildAt(int index) const
{
    // The rows hold the callback weakly and only read it.
    return InterpreterDebugRows::callbackChildAt(const_cast<Callback&>(*this), index);
}

bool RootObject::Callback::attachBody(std::unique_ptr<BlockStatement> block)
{
    statements = std::move(block);
    // A block with scoped statements alone counts as undefined here, yet it is kept and run would
    // still execute it.
    isCallbackDefined = statements != nullptr && !statements->statements.isEmpty();
    return isCallbackDefined;
}

ReleasingVar RootObject::Callback::run(RootObject* root, ExecutionBudget* budget)
{
    ReleasingVar returnValue = juce::var::undefined();

    if (statements != nullptr)
    {
        EvaluationScope s(nullptr, root, root);

        if (budget != nullptr)
            s.budget = budget;

        statements->execute(s, &returnValue);
    }

    return returnValue;
}

void RootObject::Callback::resetValues()
{
    for (int i = 0; i < localProperties.size(); ++i)
        VarGraph::release(*localProperties.getVarPointerAt(i));

    for (int i = 0; i < numArgs; ++i)
        parameterValues[i] = juce::var();
}

void RootObject::Callback::setArgument(int index, const juce::var& newValue)
{
    if (juce::isPositiveAndBelow(index, MaxParameters))
        parameterValues[index] = newValue;
}

juce::var* RootObject::Callback::findArgumentSlot(const juce::Identifier& id)
{
    // Unnamed slots are skipped, so a null identifier can't match one of them.
    for (int i = 0; i < MaxParameters; ++i)
        if (!parameters[i].isNull() && parameters[i] == id)
            return parameterValues + i;

    return nullptr;
}

juce::DynamicObject::Ptr RootObject::Callback::createScopeObject() const
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());

    for (int i = 0; i < numArgs; ++i)
        if (!parameters[i].isNull())
            VarGraph::assign(o->getProperties(), parameters[i], parameterValues[i]);

    for (const auto& nv : localProperties)
        VarGraph::assign(o->getProperties(), nv.name, nv.value);

    return o;
}

} // namespace runa
