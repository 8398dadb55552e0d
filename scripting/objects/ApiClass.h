#pragma once

#include "core/util/IdentifierCache.h"
#include "scripting/objects/DebugableObjectBase.h"

#include <vector>

/** Registers wrapperClass::name under its own name, whose identifier is made
    once per program rather than once per object. */
#define RUNA_ADD_API_METHOD(wrapperClass, name)                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        static const juce::Identifier runaApiMethodId(#name);                                                          \
        addFunction(runaApiMethodId, wrapperClass::name);                                                              \
    } while (false)

/** The identifier of a literal name, made once per program at its first use
    rather than looked up again by every object that registers it. */
#define RUNA_API_NAME(text)                                                                                            \
    (                                                                                                                  \
        []() -> const juce::Identifier&                                                                                \
        {                                                                                                              \
            static const juce::Identifier runaApiName(text);                                                           \
            return runaApiName;                                                                                        \
        }())

namespace runa
{

/** Base of everything a script calls methods on: the built-in namespaces,
    script objects and the interpreter's built-in classes.

    A concrete class fills two tables in its constructor: a fixed table of
    named constants and a method table of six rows (one per argument count 0
    to 5) of up to 64 slots, each pairing a name with a wrapper that unpacks
    the arguments and calls the real member; a method that reads its
    arguments by position takes a slot in every row. A row stores only the
    slots filled. The tables are not changed after
    construction and are read without locking.
*/
class ApiClass : public juce::ReferenceCountedObject, public DebugableObjectBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ApiClass>;

    using call0 = juce::var (*)(ApiClass*);
    using call1 = juce::var (*)(ApiClass*, juce::var);
    using call2 = juce::var (*)(ApiClass*, juce::var, juce::var);
    using call3 = juce::var (*)(ApiClass*, juce::var, juce::var, juce::var);
    using call4 = juce::var (*)(ApiClass*, juce::var, juce::var, juce::var, juce::var);
    using call5 = juce::var (*)(ApiClass*, juce::var, juce::var, juce::var, juce::var, juce::var);

    static constexpr int NumRows = 6;
    static constexpr int NumSlots = 64;
    static constexpr int NumInlineConstants = 8;

    /** A named value; an empty name marks a free slot. */
    struct Constant
    {
        juce::Identifier name;
        juce::var value;
    };

    explicit ApiClass(int numConstants);
    ~ApiClass() override;

    /** Stores the pair in the first free constant slot; dropped when none is free. */
    void addConstant(const juce::String& name, const juce::var& value);

    /** Registers a method in the first free slot of its row; dropped when the
        row is full. */
    void addFunction(const juce::Identifier& name, call0 f);
    void addFunction(const juce::Identifier& name, call1 f);
    void addFunction(const juce::Identifier& name, call2 f);
    void addFunction(const juce::Identifier& name, call3 f);
    void addFunction(const juce::Identifier& name, call4 f);
    void addFunction(const juce::Identifier& name, call5 f);

    /** The same for a name text: its identifier comes from the cache, since
        every object of a class registers the same names. */
    template <typename Function>
    void addFunction(const char* name, Function f)
    {
        addFunction(IdentifierCache::get(name), f);
    }

    /** The values of a call to a method that takes any argument count; a
        position past the given ones reads as void. */
    struct Arguments
    {
        const juce::var* values = nullptr;
        int size = 0;

        juce::var operator[](int index) const
        {
            return juce::isPositiveAndBelow(index, size) ? values[index] : juce::var();
        }
    };

    using callAny = juce::var (*)(ApiClass*, const Arguments&);

    /** Registers a method that reads its arguments by position: a call of any
        count finds it and passes the values given (at most five are kept).
        Plain lookups and the method names see it as taking numArgsRead
        (0 to 5). */
    void addFunctionOfAnyCount(const juce::Identifier& name, int numArgsRead, callAny f);

    template <typename Function>
    void addFunctionOfAnyCount(const char* name, int numArgsRead, Function f)
    {
        addFunctionOfAnyCount(IdentifierCache::get(name), numArgsRead, f);
    }

    /** Index of the first constant slot of that name, or -1. */
    int findConstant(const juce::Identifier& name) const noexcept;

    juce::Identifier constantNameAt(int index) const noexcept;

    /** The value at the index; void outside the slots. */
    juce::var constantValueAt(int index) const override;

    int getNumConstants() const noexcept { return numConstants; }

    /** Lowest slot index first, and within a slot the lowest argument count.
        (-1, -1) and false when no slot has the name. */
    bool findFunction(const juce::Identifier& name, int& index, int& numArgs) const noexcept;

    /** The form that takes numGiven arguments, or a method of any count
        (numArgs is then numGiven); else what findFunction() gives. */
    bool findFunctionForCall(const juce::Identifier& name, int numGiven, int& index, int& numArgs) const noexcept;

    /** Calls the wrapper with the first numArgs values of args; void without
        a call for a count outside 0..5 or an index outside 0..63. A method of
        any count also takes a count above 5 and gets the first five values.
        A text the wrapper throws passes to the caller. */
    juce::var callWrapper(int index, const juce::var* args, int numArgs);

    /** Appends every method name and sorts the list. */
    void collectMethodNames(juce::Array<juce::Identifier>& names) const override;

    /** Appends the names of the used constant slots in slot order. */
    void collectConstantNames(juce::Array<juce::Identifier>& names) const override;

    /** Adds a weak reference to a debuggable function value held by a callback
        of this object (once). */
    void addCallbackFunction(const juce::var& function);

    /** Marks a method as depending only on its arguments, so that a call with
        constant arguments is a constant expression. */
    void addPureFunction(const juce::Identifier& name);
    bool isPureFunction(const juce::Identifier& name) const noexcept;

    // Debugger answers
    juce::String debugNameText() const override { return objectTypeId().toString(); }
    bool debugWatchable() const override { return false; }

    /** One fixed row per constant: "%PARENT%." + its name and its value as text. */
    int debugChildCount() const override;
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

private:
    juce::Array<juce::WeakReference<DebugableObjectBase>> callbackFunctions;

    using AnyCall = void (*)();

    /** A registered method; its position in its row is its slot index. A
        method of any count sits in every row, listed in one. */
    struct Method
    {
        juce::Identifier name;
        AnyCall call = nullptr;
        bool anyCount = false;
        bool listed = true;
    };

    // Rows hold only the methods registered, so an object costs what its
    // class registers rather than the full 6 x 64 table.
    std::vector<Method> rows[NumRows];

    Constant inlineConstants[NumInlineConstants];
    int numConstants = 0;
    Constant* constants = nullptr;
    std::unique_ptr<Constant[]> heapConstants;

    juce::Array<juce::Identifier> pureFunctionNames;

    int addToRow(int row, const juce::Identifier& name, AnyCall f);

    JUCE_DECLARE_NON_COPYABLE(ApiClass)
};

} // namespace runa
