/*
 * Runs calls of script functions, inline functions, array callbacks, native methods and API
 * objects from nodes of the script tree. A call node settles once whether it has a constant API
 * target; otherwise it examines the target on each run and picks the way to call it. Script
 * functions run in scopes drawn from a per-thread list; a finished scope stays with its function
 * as the last scope until a later call displaces it, and is then emptied for reuse. Inline
 * functions keep their arguments in a call node, which the function points at while its body runs.
 */
#include "scripting/interpreter/FunctionCall.h"

#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/CallScope.h"
#include "scripting/interpreter/DebugInformation.h"
#include "scripting/interpreter/DotOperator.h"
#include "scripting/interpreter/IndexedObject.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/NameSlotCache.h"
#include "scripting/interpreter/UnqualifiedName.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/parser/Parser.h"

#include <juce_graphics/juce_graphics.h>

#include <new>
#include <typeinfo>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace function_call_helpers
{
// Size of the slot arrays for API and inline calls. A call with seven arguments evaluates all
// seven and passes on the first five.
constexpr int MaxGatheredArguments = 5;
// Upper limit for the arguments handed to script functions, native methods and array callbacks.
constexpr int MaxPackArguments = 16;

/** Where a body starts, or the empty position without a body; a reference,
    not a copy. */
static const RootObject::SourcePosition& positionOf(const RootObject::Statement* body)
{
    // Static, so the returned reference stays valid after the function ends. Both results outlive
    // the call as long as the body does.
    static const RootObject::SourcePosition none;
    return body != nullptr ? body->location : none;
}

/** The argument values of a call, evaluated in order in place: up to four
    on the stack, more on the heap. They are given to the call as the array
    of vars it takes (a ReleasingVar is a var and nothing more). */
class ArgumentValues
{
public:
    // The caller picks numValues, which must not exceed the number of argument expressions, as
    // they are read without a bounds check.
    ArgumentValues(const RootObject::EvaluationScope& scope, const juce::OwnedArray<RootObject::Expression>& arguments,
                   int numValues)
    {
        if (numValues > Few)
        {
            // The heap array starts with void elements and is already a complete member when an
            // argument throws, so it cleans up by itself. numMade stays 0 on this path, which
            // turns destroyMade() into a no-op.
            many = std::make_unique<ReleasingVar[]>(static_cast<size_t>(numValues));

            for (int i = 0; i < numValues; ++i)
                many[i] = arguments.getUnchecked(i)->evaluate(scope);

            return;
        }

        try
        {
            // numMade goes up only after a value is fully constructed. When the third argument
            // throws, it is 2, and exactly the first two values are destroyed.
            for (; numMade < numValues; ++numMade)
                new (local() + numMade) ReleasingVar(arguments.getUnchecked(numMade)->evaluate(scope));
        }
        catch (...)
        {
            // no destructor runs for an object whose constructor throws
            destroyMade();
            throw;
        }
    }

    ~ArgumentValues() { destroyMade(); }

    // A caller may swap values out of this array. What it leaves behind is destroyed together with
    // this object, so the pointer must not be used after that.
    juce::var* data() noexcept { return many != nullptr ? many.get() : local(); }

private:
    static constexpr int Few = 4;

    // The storage is raw bytes: only the first numMade elements are living objects.
    ReleasingVar* local() noexcept { return reinterpret_cast<ReleasingVar*>(storage); }

    void destroyMade() noexcept
    {
        // A value a call took is void: it has nothing to let go of.
        for (int i = 0; i < numMade; ++i)
            if (!VarKind::holdsNothing(local()[i]))
                local()[i].~ReleasingVar();
    }

    // Counts the living objects in the local storage only, never those on the heap.
    int numMade = 0;
    std::unique_ptr<ReleasingVar[]> many;
    alignas(ReleasingVar) unsigned char storage[Few * sizeof(ReleasingVar)];

    JUCE_DECLARE_NON_COPYABLE(ArgumentValues)
};

/** A class object of the root that gives values their methods ("String",
    "Array", "Object"): its name is made once, and the root's properties are
    searched from where it was found last. */
class MethodHolder
{
public:
    explicit MethodHolder(const char* holderName) : name(holderName) {}

    /** The method of the name the holder has, or null. */
    const juce::var* findMethod(RootObject& root, const juce::Identifier& methodName) const
    {
        // A root without this holder, or one whose property is not an object, gives null, so the
        // lookup goes on to the next holder instead of failing here.
        if (auto* holder = slot.find(root.getProperties(), name))
            if (auto* o = holder->getDynamicObject())
                return o->getProperties().getVarPointer(methodName);

        return nullptr;
    }

private:
    const juce::Identifier name;
    NameSlotCache slot;
};

struct MethodHolders
{
    MethodHolder string{"String"}, array{"Array"}, object{"Object"};
};

static const MethodHolders& methodHolders()
{
    // One set serves all roots and threads; the language makes the first construction of a local
    // static happen once, even when several threads arrive together.
    static const MethodHolders holders;
    return holders;
}

/** The number of values of a set, without the call. */
static int sizeOf(const juce::NamedValueSet& values) noexcept
{
    // The set keeps its values in one contiguous array, so the distance between the two pointers
    // is the count.
    return static_cast<int>(values.end() - values.begin());
}

/** Evaluates every argument expression in order; only the first five are
    kept, the slots without an argument stay void. */
static int gatherFive(const RootObject::EvaluationScope& scope, const juce::OwnedArray<RootObject::Expression>& args,
                      ReleasingVar* slots)
{
    // The loop runs past the fifth argument because evaluating an expression can have effects the
    // script relies on. The caller's slots must have room for MaxGatheredArguments values.
    for (int i = 0; i < args.size(); ++i)
    {
        auto v = args.getUnchecked(i)->evaluate(scope);

        if (i < MaxGatheredArguments)
            slots[i] = std::move(v);
    }

    // The number of slots filled: 2 for two arguments, 5 for seven.
    return juce::jmin(args.size(), MaxGatheredArguments);
}

static const juce::Identifier& thisId()
{
    static const juce::Identifier id("this");
    return id;
}

static const juce::Identifier& prototypeId()
{
    static const juce::Identifier id("prototype");
    return id;
}
} // namespace function_call_helpers

//==============================================================================
RootObject::FunctionCall::FunctionCall(const SourcePosition& position) noexcept : Expression(position) {}

RootObject::FunctionCall::~FunctionCall()
{
    deleteChild(object);
}

// The checks come before any work of the call. Texts and memory failures thrown below turn into
// script errors at this node's location; any other exception passes through as it is.
ReleasingVar RootObject::FunctionCall::evaluate(const EvaluationScope& scope) const
{
    scope.checkTimeout(location);
    checkStack();

    try
    {
        return evaluateUnchecked(scope);
    }
    catch (const juce::String& message)
    {
        throwError(message);
    }
    catch (const std::bad_alloc&)
    {
        throwError(MemoryGuard::errorMessage);
    }
}

