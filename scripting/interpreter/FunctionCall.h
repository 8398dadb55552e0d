#pragma once

#include "scripting/interpreter/ArrayClass.h"
#include "scripting/interpreter/ObjectWithJSONConverter.h"
#include "scripting/interpreter/Statement.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <atomic>
#include <thread>

namespace runa
{

/** The general call node: finds the callee at run time. A call of a method
    of a script API object kept in a constant is resolved on its first run
    and cached. */
struct RunaJavascriptEngine::RootObject::FunctionCall : public Expression
{
    explicit FunctionCall(const SourcePosition& position) noexcept;
    ~FunctionCall() override;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    /** Calls a function value with an argument pack; the body's scope has the
        caller's scope as parent. */
    static ReleasingVar invokeFunctionObject(const EvaluationScope& callerScope, FunctionObject& function,
                                             const juce::var::NativeFunctionArgs& args);

    /** Calls an inline function value with up to five gathered values. */
    static ReleasingVar callInlineFunctionValue(const EvaluationScope& scope, InlineFunction::Object& function,
                                                const juce::var* args, int numArgs);

    /** The function of the name for a target value: own property, prototype
        chain, the root's "String", "Array" and "Object" objects; raises
        "Unknown function 'name'" when none has it. */
    static juce::var findFunction(const EvaluationScope& scope, const juce::var& target,
                                  const juce::Identifier& functionName, const Statement& caller);

    /** The function value or inline function an object is, or null: a type
        comparison, cheaper than a dynamic_cast (neither class has
        subclasses). */
    static FunctionObject* asFunctionObject(juce::ReferenceCountedObject* o) noexcept;
    static InlineFunction::Object* asInlineFunction(juce::ReferenceCountedObject* o) noexcept;

    ExpPtr object;
    juce::OwnedArray<Expression> arguments;

private:
    ReleasingVar evaluateUnchecked(const EvaluationScope& scope) const;
    /** Calls the value; a script function borrows "this" for the call. */
    ReleasingVar invoke(const EvaluationScope& scope, const juce::var& function, juce::var& thisObject) const;
    ReleasingVar callApiObject(const EvaluationScope& scope, ConstScriptingObject& apiObject, int functionIndex,
                               int numExpected) const;
    ReleasingVar callInline(const EvaluationScope& scope, InlineFunction::Object& function) const;
    ReleasingVar callArrayMethod(const EvaluationScope& scope, ArrayClass::CallbackMethod method,
                                 const juce::var& array) const;

    /** Looks the member up among the object's functions, raising the
        not-found and argument-count errors. */
    void resolveApiFunction(ConstScriptingObject& apiObject, const juce::Identifier& member, int& functionIndex,
                            int& numExpected) const;

    mutable juce::SpinLock resolveLock;
    mutable std::atomic<bool> isResolved{false};
    mutable const DotOperator* dotObject = nullptr;
    mutable bool isApiObjectCall = false;
    mutable juce::ReferenceCountedObjectPtr<ConstScriptingObject> apiObject;
    mutable int expectedNumArguments = -1;
    mutable int functionIndex = -1;
};

/** A call of a script API class method resolved while parsing: the slot and
    the argument count are fixed. */
struct RunaJavascriptEngine::RootObject::ApiCall : public Expression
{
    ApiCall(const SourcePosition& position, ApiClass* apiClassToCall, int numArgs, int index) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    bool isFoldable() const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    static constexpr int MaxArguments = 5;

