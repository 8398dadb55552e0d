#include "scripting/interpreter/Statement.h"

#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

RootObject::Statement::Statement(const SourcePosition& position) noexcept : location(position) {}

RootObject::Statement::~Statement() = default;

RootObject::StatementResult RootObject::Statement::execute(const EvaluationScope&, juce::var*) const
{
    return completed;
}

RootObject::Statement* RootObject::Statement::childAt(int) const
{
    return nullptr;
}

bool RootObject::Statement::replaceChild(StatementPtr&, Statement*)
{
    return false;
}

void RootObject::Statement::throwError(const juce::String& message) const
{
    throw Error(location, message);
}

namespace statement_helpers
{
thread_local std::vector<RootObject::StatementPtr>* pendingDeletions = nullptr;
} // namespace statement_helpers

void RootObject::Statement::deleteNode(StatementPtr node) noexcept
{
    using statement_helpers::pendingDeletions;

    if (pendingDeletions != nullptr)
    {
        pendingDeletions->push_back(std::move(node));
        return;
    }

    // The list is the thread's own and keeps its storage: deleting a program
    // deletes thousands of small trees, each of which would make one.
    thread_local std::vector<StatementPtr> pending;
    pendingDeletions = &pending;
    node.reset();

    while (!pending.empty())
    {
        auto next = std::move(pending.back());
        pending.pop_back();
        next.reset();
    }

    pendingDeletions = nullptr;

    // what a very large tree needed is given back
    constexpr size_t keptCapacity = 4096;

    if (pending.capacity() > keptCapacity)
        std::vector<StatementPtr>().swap(pending);
}

//==============================================================================
RootObject::Expression::Expression(const SourcePosition& position) noexcept : Statement(position) {}

RootObject::StatementResult RootObject::Expression::execute(const EvaluationScope& scope, juce::var*) const
{
    evaluate(scope);
    return completed;
}

ReleasingVar RootObject::Expression::evaluate(const EvaluationScope&) const
{
    return juce::var::undefined();
}

bool RootObject::Expression::evaluatesTrue(const EvaluationScope& scope) const
{
    return VarKind::isTrue(evaluate(scope));
}

void RootObject::Expression::store(const EvaluationScope&, const juce::var&) const
{
    throwError("Cannot assign to this expression!");
}

bool RootObject::Expression::replaceExpression(ExpPtr& slot, StatementPtr& newChild, Statement* oldChild)
{
    if (oldChild == nullptr || slot.get() != oldChild)
        return false;

    auto* asExpression = dynamic_cast<Expression*>(newChild.get());

    if (asExpression == nullptr)
        return false;

    newChild.release();
    slot.reset(asExpression);
    return true;
}

bool RootObject::Expression::replaceStatement(StatementPtr& slot, StatementPtr& newChild, Statement* oldChild)
{
    if (oldChild == nullptr || slot.get() != oldChild || newChild == nullptr)
        return false;

    slot = std::move(newChild);
    return true;
}

} // namespace runa