// Looks up the member and compares argument counts, leaving both results in index and numExpected.
// One argument for a function that takes two raises "argument amount mismatch: 1, Expected: 2", so
// nothing is evaluated or called with a wrong count.
void RootObject::FunctionCall::resolveApiFunction(ConstScriptingObject& o, const juce::Identifier& member, int& index,
                                                  int& numExpected) const
{
    if (!o.findFunctionForCall(member, arguments.size(), index, numExpected))
        throwError("function not found");

    if (numExpected != arguments.size())
        throwError("argument amount mismatch: " + juce::String(arguments.size()) +
                   ", Expected: " + juce::String(numExpected));
}

// Expects index and numExpected from resolveApiFunction(), which has already made sure that
// numExpected equals the number of arguments written in the script.
ReleasingVar RootObject::FunctionCall::callApiObject(const EvaluationScope& scope, ConstScriptingObject& o, int index,
                                                     int numExpected) const
{
    ReleasingVar args[function_call_helpers::MaxGatheredArguments];
    function_call_helpers::gatherFive(scope, arguments, args);
    return o.callWrapper(index, args, juce::jmin(numExpected, function_call_helpers::MaxGatheredArguments));
}

// The slots live on this stack frame until the function returns; performDynamically() copies them
// into its own parameter slots before the body runs.
ReleasingVar RootObject::FunctionCall::callInline(const EvaluationScope& scope, InlineFunction::Object& function) const
{
    ReleasingVar args[function_call_helpers::MaxGatheredArguments];
    const int numArgs = function_call_helpers::gatherFive(scope, arguments, args);
    return callInlineFunctionValue(scope, function, args, numArgs);
}

// Compares the exact dynamic type by the address of its type_info, without the hierarchy walk of a
// dynamic_cast. An object of a class derived from FunctionObject gives null, as does a null
// pointer.
RootObject::FunctionObject* RootObject::FunctionCall::asFunctionObject(juce::ReferenceCountedObject* o) noexcept
{
    return o != nullptr && &typeid(*o) == &typeid(FunctionObject) ? static_cast<FunctionObject*>(o) : nullptr;
}

// Exact type only, in the same way as asFunctionObject().
RootObject::InlineFunction::Object* RootObject::FunctionCall::asInlineFunction(juce::ReferenceCountedObject* o) noexcept
{
    return o != nullptr && &typeid(*o) == &typeid(InlineFunction::Object) ? static_cast<InlineFunction::Object*>(o)
                                                                          : nullptr;
}

ReleasingVar RootObject::FunctionCall::evaluateUnchecked(const EvaluationScope& scope) const
{
    // The acquire load pairs with the release store below: a thread that reads true also sees the
    // target, index and count written before it. Later runs therefore read those fields without
    // the lock.
    if (!isResolved.load(std::memory_order_acquire))
    {
        const juce::SpinLock::ScopedLockType sl(resolveLock);

        // Another thread may have finished the resolution while this one waited for the lock.
        if (!isResolved.load(std::memory_order_relaxed))
        {
            // Stays null for a plain call such as f(x) and is set for o.f(x). The rest of this
            // method and invoke() tell the two forms apart by it.
            dotObject = dynamic_cast<DotOperator*>(object.get());
            auto* dot = dotObject;

            // Only a ConstReference parent is resolved for good. Any other parent may give a
            // different object next time and is evaluated at each call further down.
            if (dot != nullptr && dynamic_cast<ConstReference*>(dot->parent.get()) != nullptr)
            {
                const auto o = dot->parent->evaluate(scope);

                // A constant that holds something other than an API object is still marked as
                // resolved, with isApiObjectCall left false, so such a call goes through the
                // general lookup on every run.
                if (auto* c = dynamic_cast<ConstScriptingObject*>(o.getObject()))
                {
                    int index = -1, numExpected = -1;

                    // Raises before the resolution is kept, so a failed one is
                    // made again at the next run.
                    resolveApiFunction(*c, dot->child, index, numExpected);
                    c->noteCallLocation(dot->child, {location.getCallbackName(true), location.getCharIndex()});

                    apiObject = c;
                    functionIndex = index;
                    expectedNumArguments = numExpected;
                    isApiObjectCall = true;
                }
            }

            // Must come after all the fields above are written, since the store publishes them to
            // the other threads.
            isResolved.store(true, std::memory_order_release);
        }
    }

    if (isApiObjectCall)
        return callApiObject(scope, *apiObject, functionIndex, expectedNumArguments);

    if (auto* dot = dotObject)
    {
        // Evaluated once and used both for the lookup and as "this", so effects of the parent
        // expression happen a single time per call.
        auto o = dot->parent->evaluate(scope);

        // An API object that is only known at run time: its function is looked up again at every
        // call, because the next object may be of another class.
        if (auto* c = dynamic_cast<ConstScriptingObject*>(o.getObject()))
        {
            int index = -1, numExpected = -1;
            resolveApiFunction(*c, dot->child, index, numExpected);
            return callApiObject(scope, *c, index, numExpected);
        }

        if (auto* d = o.getDynamicObject())
        {
            const auto member = d->getProperty(dot->child);

            // An inline function is called without a "this"; the object only served to find it.
            if (auto* inlineFunction = asInlineFunction(member.getObject()))
                return callInline(scope, *inlineFunction);
        }

        // Comes before the general lookup, so a callback method wins over a function of the same
        // name in the root's "Array" object.
        if (o.isArray())
            if (auto* method = ArrayClass::findCallbackMethod(dot->child))
                return callArrayMethod(scope, method, o);

        // May be void for a native method of the object; invoke() then finds that method by its
        // name.
        const auto function = findFunction(scope, o, dot->child, *this);
        return invoke(scope, function, o);
    }

    // A script function in a variable is held by its pointer for the call.
    if (auto* stored = object->storageOf(scope))
    {
        // The counted pointer keeps the function alive even if an argument expression assigns
        // something else to the variable. The storage pointer itself is not read again after this
        // line.
        if (juce::ReferenceCountedObjectPtr<FunctionObject> function = asFunctionObject(VarKind::objectOf(*stored)))
        {
            // A call without a dot gets the scope it is made in as "this", or a void value where
            // there is none.
            auto thisObject = scope.scope != nullptr ? juce::var(scope.scope.get()) : juce::var();
            const int numArgs = juce::jmin(arguments.size(), function_call_helpers::MaxPackArguments);
            function_call_helpers::ArgumentValues values(scope, arguments, numArgs);
            return function->invokeWithValues(scope, thisObject, values.data(), numArgs);
        }
    }

    // Reached when the callee has no storage of its own, or when its storage holds something other
    // than a script function.
    const auto function = object->evaluate(scope);

    if (auto* inlineFunction = asInlineFunction(function.getObject()))
        return callInline(scope, *inlineFunction);

    auto thisObject = scope.scope != nullptr ? juce::var(scope.scope.get()) : juce::var();
    return invoke(scope, function, thisObject);
}

