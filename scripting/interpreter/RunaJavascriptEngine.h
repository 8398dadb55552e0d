#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "scripting/interpreter/ApiProviderBase.h"
#include "scripting/interpreter/NameIndex.h"
#include "scripting/interpreter/VarGraph.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace runa
{

class ApiClass;
class JavascriptProcessor;
class MainController;
class RunaJavascriptPreprocessor;

/** The RunaScript interpreter of one script processor.

    The engine owns the root object, which holds all script state, and offers
    the entry points the rest of the framework uses: run a text, evaluate an
    expression, call a function value or a compiled callback. No entry point
    lets an exception out: failures become failed results whose text carries
    the location of the error.
*/
class RunaJavascriptEngine : public ApiProviderBase
{
public:
    /** The completion tokens of one script processor (editors/script/TokenProvider). */
    class TokenProvider;

    /** The whole state of one compiled script: its variables, the root
        namespace, the declared namespaces, callbacks and API classes.

        Every node class of the tree is nested here and defined in its own header
        (scripting/interpreter/ and scripting/parser/).
    */
    struct RootObject : public juce::DynamicObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<RootObject>;

        /** Token kinds are interned texts compared by identity. */
        using TokenType = const char*;

        // Source, parsing and errors
        struct SourcePosition;
        struct Tokenizer;
        struct Parser;
        struct Error;

        // Evaluation
        struct EvaluationScope;
        struct ExecutionBudget;

        /** Outcome of running a statement. */
        enum StatementResult
        {
            completed = 0,
            returned = 1,
            broke = 2,
            continued = 3
        };

        // Node bases
        struct Statement;
        struct Expression;
        using StatementPtr = std::unique_ptr<Statement>;
        using ExpPtr = std::unique_ptr<Expression>;

        // Literals and references
        struct LiteralValue;
        struct ApiConstant;
        struct UnqualifiedName;
        struct LocalReference;
        struct CallbackLocalReference;
        struct CallbackParameterReference;
        struct GlobalReference;
        struct RegisterName;
        struct ConstReference;
        struct ObjectDeclaration;
        struct ArrayDeclaration;
        struct ExpressionList;

        // Operators
        struct BinaryOperatorBase;
        struct BinaryOperator;
        struct AdditionOp;
        struct SubtractionOp;
        struct MultiplyOp;
        struct DivideOp;
        struct ModuloOp;
        struct BitwiseAndOp;
        struct BitwiseOrOp;
        struct BitwiseXorOp;
        struct LeftShiftOp;
        struct RightShiftOp;
        struct RightShiftUnsignedOp;
        struct EqualsOp;
        struct NotEqualsOp;
        struct LessThanOp;
        struct LessThanOrEqualOp;
        struct GreaterThanOp;
        struct GreaterThanOrEqualOp;
        struct LogicalAndOp;
        struct LogicalOrOp;
        struct TypeEqualsOp;
        struct TypeNotEqualsOp;
        struct ConditionalOp;
        struct IsDefinedTest;

        // Statements
        struct BlockStatement;
        struct IfStatement;
        struct LoopStatement;
        struct SwitchStatement;
        struct CaseStatement;
        struct ReturnStatement;
        struct BreakStatement;
        struct ContinueStatement;
        struct VarStatement;
        struct ConstVarStatement;
        struct RegisterVarStatement;
        struct GlobalVarStatement;
        struct LocalVarStatement;
        struct CallbackLocalStatement;

        // Member access and assignment
        struct DotOperator;
        struct ArraySubscript;
        struct Assignment;
        struct SelfAssignment;
        struct PostAssignment;

        // Calls and function values
        struct FunctionCall;
        struct ApiCall;
        struct FunctionObject;
        /** Holder of the inline-function classes: the function object, the call
            node the parser resolves and the reference to one of its parameters. */
        struct InlineFunction
        {
            struct Object;
            struct FunctionCall;
            struct ParameterReference;
        };
        struct AnonymousFunctionWithCapture;

        // Scoped statements
        struct ScopedBlockStatement;
        struct ScopedSetter;
        struct ScopedSuspender;
        struct ScopedBypasser;
        struct ScopedLocker;
        struct ScopedTracer;
        struct ScopedDumper;
        struct ScopedNoop;
        struct ScopedCounter;
        struct ScopedProfiler;
        struct ScopedPrinter;
        struct ScopedBefore;
        struct ScopedAfter;

        // Root data
        struct LocalScopeCreator;
        struct Callback;
        struct JavascriptNamespace;
        struct RunaSpecialData;

        // Built-in classes
        struct ObjectClass;
        struct ArrayClass;
        struct StringClass;
        struct MathClass;
        struct JSONClass;
        struct IntegerClass;

        RootObject();
        ~RootObject() override;

        /** Parses and runs a text in the root scope; errors are thrown. */
        void runCode(const juce::String& code, bool allowConstDeclarations);

        /** Parses and evaluates one expression in the root scope; errors are thrown. */
        ReleasingVar evaluateExpression(const juce::String& code);

        /** The value of a root property, found in the root's name index (the
            cost does not grow with the names the root holds), or null. */
        juce::var* findProperty(const juce::Identifier& name) { return propertyIndex.findValue(getProperties(), name); }

        /** Gives a root property the value, adding the name when it is new:
            one lookup, as findProperty() makes it. Gives the name's place
            among the properties. */
        int defineProperty(const juce::Identifier& name, const juce::var& value)
        {
            return propertyIndex.assign(getProperties(), name, value);
        }

        void removeProperty(const juce::Identifier& name) override;

        RunaSpecialData& getSpecialData() noexcept { return *specialData; }
        const RunaSpecialData& getSpecialData() const noexcept { return *specialData; }

        /** The this-object inline functions see when called from outside, kept
            per thread. */
        juce::var getCurrentThisObject() const;
        void setCurrentThisObject(const juce::var& newThis);

        //==========================================================================
        // Execution time limit

        /** Stops every running evaluation of this root at its next check. */
        void abortExecution() noexcept;

        /** True once abortExecution() was called. */
        bool isAborted() const noexcept { return aborted.load(std::memory_order_relaxed); }

        /** Moves the deadline of every running evaluation forward. */
        void extendDeadline(int milliseconds) noexcept;

        /** Milliseconds all evaluations got added so far. */
        juce::int64 getDeadlineExtension() const noexcept
        {
            return deadlineExtensionMs.load(std::memory_order_relaxed);
        }

        RunaJavascriptPreprocessor* preprocessor = nullptr;

        /** The controller whose locks and dispatch root the scoped statements
            use; none for an engine without one. */
        MainController* mainController = nullptr;

        /** Selects the long error text. */
        bool callStackRecording = false;

        /** What the debugger shows of the script; changed and read under the
            special data's debug lock. */
        juce::Array<std::shared_ptr<DebugInformationBase>> debugRows;

    private:
        juce::ReferenceCountedObjectPtr<RunaSpecialData> specialData;
        NameIndex propertyIndex;

        std::atomic<bool> aborted{false};
        std::atomic<juce::int64> deadlineExtensionMs{0};

        juce::ThreadLocalValue<juce::var> currentThisObject;

        JUCE_DECLARE_NON_COPYABLE(RootObject)
    };

    RunaJavascriptEngine(JavascriptProcessor* owningProcessor = nullptr, MainController* mainController = nullptr);
    ~RunaJavascriptEngine() override;

    /** Parses and runs a text in the root scope. Run-time errors are reported
        by their message alone. The callback id is accepted and has no effect. */
    juce::Result runCode(const juce::String& code, bool allowConstDeclarations = true,
                         const juce::Identifier& callbackId = {});

    /** Parses and evaluates one expression in the root scope; undefined after
        an error. */
    ReleasingVar evaluateExpression(const juce::String& code, juce::Result* result = nullptr);

    /** Calls a script function of the root scope by name; undefined after an
        error. */
    ReleasingVar callFunctionByName(const juce::Identifier& function, const juce::var::NativeFunctionArgs& args,
                                    juce::Result* result = nullptr);

    /** Calls a function value (script function or inline function); void after
        an error. */
    ReleasingVar callFunctionObject(const juce::var& function, const juce::var::NativeFunctionArgs& args,
                                    juce::Result* result = nullptr);

    /** As callFunctionObject, but errors leave as exceptions. */
    ReleasingVar callFunctionObjectUnchecked(const juce::var& function, const juce::var::NativeFunctionArgs& args);

    /** Calls a script function of the root with the given scope object (the
        spare scope when null); undefined when there is no such function. */
    ReleasingVar callFunctionWithScope(const juce::Identifier& function, const juce::var::NativeFunctionArgs& args,
                                       juce::Result* result, juce::DynamicObject* scopeObject);

    /** Calls an inline function value; numArgs -1 skips the argument count check. */
    ReleasingVar runInlineFunction(const juce::var& inlineFunction, const juce::var* arguments, juce::Result* result,
                                   int numArgs = -1);

    /** Registers a callback the parser fills with the body of the same name;
        the index is the registration order. */
    int addCallback(const juce::Identifier& callbackName, int numArgs, double bufferTime);

    /** Runs the compiled callback with the given index; void when it is not
        defined or fails. */
    ReleasingVar executeCallback(int callbackIndex, juce::Result* result);

    /** Stores an argument of a callback before it runs. */
    void setCallbackArgument(int callbackIndex, int parameterIndex, const juce::var& newValue);

    /** Sets a property of the root scope. */
    void addRootObject(const juce::Identifier& name, juce::DynamicObject* object);

    /** Sets the root property "Globals" and makes the object the root's globals. */
    void setGlobalsObject(juce::DynamicObject* globalsObject);

    /** Registers a script API class under its object name. */
    void addApiClass(ApiClass* apiClass);

    /** An inline function of the root namespace, or "Namespace.name". */
    RootObject::InlineFunction::Object* findInlineFunction(const juce::String& name) const;

    /** Inline functions of the root by name, then those of every namespace as
        "Namespace.name"; with a count other than -1 only those with that many
        parameters. */
    juce::StringArray listInlineFunctionNames(int numArgs = -1) const;

    /** The first defined value of the root property, root constant, namespace,
        root register and globals property of that name. */
    juce::var lookUpName(const juce::Identifier& name) const;

    /** Stops every running evaluation of this engine with an error. */
    void abortExecution();

    /** Gives the evaluations running on this engine more time. */
    void extendDeadline(int milliseconds);

    /** Selects the two-line error text that adds the error's location line. */
    void setCallStackRecording(bool shouldBeEnabled);

    //==========================================================================
    // Debug rows and editor lookups

    void clearDebugRows();

    /** Replaces the rows by a new snapshot of the names the script holds. */
    void rebuildDebugRows();

    int getNumDebugRows() const override;
    DebugInformationBase::Ptr getDebugRow(int index) const override;

    /** R register, V variable, C constant, I inline function, G global, F
        callback and external function, A API class, N namespace. */
    void getTypeColourAndLetter(int type, juce::Colour& colour, char& letter) const override;

    /** The token + ": " + its value when the value's text differs from the
        token; empty otherwise and when evaluating it fails. */
    juce::String getHoverText(const juce::String& token) override;

    /** The row object named by the token, else the object its value holds
        (the built-in class of an array or a string, a wrapper for a plain
        object, kept until the next lookup); null when there is none. */
    DebugableObjectBase* findDebugObject(const juce::String& token) override;

    //==========================================================================
    // Files the script includes

    /** Records a named script file with an ok result. */
    void addExternalFileRecord(const juce::File& file);
    int getNumExternalFileRecords() const;

    /** An empty file and the failed result of an unset record for an index
        that is not below the count. */
    juce::File getExternalFileRecordFile(int index) const;
    juce::Result getExternalFileRecordResult(int index) const;

    /** The name typeof gives: "void", "string", "number", "function",
        "object" or "undefined". */
    static juce::String getTypeName(const juce::var& value);

    /** True if the value holds a script function or an inline function. */
    static bool isCallableValue(const juce::var& value);

    /** True if the value holds an inline function. */
    static bool isInlineFunctionValue(const juce::var& value);

    RootObject* getRoot() noexcept { return root.get(); }
    const juce::NamedValueSet& getRootProperties() const noexcept;

    /** The time-out setting of the owning processor. The engine applies no
        time limit to runs (only its editor lookups, getHoverText and
        findDebugObject, keep to this one): a caller that needs one makes a
        RootObject::ExecutionBudget on its stack around its calls, and every
        run it starts stops with "Execution timeout" when that runs out. */
    juce::RelativeTime maximumExecutionTime{15.0};

    /** Set by the owning processor while it compiles. */
    bool isCompiling = false;

    /** Told (synchronously, with true) when the engine is aborted or destroyed;
        its listeners are removed then. */
    LambdaBroadcaster<bool>& getAbortBroadcaster() noexcept { return abortBroadcaster; }

    JavascriptProcessor* getProcessor() const noexcept { return processor; }
    MainController* getMainController() const noexcept { return mainController; }

private:
    JavascriptProcessor* processor = nullptr;
    MainController* mainController = nullptr;
    RunaJavascriptPreprocessor* preprocessor = nullptr;

    LambdaBroadcaster<bool> abortBroadcaster;
    juce::ReferenceCountedObjectPtr<RootObject> root;
    juce::DynamicObject::Ptr spareScope;

    /** The wrapper the last lookup of a plain object made. */
    std::unique_ptr<DebugableObjectBase> lastDebugWrapper;

    // set around calls of function values from outside; calls may come from several threads
    std::atomic<bool> externalCallRunning{false};

    JUCE_DECLARE_WEAK_REFERENCEABLE(RunaJavascriptEngine)
    JUCE_DECLARE_NON_COPYABLE(RunaJavascriptEngine)
};

