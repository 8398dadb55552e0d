/*
 * Evaluates and assigns the leaf expressions of the script tree: names, literals, locals,
 * parameters, registers, constants, and object and array literals. A node gives its value through
 * evaluate; one that sets mayHaveStorage can also point at the value in place through findStorage,
 * and an assignable one writes through store. An unqualified name is resolved at run time,
 * innermost scope first, then along the calling scopes, with the root as the last place a store
 * looks. The other references hold their owner or slot from construction and ignore the scope they
 * are given. Object and array literals build a fresh value from their child expressions, which
 * they own and can exchange.
 */
#include "scripting/interpreter/UnqualifiedName.h"

#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/IndexedObject.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

RootObject::LiteralValue::LiteralValue(const SourcePosition& position, const juce::var& v) noexcept
    : Expression(position), value(v)
{
    // findStorage points at the value inside this node, so the pointer is good only while the node
    // lives.
    mayHaveStorage = true;
}

RootObject::ApiConstant::ApiConstant(const SourcePosition& position, const juce::var& v) noexcept
    : Expression(position), value(v)
{
}

//==============================================================================
namespace unqualified_name_helpers
{
static const juce::Identifier& thisId()
{
    // Built once, on first use; later constructions of names only compare against it.
    static const juce::Identifier id("this");
    return id;
}
} // namespace unqualified_name_helpers

RootObject::UnqualifiedName::UnqualifiedName(const SourcePosition& position, const juce::Identifier& n,
                                             bool allowDefinitionAtRoot) noexcept
    : Expression(position), allowUnqualifiedDefinition(allowDefinitionAtRoot), name(n),
      isThis(n == unqualified_name_helpers::thisId())
{
    mayHaveStorage = true;
}

// Runs only after find has missed in the innermost scope and seen a parent, which is why both
// walks start beyond the given scope. The nearest match wins, so a caller's variable hides one of
// the same name further out.
juce::var* RootObject::UnqualifiedName::findAlongCalls(const EvaluationScope& scope) const
{
    // When a call scope may hold this name, no shortcut is allowed: each parent is searched in
    // turn.
    if (nameState.mayBeInCallScopes(name))
    {
        for (auto* s = scope.parent; s != nullptr; s = s->parent)
            if (auto* o = s->scope.get())
                if (auto* v = findIn(o->getProperties()))
                    return v;

        return nullptr;
    }

    // No call scope that nothing refers to can hold the name: jump over them.
    const auto escapes = CallScope::getEscapeCount();
    // The shortcut link of a scope holds only while the escape count is what it was when that
    // scope started. With 5 at the start and 5 now, the walk jumps to nextCheckedScope; with 6
    // now, some scope has escaped since and may have gained names, so the walk takes the plain
    // parent.
    const auto next = [escapes](const EvaluationScope* s)
    { return s->escapeCountAtStart == escapes ? s->nextCheckedScope : s->parent; };

    for (auto* s = next(&scope); s != nullptr; s = next(s))
    {
        if (s->canBePassedOver())
            continue;

        if (auto* o = s->scope.get())
            if (auto* v = findIn(o->getProperties()))
                return v;
    }

    return nullptr;
}

// Null means "use evaluate instead", not "no such name": a missing name and an undefined one both
// end here, and evaluate can still replace the latter with the this-object.
const juce::var* RootObject::UnqualifiedName::findStorage(const EvaluationScope& scope) const
{
    auto* v = find(scope);

    if (v == nullptr || VarKind::isUndefined(*v))
        return nullptr; // undefined may stand for "this"

    // The caller can reach the object through this pointer without going through evaluate, so the
    // mark that getThisObjectOr sets must be set here too.
    if (isThis)
        CallScope::markEscaped(*v);

    return v;
}

ReleasingVar RootObject::UnqualifiedName::evaluate(const EvaluationScope& scope) const
{
    if (auto* v = find(scope))
    {
        // A defined ordinary name needs no further treatment. An undefined one passes through
        // getThisObjectOr unchanged, since that substitutes only for "this".
        if (!VarKind::isUndefined(*v) && !isThis)
            return *v;

        return getThisObjectOr(scope, *v);
    }

    // Reading a name that no searched scope has gives undefined, not an error.
    return getThisObjectOr(scope, juce::var::undefined());
}

ReleasingVar RootObject::UnqualifiedName::getThisObjectOr(const EvaluationScope& scope, const juce::var& value) const
{
    // "this" of an inline function called from outside: the calling thread's
    // this-object of the root.
    if (isThis && VarKind::isUndefined(value) && scope.root != nullptr)
    {
        auto t = scope.root->getCurrentThisObject();

        // A void or undefined this-object counts as none, and the value passed in is returned
        // below.
        if (!(t.isVoid() || t.isUndefined()))
            return t;
    }

    // A call scope read as "this" can be written to by anything from now on.
    if (isThis)
        CallScope::markEscaped(value);

    return value;
}