// Passes the array as "this" of the native callback and hands over the scope too, which an
// ordinary native function does not get.
ReleasingVar RootObject::FunctionCall::callArrayMethod(const EvaluationScope& scope, ArrayClass::CallbackMethod method,
                                                       const juce::var& array) const
{
    using namespace function_call_helpers;

    // Every argument is evaluated; the method reads the first two.
    ReleasingVar argVars[MaxPackArguments];

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto v = arguments.getUnchecked(i)->evaluate(scope);

        // Evaluation continues for the arguments beyond the array's size, whose values are dropped
        // here.
        if (i < MaxPackArguments)
            argVars[i] = std::move(v);
    }

    const juce::var::NativeFunctionArgs args(array, argVars, juce::jmin(arguments.size(), MaxPackArguments));
    // Placed after the arguments, directly before the method that may call back into script code.
    ExecutionBudget::checkStack(location);

    // Stays void when the method writes no result.
    juce::var result;
    method(result, args, scope);
    return result;
}

// Searches the object's own values, then its prototype chain, then its native methods, and last
// the root's "String", "Array" and "Object". The first match is returned even if it is not
// callable, which invoke() reports. An unknown name raises an error at the caller.
juce::var RootObject::FunctionCall::findFunction(const EvaluationScope& scope, const juce::var& target,
                                                 const juce::Identifier& functionName, const Statement& caller)
{
    using namespace function_call_helpers;

    if (auto* o = target.getDynamicObject())
    {
        if (auto* v = IndexedObject::find(*o, functionName))
            return *v;

        // Chains of any length are followed; one that leads back into itself
        // ends once every link was searched (Brent's cycle detection: the
        // chain meets a link kept at doubling distances).
        auto proto = o->getProperty(prototypeId());
        // For a chain o, a, b, a, b and so on: a is searched and becomes the kept link, with the
        // distance now 2; b is searched as step one; then a turns up again, equals the kept link
        // and ends the loop.
        const juce::DynamicObject* kept = o;
        std::uint64_t stepsSinceKept = 0, distance = 1;

        while (auto* p = proto.getDynamicObject())
        {
            if (p == kept)
                break;

            if (auto* v = IndexedObject::find(*p, functionName))
                return *v;

            // Doubling the distance lets the kept link move into a loop that starts late in the
            // chain, and makes the distance grow to at least the loop's length, so the two must
            // meet.
            if (++stepsSinceKept == distance)
            {
                kept = p;
                distance *= 2;
                stepsSinceKept = 0;
            }

            proto = p->getProperty(prototypeId());
        }

        // The void result tells invoke() to call the native method by name. As this check comes
        // last, a script value of the same name, also one from a prototype, is preferred.
        if (o->hasMethod(functionName))
            return {};
    }

    if (auto* root = scope.root.get())
    {
        // Built-in methods come after the object's own, so a script can replace them for a single
        // object.
        const auto& holders = methodHolders();

        if (target.isString())
            if (auto* method = holders.string.findMethod(*root, functionName))
                return *method;

        if (target.isArray())
            if (auto* method = holders.array.findMethod(*root, functionName))
                return *method;

        // "Object" is tried for every kind of target, after the more specific holders.
        if (auto* method = holders.object.findMethod(*root, functionName))
            return *method;
    }

    caller.throwError("Unknown function '" + functionName.toString() + "'");
}

// Calls an already looked up value with the given "this". The arguments are evaluated before the
// value is tested, so their effects take place even if the call then ends in the error below.
ReleasingVar RootObject::FunctionCall::invoke(const EvaluationScope& scope, const juce::var& function,
                                              juce::var& thisObject) const
{
    using namespace function_call_helpers;

    const int numArgs = juce::jmin(arguments.size(), MaxPackArguments);
    ArgumentValues values(scope, arguments, numArgs);
    auto* argVars = values.data();

    // The script function may swap thisObject and the argument values into its scope. "this" is
    // given back when the call ends; the arguments are not, so nothing may read them afterwards.
    if (auto* fo = asFunctionObject(VarKind::objectOf(function)))
        return fo->invokeWithValues(scope, thisObject, argVars, numArgs);

    // Only refers to thisObject and to the values above, so it must not outlive this frame.
    const juce::var::NativeFunctionArgs args(thisObject, argVars, numArgs);

    if (function.isMethod())
    {
        ExecutionBudget::checkStack(location);
        // Native code receives "this" as a plain value and can keep it, so a scope passed this way
        // is marked before the call.
        CallScope::markEscaped(thisObject);
        return function.getNativeFunction()(args);
    }

    // The case in which findFunction() returned void: the method belongs to the object itself and
    // is called by the member name.
    if (auto* dot = dotObject)
    {
        if (auto* o = thisObject.getDynamicObject())
        {
            if (o->hasMethod(dot->child))
            {
                ExecutionBudget::checkStack(location);
                CallScope::markEscaped(thisObject);
                return o->invokeMethod(dot->child, args);
            }
        }
    }

    throwError("This expression is not a function!");
}

// For callers without a call node's argument values: the arguments are copied into the scope, not
// taken from the caller.
ReleasingVar RootObject::FunctionCall::invokeFunctionObject(const EvaluationScope& callerScope,
                                                            FunctionObject& function,
                                                            const juce::var::NativeFunctionArgs& args)
{
    return function.invokeInCallScope(callerScope, args);
}

ReleasingVar RootObject::FunctionCall::callInlineFunctionValue(const EvaluationScope& scope,
                                                               InlineFunction::Object& function, const juce::var* args,
                                                               int numArgs)
{
    return function.performDynamically(scope, args, numArgs);
}

// Index 0 is the callee and the arguments follow, so index 3 is arguments[2]. An index past the
// end gives null, which the array's checked access provides.
RootObject::Statement* RootObject::FunctionCall::childAt(int index) const
{
    if (index == 0)
        return object.get();

    return arguments[index - 1];
}

// Tries the callee first, then the arguments. When an argument is replaced, ownership of newChild
// is taken only after both checks passed, so a refused node remains with the caller.
bool RootObject::FunctionCall::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    if (replaceExpression(object, newChild, oldChild))
        return true;

    const int i = indexOfChild(arguments, oldChild);
    auto* e = dynamic_cast<Expression*>(newChild.get());

    if (i < 0 || e == nullptr)
        return false;

    newChild.release();
    // The last parameter makes the array delete the old child.
    arguments.set(i, e, true);
    return true;
}