    int expectedNumArguments = 0;
    ExpPtr argumentList[MaxArguments];
    int functionIndex = -1;
    juce::Identifier functionName;
    ApiClass::Ptr apiClass;
};

/** A script function value: made by function definitions and arrow
    functions, called with a fresh scope object whose parent is the caller's
    scope. */
struct RunaJavascriptEngine::RootObject::FunctionObject : public juce::DynamicObject,
                                                          public ObjectWithJSONConverter,
                                                          public DebugableObject,
                                                          public WeakCallbackHolder::CallableObject
{
    FunctionObject() noexcept;
    ~FunctionObject() override;

    /** A copy made by reading the source text again in the namespace the
        function was written in, with the captured values it holds now. When
        that cannot be done (the source of a named function starts with its
        name, an arrow function keeps none, the script is gone) the function
        itself is given: this never throws. */
    juce::DynamicObject::Ptr clone() override;

    /** "function " followed by the source text. */
    void writeJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine) const override;
    void writeAsJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) override;

    juce::Identifier objectTypeId() const override { return "Function"; }
    juce::String debugDataTypeText() const override { return "function"; }

    // What a callback holder calls.
    juce::Result call(RunaJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args,
                      juce::var* returnValue) override;
    bool isAudioThreadSafe() const override { return false; }
    void swapCapturedValues(juce::NamedValueSet& values, bool exchange) override;
    juce::String getDescriptionText() const override { return commentDoc; }
    juce::Identifier getFunctionName() const override { return name; }

    /** The comment and the parameter names. */
    juce::AttributedString debugHelpText() const override;

    /** Sets every parameter (undefined when not given) and captured value on
        the object and runs the body in a scope below the parent. With
        callSetsThis the caller put "this" first on a scope of takeScope(),
        and the call takes it off again. */
    ReleasingVar invoke(const EvaluationScope& parentScope, juce::DynamicObject* scopeObject,
                        const juce::var::NativeFunctionArgs& args, bool callSetsThis = false) const;

    /** Calls the function in a call scope of its own, as a call node does:
        "this" and the parameters are set on it, and taken off or released
        afterwards. */
    ReleasingVar invokeInCallScope(const EvaluationScope& parentScope, const juce::var::NativeFunctionArgs& args) const;

    /** invokeInCallScope() with a call node's own values, right after the
        node checked the time and the stack: "this" is lent to the call and given back, the
        arguments are moved into the scope and left void. */
    ReleasingVar invokeWithValues(const EvaluationScope& parentScope, juce::var& thisObject, juce::var* arguments,
                                  int numArguments) const;

    /** True when the function holds arrays or objects (properties, captured
        values) or the variables of its last call: its last holder lets go
        of it through the work list. Asked of a function no other thread
        can reach. */
    bool holdsValues() const noexcept;

    /** The variables of the last call, for the debugger. */
    juce::DynamicObject::Ptr getLastScope() const;

    /** An empty scope object for a call: one an earlier call on this thread
        left when nothing else kept it, or a new one. */
    juce::DynamicObject::Ptr takeScope() const;

    /** The source text of the parameters and the body (after the name of a
        named function), as the program it was read from holds it; empty
        for an arrow function. */
    juce::String getFunctionCode() const;

    /** The name and the parameter names, "f(a, b)", for the debugger;
        empty for an arrow function. */
    juce::String getSignature() const;

    /** Where the source text lies in the program text, which the function
        keeps: its texts are made from it only when asked for. */
    void setSourceText(const juce::String& program, juce::String::CharPointerType start,
                       juce::String::CharPointerType end);

    juce::Identifier name;
    juce::Array<juce::Identifier> parameters;
    juce::Array<juce::Identifier> capturedLocals;
    juce::NamedValueSet capturedLocalValues;
    StatementPtr body;
    juce::String commentDoc;

    /** Where the parser read the function: the root's special data and the
        namespace, which a copy is read in again. */
    juce::WeakReference<JavascriptNamespace> definingRoot, definingNamespace;

    /** Guards capturedLocalValues against captures made while another thread
        calls the function. */
    mutable juce::SpinLock captureLock;

private:
    /** Empties a scope no longer needed and keeps it for the next call on
        this thread, unless something besides the pointer holds it. A call
        scope keeps the names every call starts with, without their values. */
    void recycleScope(juce::DynamicObject::Ptr scope) const;

    /** The most spare scopes a thread keeps: enough for recursion that
        calls a few levels down before it returns. */
    static constexpr size_t MaxSpareScopes = 32;

    /** A spin lock for a few instructions, released without a full fence. */
    class ShortLock
    {
    public:
        void enter() const noexcept
        {
            while (locked.exchange(true, std::memory_order_acquire))
                while (locked.load(std::memory_order_relaxed))
                    std::this_thread::yield();
        }

        void exit() const noexcept { locked.store(false, std::memory_order_release); }

        using ScopedLockType = juce::GenericScopedLock<ShortLock>;

    private:
        mutable std::atomic<bool> locked{false};
    };

    ReleasingVar runInCallScope(const EvaluationScope& parentScope, juce::var& thisObject, bool lendThis,
                                juce::var* arguments, int numArguments, bool takeArguments) const;
    void setCapturedValues(juce::DynamicObject& scopeObject) const;
    ReleasingVar runBody(const EvaluationScope& parentScope, juce::DynamicObject& scopeObject) const;

    /** Removes "this" after a call that set it, or leaves its place empty. */
    void takeOffThis(juce::DynamicObject& scopeObject) const;

    /** Keeps the scope for the debugger and recycles the one kept before. */
    void keepAsLastScope(juce::DynamicObject::Ptr scopeObject) const;

    /** Registers the parameter names for call scopes and notes the names a
        call's variables start with, once. */
    void prepareCalls() const;

    /** True when the values start with "this" and the parameters, as every
        call's variables do. */
    bool startsLikeACall(const juce::NamedValueSet& values) const noexcept;

    /** Tells this function's emptied call scopes from others; never 0 and
        never given to another function. */
    const std::uint64_t layoutNumber;

    juce::String sourceProgram;
    juce::String::CharPointerType sourceStart{nullptr}, sourceEnd{nullptr};

    mutable std::atomic<bool> callsPrepared{false};
    mutable juce::Array<juce::Identifier> callStart;

    mutable juce::DynamicObject::Ptr lastScope;
    mutable ShortLock scopeLock;
};

