#pragma once

#include "scripting/interpreter/Statement.h"

namespace runa
{

/** A statement written at the start of a block (".name(...)") that takes
    effect when the block is entered and is undone when it is left, in
    reverse order, also when an error leaves the block.

    What one run changes (the active flag, a saved value, a taken lock) is
    kept in a RunState on the stack of the block that runs it, so a block run
    by two threads at once or re-entered by a recursive call keeps each run
    apart. Used as a single statement (an if branch, a loop body) it is
    entered and never left.
*/
struct RunaJavascriptEngine::RootObject::ScopedBlockStatement : public Statement
{
    /** The state of one entry of the statement. */
    struct RunState
    {
        bool active = false;
        bool entered = false;
        bool taken = false;
        bool previousFlag = false;
        ReleasingVar savedValue;
        void* lockedObject = nullptr;
        juce::uint32 startTime = 0;
    };

    explicit ScopedBlockStatement(const SourcePosition& position) noexcept;
    ~ScopedBlockStatement() override;

    /** Entered as a single statement: enter() with a state that is dropped. */
    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;

    /** Debugging kinds are dropped from blocks by the parser. */
    virtual bool isDebugOnly() const = 0;

    /** Takes effect; state.entered tells leave() there is something to undo. */
    virtual void enter(const EvaluationScope& scope, RunState& state) const = 0;

    /** Undoes what enter() did for this run. */
    virtual void leave(const EvaluationScope& scope, RunState& state) const = 0;

    /** Optional activation condition, evaluated at each block entry. */
    ExpPtr condition;
};

/** .set(target, value): changes the target for the duration of the block. */
struct RunaJavascriptEngine::RootObject::ScopedSetter : public ScopedBlockStatement
{
    explicit ScopedSetter(const SourcePosition& position) noexcept;

    bool isDebugOnly() const override { return false; }
    void enter(const EvaluationScope& scope, RunState& state) const override;
    void leave(const EvaluationScope& scope, RunState& state) const override;

    ExpPtr target, value;
};

/** .defer("text"): suspends the change-notification dispatch while the block
    runs. */
struct RunaJavascriptEngine::RootObject::ScopedSuspender : public ScopedBlockStatement
{
    ScopedSuspender(const SourcePosition& position, const juce::String& description) noexcept;

    bool isDebugOnly() const override { return false; }
    void enter(const EvaluationScope& scope, RunState& state) const override;
    void leave(const EvaluationScope& scope, RunState& state) const override;

    juce::String suspensionDescription;
};

/** .bypass(broadcaster): silences a script broadcaster while the block runs. */
struct RunaJavascriptEngine::RootObject::ScopedBypasser : public ScopedBlockStatement
{
    ScopedBypasser(const SourcePosition& position, ExpPtr broadcasterExpression) noexcept;

    bool isDebugOnly() const override { return false; }
    void enter(const EvaluationScope& scope, RunState& state) const override;
    void leave(const EvaluationScope& scope, RunState& state) const override;

    ExpPtr broadcaster;
};

/** .lock(type): holds one of the main controller's numbered locks while the
    block runs. */
struct RunaJavascriptEngine::RootObject::ScopedLocker : public ScopedBlockStatement
{
    enum LockType
    {
        MessageLock = 0,
        ScriptLock,
        SampleLock,
        IteratorLock,
        AudioLock,
        numLockTypes
    };

    ScopedLocker(const SourcePosition& position, int typeOfLock) noexcept;

    /** As a single statement a lock would never be released: it takes nothing. */
    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;

    bool isDebugOnly() const override { return false; }
    void enter(const EvaluationScope& scope, RunState& state) const override;
    void leave(const EvaluationScope& scope, RunState& state) const override;

    static juce::String getLockName(int type);

    int lockType = 0;
};

/** Base of the debugging kinds: they compose texts that are shown nowhere. */
struct RunaJavascriptEngine::RootObject::ScopedTracer : public ScopedBlockStatement
{
    ScopedTracer(const SourcePosition& position, const juce::String& text, const juce::String& gotoText) noexcept;

    bool isDebugOnly() const override { return true; }
    void enter(const EvaluationScope&, RunState&) const override {}
    void leave(const EvaluationScope&, RunState&) const override {}

    juce::String traceText, gotoLocation;
};

struct RunaJavascriptEngine::RootObject::ScopedDumper : public ScopedBlockStatement
{
    explicit ScopedDumper(const SourcePosition& position) noexcept;

    bool isDebugOnly() const override { return true; }
    void enter(const EvaluationScope& scope, RunState& state) const override;
    void leave(const EvaluationScope&, RunState&) const override {}

    juce::OwnedArray<Expression> expressions;
};

struct RunaJavascriptEngine::RootObject::ScopedNoop : public ScopedBlockStatement
{
    explicit ScopedNoop(const SourcePosition& position) noexcept;

    bool isDebugOnly() const override { return true; }
    void enter(const EvaluationScope&, RunState&) const override {}
    void leave(const EvaluationScope&, RunState&) const override {}
};

struct RunaJavascriptEngine::RootObject::ScopedCounter : public ScopedBlockStatement
{
    ScopedCounter(const SourcePosition& position, const juce::String& text) noexcept;

    bool isDebugOnly() const override { return true; }
    void enter(const EvaluationScope& scope, RunState& state) const override;
    void leave(const EvaluationScope&, RunState&) const override {}

    juce::String counterText;
    mutable std::atomic<int> counter{0};
};

struct RunaJavascriptEngine::RootObject::ScopedProfiler : public ScopedBlockStatement
{
    ScopedProfiler(const SourcePosition& position, const juce::String& text) noexcept;

    bool isDebugOnly() const override { return true; }
    void enter(const EvaluationScope& scope, RunState& state) const override;
    void leave(const EvaluationScope&, RunState&) const override {}

    juce::String profileText;
};

struct RunaJavascriptEngine::RootObject::ScopedPrinter : public ScopedBlockStatement
{
    /** Keeps "enter " and "exit " followed by the text. */
    ScopedPrinter(const SourcePosition& position, const juce::String& text) noexcept;

    bool isDebugOnly() const override { return true; }
    void enter(const EvaluationScope&, RunState&) const override {}
    void leave(const EvaluationScope&, RunState&) const override {}

    juce::String enterText, exitText;
};

/** .before(expected, actual): compares the two values on entry. */
struct RunaJavascriptEngine::RootObject::ScopedBefore : public ScopedBlockStatement
{
    explicit ScopedBefore(const SourcePosition& position) noexcept;

    bool isDebugOnly() const override { return true; }
    void enter(const EvaluationScope& scope, RunState& state) const override;
    void leave(const EvaluationScope&, RunState&) const override {}

    ExpPtr expected, actual;
};

/** .after(expected, actual). */
struct RunaJavascriptEngine::RootObject::ScopedAfter : public ScopedBlockStatement
{
    explicit ScopedAfter(const SourcePosition& position) noexcept;

    bool isDebugOnly() const override { return true; }
    void enter(const EvaluationScope&, RunState&) const override {}
    void leave(const EvaluationScope&, RunState&) const override {}

    ExpPtr expected, actual;
};

} // namespace runa
