/*
 * Runs script code for the host and turns whatever it throws into a juce::Result. The engine's
 * entry points open an ExecutionBudget, which becomes the thread's current one, and then an
 * EvaluationScope over the root object, which picks that budget up; parsed code or a function
 * object then runs in that scope. Errors travel as exceptions up to the entry point, where they
 * become text. The rest keeps the root's tables of callbacks, API classes and included files, and
 * answers the editor's lookups through debug rows or by evaluating the token.
 */
#include "scripting/interpreter/RunaJavascriptEngine.h"

#include "scripting/interpreter/ArrayClass.h"
#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/CallScope.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/IntegerClass.h"
#include "scripting/interpreter/InterpreterDebugRows.h"
#include "scripting/interpreter/JSONClass.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/MathClass.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/ObjectClass.h"
#include "scripting/interpreter/StackGuard.h"
#include "scripting/interpreter/StringClass.h"
#include "scripting/interpreter/TextIndex.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/parser/Parser.h"

#include <juce_graphics/juce_graphics.h>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace engine_helpers
{
// The budget of the innermost run on this thread. The constructor of ExecutionBudget puts itself
// here and the destructor puts the previous one back, so budgets must end in the reverse order of
// their start, as local variables do.
thread_local RootObject::ExecutionBudget* currentBudget = nullptr;

// Null when the function is called on something other than the root object; exec and eval then do
// nothing and give undefined.
static RootObject* getRootFromThis(const juce::var::NativeFunctionArgs& args)
{
    return dynamic_cast<RootObject*>(args.thisObject.getObject());
}

// A missing argument reads as a void value, so the functions below need no count check of their
// own.
static juce::var getArgument(const juce::var::NativeFunctionArgs& args, int index)
{
    return index < args.numArguments ? args.arguments[index] : juce::var();
}

static juce::var exec(const juce::var::NativeFunctionArgs& args)
{
    // The code runs inside the calling script's budget, since runCode() opens a scope but no
    // budget, and it may not declare constants.
    if (auto* root = getRootFromThis(args))
        root->runCode(getArgument(args, 0).toString(), false);

    return juce::var::undefined();
}

static juce::var eval(const juce::var::NativeFunctionArgs& args)
{
    if (auto* root = getRootFromThis(args))
        return root->evaluateExpression(getArgument(args, 0).toString());

    return juce::var::undefined();
}

static juce::var charToInt(const juce::var::NativeFunctionArgs& args)
{
    // The code of the first character: "A" gives 65, and an empty text gives 0, its end mark.
    return static_cast<int>(getArgument(args, 0).toString()[0]);
}

static juce::var typeOf(const juce::var::NativeFunctionArgs& args)
{
    return RunaJavascriptEngine::getTypeName(getArgument(args, 0));
}

/** Depth-first search of a function property along nested objects; an
    object already on the chain is not searched again. */
static bool findAndInvokeFunction(const RootObject::EvaluationScope& s, const juce::Identifier& name,
                                  const juce::var::NativeFunctionArgs& args, juce::var& result)
{
    auto* scopeObject = s.scope.get();

    if (scopeObject == nullptr)
        return false;

    // The search recurses along nested objects, which a script can make deep.
    RootObject::ExecutionBudget::checkStack({});

    // When a this-object is given, only that very object may supply the function. Without one, the
    // first object in the walk that has it does.
    if (!args.thisObject.isObject() || args.thisObject.getObject() == scopeObject)
    {
        if (auto* fo = dynamic_cast<RootObject::FunctionObject*>(scopeObject->getProperty(name).getObject()))
        {
            result = RootObject::FunctionCall::invokeFunctionObject(s, *fo, args);
            return true;
        }
    }

    // The object's own property was tried first; nested objects follow in the order of their
    // properties, each searched to its depth before the next.
    for (const auto& nv : scopeObject->getProperties())
    {
        auto* o = nv.value.getDynamicObject();

        if (o == nullptr)
            continue;

        bool onChain = false;

        // The chain of scopes is the path from the root to here. Without this check two objects
        // that refer to each other would be searched in turn until the stack check stops it.
        for (auto* p = &s; p != nullptr; p = p->parent)
            onChain = onChain || p->scope.get() == o;

        if (onChain)
            continue;

        // The nested scope links to s on the stack, which makes o part of the chain for the deeper
        // calls.
        RootObject::EvaluationScope nested(&s, s.root.get(), o);

        if (findAndInvokeFunction(nested, name, args, result))
            return true;
    }

    return false;
}

static juce::Result failWithUnknownError()
{
    return juce::Result::fail("Unknown error");
}
} // namespace engine_helpers

