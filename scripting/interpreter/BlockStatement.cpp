/*
 * Runs the statements of a parsed script: blocks, conditions, loops, switches, returns and
 * declarations. Each execute() answers with a StatementResult, and a block stops at the first one
 * that isn't completed and hands it up, so a return unwinds through the nested statements while a
 * loop or switch turns a break into completed. A returned value travels apart from that result,
 * through the slot pointer passed down the calls. For...in runs live on the C++ stack, linked
 * through the scope, where the iterator nodes look them up. childAt() and replaceChild() let
 * callers walk and rewrite the tree.
 */
#include "scripting/interpreter/BlockStatement.h"

#include "modules/dsp/VariantBuffer.h"
#include "scripting/interpreter/CallScope.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/fixobj/Array.h"

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace block_statement_helpers
{
// Used on both ways out of enterScoped(). It must not throw: an error from leave() would replace
// the script error being passed on, or discard the result of a block that had already finished.
static void leaveSafely(const RootObject::ScopedBlockStatement& s, const RootObject::EvaluationScope& scope,
                        RootObject::ScopedBlockStatement::RunState& state)
{
    // A statement whose condition was false was never entered, so there is nothing to undo.
    if (!state.active)
        return;

    try
    {
        s.leave(scope, state);
    }
    catch (...)
    {
        // Errors while leaving are dropped; the other statements are still left.
    }
}
} // namespace block_statement_helpers

RootObject::BlockStatement::BlockStatement(const SourcePosition& position) noexcept : Statement(position) {}

RootObject::BlockStatement::~BlockStatement() = default;

RootObject::StatementResult RootObject::BlockStatement::execute(const EvaluationScope& scope,
                                                                juce::var* returnValue) const
{
    // Blocks without scoped statements skip the recursion and its try blocks.
    if (scopedStatements.isEmpty())
        return executeStatements(scope, returnValue);

    return enterScoped(0, scope, returnValue);
}

RootObject::StatementResult RootObject::BlockStatement::executeStatements(const EvaluationScope& scope,
                                                                          juce::var* returnValue) const
{
    // Runs the statements in order. Anything but completed ends the block at once and goes up
    // unchanged, so the enclosing loop, switch or function can act on it.
    for (auto* s : statements)
    {
        const auto r = s->execute(scope, returnValue);

        if (r != completed)
            return r;
    }

    return completed;
}

// With two scoped statements A and B the order is: enter A, enter B, run the statements, leave B,
// leave A. B's condition is evaluated when A has already been entered, so it sees A's effects.
RootObject::StatementResult RootObject::BlockStatement::enterScoped(int index, const EvaluationScope& scope,
                                                                    juce::var* returnValue) const
{
    // Each scoped statement keeps the state of this run on this stack frame;
    // the recursion leaves them in reverse order.
    if (index >= scopedStatements.size())
        return executeStatements(scope, returnValue);

    auto& s = *scopedStatements.getUnchecked(index);
    ScopedBlockStatement::RunState state;
    StatementResult result = completed;

    try
    {
        // Evaluated inside the try, so an error in the condition still reaches the handler below,
        // and the scoped statements entered before this one are left as the error passes through
        // their frames.
        if (s.condition != nullptr)
            state.active = VarKind::isTrue(s.condition->evaluate(scope));
        else
            state.active = true;

        // The active flag is set before enter() runs. If enter() throws halfway, leave() is
        // therefore still called and has to cope with a state that was only partly set up.
        if (state.active)
            s.enter(scope, state);

        // An inactive statement drops out alone: the scoped statements after it and the block's
        // own statements still run.
        result = enterScoped(index + 1, scope, returnValue);
    }
    catch (...)
    {
        // Left before rethrowing, so this statement is undone before the frames further out undo
        // theirs.
        block_statement_helpers::leaveSafely(s, scope, state);
        throw;
    }

    block_statement_helpers::leaveSafely(s, scope, state);
    return result;
}

// Plain statements come first, then the scoped ones. With 3 statements and 2 scoped ones, index 3
// gives the first scoped statement, and index 5 gives null because OwnedArray's operator[] checks
// its range.
RootObject::Statement* RootObject::BlockStatement::childAt(int index) const
{
    if (index < 0)
        return nullptr;

    if (index < statements.size())
        return statements.getUnchecked(index);

    return scopedStatements[index - statements.size()];
}