/** An inline function: fixed parameters, per-thread locals and arguments,
    run in the caller's scope. */
struct RunaJavascriptEngine::RootObject::InlineFunction::Object : public juce::DynamicObject,
                                                                  public DebugableObjectBase,
                                                                  public WeakCallbackHolder::CallableObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<Object>;

    /** A parameter: a type code (always 0) and the name. */
    struct Parameter
    {
        juce::uint8 typeCode = 0;
        juce::Identifier id;
    };

    Object(const juce::Identifier& functionName, const juce::Array<Parameter>& params);
    ~Object() override;

    /** An inline function has no source to read again: a copy of a value
        that holds one holds the same function. */
    juce::DynamicObject::Ptr clone() override { return this; }

    juce::Identifier objectTypeId() const override { return "InlineFunction"; }
    juce::String debugNameText() const override { return signature; }
    DebugLocation debugLocation() const override { return location; }

    // What a callback holder calls.
    juce::Result call(RunaJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args,
                      juce::var* returnValue) override;
    bool isAudioThreadSafe() const override { return true; }
    juce::String getDescriptionText() const override { return commentDoc; }
    juce::Identifier getFunctionName() const override { return name; }

    int getNumParameters() const noexcept { return parameters.size(); }
    int getParameterIndex(const juce::Identifier& id) const noexcept;

    /** Local variables are declared by the parser: the name becomes known for
        resolution and gets a void value on the calling thread. */
    void addLocalName(const juce::Identifier& id);
    bool hasLocalName(const juce::Identifier& id) const noexcept { return localNames.contains(id); }

    /** The calling thread's local variables. */
    juce::NamedValueSet& getLocals() const { return localProperties.get(); }

    /** Sets every local of the calling thread to void, keeping the names. */
    void clearLocals() const;

    /** The call node whose arguments the parameters of the calling thread
        read, or none. */
    FunctionCall*& getCurrentCall() const { return currentCall.get(); }

    ReleasingVar& getLastReturnValue() const { return lastReturnValue.get(); }

    /** Runs through the function's own call node with up to five values. */
    ReleasingVar performDynamically(const EvaluationScope& scope, const juce::var* args, int numArgs) const;

    /** Resets what a failed call left on the calling thread. */
    void cleanUpAfterExecution() const;

    juce::Identifier name;
    juce::Array<Parameter> parameters;
    std::unique_ptr<BlockStatement> body;
    juce::String signature;
    juce::String commentDoc;
    DebugLocation location;

private:
    mutable juce::ThreadLocalValue<ReleasingVar> lastReturnValue;
    mutable juce::ThreadLocalValue<FunctionCall*> currentCall;
    std::unique_ptr<FunctionCall> dynamicFunctionCall;
    mutable juce::ThreadLocalValue<juce::NamedValueSet> localProperties;
    juce::Array<juce::Identifier> localNames;
};

/** A call the parser resolved to an inline function. The node holds the
    argument values of its call, so one node is not re-entrant. */
struct RunaJavascriptEngine::RootObject::InlineFunction::FunctionCall : public Expression
{
    /** With addReference false (the function's own call node) the node does
        not keep the function alive. */
    FunctionCall(const SourcePosition& position, Object& function, bool addReference = true);
    ~FunctionCall() override;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    Object::Ptr referencedFunction;
    Object* f = nullptr;
    juce::OwnedArray<Expression> parameterExpressions;
    mutable juce::Array<ReleasingVar> parameterResults;
    mutable ReleasingVar returnVar;
    int numArgs = 0;
};

/** A parameter of an inline function, read from the call in progress on the
    calling thread. */
struct RunaJavascriptEngine::RootObject::InlineFunction::ParameterReference : public Expression
{
    ParameterReference(const SourcePosition& position, Object* function, int parameterIndex) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    juce::Identifier referencedName() const override;

    Object* f = nullptr;
    int index = -1;
};

/** A function value written with captures: each evaluation stores the
    captured variables' present values in the function and gives the same
    function object. */
struct RunaJavascriptEngine::RootObject::AnonymousFunctionWithCapture : public Expression
{
    AnonymousFunctionWithCapture(const SourcePosition& position, const juce::var& functionValue) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    bool isFoldable() const override { return true; }
    Statement* childAt(int index) const override;

    juce::var function;
    juce::OwnedArray<Expression> capturedVariables;
};

} // namespace runa