//==============================================================================
RootObject::ApiCall::ApiCall(const SourcePosition& position, ApiClass* apiClassToCall, int numArgs, int index) noexcept
    : Expression(position), expectedNumArguments(numArgs), functionIndex(index), apiClass(apiClassToCall)
{
}

// The class and function index were fixed when the node was made, so no lookup happens here.
ReleasingVar RootObject::ApiCall::evaluate(const EvaluationScope& scope) const
{
    if (apiClass == nullptr)
        throwError("API class does not exist");

    // Keeps the count within the fixed argument array, whatever number the node was given.
    const int numArgs = juce::jlimit(0, MaxArguments, expectedNumArguments);
    ReleasingVar args[MaxArguments];

    // A text thrown by an argument (a buffer's index error) or by the method
    // becomes an error at this call.
    try
    {
        // A slot without an expression stays void in the array instead of moving the later
        // arguments down.
        for (int i = 0; i < numArgs; ++i)
            if (argumentList[i] != nullptr)
                args[i] = argumentList[i]->evaluate(scope);

        return apiClass->callWrapper(functionIndex, args, numArgs);
    }
    catch (const juce::String& message)
    {
        throwError(message);
    }
    catch (const std::bad_alloc&)
    {
        throwError(MemoryGuard::errorMessage);
    }
}

// The call can be folded only if the class declares the function pure and each argument is
// foldable as well. A pure function without arguments qualifies, as the loop has nothing to
// refuse.
bool RootObject::ApiCall::isFoldable() const
{
    if (apiClass == nullptr || !apiClass->isPureFunction(functionName))
        return false;

    for (int i = 0; i < juce::jlimit(0, MaxArguments, expectedNumArguments); ++i)
        if (argumentList[i] == nullptr || !argumentList[i]->isFoldable())
            return false;

    return true;
}

// Shows only the arguments the call uses; indices beyond them give null.
RootObject::Statement* RootObject::ApiCall::childAt(int index) const
{
    if (juce::isPositiveAndBelow(index, juce::jlimit(0, MaxArguments, expectedNumArguments)))
        return argumentList[index].get();

    return nullptr;
}

bool RootObject::ApiCall::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    for (auto& a : argumentList)
        if (replaceExpression(a, newChild, oldChild))
            return true;

    return false;
}

//==============================================================================
namespace function_call_helpers
{
// Numbers start at 1, which leaves 0 free to mean that a scope keeps no function's names.
static std::uint64_t nextLayoutNumber() noexcept
{
    static std::atomic<std::uint64_t> count{0};
    return ++count;
}
} // namespace function_call_helpers

// Every function object built here gets a number of its own, by which takeScope() recognises
// scopes whose names were laid out by this very function.
RootObject::FunctionObject::FunctionObject() noexcept : layoutNumber(function_call_helpers::nextLayoutNumber()) {}

RootObject::FunctionObject::~FunctionObject()
{
    // Inside the work list, what these release joins it instead of going
    // down a chain of function values by recursion.
    if (lastScope != nullptr)
        VarGraph::releaseIfLast(*lastScope);

    // Emptied here, ahead of the members' own destructors, which would otherwise release the
    // values one inside the other.
    VarGraph::clear(capturedLocalValues);
    VarGraph::clear(getProperties());
}

// A kept last scope counts without a look inside it; the two sets count only if they hold a
// container. The const_cast is needed because getProperties() is not const, and nothing is changed
// through it.
bool RootObject::FunctionObject::holdsValues() const noexcept
{
    return lastScope != nullptr || VarGraph::holdsContainer(capturedLocalValues) ||
           VarGraph::holdsContainer(const_cast<FunctionObject*>(this)->getProperties());
}

namespace function_call_helpers
{
/** The emptied call scopes of the calling thread, the latest last: taken
    and given back without a lock. Only call scopes are kept. */
static std::vector<juce::DynamicObject::Ptr>& spareScopes()
{
    // A scope joins the list of the thread that recycles it, which need not be the thread that
    // took it.
    thread_local std::vector<juce::DynamicObject::Ptr> scopes;
    return scopes;
}

/** How many of the latest spare scopes a call looks through for one that
    holds its own names. */
constexpr size_t SpareScopesSearched = 4;
} // namespace function_call_helpers

// Returns a scope in one of two states: with exactly this function's names in place and their
// values void, or with no names at all. runInCallScope() tells them apart by the number of values.
juce::DynamicObject::Ptr RootObject::FunctionObject::takeScope() const
{
    // Has to run first, because recycling and filling a scope both depend on callStart.
    prepareCalls();

    auto& spares = function_call_helpers::spareScopes();

    // A new scope has no names yet, so the call sets them one by one.
    if (spares.empty())
        return new CallScope();

    // A scope of an earlier call of this function has its names in place;
    // any other is emptied of the names it kept.
    const auto searched = juce::jmin(spares.size(), function_call_helpers::SpareScopesSearched);

    // Looks from the latest scope backwards: with six spares, the indices 5, 4, 3 and 2.
    for (size_t n = 1; n <= searched; ++n)
    {
        const auto index = spares.size() - n;

        // The static_cast holds because recycleScope() adds nothing but call scopes to the list.
        if (static_cast<CallScope*>(spares[index].get())->keptLayout == layoutNumber)
        {
            auto scope = std::move(spares[index]);
            spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(index));
            return scope;
        }
    }

    // No match among those searched: the latest one is taken and its former layout forgotten, so
    // that it cannot be mistaken for a scope of the function it served before.
    auto scope = std::move(spares.back());
    spares.pop_back();
    static_cast<CallScope*>(scope.get())->keptLayout = 0;
    VarGraph::empty(scope->getProperties());
    return scope;
}

// Builds callStart once per function, at its first call. After the release store it is read
// without a lock, so neither it nor the parameters may change from then on.
void RootObject::FunctionObject::prepareCalls() const
{
    if (callsPrepared.load(std::memory_order_acquire))
        return;

    const ShortLock::ScopedLockType sl(scopeLock);

    if (callsPrepared.load(std::memory_order_relaxed))
        return;

    // "this" takes place 0 and the parameters follow in order, each name once. For parameters a,
    // b, a the list is this, a, b: three names rather than four, which sends the call down the
    // slower path of runInCallScope().
    callStart.add(function_call_helpers::thisId());

    for (const auto& p : parameters)
    {
        CallScope::registerName(p);
        callStart.addIfNotAlreadyThere(p);
    }

    callsPrepared.store(true, std::memory_order_release);
}

// True if the set begins with "this" and the parameters in the order of callStart. Locals the body
// added after them are allowed.
bool RootObject::FunctionObject::startsLikeACall(const juce::NamedValueSet& values) const noexcept
{
    if (function_call_helpers::sizeOf(values) < callStart.size())
        return false;

    // By reference: getName() copies the name.
    const auto* items = values.begin();

    for (int i = 0; i < callStart.size(); ++i)
        if (items[i].name != callStart.getReference(i))
            return false;

    return true;
}