/** The script error record: a message and the place in the source where it
    was raised. Thrown by value. */
struct RunaJavascriptEngine::RootObject::Error
{
    Error() = default;

    /** An error at a code location. */
    Error(const SourcePosition& position, const juce::String& message);

    /** An error without location. */
    static Error fromMessage(const juce::String& message);

    /** "Line L, column C", or "file (L)" for an error in an external file. */
    juce::String getLocationString() const;

    /** The text of a failed result, with the given root function name
        (a callback name, "eval", "function" or an inline function name). */
    juce::String getErrorText(const RootObject& root, const juce::Identifier& rootFunctionName);

    juce::int32 charIndex = -1;
    juce::int32 lineNumber = -1;
    juce::int32 columnNumber = -1;
    juce::String errorMessage;
    juce::String externalLocation;
};

/** What runs down the node tree: the chain of scopes along the calls, the
    root and the variables of this scope. Made on the stack by whoever runs a
    tree. */
struct RunaJavascriptEngine::RootObject::EvaluationScope
{
    struct ForInRun;

    /** A pointer that keeps its object alive, or borrows it from an owner
        that outlives the scope. */
    template <typename ObjectType>
    class Holder
    {
    public:
        Holder(ObjectType* o, bool keepAlive) noexcept : object(o), owns(keepAlive && o != nullptr)
        {
            if (owns)
                object->incReferenceCount();
        }