//==============================================================================
RootObject::Error::Error(const SourcePosition& position, const juce::String& message)
    : charIndex(position.getCharIndex()), errorMessage(message), externalLocation(position.externalFile)
{
    // Both are set beforehand, so they hold -1 should the position leave them alone.
    int line = -1, column = -1;
    position.getLineAndColumn(line, column);
    lineNumber = line;
    columnNumber = column;
}

RootObject::Error RootObject::Error::fromMessage(const juce::String& message)
{
    Error e;
    e.errorMessage = message;
    return e;
}

juce::String RootObject::Error::getLocationString() const
{
    if (externalLocation.isEmpty() || externalLocation.contains("()"))
        return "Line " + juce::String(lineNumber) + ", column " + juce::String(columnNumber);

    return externalLocation + " (" + juce::String(lineNumber) + ")";
}

juce::String RootObject::Error::getErrorText(const RootObject& root, const juce::Identifier& rootFunctionName)
{
    // While call stacks are recorded the text has two lines: the message, then a tabbed line with
    // the function's name and the location.
    if (root.callStackRecording)
    {
        juce::String s;
        s << errorMessage << " "
          << "\n";
        s << ":\t\t\t" << rootFunctionName.toString() << "() - " << getLocationString() << "\t"
          << "\n";
        return s;
    }

    juce::String prefix;

    if (auto* c = root.getSpecialData().findCallback(rootFunctionName))
    {
        // An error without a location of its own takes the callback's name as its location, except
        // in onInit. This changes the error object, so it must be done before getLocationString()
        // reads the field below.
        if (externalLocation.isEmpty() && rootFunctionName != juce::Identifier("onInit"))
        {
            externalLocation = c->debugNameText();
            prefix = externalLocation + " - ";
        }
    }

    return prefix + getLocationString() + ": " + errorMessage + " ";
}

//==============================================================================
RootObject::EvaluationScope::EvaluationScope(const EvaluationScope* parentScope, RootObject* rootObject,
                                             juce::DynamicObject* scopeObj)
    : parent(parentScope), root(rootObject, true), scope(scopeObj, true),
      budget(parentScope != nullptr ? parentScope->budget : ExecutionBudget::getCurrent()),
      callScopeEscaped(CallScope::escapeMarkOf(scopeObj)), escapeCountAtStart(CallScope::getEscapeCount())
{
    // Must come last: the search compares escapeCountAtStart, which the initialisers above have
    // just set.
    findNextCheckedScope();
}

// A scope for a call made from caller: it borrows the root and the scope object and takes over the
// caller's budget. The caller's scope must outlive it, since parent points there.
RootObject::EvaluationScope::EvaluationScope(const EvaluationScope& caller, juce::DynamicObject& borrowedScope)
    : parent(&caller), root(caller.root.get(), false), scope(&borrowedScope, false), budget(caller.budget),
      callScopeEscaped(CallScope::escapeMarkOf(&borrowedScope)), escapeCountAtStart(CallScope::getEscapeCount())
{
    findNextCheckedScope();
}

// Finds the nearest enclosing scope that a name lookup may not pass over. A passed-over scope has
// already stored its own answer, which can be reused as a shortcut only if the escape count has
// not moved since that scope was made; otherwise the walk goes up one parent at a time and asks
// each again.
void RootObject::EvaluationScope::findNextCheckedScope() noexcept
{
    auto* s = parent;

    while (s != nullptr && s->canBePassedOver())
        s = s->escapeCountAtStart == escapeCountAtStart ? s->nextCheckedScope : s->parent;

    nextCheckedScope = s;
}

void RootObject::EvaluationScope::checkTimeout(const SourcePosition& position) const
{
    // A scope without a budget never times out. The budget's root tells an abort from a deadline
    // that has passed.
    if (budget != nullptr && budget->isExhausted())
        throw Error(position, budget->root.isAborted() ? "Execution aborted" : "Execution timeout");
}

//==============================================================================
RootObject::ExecutionBudget::ExecutionBudget(const RootObject& rootObject, juce::RelativeTime maximumTime)
    : root(rootObject), previous(engine_helpers::currentBudget), extensionAtStart(rootObject.getDeadlineExtension())
{
    const auto ms = maximumTime.inMilliseconds();

    // A time of zero sets no limit of its own; such a run can still be aborted, or be limited by
    // the run around it.
    if (ms > 0)
    {
        limited = true;
        deadline = Clock::now() + std::chrono::milliseconds(ms);
    }

    // A run started inside a running one never outlasts it.
    if (previous != nullptr && previous->limited)
    {
        // The outer deadline is taken with the extensions granted since that run began: a deadline
        // at 1000 ms, extended by 200 ms, caps the inner run at 1200 ms. Later extensions are
        // added in isExhausted(), counted from extensionAtStart, so none counts twice.
        const auto outerDeadline =
            previous->deadline +
            std::chrono::milliseconds(previous->root.getDeadlineExtension() - previous->extensionAtStart);

        // The earlier deadline wins; a run with no limit of its own takes over the outer one.
        if (!limited || outerDeadline < deadline)
            deadline = outerDeadline;

        limited = true;
    }

    engine_helpers::currentBudget = this;
}