// Takes the reference by value, so a caller has to move its own in: a second reference would make
// the count 2 and prevent the reuse.
void RootObject::FunctionObject::recycleScope(juce::DynamicObject::Ptr scope) const
{
    // A higher count means that something else, such as a debugger's view, still holds the scope;
    // it then keeps its values and is simply let go here.
    if (scope == nullptr || scope->getReferenceCount() != 1)
        return;

    // Nobody else can reach the scope: empty it, keeping its storage.
    auto& values = scope->getProperties();
    auto* callScope = CallScope::cast(scope.get());

    // A scope of another class, or one whose names no longer begin as expected, loses everything,
    // since its places cannot be trusted by the next call.
    if (callScope == nullptr || !startsLikeACall(values))
    {
        VarGraph::empty(values);

        if (callScope != nullptr)
            callScope->keptLayout = 0;
    }
    else
    {
        // Set only in this branch, so a matching number promises the layout that takeScope() and
        // runInCallScope() rely on.
        callScope->keptLayout = layoutNumber;

        // The next call sets these names again, in the same places.
        VarGraph::truncate(values, callStart.size());

        auto* items = const_cast<juce::NamedValueSet::NamedValue*>(values.begin());

        // Plain values are cleared directly, and only the others go through the release list. The
        // names remain, so with parameters a and b the scope is left with three void places.
        for (int i = 0; i < callStart.size(); ++i)
            if (!VarKind::clearIfPlain(items[i].value))
                VarGraph::release(items[i].value);
    }

    // Only call scopes may enter the list, as takeScope() casts its entries without a check.
    if (callScope == nullptr)
        return;

    // Marks of the finished call must not carry over to the next one.
    callScope->clearEscaped();
    callScope->keepsPlaceOfThis = false;

    auto& spares = function_call_helpers::spareScopes();

    // Once the list is full the scope is freed with this function's parameter.
    if (spares.size() < MaxSpareScopes)
        spares.push_back(std::move(scope));
}

// Runs the function in a scope the caller provides, which may be any dynamic object. Here "this"
// is not set, only taken off again at the end when callSetsThis says that it belongs to the call.
ReleasingVar RootObject::FunctionObject::invoke(const EvaluationScope& parentScope, juce::DynamicObject* scopeObject,
                                                const juce::var::NativeFunctionArgs& args, bool callSetsThis) const
{
    const auto& position = function_call_helpers::positionOf(body.get());
    parentScope.checkTimeout(position);
    ExecutionBudget::checkStack(position);

    prepareCalls();

    for (int i = 0; i < parameters.size(); ++i)
        VarGraph::setProperty(*scopeObject, parameters.getReference(i),
                              i < args.numArguments ? args.arguments[i] : juce::var::undefined());

    // Runs after the parameters, so a captured value replaces a parameter of the same name.
    setCapturedValues(*scopeObject);
    auto returnValue = runBody(parentScope, *scopeObject);

    if (callSetsThis)
        takeOffThis(*scopeObject);

    keepAsLastScope(scopeObject);
    return returnValue;
}

// Entry for callers that have not checked time and stack for this call. Both flags are false, so
// "this" and the arguments are copied and the caller's values remain as they were.
ReleasingVar RootObject::FunctionObject::invokeInCallScope(const EvaluationScope& parentScope,
                                                           const juce::var::NativeFunctionArgs& args) const
{
    const auto& position = function_call_helpers::positionOf(body.get());
    parentScope.checkTimeout(position);
    ExecutionBudget::checkStack(position);

    // Neither value is changed without the flags.
    return runInCallScope(parentScope, const_cast<juce::var&>(args.thisObject), false,
                          const_cast<juce::var*>(args.arguments), args.numArguments, false);
}

// "this" is lent and the arguments may be moved out. The caller must own both and count only on
// getting "this" back.
ReleasingVar RootObject::FunctionObject::invokeWithValues(const EvaluationScope& parentScope, juce::var& thisObject,
                                                          juce::var* arguments, int numArguments) const
{
    // The call node has just checked the time and the stack.
    return runInCallScope(parentScope, thisObject, true, arguments, numArguments, true);
}

// Order matters here: take a scope, fill in "this" and the parameters, add the captured values,
// run the body, give "this" back, and only then store the scope as the last one.
ReleasingVar RootObject::FunctionObject::runInCallScope(const EvaluationScope& parentScope, juce::var& thisObject,
                                                        bool lendThis, juce::var* arguments, int numArguments,
                                                        bool takeArguments) const
{
    auto scope = takeScope();

    // The locals go without recursion, unless a function value kept the scope.
    struct ScopeRelease
    {
        ~ScopeRelease()
        {
            // The scope is null after a normal call, because it was moved into keepAsLastScope().
            // Only a call that ends with an exception has something to release here.
            if (scope != nullptr)
                VarGraph::releaseIfLast(*scope);
        }

        juce::DynamicObject::Ptr& scope;
    } scopeRelease{scope};

    // This reference is valid only while the scope is held, so nothing may use it after the scope
    // is moved away at the end.
    auto& values = scope->getProperties();
    const auto& thisName = callStart.getReference(0);

    // A lent "this" goes back to the caller, also after an error; the body
    // may have moved the values, so it is found again.
    struct ThisReturn
    {
        // Declared after ScopeRelease and therefore destroyed before it: when an error unwinds,
        // "this" is back with the caller before the scope's values are released.
        ~ThisReturn()
        {
            if (!lent)
                return;

            auto* first = const_cast<juce::NamedValueSet::NamedValue*>(values.begin());

            // The name is compared because the body can have changed the set; without "this" in
            // front there is nothing to swap back.
            if (first != values.end() && first->name == thisName)
                VarKind::swap(first->value, thisObject);
        }

        const juce::Identifier& thisName;
        juce::NamedValueSet& values;
        juce::var& thisObject;
        bool lent = false;
    } thisReturn{thisName, values, thisObject};

    // For parameters a and b, a recycled scope has 3 values, callStart has 3 names and 2 + 1 is 3,
    // so the places are filled by index. A new scope has 0 values and goes to the branch below, as
    // do repeated parameter names.
    if (function_call_helpers::sizeOf(values) == callStart.size() && callStart.size() == parameters.size() + 1)
    {
        // The names are in place from an earlier call, their values void:
        // "this", then the parameters.
        auto* slots = const_cast<juce::NamedValueSet::NamedValue*>(values.begin());

        if (lendThis)
        {
            // A swap leaves reference counts untouched. The caller's variable holds the slot's
            // void value while the body runs.
            VarKind::swap(slots[0].value, thisObject);
            thisReturn.lent = true;
        }
        else
        {
            slots[0].value = thisObject;
        }

        // Slot 0 is "this", so parameter i sits in slot i + 1. Parameters without an argument are
        // set to undefined and not left void; arguments beyond the parameters are ignored.
        for (int i = 0; i < parameters.size(); ++i)
        {
            auto& slot = slots[i + 1].value;

            if (i >= numArguments)
                slot = juce::var::undefined();
            else if (takeArguments)
                VarKind::swap(slot, arguments[i]);
            else
                slot = arguments[i];
        }
    }
    else
    {
        // Sets the values by name, in the order of callStart, which gives the scope the layout a
        // later call can reuse. Values are copied here whatever the flags say, so "this" is not
        // lent.
        VarGraph::assign(values, thisName, thisObject);

        for (int i = 0; i < parameters.size(); ++i)
            VarGraph::assign(values, parameters.getReference(i),
                             i < numArguments ? arguments[i] : juce::var::undefined());
    }

    setCapturedValues(*scope);
    auto returnValue = runBody(parentScope, *scope);

    if (thisReturn.lent)
    {
        // Cleared before the swap so that the destructor does not swap a second time. By then the
        // scope has moved on, and the reference to its values may no longer be valid.
        thisReturn.lent = false;
        auto* first = const_cast<juce::NamedValueSet::NamedValue*>(values.begin());

        if (first != values.end() && first->name == thisName)
            VarKind::swap(first->value, thisObject);
    }

    // Comes after "this" went back; done earlier, it would clear the caller's value.
    takeOffThis(*scope);

    keepAsLastScope(std::move(scope));
    return returnValue;
}