// Looks for oldChild among the plain statements. A null newChild deletes the match, or returns
// false if there is none. A non-null newChild takes the match's place, or is appended when there
// is no match, and the block owns it from then on.
bool RootObject::BlockStatement::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    const int index = Expression::indexOfChild(statements, oldChild);

    if (newChild == nullptr)
    {
        if (index < 0)
            return false;

        // Passing true deletes the removed statement, so oldChild dangles after this call; the
        // same holds for set() below.
        statements.remove(index, true);
        return true;
    }

    if (index < 0)
        statements.add(newChild.release());
    else
        statements.set(index, newChild.release(), true);

    return true;
}

//==============================================================================
RootObject::IfStatement::IfStatement(const SourcePosition& position) noexcept : Statement(position) {}

RootObject::StatementResult RootObject::IfStatement::execute(const EvaluationScope& scope, juce::var* returnValue) const
{
    // Both arms are members of the same type, so the reference binds to the chosen pointer itself
    // and no ownership moves. evaluatesTrue() lets a comparison answer without building a value.
    const auto& branch = condition->evaluatesTrue(scope) ? trueBranch : falseBranch;

    if (branch == nullptr)
        return completed;

    return branch->execute(scope, returnValue);
}

RootObject::Statement* RootObject::IfStatement::childAt(int index) const
{
    switch (index)
    {
    case 0:
        return condition.get();
    case 1:
        return trueBranch.get();
    case 2:
        return falseBranch.get();
    default:
        return nullptr;
    }
}

bool RootObject::IfStatement::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    // The || stops at the first slot that reports a replacement, so the later slots aren't tried
    // once newChild has been taken.
    return Expression::replaceExpression(condition, newChild, oldChild) ||
           Expression::replaceStatement(trueBranch, newChild, oldChild) ||
           Expression::replaceStatement(falseBranch, newChild, oldChild);
}

//==============================================================================
RootObject::LoopStatement::LoopStatement(const SourcePosition& position, bool isDo) noexcept
    : Statement(position), isDoLoop(isDo)
{
}

RootObject::LoopStatement::~LoopStatement() = default;

// Handles the for, while and do forms; for...in loops branch off first because they use a
// collection instead of a condition.
RootObject::StatementResult RootObject::LoopStatement::execute(const EvaluationScope& scope,
                                                               juce::var* returnValue) const
{
    if (isCollectionLoop)
        return executeCollectionLoop(scope, returnValue);

    // The initialiser runs once, before the first test, and gets no return slot.
    if (initialiser != nullptr)
        initialiser->execute(scope, nullptr);

    // A missing condition counts as true, so such a loop ends through a break, a return or an
    // error.
    auto conditionHolds = [&] { return condition == nullptr || condition->evaluatesTrue(scope); };

    // A do loop skips this first test, so its body runs at least once.
    if (!isDoLoop && !conditionHolds())
        return completed;

    for (;;)
    {
        // Checked at the start of each pass, so a loop with no body or a condition that stays true
        // still gets here.
        scope.checkTimeout(location);

        const auto r = body != nullptr ? body->execute(scope, returnValue) : completed;

        // Return and break are both handled ahead of the iterator, so the step expression doesn't
        // run after the last pass in either case.
        if (r == returned)
            return returned;

        if (r == broke)
            break;

        if (iterator != nullptr)
            iterator->execute(scope, nullptr);

        if (isDoLoop && r == continued)
            continue;

        if (!conditionHolds())
            break;
    }

    // A break ends here as completed; passed on as broke, it would also end the enclosing loop.
    return completed;
}