RootObject::ExecutionBudget::~ExecutionBudget()
{
    engine_helpers::currentBudget = previous;

    // the outermost run lets go of the long texts it measured
    if (previous == nullptr)
        TextIndex::clear();
}

RootObject::ExecutionBudget* RootObject::ExecutionBudget::getCurrent() noexcept
{
    return engine_helpers::currentBudget;
}

bool RootObject::ExecutionBudget::isExhausted() noexcept
{
    // Once exhausted a budget stays so, even if the deadline is extended afterwards. A script that
    // catches the error therefore cannot carry on.
    if (exhausted)
        return true;

    if (root.isAborted())
    {
        exhausted = true;
        return true;
    }

    // The abort flag is read on each call, but the clock only on one call in eight, as reading it
    // costs more. A timeout can thus be noticed up to seven checks late.
    if (limited && (checkCounter++ & 7u) == 0)
    {
        const auto extension = std::chrono::milliseconds(root.getDeadlineExtension() - extensionAtStart);
        exhausted = Clock::now() > deadline + extension;
    }

    return exhausted;
}

void RootObject::ExecutionBudget::checkStack(const SourcePosition& position)
{
    if (!StackGuard::hasRoom())
        throw Error(position, StackGuard::errorMessage);
}

//==============================================================================
RootObject::RootObject() : specialData(new RunaSpecialData(this))
{
    // The functions that scripts call without an object. They are methods of the root, so exec and
    // eval find the root in their this-object. The casts name the exact function type that
    // setMethod() is to take.
    setMethod("exec", engine_helpers::exec);
    setMethod("eval", engine_helpers::eval);
    setMethod("trace", static_cast<juce::var (*)(const juce::var::NativeFunctionArgs&)>(JSONClass::stringify));
    setMethod("charToInt", engine_helpers::charToInt);
    setMethod("parseInt", static_cast<juce::var (*)(const juce::var::NativeFunctionArgs&)>(IntegerClass::parseInt));
    setMethod("parseFloat", static_cast<juce::var (*)(const juce::var::NativeFunctionArgs&)>(IntegerClass::parseFloat));
    setMethod("typeof", engine_helpers::typeOf);

    setProperty("AsyncNotification", 912);
    setProperty("AsyncHiPriorityNotification", 913);
    setProperty("SyncNotification", 911);
}

RootObject::~RootObject()
{
    // The special data was given a pointer to this root, so it is emptied while the root is still
    // whole, and before the properties go.
    specialData->clear();
    VarGraph::clear(getProperties());
}

void RootObject::removeProperty(const juce::Identifier& name)
{
    juce::DynamicObject::removeProperty(name);
    // Removing an entry moves the later ones down, so the recorded places no longer fit. The reset
    // comes after the removal, so that no place read before it is kept.
    propertyIndex.reset();
}

void RootObject::runCode(const juce::String& code, bool allowConstDeclarations)
{
    auto statements = Parser::parseProgram(*this, code, {}, allowConstDeclarations);

    if (statements != nullptr)
    {
        // A scope without a parent takes the thread's current budget, so the caller must have
        // opened one if the run is to be limited or aborted. The root serves as the scope object
        // too, which makes this the global scope.
        EvaluationScope s(nullptr, this, this);
        statements->execute(s, nullptr);
    }
}

ReleasingVar RootObject::evaluateExpression(const juce::String& code)
{
    auto expression = Parser::parseExpression(*this, code);

    if (expression == nullptr)
        return juce::var::undefined();

    // As in runCode(), the expression is evaluated in the global scope under the budget that is
    // current on this thread.
    EvaluationScope s(nullptr, this, this);
    return expression->evaluate(s);
}

juce::var RootObject::getCurrentThisObject() const
{
    return currentThisObject.get();
}

void RootObject::setCurrentThisObject(const juce::var& newThis)
{
    currentThisObject.get() = newThis;
}

void RootObject::abortExecution() noexcept
{
    // Only raises a flag, which a running script notices at its next timeout check. Relaxed order
    // is enough, as no other data is handed over with it.
    aborted.store(true, std::memory_order_relaxed);
}