        ~Holder()
        {
            if (owns)
                object->decReferenceCount();
        }

        ObjectType* get() const noexcept { return object; }
        ObjectType* operator->() const noexcept { return object; }
        operator ObjectType*() const noexcept { return object; }

    private:
        ObjectType* object;
        bool owns;

        JUCE_DECLARE_NON_COPYABLE(Holder)
    };

    EvaluationScope(const EvaluationScope* parentScope, RootObject* rootObject, juce::DynamicObject* scopeObj);

    /** The scope of a call below the caller's: the root is the caller's, and
        the call's owner keeps the scope object alive for the call. */
    EvaluationScope(const EvaluationScope& caller, juce::DynamicObject& borrowedScope);

    /** The innermost run of a collection loop of this scope, or none. */
    mutable ForInRun* currentForInLoop = nullptr;

    const EvaluationScope* parent = nullptr;
    Holder<RootObject> root;
    Holder<juce::DynamicObject> scope;

    /** Time budget of the run this scope belongs to (inherited from the
        parent), or none when the run has no time limit. */
    ExecutionBudget* budget = nullptr;

    /** The escape mark of the scope object when it is a call scope (see
        CallScope), or null. */
    const std::atomic<bool>* callScopeEscaped = nullptr;

    /** While the escape count is still the one given here, the nearest
        enclosing scope that a lookup of a name no call scope holds cannot
        pass over; the scopes between are call scopes nothing refers to. */
    std::uint32_t escapeCountAtStart = 0;
    const EvaluationScope* nextCheckedScope = nullptr;

