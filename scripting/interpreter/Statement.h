#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/StackGuard.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/parser/SourcePosition.h"

#include <vector>

namespace runa
{

/** Base of every node of the tree: it carries the position of the token the
    parser was at when it made the node.

    Nodes are owned by their parent, never copied, and shared by every thread
    that runs the tree: evaluation does not change them except for the few
    caches the node classes name. The empty statement is a plain Statement.
*/
struct RunaJavascriptEngine::RootObject::Statement
{
    explicit Statement(const SourcePosition& position) noexcept;
    virtual ~Statement();

    /** Runs the node; the return slot receives the value of a return
        statement (none: return statements do not evaluate their value). */
    virtual StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const;

    /** True when the node's value could be computed once at parse time. */
    virtual bool isFoldable() const { return false; }

    /** The children in their fixed order, none beyond the last. */
    virtual Statement* childAt(int index) const;

    /** Puts newChild in the place of oldChild (deleting it) when oldChild is a
        replaceable child; newChild is only taken on success. */
    virtual bool replaceChild(StatementPtr& newChild, Statement* oldChild);

    /** Raises a script error at this node. */
    [[noreturn]] void throwError(const juce::String& message) const;

    /** Raises "Stack overflow" at this node when the thread's stack runs low. */
    void checkStack() const
    {
        if (!StackGuard::hasRoom())
            throwError(StackGuard::errorMessage);
    }

    /** Deletes a child from a destructor without recursing along chains of
        nodes (long operator or member chains): while one deletion runs on a
        thread, the children of the nodes it deletes wait in its list. */
    template <typename NodeType>
    static void deleteChild(std::unique_ptr<NodeType>& child) noexcept
    {
        if (child != nullptr)
            deleteNode(StatementPtr(child.release()));
    }

    SourcePosition location;

private:
    static void deleteNode(StatementPtr node) noexcept;

    JUCE_DECLARE_NON_COPYABLE(Statement)
};

/** Base of the nodes that give a value. The empty expression (a bare
    Expression) evaluates to undefined. */
struct RunaJavascriptEngine::RootObject::Expression : public Statement
{
    explicit Expression(const SourcePosition& position) noexcept;

    /** Evaluates and drops the value. */
    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;

    virtual ReleasingVar evaluate(const EvaluationScope& scope) const;

    /** The value as a condition. */
    virtual bool evaluatesTrue(const EvaluationScope& scope) const;

    /** The stored value the expression would give, when it reads one without
        running script code (a variable or a literal), or null. The value
        stays valid only until script code runs again, so callers read it at
        once and never keep it. */
    virtual const juce::var* findStorage(const EvaluationScope&) const { return nullptr; }

    /** findStorage() without the call for nodes that never have storage. */
    const juce::var* storageOf(const EvaluationScope& scope) const
    {
        return mayHaveStorage ? findStorage(scope) : nullptr;
    }

    /** Raises "Cannot assign to this expression!" unless the node is storage. */
    virtual void store(const EvaluationScope& scope, const juce::var& newValue) const;

    /** The name of the storage the expression stands for, or empty. */
    virtual juce::Identifier referencedName() const { return {}; }

    /** Helpers for replaceChild(): swap an expression slot. */
    static bool replaceExpression(ExpPtr& slot, StatementPtr& newChild, Statement* oldChild);
    static bool replaceStatement(StatementPtr& slot, StatementPtr& newChild, Statement* oldChild);

protected:
    /** Set by the nodes whose findStorage() can give a value. */
    bool mayHaveStorage = false;

public:
    /** Index of the child in a list by address, or -1; the old child is never
        dereferenced. */
    template <typename NodeType>
    static int indexOfChild(const juce::OwnedArray<NodeType>& list, const Statement* oldChild) noexcept
    {
        for (int i = 0; i < list.size(); ++i)
            if (static_cast<const Statement*>(list.getUnchecked(i)) == oldChild)
                return i;

        return -1;
    }
};

} // namespace runa