void RootObject::extendDeadline(int milliseconds) noexcept
{
    // The extensions add up over the root's life, and each budget counts from the total at its own
    // start. After 100 ms and then 250 ms the total is 350, but a run begun between the two gains
    // only 250.
    deadlineExtensionMs.fetch_add(milliseconds, std::memory_order_relaxed);
}

//==============================================================================
RunaJavascriptEngine::RunaJavascriptEngine(JavascriptProcessor* owningProcessor, MainController* controller)
    : processor(owningProcessor), mainController(controller), root(new RootObject()),
      spareScope(new juce::DynamicObject())
{
    // The root and its special data get their links to the host before the built-in classes are
    // added.
    root->getSpecialData().processor = owningProcessor;
    root->preprocessor = preprocessor;
    root->mainController = controller;

    // built-in classes
    root->setProperty("Object", juce::var(new RootObject::ObjectClass()));
    root->setProperty("Array", juce::var(new RootObject::ArrayClass()));
    root->setProperty("String", juce::var(new RootObject::StringClass()));
    // Math goes into the list of API classes, where the parser resolves it, while the other
    // built-in classes are properties of the root.
    addApiClass(new RootObject::MathClass());
    root->setProperty("JSON", juce::var(new RootObject::JSONClass()));
    root->setProperty("Integer", juce::var(new RootObject::IntegerClass()));
}

RunaJavascriptEngine::~RunaJavascriptEngine()
{
    // A script still running on the root is told to stop before anything is taken apart.
    abortExecution();

    // Rows over the root hold it: emptying them first lets it go.
    clearDebugRows();
    lastDebugWrapper.reset();
    // Emptied by hand because letting go of the pointer below destroys the root only if nobody
    // else holds it.
    root->getSpecialData().clear();
    root = nullptr;
    spareScope = nullptr;
    // From here on weak references to the engine read null.
    masterReference.clear();
}

juce::Result RunaJavascriptEngine::runCode(const juce::String& code, bool allowConstDeclarations,
                                           const juce::Identifier&)
{
    try
    {
        // The zero time means no deadline. The budget is still needed: through it the run sees an
        // abort and the limit of a run around it.
        const RootObject::ExecutionBudget budget(*root, juce::RelativeTime());
        root->runCode(code, allowConstDeclarations);
        return juce::Result::ok();
    }
    catch (const juce::String& message)
    {
        return juce::Result::fail(message);
    }
    catch (const RootObject::Error& e)
    {
        // Gives the bare message; the calls that use the macro below add the location through
        // getErrorText().
        return juce::Result::fail(e.errorMessage);
    }
    catch (const juce::Result& r)
    {
        // A thrown result that is not a failure must not pass for success, so it becomes an
        // unknown error.
        return r.failed() ? r : engine_helpers::failWithUnknownError();
    }
    catch (const std::bad_alloc&)
    {
        // This handler must stand before the one for std::exception, its base class, or the text
        // would be the library's own.
        return juce::Result::fail(MemoryGuard::errorMessage);
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail(e.what());
    }
    catch (...)
    {
        return engine_helpers::failWithUnknownError();
    }
}

// The handlers shared by the calls below. They use the local names result and root, so both must
// be in reach, and a null result drops the error. None of them returns or throws again: control
// goes on after the macro, where each function gives its fallback value. The script error is
// caught as non-const because getErrorText() may fill in its location.
#define RUNA_JS_CATCH_ENGINE_ERRORS(rootFunctionName)                                                                  \
    catch (const juce::String& message)                                                                                \
    {                                                                                                                  \
        if (result != nullptr)                                                                                         \
            *result = juce::Result::fail(message);                                                                     \
    }                                                                                                                  \
    catch (RootObject::Error & e)                                                                                      \
    {                                                                                                                  \
        if (result != nullptr)                                                                                         \
            *result = juce::Result::fail(e.getErrorText(*root, rootFunctionName));                                     \
    }                                                                                                                  \
    catch (const juce::Result& r)                                                                                      \
    {                                                                                                                  \
        if (result != nullptr)                                                                                         \
            *result = r.failed() ? r : engine_helpers::failWithUnknownError();                                         \
    }                                                                                                                  \
    catch (const std::bad_alloc&)                                                                                      \
    {                                                                                                                  \
        if (result != nullptr)                                                                                         \
            *result = juce::Result::fail(MemoryGuard::errorMessage);                                                   \
    }                                                                                                                  \
    catch (const std::exception& e)                                                                                    \
    {                                                                                                                  \
        if (result != nullptr)                                                                                         \
            *result = juce::Result::fail(e.what());                                                                    \
    }                                                                                                                  \
    catch (...)                                                                                                        \
    {                                                                                                                  \
        if (result != nullptr)                                                                                         \
            *result = engine_helpers::failWithUnknownError();                                                          \
    }