    /** True for a call scope that lookups of such names pass over. */
    bool canBePassedOver() const noexcept
    {
        return callScopeEscaped != nullptr && !callScopeEscaped->load(std::memory_order_relaxed);
    }

private:
    void findNextCheckedScope() noexcept;

public:
    /** Raises the time-out error at the position when the run's time is up.
        Cheap: the clock is read only every few calls. */
    void checkTimeout(const SourcePosition& position) const;

    JUCE_DECLARE_NON_COPYABLE(EvaluationScope)
};

/** The deadline of one run of script code, made on the stack by the engine's
    entry points. The innermost budget of a thread is the one new scopes
    without a parent take; a budget made inside a running one never outlasts
    it. */
struct RunaJavascriptEngine::RootObject::ExecutionBudget
{
    using Clock = std::chrono::steady_clock;

    /** A budget of the given length; a non-positive length never runs out
        (only an abort ends it). */
    ExecutionBudget(const RootObject& rootObject, juce::RelativeTime maximumTime);
    ~ExecutionBudget();

    /** The innermost budget of the calling thread, or none. */
    static ExecutionBudget* getCurrent() noexcept;

    /** True when the run must stop now; the clock is read every few calls. */
    bool isExhausted() noexcept;

    /** Raises "Stack overflow" at the position when the calling thread's
        stack runs low; calls check it, so recursion goes as deep as the stack
        allows. */
    static void checkStack(const SourcePosition& position);

    const RootObject& root;
    ExecutionBudget* previous = nullptr;
    Clock::time_point deadline;
    juce::int64 extensionAtStart = 0;
    bool limited = false;
    bool exhausted = false;
    juce::uint32 checkCounter = 0;

    JUCE_DECLARE_NON_COPYABLE(ExecutionBudget)
};

} // namespace runa