// Evaluates the collection once, publishes a ForInRun on this stack frame and counts its index up.
// The body gets no element handed in: the loop variable is an IteratorName that finds this run and
// reads the element at the current index.
RootObject::StatementResult RootObject::LoopStatement::executeCollectionLoop(const EvaluationScope& scope,
                                                                             juce::var* returnValue) const
{
    EvaluationScope::ForInRun run;
    run.loop = this;
    // Evaluated before this run is published, so a collection expression that names an outer
    // loop's variable finds the outer run.
    run.collection = collection->evaluate(scope);
    run.outer = scope.currentForInLoop;

    // Unlinks the run on every way out, including errors; otherwise the scope would keep a pointer
    // into a dead stack frame. It is declared after run, so it is destroyed first, and it lets go
    // of the collection only after the unlinking.
    struct RunRestorer
    {
        ~RunRestorer()
        {
            s.currentForInLoop = previous;
            r.collection = juce::var();
        }

        const EvaluationScope& s;
        EvaluationScope::ForInRun* previous;
        EvaluationScope::ForInRun& r;
    } restorer{scope, scope.currentForInLoop, run};

    scope.currentForInLoop = &run;

    const auto& c = run.collection;

    // The number of passes is fixed here. If the body grows an array from 3 to 5 elements, the
    // loop still makes 3 passes; if the body shrinks it, reading the loop variable past the new
    // end raises an error.
    if (auto* a = c.getArray())
        run.numElements = a->size();
    else if (auto* b = dynamic_cast<juce::VariantBuffer*>(c.getObject()))
        run.numElements = b->getNumSamples();
    else if (auto* o = c.getDynamicObject())
        run.numElements = o->getProperties().size();
    else if (auto* records = dynamic_cast<fixobj::Array*>(c.getObject()))
        run.numElements = records->size();
    else
        throwError("no iterable type");

    while (run.index < run.numElements)
    {
        scope.checkTimeout(location);

        const auto r = body != nullptr ? body->execute(scope, returnValue) : completed;
        // Advanced after the body, because the loop variable reads and writes through this index
        // while the body runs. A continue gets here too and so moves on to the next element.
        ++run.index;

        if (r == returned)
            return returned;

        if (r == broke)
            break;
    }

    return completed;
}

// The numbering depends on the loop kind: a for...in loop has the collection and the body, the
// other kinds have four slots. A slot can be null in the middle, for example the iterator of a
// while loop, so a null child doesn't mark the end there.
RootObject::Statement* RootObject::LoopStatement::childAt(int index) const
{
    if (isCollectionLoop)
    {
        if (index == 0)
            return collection.get();

        return index == 1 ? body.get() : nullptr;
    }

    switch (index)
    {
    case 0:
        return initialiser.get();
    case 1:
        return iterator.get();
    case 2:
        return condition.get();
    case 3:
        return body.get();
    default:
        return nullptr;
    }
}

bool RootObject::LoopStatement::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return Expression::replaceStatement(body, newChild, oldChild) ||
           Expression::replaceExpression(condition, newChild, oldChild) ||
           Expression::replaceExpression(collection, newChild, oldChild) ||
           Expression::replaceStatement(initialiser, newChild, oldChild) ||
           Expression::replaceStatement(iterator, newChild, oldChild);
}

//==============================================================================
RootObject::LoopStatement::IteratorName::IteratorName(const SourcePosition& position, const LoopStatement* ownerLoop,
                                                      const juce::Identifier& n) noexcept
    : Expression(position), name(n), loop(ownerLoop)
{
}

// Searches from the innermost run outwards, first within a scope and then through its parents,
// matching by loop rather than by name. In nested loops an outer variable thus skips the inner
// run, and when a loop is active more than once through recursion, the nearest run wins.
RootObject::EvaluationScope::ForInRun*
RootObject::LoopStatement::IteratorName::findRun(const EvaluationScope& scope) const
{
    for (auto* s = &scope; s != nullptr; s = s->parent)
        for (auto* run = s->currentForInLoop; run != nullptr; run = run->outer)
            if (run->loop == loop)
                return run;

    return nullptr;
}

// Reads the current element straight from the collection on each use, so a change the body made to
// that element shows in the next read.
ReleasingVar RootObject::LoopStatement::IteratorName::evaluate(const EvaluationScope& scope) const
{
    auto* run = findRun(scope);

    if (run == nullptr)
        throwError("Illegal iterator target");

    const auto& c = run->collection;

    if (auto* a = c.getArray())
    {
        // The body may have removed elements: with 3 at the start and one removed, index 2 fails
        // against the new size 2. getReference() below doesn't check its index in release builds.
        if (!juce::isPositiveAndBelow(run->index, a->size()))
            throwError("Loop iterator index invalid. Do not change the array in a for...in loop");

        return a->getReference(run->index);
    }

    if (auto* b = dynamic_cast<juce::VariantBuffer*>(c.getObject()))
        return b->getSample(run->index);

    // For an object the loop variable reads as the property's name, while store() writes the
    // property's value. Over {a: 1}, reading gives "a" and storing 5 changes a to 5.
    if (auto* o = c.getDynamicObject())
        return o->getProperties().getName(run->index).toString();

    if (auto* records = dynamic_cast<fixobj::Array*>(c.getObject()))
        return records->readByIndex(run->index);

    throwError("Illegal iterator target");
}