ReleasingVar RunaJavascriptEngine::evaluateExpression(const juce::String& code, juce::Result* result)
{
    // Success is noted in advance, so only a failure has to write the result.
    if (result != nullptr)
        *result = juce::Result::ok();

    try
    {
        const RootObject::ExecutionBudget budget(*root, juce::RelativeTime());
        return root->evaluateExpression(code);
    }
    RUNA_JS_CATCH_ENGINE_ERRORS(juce::Identifier("eval"))

    return juce::var::undefined();
}

ReleasingVar RunaJavascriptEngine::callFunctionByName(const juce::Identifier& function,
                                                      const juce::var::NativeFunctionArgs& args, juce::Result* result)
{
    if (result != nullptr)
        *result = juce::Result::ok();

    ReleasingVar returnValue = juce::var::undefined();

    try
    {
        const RootObject::ExecutionBudget budget(*root, juce::RelativeTime());
        const RootObject::EvaluationScope s(nullptr, root.get(), root.get());

        // Searches the root and then the objects nested in it. An unknown name is reported through
        // the result alone, and the value stays undefined.
        if (!engine_helpers::findAndInvokeFunction(s, function, args, returnValue))
        {
            if (result != nullptr)
                *result = juce::Result::fail("Unknown function '" + function.toString() + "'");
        }

        return returnValue;
    }
    RUNA_JS_CATCH_ENGINE_ERRORS(function)

    return juce::var::undefined();
}

ReleasingVar RunaJavascriptEngine::callFunctionObject(const juce::var& function,
                                                      const juce::var::NativeFunctionArgs& args, juce::Result* result)
{
    if (result != nullptr)
        *result = juce::Result::ok();

    try
    {
        return callFunctionObjectUnchecked(function, args);
    }
    RUNA_JS_CATCH_ENGINE_ERRORS(juce::Identifier("function"))

    return {};
}

// The same call without the handlers: errors pass on to the caller, which must catch them.
ReleasingVar RunaJavascriptEngine::callFunctionObjectUnchecked(const juce::var& function,
                                                               const juce::var::NativeFunctionArgs& args)
{
    struct ExternalCallFlag
    {
        // The old value is put back rather than false, so an external call made within another
        // leaves the flag raised until the outer one ends. The destructor does it, so a thrown
        // error restores the flag too.
        explicit ExternalCallFlag(std::atomic<bool>& f) : flag(f), previous(f.exchange(true)) {}
        ~ExternalCallFlag() { flag.store(previous); }
        std::atomic<bool>& flag;
        const bool previous;
    } externalCall(externalCallRunning);
    const RootObject::ExecutionBudget budget(*root, juce::RelativeTime());
    const RootObject::EvaluationScope s(nullptr, root.get(), root.get());

    // An ordinary function object gets the this-object through args; an inline function, below,
    // reads it from the root, where it has to be set for the length of the call.
    if (auto* fo = dynamic_cast<RootObject::FunctionObject*>(function.getObject()))
        return RootObject::FunctionCall::invokeFunctionObject(s, *fo, args);

    if (auto* f = dynamic_cast<RootObject::InlineFunction::Object*>(function.getObject()))
    {
        const bool hasThis = !(args.thisObject.isUndefined() || args.thisObject.isVoid());
        // Read before the line below overwrites it, for the restorer to put back.
        const auto previousThis = root->getCurrentThisObject();

        if (hasThis)
            root->setCurrentThisObject(args.thisObject);

        // Puts the earlier this-object back when the call ends, by a return or by a thrown error,
        // provided that one was set for the call and the earlier one was a defined value.
        struct ThisRestorer
        {
            ~ThisRestorer()
            {
                if (shouldRestore && !(previous.isUndefined() || previous.isVoid()))
                    r.setCurrentThisObject(previous);
            }

            RootObject& r;
            juce::var previous;
            bool shouldRestore;
        } restorer{*root, previousThis, hasThis};

        return f->performDynamically(s, args.arguments, args.numArguments);
    }

    // A value that is neither kind of function gives an empty value and raises no error.
    return {};
}

