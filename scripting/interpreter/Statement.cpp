/*
 * Gives tree nodes their default behaviour: a plain statement does nothing and has no children,
 * and a plain expression is undefined and refuses assignment. Deletion of deep trees is flattened:
 * the outermost deleteNode() on a thread publishes a list through a thread-local pointer, nested
 * calls only add to it, and the outermost one empties it. The replace helpers swap a child in its
 * owner's slot and leave the new node with the caller when they refuse.
 */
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
/** The trees still to delete: the first few on the stack, so that deleting a
    small tree allocates nothing, more on the heap. Deleting a program deletes
    thousands of small trees. */
class PendingDeletions
{
public:
    PendingDeletions() = default;

    ~PendingDeletions()
    {
        while (!empty())
            pop().reset();
    }

    void push(RootObject::StatementPtr node)
    {
        // The heap part is used only while all 32 local slots are taken: the 33rd waiting node
        // goes to it, and pop() empties it before touching the local slots.
        if (numLocal < Few)
            local[numLocal++] = node.release();
        else
            more.push_back(std::move(node));
    }

    RootObject::StatementPtr pop() noexcept
    {
        if (!more.empty())
        {
            auto next = std::move(more.back());
            more.pop_back();
            return next;
        }

        // Must not be reached with an empty list: the index would become -1.
        return RootObject::StatementPtr(local[--numLocal]);
    }

    bool empty() const noexcept { return numLocal == 0 && more.empty(); }

private:
    static constexpr int Few = 32;
    RootObject::Statement* local[Few];
    int numLocal = 0;
    std::vector<RootObject::StatementPtr> more;

    JUCE_DECLARE_NON_COPYABLE(PendingDeletions)
};

// a plain pointer: it stays valid while the thread's other thread-locals are
// destroyed, which may delete programs too
thread_local PendingDeletions* pendingDeletions = nullptr;
} // namespace statement_helpers

void RootObject::Statement::deleteNode(StatementPtr node) noexcept
{
    using statement_helpers::pendingDeletions;

    // A list is already published, so this call comes from inside another deletion: queueing the
    // node keeps the stack depth constant however long the chain.
    if (pendingDeletions != nullptr)
    {
        pendingDeletions->push(std::move(node));
        return;
    }

    statement_helpers::PendingDeletions pending;
    // Published before the reset, because the node's destructor may call back into this method for
    // its children.
    pendingDeletions = &pending;
    node.reset();

    // Each deletion may queue further children, so the list is asked again every time.
    while (!pending.empty())
        pending.pop().reset();

    // Cleared before the list goes out of scope, or the next deletion on this thread would push
    // into a dead object.
    pendingDeletions = nullptr;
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
    // A null old child would otherwise match an empty slot.
    if (oldChild == nullptr || slot.get() != oldChild)
        return false;

    // Also gives null for a null new child, so both cases are refused with ownership unchanged.
    auto* asExpression = dynamic_cast<Expression*>(newChild.get());

    if (asExpression == nullptr)
        return false;

    // Ownership passes through the cast pointer; the reset then deletes the old child.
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