// Copies the captured values into the scope of a call. The body works on these copies, so an
// assignment to a captured name does not change what the next call starts with.
void RootObject::FunctionObject::setCapturedValues(juce::DynamicObject& scopeObject) const
{
    // Spares functions without captures the lock and the copy.
    if (capturedLocals.isEmpty())
        return;

    juce::NamedValueSet captured;

    {
        const juce::SpinLock::ScopedLockType sl(captureLock);
        // The lock covers the copy alone; setting the properties can allocate and release values,
        // which should not happen while other threads spin.
        captured = capturedLocalValues;
    }

    // The copy holds the last reference when another run captured anew meanwhile.
    struct CopyRelease
    {
        ~CopyRelease() { VarGraph::clear(values); }
        juce::NamedValueSet& values;
    } copyRelease{captured};

    for (const auto& nv : captured)
    {
        CallScope::registerName(nv.name);
        VarGraph::setProperty(scopeObject, nv.name, nv.value);
    }
}

ReleasingVar RootObject::FunctionObject::runBody(const EvaluationScope& parentScope,
                                                 juce::DynamicObject& scopeObject) const
{
    // Stays void if the function has no body or the body writes no return value.
    ReleasingVar returnValue;

    if (body != nullptr)
    {
        // A call scope is held by the call node for the whole call.
        if (CallScope::cast(&scopeObject) != nullptr)
        {
            EvaluationScope s(parentScope, scopeObject);
            body->execute(s, &returnValue);
        }
        else
        {
            // Any other scope object is not known to be held by a call node, so it goes through
            // the constructor that takes pointers.
            EvaluationScope s(&parentScope, parentScope.root.get(), &scopeObject);
            body->execute(s, &returnValue);
        }
    }

    return returnValue;
}

void RootObject::FunctionObject::takeOffThis(juce::DynamicObject& scopeObject) const
{
    // Held by this call alone, the scope keeps "this" in its place without a
    // value; the debugger's view of it leaves it out.
    auto& values = scopeObject.getProperties();
    auto* callScope = CallScope::cast(&scopeObject);

    // The place is kept only if nobody else holds the scope and "this" still comes first.
    // Otherwise the property is really removed, so that a holder of the scope does not find it
    // there.
    if (callScope != nullptr && scopeObject.getReferenceCount() == 1 && values.begin() != values.end() &&
        values.begin()->name == function_call_helpers::thisId())
    {
        // The caller holds its "this" for the call: no release is due.
        auto& place = const_cast<juce::NamedValueSet::NamedValue*>(values.begin())->value;

        if (!VarKind::clearIfPlain(place))
            place = juce::var();

        // Tells getLastScope() that the first name is just a reserved place.
        callScope->keepsPlaceOfThis = true;
    }
    else
    {
        scopeObject.removeProperty(function_call_helpers::thisId());
    }
}

// Exchanges the finished scope for the previous one and recycles that. The first call displaces
// null; the second gives back the scope of the first, so a function called over and over
// alternates between two scopes.
void RootObject::FunctionObject::keepAsLastScope(juce::DynamicObject::Ptr scopeObject) const
{
    {
        const ShortLock::ScopedLockType sl(scopeLock);
        // Only the pointers change under the lock; emptying the old scope, which can run
        // destructors, waits until it is released.
        std::swap(lastScope, scopeObject);
    }

    recycleScope(std::move(scopeObject));
}

// Gives the scope of the latest finished call, or null before there is one. The returned reference
// raises the count, so recycleScope() leaves the scope alone while the reader has it.
juce::DynamicObject::Ptr RootObject::FunctionObject::getLastScope() const
{
    const ShortLock::ScopedLockType sl(scopeLock);

    if (lastScope != nullptr)
    {
        // The place a call keeps for "this" is no variable.
        if (auto* c = CallScope::cast(lastScope.get()); c != nullptr && c->keepsPlaceOfThis)
        {
            // Reset together with the removal, so a second reader does not try to remove the name
            // again.
            c->keepsPlaceOfThis = false;
            lastScope->removeProperty(function_call_helpers::thisId());
        }

        // The reader may write to it.
        CallScope::markEscaped(juce::var(lastScope.get()));
    }

    return lastScope;
}

//==============================================================================
RootObject::InlineFunction::Object::Object(const juce::Identifier& functionName, const juce::Array<Parameter>& params)
    : name(functionName), parameters(params)
{
    juce::StringArray names;

    for (const auto& p : parameters)
        names.add(p.id.toString());

    // A function add with the parameters a and b gets the signature "add(a, b)".
    signature = name.toString() + "(" + names.joinIntoString(", ") + ")";
    // The call node is made without a reference to the function. It belongs to this object, and a
    // counted reference back would keep both alive forever.
    dynamicFunctionCall = std::make_unique<InlineFunction::FunctionCall>(SourcePosition(), *this, false);

    // made here, on the compiling thread: a namespace's rows make weak
    // references to its functions later, from several threads at once
    juce::WeakReference<DebugableObjectBase> self(this);
    juce::ignoreUnused(self);
}

RootObject::InlineFunction::Object::~Object()
{
    // The call node and the body go first, while the function they point to still has its
    // parameters and locals.
    dynamicFunctionCall.reset();
    body.reset();
    VarGraph::clear(getProperties());
}