// Tries in order: a definition at the root, the nearest scope that has the name, the root's
// properties, a new root property if this node may define one, and last an error. An assignment in
// a function therefore changes a caller's variable of that name before a root one.
void RootObject::UnqualifiedName::store(const EvaluationScope& scope, const juce::var& newValue) const
{
    // A definition by code at the root (a function statement): the name's
    // place is looked up once, in the root's index, unless it is where this
    // node found it last.
    if (allowUnqualifiedDefinition && scope.parent == nullptr && scope.root != nullptr &&
        scope.scope.get() == scope.root.get())
    {
        // Running the same definition again replaces the value at the remembered place. If the
        // hint misses, defineProperty supplies the place and it becomes the new hint.
        if (auto* v = slot.findAtHint(scope.root->getProperties(), name))
            VarGraph::replace(*v, newValue);
        else
            slot.setHint(scope.root->defineProperty(name, newValue));

        return;
    }

    if (auto* v = find(scope))
    {
        VarGraph::replace(*v, newValue);
        return;
    }

    if (scope.root != nullptr)
    {
        auto& rootProperties = scope.root->getProperties();

        // code at the root has searched the root's properties already
        const bool rootSearched = scope.parent == nullptr && scope.scope.get() == scope.root.get();

        // The walk along the calls may pass over scopes or end elsewhere than the root, so unless
        // find has just searched this very set, it is searched here.
        if (auto* v = rootSearched ? nullptr : findIn(rootProperties))
        {
            VarGraph::replace(*v, newValue);
            return;
        }

        // Code at the root with this permission has returned at the top, so the search just above
        // has run and missed. The append depends on that: it does not look for an existing entry.
        if (allowUnqualifiedDefinition)
        {
            // a new name: added without searching for it again
            VarGraph::append(rootProperties, name, newValue);
            return;
        }
    }

    throwError("Unqualified assignments are not supported anymore. Use `var` or `const var` or `reg` for definitions");
}

//==============================================================================
RootObject::LocalReference::LocalReference(const SourcePosition& position, InlineFunction::Object* owner,
                                           const juce::Identifier& n) noexcept
    : Expression(position), parentFunction(owner), name(n)
{
    mayHaveStorage = true;
}

ReleasingVar RootObject::LocalReference::evaluate(const EvaluationScope& scope) const
{
    if (auto* v = findStorage(scope))
        return *v;

    return {};
}

// The pointer leads into the calling thread's own set of locals, so it must not be handed to
// another thread. Null when there is no function or the set lacks the name; evaluate then gives an
// empty value.
const juce::var* RootObject::LocalReference::findStorage(const EvaluationScope&) const
{
    return parentFunction != nullptr ? parentFunction->getLocals().getVarPointer(name) : nullptr;
}

void RootObject::LocalReference::store(const EvaluationScope&, const juce::var& newValue) const
{
    if (parentFunction != nullptr)
        VarGraph::assign(parentFunction->getLocals(), name, newValue);
}

//==============================================================================
RootObject::CallbackLocalReference::CallbackLocalReference(const SourcePosition& position, Callback* owner,
                                                           const juce::Identifier& n) noexcept
    : Expression(position), parentCallback(owner), name(n)
{
    mayHaveStorage = true;
}

ReleasingVar RootObject::CallbackLocalReference::evaluate(const EvaluationScope& scope) const
{
    if (auto* v = findStorage(scope))
        return *v;

    return {};
}

// Unlike an inline function's locals, these sit in one set inside the callback itself.
const juce::var* RootObject::CallbackLocalReference::findStorage(const EvaluationScope&) const
{
    return parentCallback != nullptr ? parentCallback->localProperties.getVarPointer(name) : nullptr;
}

void RootObject::CallbackLocalReference::store(const EvaluationScope&, const juce::var& newValue) const
{
    if (parentCallback != nullptr)
        VarGraph::assign(parentCallback->localProperties, name, newValue);
}

//==============================================================================
RootObject::CallbackParameterReference::CallbackParameterReference(const SourcePosition& position,
                                                                   juce::var* parameterSlot) noexcept
    : Expression(position), data(parameterSlot)
{
}

// Reads through a raw pointer on each evaluation, so it sees the current argument; the slot must
// outlive this node.
ReleasingVar RootObject::CallbackParameterReference::evaluate(const EvaluationScope&) const
{
    if (data != nullptr)
        return *data;

    return {};
}

//==============================================================================
RootObject::GlobalReference::GlobalReference(const SourcePosition& position, juce::DynamicObject* globalsObject,
                                             const juce::Identifier& n) noexcept
    : Expression(position), globals(globalsObject), id(n)
{
}

ReleasingVar RootObject::GlobalReference::evaluate(const EvaluationScope&) const
{
    if (globals != nullptr)
        return globals->getProperty(id);

    return {};
}

void RootObject::GlobalReference::store(const EvaluationScope&, const juce::var& newValue) const
{
    if (globals != nullptr)
        VarGraph::setProperty(*globals, id, newValue);
}