ReleasingVar RunaJavascriptEngine::callFunctionWithScope(const juce::Identifier& function,
                                                         const juce::var::NativeFunctionArgs& args,
                                                         juce::Result* result, juce::DynamicObject* scopeObject)
{
    if (result != nullptr)
        *result = juce::Result::ok();

    // Callers may leave the scope object out; the engine's spare object then takes its place.
    if (scopeObject == nullptr)
        scopeObject = spareScope.get();

    try
    {
        // Looks at the root's own properties only, without the nested search of
        // callFunctionByName(). When no function object has that name, the value is undefined and
        // the result stays ok.
        if (auto* fo = dynamic_cast<RootObject::FunctionObject*>(root->getProperty(function).getObject()))
        {
            const RootObject::ExecutionBudget budget(*root, juce::RelativeTime());
            const RootObject::EvaluationScope s(nullptr, root.get(), root.get());
            return fo->invoke(s, scopeObject, args);
        }
    }
    RUNA_JS_CATCH_ENGINE_ERRORS(function)

    return juce::var::undefined();
}

ReleasingVar RunaJavascriptEngine::runInlineFunction(const juce::var& inlineFunction, const juce::var* arguments,
                                                     juce::Result* result, int numArgs)
{
    auto* f = dynamic_cast<RootObject::InlineFunction::Object*>(inlineFunction.getObject());

    if (f == nullptr)
    {
        if (result != nullptr)
            *result = juce::Result::fail("No valid function");

        return {};
    }

    // With -1 the count is not checked. The call below reads as many arguments as the function has
    // parameters, so the caller's array must hold at least that many.
    if (numArgs != -1 && numArgs != f->getNumParameters())
    {
        if (result != nullptr)
            *result = juce::Result::fail("Argument amount mismatch.");

        return {};
    }

    if (result != nullptr)
        *result = juce::Result::ok();

    try
    {
        const RootObject::ExecutionBudget budget(*root, juce::RelativeTime());
        const RootObject::EvaluationScope s(nullptr, root.get(), root.get());
        return f->performDynamically(s, arguments, f->getNumParameters());
    }
    RUNA_JS_CATCH_ENGINE_ERRORS(f->name)

    f->cleanUpAfterExecution();
    // Reached only after a caught error, since the try block returns on success.
    return {};
}

int RunaJavascriptEngine::addCallback(const juce::Identifier& callbackName, int numArgs, double bufferTime)
{
    // The callback goes to the end of the list, and its place there is the index that
    // executeCallback() and setCallbackArgument() take. The value returned is a constant, not that
    // place.
    root->getSpecialData().callbacks.add(new RootObject::Callback(callbackName, numArgs, bufferTime));
    return 1;
}

ReleasingVar RunaJavascriptEngine::executeCallback(int callbackIndex, juce::Result* result)
{
    // An index outside the list gives null, and the call then does nothing.
    auto* c = root->getSpecialData().callbacks[callbackIndex];

    if (c == nullptr)
        return {};

    // A callback without a body is not run, but its values are reset as after a run. The result is
    // left untouched here.
    if (!c->hasBody())
    {
        c->resetValues();
        return {};
    }

    try
    {
        RootObject::ExecutionBudget budget(*root, juce::RelativeTime());
        auto returnValue = c->run(root.get(), &budget);

        if (result != nullptr)
            *result = juce::Result::ok();

        // The values are reset once the run is over, here and after a caught error, so the
        // arguments of one call do not reach the next.
        c->resetValues();
        return returnValue;
    }
    RUNA_JS_CATCH_ENGINE_ERRORS(c->getName())

    c->resetValues();
    return {};
}

#undef RUNA_JS_CATCH_ENGINE_ERRORS

void RunaJavascriptEngine::setCallbackArgument(int callbackIndex, int parameterIndex, const juce::var& newValue)
{
    if (auto* c = root->getSpecialData().callbacks[callbackIndex])
        c->setArgument(parameterIndex, newValue);
}

void RunaJavascriptEngine::addRootObject(const juce::Identifier& name, juce::DynamicObject* object)
{
    root->setProperty(name, juce::var(object));
}

void RunaJavascriptEngine::setGlobalsObject(juce::DynamicObject* globalsObject)
{
    // The same object is kept twice, as the property that scripts see and as the pointer that
    // lookUpName() reads; both must be set together.
    root->setProperty("Globals", juce::var(globalsObject));
    root->getSpecialData().globals = globalsObject;
}

void RunaJavascriptEngine::addApiClass(ApiClass* apiClass)
{
    if (apiClass == nullptr)
        return;

    auto& data = root->getSpecialData();
    // The two lists run in parallel: place i of apiIds names the class at place i of apiClasses,
    // so entries must be added to both.
    data.apiClasses.add(apiClass);
    data.apiIds.add(apiClass->objectTypeId());
}

RunaJavascriptEngine::RootObject::InlineFunction::Object*
RunaJavascriptEngine::findInlineFunction(const juce::String& name) const
{
    return root->getSpecialData().findInlineFunction(name);
}

