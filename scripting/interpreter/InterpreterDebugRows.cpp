/*
 * Builds the rows a debugger view shows for a compiled script: one flat list for the root, and
 * child rows fetched by index for namespaces, callbacks and API classes. Value rows carry a
 * function that reads the current value when it is asked for, so they follow the running script.
 * The child counts and the functions that fetch a child share one order of sections, and a change
 * to one has to be made in the other.
 */
#include "scripting/interpreter/InterpreterDebugRows.h"

#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"

namespace runa
{

using Root = RunaJavascriptEngine::RootObject;

namespace interpreter_debug_rows_helpers
{
using Ptr = DebugInformationBase::Ptr;

// A namespace's own rows are named after it through the parent placeholder.
static const juce::String childPrefix("%PARENT%.");

// The name, location and comment are taken now, and only the value is read later. The row keeps
// the constant's place, not its name, so it shows whatever lies at that place when it is read.
static Ptr makeConstantRow(Root::JavascriptNamespace& ns, int index, const juce::String& prefix = {})
{
    const auto name = ns.constObjects.getName(index);
    juce::WeakReference<Root::JavascriptNamespace> owner(&ns);

    return std::make_shared<LambdaValueInformation>(
        [owner, index]() -> juce::var
        {
            auto* n = owner.get();

            // The set may have shrunk since the row was made, for instance when the constants were
            // cleared, so the place is checked at each read.
            if (n == nullptr || !juce::isPositiveAndBelow(index, n->constObjects.size()))
                return {};

            return n->constObjects.getValueAt(index);
        },
        juce::Identifier(prefix + name.toString()), juce::Identifier(), DebugInformation::Constant,
        ns.constLocations[index], ns.comments[name].toString());
}

// Works as makeConstantRow() does, for a register slot. The place is an index into the slots, and
// the later check is against their fixed number, not against how many are in use.
static Ptr makeRegisterRow(Root::JavascriptNamespace& ns, int index, const juce::String& prefix = {})
{
    const auto name = ns.registers.nameAt(index);
    juce::WeakReference<Root::JavascriptNamespace> owner(&ns);

    return std::make_shared<LambdaValueInformation>(
        [owner, index]() -> juce::var
        {
            auto* n = owner.get();

            if (n == nullptr || !juce::isPositiveAndBelow(index, RegisterStore::numSlots))
                return {};

            return n->registers.valueAt(index);
        },
        juce::Identifier(prefix + name.toString()), juce::Identifier(), DebugInformation::Register,
        ns.registerLocations[index], ns.comments[name].toString());
}

// Rows for things that are debug objects themselves: the row is given the object and not a
// function that reads a value.
static Ptr makeObjectRow(DebugableObjectBase* object, const juce::Identifier& id, int type,
                         const juce::Identifier& parentId = {})
{
    return std::make_shared<DebugableObjectInformation>(object, id, type, parentId);
}
} // namespace interpreter_debug_rows_helpers

const juce::Array<juce::Identifier>& InterpreterDebugRows::getReservedNames()
{
    // Built once, at the first call; the initialisation of a local static is safe when several
    // threads arrive together.
    static const juce::Array<juce::Identifier> names = []
    {
        juce::Array<juce::Identifier> ids;

        for (const auto* n :
             {"exec", "eval", "trace", "charToInt", "parseInt", "parseFloat", "typeof", "Object", "Math", "JSON",
              "Integer", "Content", "SynthParameters", "Engine", "Synth", "Sampler", "Globals", "include"})
            ids.add(juce::Identifier(n));

        return ids;
    }();

    return names;
}

InterpreterDebugRows::Rows InterpreterDebugRows::createRootRows(Root& root)
{
    using namespace interpreter_debug_rows_helpers;

    auto& data = root.getSpecialData();
    Rows rows;

    // The root's constants and registers get no prefix, so they appear under their plain names.
    for (int i = 0; i < data.constObjects.size(); ++i)
        rows.add(makeConstantRow(data, i));

    for (int i = 0; i < data.registers.countUsed(); ++i)
        rows.add(makeRegisterRow(data, i));

    for (auto* apiClass : data.apiClasses)
        rows.add(makeObjectRow(apiClass, apiClass->objectTypeId(), DebugInformation::ApiClassObject));

    // The globals are read through the root's own property. When that holds no object, the section
    // is empty.
    if (auto* globals = root.getProperty("Globals").getDynamicObject())
        for (const auto& nv : globals->getProperties())
            rows.add(std::make_shared<DynamicObjectDebugInformation>(globals, nv.name, DebugInformation::Globals));

    // The root's properties also hold built-in functions and classes, which would otherwise be
    // listed among the script's variables. "Globals" is among the reserved names too, as its
    // contents have just been listed one by one.
    const auto& reserved = getReservedNames();

    for (const auto& nv : root.getProperties())
    {
        if (reserved.contains(nv.name))
            continue;

        const int type = nv.value.isMethod() ? DebugInformation::Variables : DebugInformation::ExternalFunction;
        rows.add(std::make_shared<DynamicObjectDebugInformation>(&root, nv.name, type));
    }

    // A namespace gives one row here; its contents come later through namespaceChildAt().
    for (auto* ns : data.namespaces)
        rows.add(makeObjectRow(ns, ns->id, DebugInformation::Namespace));

    for (auto* f : data.inlineFunctions)
        rows.add(makeObjectRow(f, f->name, DebugInformation::InlineFunction));

    // A callback without a body is left out, so the rows can be fewer than the callbacks and a
    // row's place is not a callback's index.
    for (auto* c : data.callbacks)
        if (c->hasBody())
            rows.add(makeObjectRow(c, c->getName(), DebugInformation::Callback));

    return rows;
}

// Has to add up the same three sections that namespaceChildAt() steps through, or rows at the end
// would be missed or come back null.
int InterpreterDebugRows::namespaceChildCount(const Root::JavascriptNamespace& ns)
{
    return ns.registers.countUsed() + ns.inlineFunctions.size() + ns.constObjects.size();
}

// Takes each section's size off the index until it falls inside one. With 3 registers, 2 functions
// and 4 constants, index 6 becomes 3 after the registers and 1 after the functions, which is the
// second constant. An index that is negative or past the end gives null.
DebugInformationBase::Ptr InterpreterDebugRows::namespaceChildAt(Root::JavascriptNamespace& ns, int index)
{
    using namespace interpreter_debug_rows_helpers;

    const int numRegisters = ns.registers.countUsed();

    if (juce::isPositiveAndBelow(index, numRegisters))
        return makeRegisterRow(ns, index, childPrefix);

    index -= numRegisters;

    if (juce::isPositiveAndBelow(index, ns.inlineFunctions.size()))
    {
        auto* f = ns.inlineFunctions.getObjectPointerUnchecked(index);
        // The function row keeps its plain name and gets the parent separately, as the placeholder
        // without its dot: "%PARENT%".
        return makeObjectRow(f, f->name, DebugInformation::InlineFunction,
                             juce::Identifier(childPrefix.dropLastCharacters(1)));
    }

    index -= ns.inlineFunctions.size();

    if (juce::isPositiveAndBelow(index, ns.constObjects.size()))
        return makeConstantRow(ns, index, childPrefix);

    return nullptr;
}

int InterpreterDebugRows::callbackChildCount(const Root::Callback& callback)
{
    return callback.getNumArgs() + callback.localProperties.size();
}

DebugInformationBase::Ptr InterpreterDebugRows::callbackChildAt(Root::Callback& callback, int index)
{
    const int numArgs = callback.getNumArgs();
    // Only the weak reference goes into the value functions below, so a row that outlives the
    // callback reads void instead of a dangling pointer.
    juce::WeakReference<Root::Callback> owner(&callback);

    // Parameters and locals share the callback's own location and have no comment text.
    auto makeRow = [&](const juce::Identifier& name, LambdaValueInformation::ValueFunction f)
    {
        return std::make_shared<LambdaValueInformation>(std::move(f), "%PARENT%." + name.toString(), juce::Identifier(),
                                                        DebugInformation::Callback, callback.location, juce::String());
    };

    if (juce::isPositiveAndBelow(index, numArgs))
    {
        return makeRow(callback.parameters[index],
                       [owner, index]() -> juce::var
                       {
                           // The index was checked against the number of arguments when the row
                           // was made, so only the owner is checked here.
                           auto* c = owner.get();
                           return c != nullptr ? c->parameterValues[index] : juce::var();
                       });
    }

    // Locals follow the parameters: with 2 parameters, index 3 is the local at place 1. A negative
    // index stays negative and gives null below.
    const int localIndex = index - numArgs;

    if (!juce::isPositiveAndBelow(localIndex, callback.localProperties.size()))
        return nullptr;

    return makeRow(callback.localProperties.getName(localIndex),
                   [owner, localIndex]() -> juce::var
                   {
                       auto* c = owner.get();

                       // The locals are a set that can change between making the row and reading
                       // it, so the place is checked again.
                       if (c == nullptr || !juce::isPositiveAndBelow(localIndex, c->localProperties.size()))
                           return {};

                       return c->localProperties.getValueAt(localIndex);
                   });
}

int InterpreterDebugRows::apiClassChildCount(const ApiClass& apiClass)
{
    return apiClass.getNumConstants();
}

DebugInformationBase::Ptr InterpreterDebugRows::apiClassChildAt(const ApiClass& apiClass, int index)
{
    // An index outside the constants gives a row without a name.
    return std::make_shared<SettableDebugInfo>("%PARENT%." + apiClass.constantNameAt(index).toString(),
                                               apiClass.constantValueAt(index).toString(), DebugInformation::Constant);
}

} // namespace runa