// Returns the position of the first parameter with this name, or -1 if there is none.
int RootObject::InlineFunction::Object::getParameterIndex(const juce::Identifier& id) const noexcept
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters.getReference(i).id == id)
            return i;

    return -1;
}

// Declaring a name twice keeps one entry and sets its value back to void.
void RootObject::InlineFunction::Object::addLocalName(const juce::Identifier& id)
{
    localNames.addIfNotAlreadyThere(id);
    getLocals().set(id, juce::var());
}

// Releases the values but leaves the names, so the set keeps its size and order for the next run.
void RootObject::InlineFunction::Object::clearLocals() const
{
    auto& locals = getLocals();

    for (int i = 0; i < locals.size(); ++i)
        VarGraph::release(*locals.getVarPointerAt(i));
}

// Runs the function with values that are already evaluated, using its own call node in place of
// one in the script.
ReleasingVar RootObject::InlineFunction::Object::performDynamically(const EvaluationScope& scope, const juce::var* args,
                                                                    int numArgs) const
{
    const auto& position = function_call_helpers::positionOf(body.get());
    scope.checkTimeout(position);
    ExecutionBudget::checkStack(position);

    auto* call = dynamicFunctionCall.get();
    auto& current = getCurrentCall();
    // Parameter references in the body read their values through this pointer, so it has to be set
    // before the body runs.
    current = call;

    // With two parameters, five given values are cut to 2, and a single one gives 1, leaving the
    // second parameter void. A negative count becomes 0.
    const int count = juce::jlimit(0, juce::jmin(parameters.size(), call->parameterResults.size()), numArgs);

    for (int i = 0; i < count; ++i)
        call->parameterResults.set(i, args[i]);

    // Shared by the normal and the failing path, so that no argument or local outlives the call.
    auto cleanUp = [&]
    {
        for (int i = 0; i < count; ++i)
            call->parameterResults.set(i, juce::var());

        clearLocals();
        getCurrentCall() = nullptr;
    };

    // A reference to the function's stored return value, which is apart from the locals and so
    // survives cleanUp().
    auto& returnValue = getLastReturnValue();
    StatementResult r = completed;

    try
    {
        if (body != nullptr)
            r = body->execute(scope, &returnValue);
    }
    catch (...)
    {
        cleanUp();
        throw;
    }

    cleanUp();
    if (r == returned)
        return returnValue;

    // A body that ends without a return statement gives undefined, whatever the stored return
    // value holds.
    return juce::var::undefined();
}

// Resets the function from outside a call. Unlike the clean-up in performDynamically(), it clears
// all parameter slots and not only those the call filled.
void RootObject::InlineFunction::Object::cleanUpAfterExecution() const
{
    for (int i = 0; i < dynamicFunctionCall->parameterResults.size(); ++i)
        dynamicFunctionCall->parameterResults.set(i, juce::var());

    clearLocals();
    getCurrentCall() = nullptr;
}

//==============================================================================
RootObject::InlineFunction::FunctionCall::FunctionCall(const SourcePosition& position, Object& function,
                                                       bool addReference)
    : Expression(position), f(&function), numArgs(function.getNumParameters())
{
    // A node in the script keeps its function alive through this reference, while f is used for
    // the access.
    if (addReference)
        referencedFunction = &function;

    // One void slot per parameter is made up front, so that running a call only replaces values in
    // an array of fixed size.
    parameterResults.insertMultiple(0, juce::var(), numArgs);
}

RootObject::InlineFunction::FunctionCall::~FunctionCall() = default;

// The arguments are stored in the node itself, and the body finds them through the function's
// current call.
ReleasingVar RootObject::InlineFunction::FunctionCall::evaluate(const EvaluationScope& scope) const
{
    scope.checkTimeout(location);
    ExecutionBudget::checkStack(location);

    auto& current = f->getCurrentCall();
    current = const_cast<FunctionCall*>(this);

    // Parameters without an expression are not evaluated and keep their void slot.
    const int count = juce::jmin(numArgs, parameterExpressions.size(), parameterResults.size());

    auto resetArguments = [&]
    {
        for (int i = 0; i < parameterResults.size(); ++i)
            parameterResults.set(i, juce::var());
    };

    StatementResult r = completed;

    try
    {
        for (int i = 0; i < count; ++i)
            parameterResults.set(i, parameterExpressions.getUnchecked(i)->evaluate(scope));

        if (f->body != nullptr)
            r = f->body->execute(scope, &returnVar);
    }
    catch (...)
    {
        // Locals and the current call belong to the function, not to this node, so they are reset
        // only while this node is still the registered one. The argument slots are the node's own
        // and are cleared in either case.
        if (f->getCurrentCall() == this)
        {
            f->clearLocals();
            f->getCurrentCall() = nullptr;
        }

        resetArguments();
        throw;
    }

    if (f->getCurrentCall() == this)
    {
        f->clearLocals();
        f->getCurrentCall() = nullptr;
    }

    // Stored before the arguments are cleared, and also when the body ended without a return
    // statement.
    f->getLastReturnValue() = returnVar;
    resetArguments();

    if (r == returned)
        return returnVar;

    return {};
}

RootObject::Statement* RootObject::InlineFunction::FunctionCall::childAt(int index) const
{
    return parameterExpressions[index];
}

// Like the replacement in the general call node: newChild is released only when the old child was
// found and the new one is an expression.
bool RootObject::InlineFunction::FunctionCall::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    const int i = indexOfChild(parameterExpressions, oldChild);
    auto* e = dynamic_cast<Expression*>(newChild.get());

    if (i < 0 || e == nullptr)
        return false;

    newChild.release();
    parameterExpressions.set(i, e, true);
    return true;
}

//==============================================================================
RootObject::InlineFunction::ParameterReference::ParameterReference(const SourcePosition& position, Object* function,
                                                                   int parameterIndex) noexcept
    : Expression(position), f(function), index(parameterIndex)
{
}

// Reads the value from the slot of the call that is running now, so the same reference node serves
// every call of the function.
ReleasingVar RootObject::InlineFunction::ParameterReference::evaluate(const EvaluationScope&) const
{
    auto* call = f != nullptr ? f->getCurrentCall() : nullptr;

    if (call == nullptr)
        throwError("Accessing parameter reference outside the function call");

    // An index outside the slots gives undefined and not an error.
    if (juce::isPositiveAndBelow(index, call->parameterResults.size()))
        return call->parameterResults.getReference(index);

    return juce::var::undefined();
}

// An empty name means that no parameter can be told; the capturing code skips such a reference.
juce::Identifier RootObject::InlineFunction::ParameterReference::referencedName() const
{
    if (f != nullptr && juce::isPositiveAndBelow(index, f->parameters.size()))
        return f->parameters.getReference(index).id;

    return {};
}

//==============================================================================
RootObject::AnonymousFunctionWithCapture::AnonymousFunctionWithCapture(const SourcePosition& position,
                                                                       const juce::var& functionValue) noexcept
    : Expression(position), function(functionValue)
{
}