//==============================================================================
RootObject::RegisterName::RegisterName(const SourcePosition& position, JavascriptNamespace* ns, int slotIndex) noexcept
    : Expression(position), registerNamespace(ns), indexInRegister(slotIndex)
{
    mayHaveStorage = true;

    // The slot is resolved once, here, and later reads and writes go straight to it. The
    // register's values must therefore keep their addresses while this node lives. Without a
    // namespace, data stays null: reads give an empty value and writes do nothing.
    if (ns != nullptr)
    {
        data = ns->registers.valuePointer(slotIndex);
        name = ns->registers.nameAt(slotIndex);
    }
}

ReleasingVar RootObject::RegisterName::evaluate(const EvaluationScope&) const
{
    if (data != nullptr)
        return *data;

    return {};
}

void RootObject::RegisterName::store(const EvaluationScope&, const juce::var& newValue) const
{
    // Replaces the value inside the slot, so the address held in data stays valid.
    if (data != nullptr)
        VarGraph::replace(*data, newValue);
}

//==============================================================================
RootObject::ConstReference::ConstReference(const SourcePosition& position, JavascriptNamespace* namespaceToUse,
                                           int constantIndex) noexcept
    : Expression(position), ns(namespaceToUse), index(constantIndex)
{
}

RootObject::ConstReference::~ConstReference() = default;

ReleasingVar RootObject::ConstReference::evaluate(const EvaluationScope&) const
{
    // The weak reference turns null once the namespace is deleted. With 3 constants, indices 0 to
    // 2 are read; 3 or -1 gives an empty value.
    if (auto* n = ns.get())
        if (juce::isPositiveAndBelow(index, n->constObjects.size()))
            return n->constObjects.getValueAt(index);

    return {};
}

void RootObject::ConstReference::store(const EvaluationScope&, const juce::var&) const
{
    throwError("Can't assign to this expression!");
}

juce::Identifier RootObject::ConstReference::referencedName() const
{
    if (auto* n = ns.get())
        return n->constObjects.getName(index);

    return {};
}

bool RootObject::ConstReference::isFoldable() const
{
    // Evaluating a constant ignores the scope, so an empty one will do. A number or text can stand
    // in the tree as a copy, but arrays and objects are shared by reference and their contents can
    // change, so they are not folded.
    EvaluationScope noScope(nullptr, nullptr, nullptr);
    const auto v = evaluate(noScope);
    return !(v.isArray() || v.isObject());
}

//==============================================================================
RootObject::ObjectDeclaration::ObjectDeclaration(const SourcePosition& position) noexcept : Expression(position) {}

ReleasingVar RootObject::ObjectDeclaration::evaluate(const EvaluationScope& scope) const
{
    // Held as a value from the start: one that an initialiser's error leaves
    // goes with the work list.
    auto* newObject = new IndexedObject();
    ReleasingVar result(newObject);

    // Only complete pairs are used: 3 names with 2 initialisers make 2 properties.
    const int numProperties = juce::jmin(names.size(), initialisers.size());

    for (int i = 0; i < numProperties; ++i)
        newObject->assign(names[i], initialisers.getUnchecked(i)->evaluate(scope));

    return result;
}

RootObject::Statement* RootObject::ObjectDeclaration::childAt(int index) const
{
    // An index past the end gives null, as OwnedArray's operator[] does. Property names are not
    // children.
    return initialisers[index];
}

bool RootObject::ObjectDeclaration::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    const int i = indexOfChild(initialisers, oldChild);
    auto* e = dynamic_cast<Expression*>(newChild.get());

    // Both checks come before any change: on false the caller still owns newChild and the tree is
    // as it was.
    if (i < 0 || e == nullptr)
        return false;

    // Ownership leaves the pointer before the array takes it, so there are never two owners. The
    // set then deletes the old initialiser, and oldChild must not be used afterwards.
    newChild.release();
    initialisers.set(i, e, true);
    return true;
}

//==============================================================================
RootObject::ArrayDeclaration::ArrayDeclaration(const SourcePosition& position) noexcept : Expression(position) {}

ReleasingVar RootObject::ArrayDeclaration::evaluate(const EvaluationScope& scope) const
{
    ReleasingVar result(juce::Array<juce::var>{});
    auto* a = result.getArray();
    // Room for the full item count is arranged before the array reserves it; the adds below then
    // fit without growing the storage.
    MemoryGuard::makeRoomIn(*a, values.size());
    a->ensureStorageAllocated(values.size());

    // Items are evaluated in list order. If one throws, result still owns the partly filled array
    // and releases it.
    for (auto* v : values)
        a->add(v->evaluate(scope));

    return result;
}

RootObject::Statement* RootObject::ArrayDeclaration::childAt(int index) const
{
    return values[index];
}

bool RootObject::ArrayDeclaration::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    const int i = indexOfChild(values, oldChild);
    auto* e = dynamic_cast<Expression*>(newChild.get());

    if (i < 0 || e == nullptr)
        return false;

    // Same handover as for object literals: release first, then let the array delete the item it
    // replaces.
    newChild.release();
    values.set(i, e, true);
    return true;
}

//==============================================================================
RootObject::ExpressionList::ExpressionList(const SourcePosition& position) noexcept : Expression(position) {}

// The only way to the items, since evaluating the list never touches them.
RootObject::Statement* RootObject::ExpressionList::childAt(int index) const
{
    return expressions[index];
}

} // namespace runa