juce::StringArray RunaJavascriptEngine::listInlineFunctionNames(int numArgs) const
{
    auto& data = root->getSpecialData();
    juce::StringArray names;

    // The count -1 lets functions with any number of parameters through.
    auto matches = [numArgs](const RootObject::InlineFunction::Object& f)
    { return numArgs == -1 || f.getNumParameters() == numArgs; };

    for (auto* f : data.inlineFunctions)
        if (matches(*f))
            names.add(f->name.toString());

    // Functions of a namespace are listed with its name in front: f in the namespace ns becomes
    // "ns.f".
    for (auto* ns : data.namespaces)
        for (auto* f : ns->inlineFunctions)
            if (matches(*f))
                names.add(ns->id.toString() + "." + f->name.toString());

    return names;
}

// Tries the root's properties, the constants, the namespaces, the registers and the globals, in
// that order, and the first defined value wins. An entry that is undefined or void does not hide a
// later one: with x undefined in the root and 5 in a register, the answer is 5.
juce::var RunaJavascriptEngine::lookUpName(const juce::Identifier& name) const
{
    auto& data = root->getSpecialData();

    auto isDefined = [](const juce::var* v) { return v != nullptr && !(v->isUndefined() || v->isVoid()); };

    if (auto* v = root->getProperties().getVarPointer(name); isDefined(v))
        return *v;

    if (auto* v = data.constObjects.getVarPointer(name); isDefined(v))
        return *v;

    if (auto* ns = data.findNamespace(name))
        return juce::var(ns);

    const int registerIndex = data.registers.indexOf(name);

    if (registerIndex != -1 && isDefined(data.registers.valuePointer(registerIndex)))
        return data.registers.valueAt(registerIndex);

    if (data.globals != nullptr)
        if (auto* v = data.globals->getProperties().getVarPointer(name); isDefined(v))
            return *v;

    return juce::var::undefined();
}

void RunaJavascriptEngine::abortExecution()
{
    // The listeners are called before this returns and are then dropped, so each must register
    // again to hear of a later abort. They are told before the root's flag is raised.
    abortBroadcaster.sendMessage(juce::sendNotificationSync, true);
    abortBroadcaster.removeAllListeners();

    if (root != nullptr)
        root->abortExecution();
}

void RunaJavascriptEngine::extendDeadline(int milliseconds)
{
    if (root != nullptr)
        root->extendDeadline(milliseconds);
}

// Switches getErrorText() between the two-line form with the function's name and the one-line
// form.
void RunaJavascriptEngine::setCallStackRecording(bool shouldBeEnabled)
{
    root->callStackRecording = shouldBeEnabled;
}

juce::String RunaJavascriptEngine::getTypeName(const juce::var& v)
{
    if (v.isVoid())
        return "void";

    if (v.isString())
        return "string";

    // Booleans count as numbers here, so true gives "number".
    if (v.isInt() || v.isInt64() || v.isBool() || v.isDouble())
        return "number";

    // Must come before the test for objects, as a function object is an object too and would be
    // called one.
    if (v.isMethod() || dynamic_cast<RootObject::FunctionObject*>(v.getObject()) != nullptr)
        return "function";

    if (v.isObject() || v.isArray())
        return "object";

    return "undefined";
}

bool RunaJavascriptEngine::isCallableValue(const juce::var& value)
{
    // Null for a value that holds no object, such as 5; the casts then give null as well and the
    // answer is false.
    auto* o = value.getObject();
    return dynamic_cast<RootObject::FunctionObject*>(o) != nullptr ||
           dynamic_cast<RootObject::InlineFunction::Object*>(o) != nullptr;
}

bool RunaJavascriptEngine::isInlineFunctionValue(const juce::var& value)
{
    return dynamic_cast<RootObject::InlineFunction::Object*>(value.getObject()) != nullptr;
}

const juce::NamedValueSet& RunaJavascriptEngine::getRootProperties() const noexcept
{
    return root->getProperties();
}

//==============================================================================
void RunaJavascriptEngine::clearDebugRows()
{
    if (root == nullptr)
        return;

    // Declared outside the block, so the old rows are destroyed after the lock is released and
    // their destructors do not hold up readers.
    juce::Array<DebugInformationBase::Ptr> oldRows;

    {
        const juce::ScopedLock sl(root->getSpecialData().debugLock);
        oldRows.swapWith(root->debugRows);
    }
}

void RunaJavascriptEngine::rebuildDebugRows()
{
    // Lets the old rows go before the lock is taken. Until the new ones are in place, a reader
    // finds an empty list.
    clearDebugRows();

    const juce::ScopedLock sl(root->getSpecialData().debugLock);
    root->debugRows = InterpreterDebugRows::createRootRows(*root);
}