void RootObject::LoopStatement::IteratorName::store(const EvaluationScope& scope, const juce::var& newValue) const
{
    // The run of this node's own loop: storing into an outer loop's variable
    // inside an inner loop writes the outer collection.
    auto* run = findRun(scope);

    if (run == nullptr)
        throwError("data does not exist");

    const auto& c = run->collection;

    if (auto* a = c.getArray())
    {
        // If the array has shrunk below the index, the value is appended instead. With one element
        // left and index 2, it lands at position 1.
        if (run->index >= a->size())
        {
            MemoryGuard::makeRoomIn(*a);
            a->add(newValue);
        }
        else if (run->index >= 0)
            a->set(run->index, newValue);

        return;
    }

    if (auto* b = dynamic_cast<juce::VariantBuffer*>(c.getObject()))
    {
        // Samples are floats, so precision is lost here: 16777217 is stored as 16777216.
        b->setSample(run->index, static_cast<float>(static_cast<double>(newValue)));
        return;
    }

    if (auto* o = c.getDynamicObject())
    {
        // The pointer is null when the body has removed properties and the index is past the end;
        // the store is then dropped.
        if (auto* v = o->getProperties().getVarPointerAt(run->index))
            *v = newValue;

        return;
    }

    // only records are copied into the element; other values change nothing
    if (auto* records = dynamic_cast<fixobj::Array*>(c.getObject()))
        records->assignByIndex(run->index, newValue);
}

//==============================================================================
RootObject::CaseStatement::CaseStatement(const SourcePosition& position, bool isNotDefaultCase) noexcept
    : Statement(position), isNotDefault(isNotDefaultCase)
{
}

RootObject::CaseStatement::~CaseStatement() = default;

RootObject::StatementResult RootObject::CaseStatement::execute(const EvaluationScope& scope,
                                                               juce::var* returnValue) const
{
    return body != nullptr ? body->execute(scope, returnValue) : completed;
}

// Gives the case's values, evaluating them on first use and keeping them afterwards: a case that
// names a variable goes on comparing with the value from that first run. valuesOfThisRun is the
// caller's scratch space; the result always refers to the shared array.
const juce::Array<ReleasingVar>&
RootObject::CaseStatement::getCaseValues(const EvaluationScope& scope, juce::Array<ReleasingVar>& valuesOfThisRun) const
{
    // The acquire pairs with the release store below: a thread that sees the flag set also sees
    // the filled array, which isn't written again after that, so it can be read without the lock.
    if (valuesReady.load(std::memory_order_acquire))
        return values;

    // Evaluated outside the lock (a case value may call script code); the
    // first run to finish fixes them for every later run.
    valuesOfThisRun.clearQuick();

    // If an evaluation throws, the flag stays unset and the next run evaluates the conditions
    // again.
    for (auto* c : conditions)
        valuesOfThisRun.add(c->evaluate(scope));

    const juce::SpinLock::ScopedLockType sl(valueLock);

    // Checked again under the lock, since another thread may have finished in the meantime. Its
    // values then stand, and this run's own are released by the caller, outside the lock.
    if (!valuesReady.load(std::memory_order_relaxed))
    {
        values = valuesOfThisRun;
        valuesReady.store(true, std::memory_order_release);
    }

    return values;
}

// Once the values are fixed, the conditions are no longer listed and the body moves up. With two
// conditions the body is child 2 before and child 0 after, so an index shouldn't be kept across a
// run.
RootObject::Statement* RootObject::CaseStatement::childAt(int index) const
{
    if (!valuesReady.load(std::memory_order_acquire))
    {
        if (index < conditions.size())
            return conditions[index];

        index -= conditions.size();
    }

    return index == 0 ? body.get() : nullptr;
}

//==============================================================================
RootObject::SwitchStatement::SwitchStatement(const SourcePosition& position) noexcept : Statement(position) {}

RootObject::SwitchStatement::~SwitchStatement() = default;

RootObject::StatementResult RootObject::SwitchStatement::execute(const EvaluationScope& scope,
                                                                 juce::var* returnValue) const
{
    // Evaluated once, however many cases are compared with it.
    const auto v = condition->evaluate(scope);

    for (auto* c : cases)
    {
        // Filled only while the case's values aren't fixed yet; an empty juce::Array allocates
        // nothing.
        juce::Array<ReleasingVar> valuesOfThisRun;

        for (const auto& caseValue : c->getCaseValues(scope, valuesOfThisRun))
        {
            // The switch value is the left operand: loose equality of var is
            // not symmetric (a bool case value would match any non-zero number).
            if (VarGraph::equals(v, caseValue))
            {
                const auto r = c->execute(scope, returnValue);

                // The break belongs to this switch, so it becomes completed and an enclosing loop
                // doesn't see it.
                if (r == broke)
                    return completed;

                if (r == returned)
                    return returned;

                // Leaves just the loop over this case's values, so a value listed twice can't run
                // the body twice.
                break;
            }
        }
    }

    if (defaultCase != nullptr)
    {
        if (defaultCase->execute(scope, returnValue) == returned)
            return returned;
    }

    return completed;
}

