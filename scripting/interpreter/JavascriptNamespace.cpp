/*
 * Holds what a script declares and finds it again by name: each namespace has its own functions,
 * constants and registers, and the root adds API classes, callbacks, globals and the list of
 * namespaces. Declarations are checked against the stores of the root, so that one name does not
 * get two kinds of storage. Teardown has an order of its own, because function bodies can refer to
 * each other in cycles.
 */
#include "scripting/interpreter/JavascriptNamespace.h"

#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/InterpreterDebugRows.h"
#include "scripting/interpreter/VarGraph.h"

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

RootObject::JavascriptNamespace::JavascriptNamespace(const juce::Identifier& namespaceId) : id(namespaceId)
{
    // The weak-reference masters are made here, on the compiling thread: the
    // debug rows of the children make weak references later, from the
    // completion's and the editor's threads at once.
    juce::WeakReference<JavascriptNamespace> self(this);
    // The base type keeps a master of its own, apart from this type's, so one reference of each
    // kind is made.
    juce::WeakReference<DebugableObjectBase> asObject(this);
    juce::ignoreUnused(self, asObject);
}

RootObject::JavascriptNamespace::~JavascriptNamespace()
{
    VarGraph::clear(constObjects);
    // Turns the weak references to this namespace null before its members are destroyed, so that
    // debug rows still around read void.
    masterReference.clear();
}

int RootObject::JavascriptNamespace::debugChildCount() const
{
    return InterpreterDebugRows::namespaceChildCount(*this);
}

std::shared_ptr<DebugInformationBase> RootObject::JavascriptNamespace::debugChildAt(int index) const
{
    // The rows hold the namespace weakly and only read it.
    return InterpreterDebugRows::namespaceChildAt(const_cast<JavascriptNamespace&>(*this), index);
}

RootObject::InlineFunction::Object*
RootObject::JavascriptNamespace::findInlineFunction(const juce::Identifier& name) const
{
    auto* const* functions = inlineFunctions.begin();
    // The index asks for names by place through the function, so the names stay in the array and
    // are not handed over as a copy of the list.
    const int index = inlineFunctionIndex.find(
        name, inlineFunctions.size(), [functions](int i) -> const juce::Identifier& { return functions[i]->name; });
    return index >= 0 ? functions[index] : nullptr;
}

//==============================================================================
RootObject::RunaSpecialData::RunaSpecialData(RootObject* rootObject)
    : JavascriptNamespace("root"), root(rootObject), globals(new juce::DynamicObject())
{
}

RootObject::RunaSpecialData::~RunaSpecialData()
{
    // clear() empties the bodies of the namespaces' functions but keeps the namespaces, so they
    // are let go of separately and afterwards.
    clear();
    namespaces.clear();
}

RootObject::JavascriptNamespace* RootObject::RunaSpecialData::findNamespace(const juce::Identifier& namespaceId)
{
    // The root is not in the list of declared namespaces, so its own id is compared first;
    // "root.f" therefore finds a function of the root.
    if (namespaceId == id)
        return this;

    auto* const* declared = namespaces.begin();
    const int index = namespaceIndex.find(namespaceId, namespaces.size(),
                                          [declared](int i) -> const juce::Identifier& { return declared[i]->id; });
    return index >= 0 ? declared[index] : nullptr;
}

RootObject::Callback* RootObject::RunaSpecialData::findCallback(const juce::Identifier& callbackName) const
{
    for (auto* c : callbacks)
        if (c->getName() == callbackName)
            return c;

    return nullptr;
}

RootObject::InlineFunction::Object* RootObject::RunaSpecialData::findInlineFunction(const juce::String& qualifiedName)
{
    if (qualifiedName.isEmpty())
        return nullptr;

    // The split is at the first dot: "A.b.c" looks in namespace A for a function named "b.c". A
    // missing half, as in "A." or ".b", finds nothing.
    if (qualifiedName.containsChar('.'))
    {
        const auto namespaceName = qualifiedName.upToFirstOccurrenceOf(".", false, false);
        const auto functionName = qualifiedName.fromFirstOccurrenceOf(".", false, false);

        if (namespaceName.isEmpty() || functionName.isEmpty())
            return nullptr;

        if (auto* n = findNamespace(juce::Identifier(namespaceName)))
            return n->findInlineFunction(juce::Identifier(functionName));

        return nullptr;
    }

    // The overload on a text hides the one on an identifier, so the base's is named in full.
    return JavascriptNamespace::findInlineFunction(juce::Identifier(qualifiedName));
}

RootObject::RunaSpecialData::VariableStorageType
RootObject::RunaSpecialData::findStorageKind(const juce::Identifier& name) const
{
    // The first store that has the name decides: a name that is both a constant and a global is
    // reported as a constant.
    if (findConstant(name) >= 0)
        return ConstVariables;

    if (registers.indexOf(name) != -1)
        return Register;

    // The globals are null after clear(), and the lookup then goes on to the root's properties.
    if (globals != nullptr && globals->hasProperty(name))
        return Globals;

    if (root != nullptr && root->findProperty(name) != nullptr)
        return RootScope;

    return Undeclared;
}

juce::String RootObject::RunaSpecialData::getStorageKindText(VariableStorageType type)
{
    switch (type)
    {
    case Undeclared:
        return "undeclared";
    case LocalScope:
        return "local variable";
    case RootScope:
        return "variable";
    case Register:
        return "register variable";
    case ConstVariables:
        return "const variable";
    case Globals:
        return "global variable";
    default:
        return {};
    }
}

void RootObject::RunaSpecialData::checkStorageClash(VariableStorageType declaredType, const juce::Identifier& name,
                                                    const SourcePosition& position) const
{
    // Only the kinds from RootScope to Globals are checked, so a local variable may carry the name
    // of any of them.
    if (declaredType < RootScope || declaredType > Globals)
        return;

    const auto existing = findStorageKind(name);

    // Declaring a name again with the same kind passes. A register "x" declared where a constant
    // "x" exists raises "Identifier x is already defined as const variable".
    if (existing == Undeclared || existing == LocalScope || existing == declaredType)
        return;

    throw Error(position, "Identifier " + name.toString() + " is already defined as " + getStorageKindText(existing));
}

int RootObject::RunaSpecialData::findApiClassIndex(const juce::Identifier& name) const noexcept
{
    return apiIds.indexOf(name);
}

void RootObject::RunaSpecialData::clear()
{
    // Inline function bodies hold their callees (also themselves when they
    // recurse): dropping the bodies first breaks those cycles.
    for (auto* f : inlineFunctions)
        f->body.reset();

    // The functions of the declared namespaces can be part of such cycles too, so their bodies go
    // before any function list is emptied.
    for (auto* n : namespaces)
        for (auto* f : n->inlineFunctions)
            f->body.reset();

    // findApiClassIndex() gives a place in the ids that stands for a class, so both lists are
    // emptied together.
    apiClasses.clear();
    apiIds.clear();
    callbacks.clear();
    inlineFunctions.clear();
    VarGraph::clear(constObjects);
    globals = nullptr;
}

} // namespace runa