int RunaJavascriptEngine::getNumDebugRows() const
{
    const juce::ScopedLock sl(root->getSpecialData().debugLock);
    return root->debugRows.size();
}

DebugInformationBase::Ptr RunaJavascriptEngine::getDebugRow(int index) const
{
    const juce::ScopedLock sl(root->getSpecialData().debugLock);
    // The pointer is copied under the lock, so the caller's row survives a rebuild. The list may
    // have shrunk since getNumDebugRows() was asked; an index outside it gives null.
    return root->debugRows[index];
}

void RunaJavascriptEngine::getTypeColourAndLetter(int type, juce::Colour& colour, char& letter) const
{
    struct Look
    {
        juce::uint32 colour;
        char letter;
    };

    // The type is the index into this table, so the order of the rows must follow the numbering of
    // the types. Types 5 and 7 share the letter F and differ in colour only.
    static constexpr Look looks[] = {
        {0xff5ca0d3, 'R'}, // register
        {0xffa0d35c, 'V'}, // variable
        {0xffd3a05c, 'C'}, // constant
        {0xffc05cd3, 'I'}, // inline function
        {0xff5cd3c0, 'G'}, // global
        {0xffd35c5c, 'F'}, // callback
        {0xffd3d35c, 'A'}, // API class
        {0xffd37a5c, 'F'}, // external function
        {0xff8c8cd3, 'N'}, // namespace
    };

    if (juce::isPositiveAndBelow(type, static_cast<int>(std::size(looks))))
    {
        colour = juce::Colour(looks[type].colour);
        letter = looks[type].letter;
        return;
    }

    // A type outside the table, such as -1 or 9, looks like a variable.
    colour = juce::Colour(looks[1].colour);
    letter = 'V';
}

juce::String RunaJavascriptEngine::getHoverText(const juce::String& token)
{
    try
    {
        // The editor's lookups keep to the time-out setting: hovering must not hang.
        const RootObject::ExecutionBudget budget(*root, maximumExecutionTime);
        const auto text = root->evaluateExpression(token).toString();

        // A token that evaluates to its own text needs no hint: 5 shows nothing, while x holding 5
        // shows "x: 5".
        if (text != token)
            return token + ": " + text;
    }
    catch (...)
    {
    }

    return {};
}

DebugableObjectBase* RunaJavascriptEngine::findDebugObject(const juce::String& token)
{
    if (token.isEmpty())
        return nullptr;

    // The rows are tried first, as they need no script code to run.
    if (auto* o = findDebugObjectInRows(token))
        return o;

    try
    {
        // The editor's lookups keep to the time-out setting: hovering must not hang.
        const RootObject::ExecutionBudget budget(*root, maximumExecutionTime);
        const auto v = root->evaluateExpression(token);

        // Arrays and strings have no debug object of their own; the row of their class stands in
        // for them.
        if (v.isArray())
            return findDebugObjectInRows("Array");

        if (v.isString())
            return findDebugObjectInRows("String");

        if (auto* d = dynamic_cast<DebugableObjectBase*>(v.getObject()))
            return d;

        if (auto* o = v.getDynamicObject())
        {
            const juce::Identifier id(token);
            // The engine owns the wrapper and keeps only the last one, so the pointer returned is
            // good until the next lookup that makes a wrapper, or until the engine goes.
            lastDebugWrapper = std::make_unique<DynamicDebugableObjectWrapper>(o, id, id);
            return lastDebugWrapper.get();
        }
    }
    catch (...)
    {
    }

    return nullptr;
}

//==============================================================================
void RunaJavascriptEngine::addExternalFileRecord(const juce::File& file)
{
    auto* record = new RootObject::RunaSpecialData::ExternalFileRecord();
    record->f = file;
    record->scriptName = file.getFileName();
    record->r = juce::Result::ok();
    record->kind = 2;
    // The list keeps the record; its place there is the index that the getters below take.
    root->getSpecialData().includedFiles.add(record);
}

int RunaJavascriptEngine::getNumExternalFileRecords() const
{
    return root->getSpecialData().includedFiles.size();
}

juce::File RunaJavascriptEngine::getExternalFileRecordFile(int index) const
{
    if (auto* record = root->getSpecialData().includedFiles[index])
        return record->f;

    return {};
}

juce::Result RunaJavascriptEngine::getExternalFileRecordResult(int index) const
{
    if (auto* record = root->getSpecialData().includedFiles[index])
        return record->r;

    // An index outside the list gives the result that a fresh record starts with.
    return RootObject::RunaSpecialData::ExternalFileRecord().r;
}

} // namespace runa