//==============================================================================
RootObject::ReturnStatement::ReturnStatement(const SourcePosition& position, ExpPtr v) noexcept
    : Statement(position), returnValue(std::move(v))
{
}

RootObject::StatementResult RootObject::ReturnStatement::execute(const EvaluationScope& scope, juce::var* slot) const
{
    if (slot != nullptr)
    {
        // The slot's old value goes with this one, through the work list.
        auto value = returnValue != nullptr ? returnValue->evaluate(scope) : ReleasingVar(juce::var::undefined());
        VarKind::swap(*slot, value);
    }

    // Reported even when no value was asked for, as this result is what stops the enclosing blocks
    // and loops.
    return returned;
}

RootObject::Statement* RootObject::ReturnStatement::childAt(int index) const
{
    return index == 0 ? returnValue.get() : nullptr;
}

bool RootObject::ReturnStatement::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return Expression::replaceExpression(returnValue, newChild, oldChild);
}

RootObject::BreakStatement::BreakStatement(const SourcePosition& position) noexcept : Statement(position) {}

RootObject::ContinueStatement::ContinueStatement(const SourcePosition& position) noexcept : Statement(position) {}

//==============================================================================
namespace block_statement_helpers
{
// Shared by the declarations below. One without an initialiser yields undefined, which is then
// stored like any other value, so the name exists afterwards.
static ReleasingVar evaluateInitialiser(const RootObject::ExpPtr& initialiser, const RootObject::EvaluationScope& scope)
{
    return initialiser != nullptr ? initialiser->evaluate(scope) : ReleasingVar(juce::var::undefined());
}
} // namespace block_statement_helpers

RootObject::VarStatement::VarStatement(const SourcePosition& position) noexcept : Expression(position) {}

RootObject::StatementResult RootObject::VarStatement::execute(const EvaluationScope& scope, juce::var*) const
{
    // Evaluated before the slot is looked up: the initialiser can run script code that adds
    // properties to the root, and a slot pointer taken earlier could then point to moved storage.
    const auto v = block_statement_helpers::evaluateInitialiser(initialiser, scope);

    // The root is written directly: it adds nothing to setting a property.
    // Its place is looked up once, in the root's index, unless it is where
    // this statement found it last.
    if (scope.scope == scope.root.get() && scope.root != nullptr)
    {
        // The hint is checked against the name, so a stale one gives null. defineProperty() then
        // finds or makes the place, and its result becomes the hint for the next run.
        if (auto* slot = rootSlot.findAtHint(scope.root->getProperties(), name))
            VarGraph::replace(*slot, v);
        else
            rootSlot.setHint(scope.root->defineProperty(name, v));
    }
    else if (scope.scope != nullptr)
    {
        // The flag belongs to this statement and saves repeating the registration on later runs.
        // It is set after registerName(), so a thread that sees it true can rely on the name being
        // registered.
        if (scope.callScopeEscaped != nullptr && !nameRegistered.load(std::memory_order_acquire))
        {
            CallScope::registerName(name);
            nameRegistered.store(true, std::memory_order_release);
        }

        VarGraph::setProperty(*scope.scope, name, v);
    }

    return completed;
}

// Lets the declaration stand where an expression is expected. The result is undefined, not the
// value just stored.
ReleasingVar RootObject::VarStatement::evaluate(const EvaluationScope& scope) const
{
    execute(scope, nullptr);
    return juce::var::undefined();
}

RootObject::Statement* RootObject::VarStatement::childAt(int index) const
{
    return index == 0 ? initialiser.get() : nullptr;
}

bool RootObject::VarStatement::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return replaceExpression(initialiser, newChild, oldChild);
}

RootObject::ConstVarStatement::ConstVarStatement(const SourcePosition& position, JavascriptNamespace* n) noexcept
    : Expression(position), ns(n)
{
}