// Captures into the one function object this node holds and returns that same object. If the
// expression runs with x at 1 and later at 2, there is still a single function, and it then holds
// 2.
ReleasingVar RootObject::AnonymousFunctionWithCapture::evaluate(const EvaluationScope& scope) const
{
    if (auto* fo = FunctionCall::asFunctionObject(function.getObject()))
    {
        for (auto* c : capturedVariables)
        {
            const auto id = c->referencedName();
            // Evaluated before the lock is taken, as an expression can run for long or throw.
            // Being declared ahead of the lock, the value is also destroyed after it.
            auto value = c->evaluate(scope);

            if (id.isNull())
                continue;

            // The value captured before is released outside the lock, with the
            // work list, when this swap left it the last reference.
            const juce::SpinLock::ScopedLockType sl(fo->captureLock);

            if (auto* slot = fo->capturedLocalValues.getVarPointer(id))
                VarKind::swap(*slot, value);
            else
                fo->capturedLocalValues.set(id, std::move(value));
        }
    }

    return function;
}

RootObject::Statement* RootObject::AnonymousFunctionWithCapture::childAt(int index) const
{
    return capturedVariables[index];
}

//==============================================================================
namespace function_call_helpers
{
// Shared by script and inline functions. The result is written to returnValue only if the call
// succeeded, so a failed one leaves the caller's variable as it was.
static juce::Result callThroughEngine(RunaJavascriptEngine* engine, juce::ReferenceCountedObject* function,
                                      const juce::var::NativeFunctionArgs& args, juce::var* returnValue)
{
    if (engine == nullptr)
        return juce::Result::fail("No engine");

    auto r = juce::Result::ok();
    // Wrapping the pointer in a var takes a reference, which holds the function for the length of
    // the call.
    auto v = engine->callFunctionObject(juce::var(function), args, &r);

    if (returnValue != nullptr && r.wasOk())
        *returnValue = v;

    return r;
}
} // namespace function_call_helpers

juce::Result RootObject::FunctionObject::call(RunaJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args,
                                              juce::var* returnValue)
{
    return function_call_helpers::callThroughEngine(engine, this, args, returnValue);
}

juce::String RootObject::FunctionObject::getFunctionCode() const
{
    // A null start means that no source text was set, and there is nothing to read between the two
    // pointers.
    if (sourceStart.getAddress() == nullptr)
        return {};

    return juce::String(sourceStart, sourceEnd);
}

juce::String RootObject::FunctionObject::getSignature() const
{
    if (sourceStart.getAddress() == nullptr)
        return {};

    juce::StringArray names;

    for (const auto& p : parameters)
        names.add(p.toString());

    return name.toString() + "(" + names.joinIntoString(", ") + ")";
}

// Both pointers must point into program. Keeping the string shares its text, so they remain valid
// as long as the function has it.
void RootObject::FunctionObject::setSourceText(const juce::String& program, juce::String::CharPointerType start,
                                               juce::String::CharPointerType end)
{
    sourceProgram = program;
    sourceStart = start;
    sourceEnd = end;
}

juce::AttributedString RootObject::FunctionObject::debugHelpText() const
{
    juce::StringArray names;

    for (const auto& p : parameters)
        names.add(p.toString());

    return DebugInformationBase::buildFunctionHelpText(commentDoc, names);
}

// With exchange, values receives a copy of the captured set; without it, values is written into
// that set. If the function holds a = 1 and b = 2 and values holds a = 5, the first gives values a
// = 1, b = 2 and the second leaves the function with a = 5, b = 2.
void RootObject::FunctionObject::swapCapturedValues(juce::NamedValueSet& values, bool exchange)
{
    // Nothing to move in either direction, so the lock is not taken.
    if (capturedLocals.isEmpty() && capturedLocalValues.isEmpty() && values.isEmpty())
        return;

    // What either set held before goes after the lock, with the work list.
    juce::NamedValueSet replaced;

    {
        const juce::SpinLock::ScopedLockType sl(captureLock);

        // The holder takes a copy: the function keeps its values for the
        // calls the script makes itself.
        if (exchange)
        {
            // The old content is moved aside first, so that the assignment below releases nothing
            // while the lock is held.
            replaced = std::move(values);
            values = capturedLocalValues;
        }
        else
        {
            for (const auto& nv : values)
            {
                if (auto* slot = capturedLocalValues.getVarPointer(nv.name))
                {
                    juce::var value(nv.value);
                    // The old value lands in the local var and moves on to replaced, which keeps
                    // it alive until the lock is gone.
                    VarKind::swap(*slot, value);
                    replaced.set(nv.name, std::move(value));
                }
                else
                    capturedLocalValues.set(nv.name, nv.value);
            }
        }
    }

    VarGraph::clear(replaced);
}

// Makes a copy by parsing the function's source text again. Several cases return this same object,
// so a caller cannot count on getting an independent one.
juce::DynamicObject::Ptr RootObject::FunctionObject::clone()
{
    auto* data = static_cast<RunaSpecialData*>(definingRoot.get());

    // Without a living root there is nothing to parse the copy for.
    if (data == nullptr || data->root == nullptr)
        return this;

    // The toolkit's var::clone() is noexcept: an error thrown from here would
    // end the process. A source the reader refuses (a named function's starts
    // with the name, an arrow function has none) gives the function itself.
    juce::var copyValue;

    try
    {
        copyValue = Parser::parseFunctionCopy(*data->root, getFunctionCode(), definingNamespace.get());
    }
    catch (const Error&)
    {
        return this;
    }

    auto* copy = FunctionCall::asFunctionObject(copyValue.getObject());

    if (copy == nullptr)
        return this;

    // Position and comment are not part of the parsed text and have to be carried over.
    copy->location = location;
    copy->commentDoc = commentDoc;

    {
        // Only the lock of the source is needed, since nobody else knows the copy yet.
        const juce::SpinLock::ScopedLockType sl(captureLock);
        copy->capturedLocalValues = capturedLocalValues;
    }

    // The returned pointer takes its reference before copyValue lets go of its own, so the copy
    // survives the end of this method.
    return copy;
}

// Writes source text and not JSON data, and ignores the indentation. A function without source
// gives just the leading word.
void RootObject::FunctionObject::writeJSON(juce::OutputStream& out, int, bool) const
{
    out << "function " << getFunctionCode();
}

void RootObject::FunctionObject::writeAsJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine, int)
{
    writeJSON(out, indentLevel, allOnOneLine);
}

juce::Result RootObject::InlineFunction::Object::call(RunaJavascriptEngine* engine,
                                                      const juce::var::NativeFunctionArgs& args, juce::var* returnValue)
{
    return function_call_helpers::callThroughEngine(engine, this, args, returnValue);
}

} // namespace runa
