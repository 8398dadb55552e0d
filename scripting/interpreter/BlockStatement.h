#pragma once

#include "scripting/interpreter/NameSlotCache.h"
#include "scripting/interpreter/ScopedBlockStatement.h"

namespace runa
{

/** A list of statements, entered with its scoped statements (kept apart by
    the parser and entered first). */
struct RunaJavascriptEngine::RootObject::BlockStatement : public Statement
{
    explicit BlockStatement(const SourcePosition& position) noexcept;
    ~BlockStatement() override;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    Statement* childAt(int index) const override;

    /** With no newChild the old statement is removed; a newChild whose old one
        is not found is appended. */
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    juce::OwnedArray<Statement> statements;
    juce::OwnedArray<ScopedBlockStatement> scopedStatements;

private:
    StatementResult executeStatements(const EvaluationScope& scope, juce::var* returnValue) const;
    StatementResult enterScoped(int index, const EvaluationScope& scope, juce::var* returnValue) const;
};

struct RunaJavascriptEngine::RootObject::IfStatement : public Statement
{
    explicit IfStatement(const SourcePosition& position) noexcept;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    ExpPtr condition;
    StatementPtr trueBranch, falseBranch;
};

/** while, do-while and for loops, and the collection loop (for x in c).

    The element counter and the collection of a collection loop belong to
    one run (EvaluationScope::ForInRun on the stack), so a loop re-entered by
    recursion or run by another thread at the same time has its own.
*/
struct RunaJavascriptEngine::RootObject::LoopStatement : public Statement
{
    struct IteratorName;

    LoopStatement(const SourcePosition& position, bool isDo) noexcept;
    ~LoopStatement() override;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    StatementPtr initialiser, iterator, body;
    ExpPtr condition;

    /** The collection expression of a collection loop. */
    ExpPtr collection;

    bool isDoLoop = false;
    bool isCollectionLoop = false;

private:
    StatementResult executeCollectionLoop(const EvaluationScope& scope, juce::var* returnValue) const;
};

/** One run of a collection loop: the collection, its element count and the
    counter, linked to the enclosing run of the same scope. */
struct RunaJavascriptEngine::RootObject::EvaluationScope::ForInRun
{
    const LoopStatement* loop = nullptr;
    ReleasingVar collection;
    int index = 0;
    int numElements = 0;
    ForInRun* outer = nullptr;
};

/** The loop variable of a collection loop: reads the element at the
    counter, writes into the collection. */
struct RunaJavascriptEngine::RootObject::LoopStatement::IteratorName : public Expression
{
    IteratorName(const SourcePosition& position, const LoopStatement* ownerLoop, const juce::Identifier& n) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;

    juce::Identifier name;
    const LoopStatement* loop = nullptr;

private:
    /** The innermost run of the loop along the scope chain, or none. */
    EvaluationScope::ForInRun* findRun(const EvaluationScope& scope) const;
};

struct RunaJavascriptEngine::RootObject::CaseStatement : public Statement
{
    CaseStatement(const SourcePosition& position, bool isNotDefaultCase) noexcept;
    ~CaseStatement() override;

    /** Runs the body. */
    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    Statement* childAt(int index) const override;

    /** The case values, computed by the first run that reaches the case and
        kept from then on; that run gets them in valuesOfThisRun when another
        thread fixed them first. */
    const juce::Array<ReleasingVar>& getCaseValues(const EvaluationScope& scope,
                                                   juce::Array<ReleasingVar>& valuesOfThisRun) const;

    juce::OwnedArray<Expression> conditions;
    bool isNotDefault = true;
    StatementPtr body;

private:
    mutable juce::Array<ReleasingVar> values;
    mutable std::atomic<bool> valuesReady{false};
    mutable juce::SpinLock valueLock;
};

/** switch: the first equal case value of each case runs its body; there is
    no fall-through into a following body. */
struct RunaJavascriptEngine::RootObject::SwitchStatement : public Statement
{
    explicit SwitchStatement(const SourcePosition& position) noexcept;
    ~SwitchStatement() override;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;

    juce::OwnedArray<CaseStatement> cases;
    std::unique_ptr<CaseStatement> defaultCase;
    ExpPtr condition;
};

/** return: evaluates its value into the return slot (not evaluated without
    a slot). A bare return has an empty Expression, giving undefined. */
struct RunaJavascriptEngine::RootObject::ReturnStatement : public Statement
{
    ReturnStatement(const SourcePosition& position, ExpPtr v) noexcept;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    ExpPtr returnValue;
};

struct RunaJavascriptEngine::RootObject::BreakStatement : public Statement
{
    explicit BreakStatement(const SourcePosition& position) noexcept;
    StatementResult execute(const EvaluationScope&, juce::var*) const override { return broke; }
};

struct RunaJavascriptEngine::RootObject::ContinueStatement : public Statement
{
    explicit ContinueStatement(const SourcePosition& position) noexcept;
    StatementResult execute(const EvaluationScope&, juce::var*) const override { return continued; }
};

/** var name = initialiser: a property of the scope object. As an expression it
    gives undefined. */
struct RunaJavascriptEngine::RootObject::VarStatement : public Expression
{
    explicit VarStatement(const SourcePosition& position) noexcept;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    juce::Identifier name;
    ExpPtr initialiser;

private:
    /** Set once the name is registered for call scopes. */
    mutable std::atomic<bool> nameRegistered{false};

    /** Where the name was among the root's properties. */
    NameSlotCache rootSlot;
};

/** const var name = initialiser: a constant of the namespace. */
struct RunaJavascriptEngine::RootObject::ConstVarStatement : public Expression
{
    ConstVarStatement(const SourcePosition& position, JavascriptNamespace* ns) noexcept;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    JavascriptNamespace* ns = nullptr;
    juce::Identifier name;
    ExpPtr initialiser;
};

/** reg name = initialiser: a register slot of the namespace. */
struct RunaJavascriptEngine::RootObject::RegisterVarStatement : public Expression
{
    RegisterVarStatement(const SourcePosition& position, JavascriptNamespace* ns) noexcept;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;

    JavascriptNamespace* registerNamespace = nullptr;
    juce::Identifier name;
    ExpPtr initialiser;
};

/** global name = initialiser: a property of the root's globals object. */
struct RunaJavascriptEngine::RootObject::GlobalVarStatement : public Statement
{
    explicit GlobalVarStatement(const SourcePosition& position) noexcept;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    Statement* childAt(int index) const override;

    juce::Identifier name;
    ExpPtr initialiser;
};

/** local name = initialiser inside an inline function: a local variable of
    the calling thread. */
struct RunaJavascriptEngine::RootObject::LocalVarStatement : public Expression
{
    LocalVarStatement(const SourcePosition& position, InlineFunction::Object* owner) noexcept;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    InlineFunction::Object* parentFunction = nullptr;
    juce::Identifier name;
    ExpPtr initialiser;
};

/** local name = initialiser inside a callback: a local variable of the
    callback. */
struct RunaJavascriptEngine::RootObject::CallbackLocalStatement : public Statement
{
    CallbackLocalStatement(const SourcePosition& position, Callback* owner) noexcept;

    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;
    Statement* childAt(int index) const override;

    Callback* parentCallback = nullptr;
    juce::Identifier name;
    ExpPtr initialiser;
};

} // namespace runa