RootObject::StatementResult RootObject::ConstVarStatement::execute(const EvaluationScope& scope, juce::var*) const
{
    const auto v = block_statement_helpers::evaluateInitialiser(initialiser, scope);

    // Without a namespace the initialiser has still run, with its side effects, but its value is
    // dropped.
    if (ns != nullptr)
        ns->constantIndex.assign(ns->constObjects, name, v);

    return completed;
}

ReleasingVar RootObject::ConstVarStatement::evaluate(const EvaluationScope& scope) const
{
    execute(scope, nullptr);
    return juce::var::undefined();
}

RootObject::Statement* RootObject::ConstVarStatement::childAt(int index) const
{
    return index == 0 ? initialiser.get() : nullptr;
}

bool RootObject::ConstVarStatement::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return replaceExpression(initialiser, newChild, oldChild);
}

RootObject::RegisterVarStatement::RegisterVarStatement(const SourcePosition& position, JavascriptNamespace* n) noexcept
    : Expression(position), registerNamespace(n)
{
}

RootObject::StatementResult RootObject::RegisterVarStatement::execute(const EvaluationScope& scope, juce::var*) const
{
    // Text thrown as a juce::String, by the initialiser or by adding the register, is raised again
    // through this statement's throwError(). Other exception types pass through untouched.
    try
    {
        const auto v = block_statement_helpers::evaluateInitialiser(initialiser, scope);

        if (registerNamespace != nullptr)
            registerNamespace->registers.add(name, v);
    }
    catch (const juce::String& message)
    {
        throwError(message);
    }

    return completed;
}

ReleasingVar RootObject::RegisterVarStatement::evaluate(const EvaluationScope& scope) const
{
    execute(scope, nullptr);
    return juce::var::undefined();
}

RootObject::Statement* RootObject::RegisterVarStatement::childAt(int index) const
{
    return index == 0 ? initialiser.get() : nullptr;
}

RootObject::GlobalVarStatement::GlobalVarStatement(const SourcePosition& position) noexcept : Statement(position) {}

RootObject::StatementResult RootObject::GlobalVarStatement::execute(const EvaluationScope& scope, juce::var*) const
{
    const auto v = block_statement_helpers::evaluateInitialiser(initialiser, scope);

    // Globals hang off the root's special data. If either is absent, the initialiser has run but
    // nothing is stored.
    if (scope.root != nullptr)
        if (auto globals = scope.root->getSpecialData().globals)
            VarGraph::setProperty(*globals, name, v);

    return completed;
}

RootObject::Statement* RootObject::GlobalVarStatement::childAt(int index) const
{
    return index == 0 ? initialiser.get() : nullptr;
}

RootObject::LocalVarStatement::LocalVarStatement(const SourcePosition& position, InlineFunction::Object* owner) noexcept
    : Expression(position), parentFunction(owner)
{
}

RootObject::StatementResult RootObject::LocalVarStatement::execute(const EvaluationScope& scope, juce::var*) const
{
    const auto v = block_statement_helpers::evaluateInitialiser(initialiser, scope);

    // Locals are kept by the function object rather than in the scope passed in. They are fetched
    // after the initialiser has run, so calls made by the initialiser are finished by then.
    if (parentFunction != nullptr)
        VarGraph::assign(parentFunction->getLocals(), name, v);

    return completed;
}

ReleasingVar RootObject::LocalVarStatement::evaluate(const EvaluationScope& scope) const
{
    execute(scope, nullptr);
    return juce::var::undefined();
}

RootObject::Statement* RootObject::LocalVarStatement::childAt(int index) const
{
    return index == 0 ? initialiser.get() : nullptr;
}

bool RootObject::LocalVarStatement::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return replaceExpression(initialiser, newChild, oldChild);
}

RootObject::CallbackLocalStatement::CallbackLocalStatement(const SourcePosition& position, Callback* owner) noexcept
    : Statement(position), parentCallback(owner)
{
}

RootObject::StatementResult RootObject::CallbackLocalStatement::execute(const EvaluationScope& scope, juce::var*) const
{
    const auto v = block_statement_helpers::evaluateInitialiser(initialiser, scope);

    // The value goes into the callback object's own properties, not into the running scope, and
    // overwrites what an earlier run left under the same name.
    if (parentCallback != nullptr)
        VarGraph::assign(parentCallback->localProperties, name, v);

    return completed;
}

RootObject::Statement* RootObject::CallbackLocalStatement::childAt(int index) const
{
    return index == 0 ? initialiser.get() : nullptr;
}

} // namespace runa
