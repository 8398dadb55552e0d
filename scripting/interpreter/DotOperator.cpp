/*
 * Evaluates and stores through member access, subscripts and the assignment forms of the script
 * interpreter. Reads first ask an expression for the address of its stored value (storageOf) and
 * fall back to evaluating it when there is none, which spares copies. Assignments evaluate the new
 * value first and then call store() on the target, which evaluates its own object and index. A sum
 * that begins with its own target takes a shorter path: once a run has produced a text, later runs
 * append to that text instead of building a new one. That path has to give the result and the
 * evaluation order of the plain one, so it checks its conditions again at each run.
 */
#include "scripting/interpreter/DotOperator.h"

#include "core/util/NamePool.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/interpreter/BinaryOperator.h"
#include "scripting/interpreter/IndexedObject.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/TextIndex.h"
#include "scripting/interpreter/UnqualifiedName.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/fixobj/ObjectReference.h"

#include <cmath>
#include <new>
#include <typeinfo>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace dot_operator_helpers
{
/** The element an index names: the nearest int, and none (-1) for NaN. */
static int elementIndex(const juce::var& index) noexcept
{
    // Minus one fails the range checks on arrays below, so a NaN index reads as no element and a
    // store to an array through it changes nothing.
    return VarKind::isDouble(index) && std::isnan(VarKind::doubleOf(index)) ? -1 : VarKind::toInt(index);
}

// Built on first use and kept, so comparing a member with "length" needs no new Identifier each
// time.
static const juce::Identifier& lengthId()
{
    static const juce::Identifier id("length");
    return id;
}

/** True when both expressions name the same variable (or a member of the
    same variable), so that reading one reads what a store into the other
    writes, and neither runs script code when read. */
static bool nameSameStorage(const RootObject::Expression& a, const RootObject::Expression& b)
{
    if (auto* x = dynamic_cast<const RootObject::UnqualifiedName*>(&a))
    {
        auto* y = dynamic_cast<const RootObject::UnqualifiedName*>(&b);
        static const juce::Identifier thisId("this");
        // Two uses of "this" are never treated as the same storage, although their names are
        // equal.
        return y != nullptr && x->name == y->name && x->name != thisId;
    }

    if (auto* x = dynamic_cast<const RootObject::RegisterName*>(&a))
    {
        auto* y = dynamic_cast<const RootObject::RegisterName*>(&b);
        // The null test matters: two registers that both lack data would otherwise compare equal
        // and pass for one variable.
        return y != nullptr && x->data != nullptr && x->data == y->data;
    }

    if (auto* x = dynamic_cast<const RootObject::LocalReference*>(&a))
    {
        auto* y = dynamic_cast<const RootObject::LocalReference*>(&b);
        // The owner counts as well as the name, since two functions can each have a local called
        // i.
        return y != nullptr && x->parentFunction == y->parentFunction && x->name == y->name;
    }

    if (auto* x = dynamic_cast<const RootObject::CallbackLocalReference*>(&a))
    {
        auto* y = dynamic_cast<const RootObject::CallbackLocalReference*>(&b);
        return y != nullptr && x->parentCallback == y->parentCallback && x->name == y->name;
    }

    if (auto* x = dynamic_cast<const RootObject::DotOperator*>(&a))
    {
        auto* y = dynamic_cast<const RootObject::DotOperator*>(&b);
        // Works inwards from the last member: for a.b.c against a.b.c it compares c, then b, then
        // the two a expressions. One difference at any level makes the answer false.
        return y != nullptr && x->child == y->child && nameSameStorage(*x->parent, *y->parent);
    }

    // an element of the same array at the same variable or literal index
    if (auto* x = dynamic_cast<const RootObject::ArraySubscript*>(&a))
    {
        auto* y = dynamic_cast<const RootObject::ArraySubscript*>(&b);

        if (y == nullptr || !nameSameStorage(*x->object, *y->object))
            return false;

        auto* literalX = dynamic_cast<const RootObject::LiteralValue*>(x->index.get());
        auto* literalY = dynamic_cast<const RootObject::LiteralValue*>(y->index.get());

        // The type has to agree too, so a[1] and a["1"] do not match here. When only one index is
        // a literal, as in a[0] against a[i], the call below finds no common kind and gives false.
        if (literalX != nullptr && literalY != nullptr)
            return literalX->value.equalsWithSameType(literalY->value);

        return nameSameStorage(*x->index, *y->index);
    }

    return false;
}

/** The text a stored target holds followed by the tail, stored through the
    target and given as the new value. The target lets go of its text while
    the tail is written, so that the text's storage can grow in place
    (TextIndex::append); the tail is evaluated before, while the target
    still holds its old value. */
template <typename TailFunction>
static ReleasingVar appendToStoredText(const RootObject::Expression& node, const RootObject::Expression& target,
                                       const RootObject::EvaluationScope& scope, const juce::var& stored,
                                       TailFunction&& evaluateTail)
{
    node.checkStack();

    // The text as it was before the tail runs, which may change it.
    auto text = stored.toString();
    // Script code in the tail may reassign the target or resize the array it lies in, so the
    // reference "stored" is not used from here on; the copy in "text" stands in for it.
    const juce::String tail = evaluateTail();
    bool letGo = false;

    // The storage is looked up again because the tail may have moved or replaced it. If s = s +
    // f() and f() gives s another text, the target no longer holds the saved one and is not
    // cleared; the old text plus the tail is still stored, as evaluating from left to right would
    // do.
    if (auto* now = target.storageOf(scope); now != nullptr && VarKind::textOf(*now) == text.toRawUTF8())
    {
        // Dropping the target's reference comes before the append, since a text that is still
        // shared cannot grow in place.
        target.store(scope, juce::var());
        letGo = true;
    }

    try
    {
        TextIndex::append(text, tail);
    }
    catch (const std::bad_alloc&)
    {
        // Without this the script would find its variable emptied after the error. When the target
        // was not cleared it keeps whatever the tail left in it.
        if (letGo)
            target.store(scope, text);

        node.throwError(MemoryGuard::errorMessage);
    }

    juce::var value(text);
    target.store(scope, value);
    return value;
}
} // namespace dot_operator_helpers

// Whether the member is "length" is settled once here, so each later read tests a bool instead of
// comparing names.
RootObject::DotOperator::DotOperator(const SourcePosition& position, ExpPtr objectExpression,
                                     const juce::Identifier& member) noexcept
    : Expression(position), parent(std::move(objectExpression)), child(member),
      childIsLength(member == dot_operator_helpers::lengthId())
{
    mayHaveStorage = true;
}

RootObject::DotOperator::~DotOperator()
{
    deleteChild(parent);
}

// A stored parent is read through its address; otherwise the parent is evaluated into a temporary
// that lives until readMember has made its result.
ReleasingVar RootObject::DotOperator::evaluate(const EvaluationScope& scope) const
{
    checkStack();

    // Reading a member runs no script code, so a variable need not be copied.
    if (auto* stored = parent->storageOf(scope))
        return readMember(*stored);

    return readMember(parent->evaluate(scope));
}

// The types must match exactly, because a subclass may answer getProperty in its own way. A
// mismatch only sends readMember to its later branches. "length" is turned away too, so a plain
// object with a property of that name is read through getProperty and offers no storage.
juce::DynamicObject* RootObject::DotOperator::asPlainObject(const juce::var& v) const noexcept
{
    // A plain object (the common case) without the cast.
    if (auto* o = VarKind::objectOf(v);
        o != nullptr && (&typeid(*o) == &typeid(IndexedObject) || &typeid(*o) == &typeid(juce::DynamicObject)) &&
        !childIsLength)
        return static_cast<juce::DynamicObject*>(o);

    return nullptr;
}

// Tries the remembered position first, then the object's own index, then a search through the slot
// cache. The pointer leads into the object's property set, so it must not be kept across a change
// to those properties.
juce::var* RootObject::DotOperator::findMember(juce::DynamicObject& o) const
{
    auto& values = o.getProperties();

    if (auto* value = memberSlot.findAtHint(values, child))
        return value;

    if (auto* indexed = IndexedObject::cast(&o))
    {
        const int i = indexed->indexOf(child);

        if (i < 0)
            return nullptr;

        // Remembers the position for the next run of this node: if the member was found at 2,
        // objects laid out alike are answered by the first lookup.
        memberSlot.setHint(i);
        return values.getVarPointerAt(i);
    }

    return memberSlot.find(values, child);
}

// Storage is found link by link: a.b.c needs the storage of a.b, which in turn needs that of a. A
// link that is not stored or not a plain object gives null, and the caller then has to evaluate.
const juce::var* RootObject::DotOperator::findStorage(const EvaluationScope& scope) const
{
    checkStack();

    if (auto* stored = parent->storageOf(scope))
        if (auto* o = asPlainObject(*stored))
            return findMember(*o);

    return nullptr;
}

// The order of the branches decides which kind of object answers when a value fits several. A
// member missing from a plain object gives a void value, while a value that no branch can answer
// gives undefined.
ReleasingVar RootObject::DotOperator::readMember(const juce::var& v) const
{
    if (auto* o = asPlainObject(v))
    {
        if (auto* value = findMember(*o))
            return *value;

        return {};
    }

    if (childIsLength)
    {
        if (auto* a = v.getArray())
            return a->size();

        if (auto* b = VarGraph::asBuffer(v))
            return b->getNumSamples();

        if (VarKind::isString(v))
            return TextIndex::length(v);
    }

    if (auto* o = v.getDynamicObject())
        return o->getProperty(child);

    if (auto* a = dynamic_cast<AssignableDotObject*>(v.getObject()))
    {
        auto value = a->getDotProperty(child);

        // An undefined answer is not final: an object that also has constants may still know the
        // name, so the search goes on.
        if (!value.isUndefined())
            return value;
    }

    if (auto* c = dynamic_cast<ConstScriptingObject*>(v.getObject()))
    {
        const int index = c->findConstant(child);

        if (index != -1)
            return c->constantValueAt(index);
    }

    if (auto* record = fixobj::ObjectReference::fromVar(v))
    {
        if (auto* m = record->getMember(child))
            return m->getValue();
    }

    return juce::var::undefined();
}

// The object is evaluated here, after the caller has evaluated the new value. The place of the
// store is noted at most once per node, by the first store that reaches an AssignableDotObject;
// the atomic exchange lets a single thread do it.
void RootObject::DotOperator::store(const EvaluationScope& scope, const juce::var& newValue) const
{
    const auto v = parent->evaluate(scope);

    if (auto* o = v.getDynamicObject())
    {
        VarGraph::setProperty(*o, child, newValue);
        return;
    }

    // An unknown member of such an object is ignored, not an error.
    if (auto* a = dynamic_cast<AssignableDotObject*>(v.getObject()))
    {
        // an object behind a constant hears once where this store is
        if (!storeNoted.exchange(true) && dynamic_cast<ConstReference*>(parent.get()) != nullptr)
            if (auto* c = dynamic_cast<ConstScriptingObject*>(v.getObject()))
                c->noteCallLocation(child, {location.getCallbackName(true), location.getCharIndex()});

        a->assign(child, newValue);
        return;
    }

    // a name that is no member of the record changes nothing
    if (auto* record = fixobj::ObjectReference::fromVar(v))
    {
        if (auto* m = record->getMember(child))
            m->setValue(newValue);

        return;
    }

    throwError("Cannot assign to this expression!");
}

bool RootObject::DotOperator::isFoldable() const
{
    if (parent == nullptr || !parent->isFoldable())
        return false;

    try
    {
        // A foldable parent needs no scope, so an empty one will do. Anything thrown while
        // evaluating it counts as "not foldable" rather than as a script error.
        EvaluationScope noScope(nullptr, nullptr, nullptr);

        if (auto* c = dynamic_cast<ConstScriptingObject*>(parent->evaluate(noScope).getObject()))
            return c->findConstant(child) != -1;
    }
    catch (...)
    {
    }

    return false;
}

RootObject::Statement* RootObject::DotOperator::childAt(int index) const
{
    return index == 0 ? parent.get() : nullptr;
}

//==============================================================================
RootObject::ArraySubscript::ArraySubscript(const SourcePosition& position) noexcept : Expression(position)
{
    mayHaveStorage = true;
}

// For a[i] with both variables stored this gives the array and the index; an index without
// storage, such as a computed sum, gives null and leaves i as it was. The index is not checked
// against the array's size, so callers must do that.
juce::Array<juce::var>* RootObject::ArraySubscript::storedArray(const EvaluationScope& scope, int& i) const
{
    if (auto* stored = object->storageOf(scope))
    {
        if (auto* a = stored->getArray())
        {
            if (auto* indexValue = index->storageOf(scope))
            {
                i = dot_operator_helpers::elementIndex(*indexValue);
                return a;
            }
        }
    }

    return nullptr;
}

const juce::var* RootObject::ArraySubscript::findStorage(const EvaluationScope& scope) const
{
    checkStack();
    int i = 0;

    // An index outside the array has no storage. The address given for one inside it holds only
    // until the array is resized.
    if (auto* a = storedArray(scope, i); a != nullptr && juce::isPositiveAndBelow(i, a->size()))
        return &a->getReference(i);

    return nullptr;
}

RootObject::ArraySubscript::~ArraySubscript()
{
    deleteChild(object);
    deleteChild(index);
}

juce::Identifier RootObject::ArraySubscript::getPropertyName(const EvaluationScope& scope) const
{
    const bool foldable = index->isFoldable();

    // The acquire pairs with the release in the store below: a thread that sees the flag set also
    // sees the finished cachedName, without taking the lock.
    if (foldable && nameCached.load(std::memory_order_acquire))
        return cachedName;

    const auto text = index->evaluate(scope).toString();

    // A null name tells the callers that there is no property to read or write. It is not cached,
    // so such an index is evaluated again next time.
    if (text.isEmpty())
        return {};

    const auto id = NamePool::get(text);

    if (foldable)
    {
        const juce::SpinLock::ScopedLockType sl(cacheLock);

        // Another thread may have filled the cache while this one was evaluating. The name must
        // not be written a second time, since readers use it without the lock once the flag is
        // set.
        if (!nameCached.load(std::memory_order_relaxed))
        {
            cachedName = id;
            nameCached.store(true, std::memory_order_release);
        }
    }

    return id;
}

ReleasingVar RootObject::ArraySubscript::evaluate(const EvaluationScope& scope) const
{
    checkStack();

    // an array held in a variable is read without a copy
    int stored = 0;

    // Once the array is found the answer is final: an index out of range gives a void value here
    // instead of going on to evaluate the object again.
    if (auto* a = storedArray(scope, stored))
    {
        if (juce::isPositiveAndBelow(stored, a->size()))
            return a->getReference(stored);

        return {};
    }

    return readFrom(object->evaluate(scope), scope);
}

// The index is evaluated after the object and only in the branches that use it, so a subscript on
// a plain number gives undefined without running the index expression. The reference v has to keep
// its array or object alive while the index runs script code.
ReleasingVar RootObject::ArraySubscript::readFrom(const juce::var& v, const EvaluationScope& scope) const
{
    if (auto* a = v.getArray())
    {
        const int i = dot_operator_helpers::elementIndex(index->evaluate(scope));

        if (juce::isPositiveAndBelow(i, a->size()))
            return a->getReference(i);

        return {};
    }

    if (auto* b = VarGraph::asBuffer(v))
    {
        const int i = dot_operator_helpers::elementIndex(index->evaluate(scope));
        return static_cast<double>(b->loadSample(i));
    }

    // Tested before the plain-object branch, so an object that is both kinds is read through its
    // own index rather than by property name.
    if (auto* indexable = dynamic_cast<AssignableObject*>(v.getObject()))
    {
        const auto i = index->evaluate(scope);
        return indexable->readByIndex(indexable->resolveIndex(i));
    }

    if (auto* o = v.getDynamicObject())
    {
        const auto id = getPropertyName(scope);

        if (id.isNull())
            return {};

        return o->getProperty(id);
    }

    return juce::var::undefined();
}

void RootObject::ArraySubscript::store(const EvaluationScope& scope, const juce::var& newValue) const
{
    storeInto(object->evaluate(scope), scope, newValue);
}

// The pointers in the result own nothing: v must stay alive for as long as the place is used.
// Buffers and indexable objects leave both pointers null.
RootObject::ArraySubscript::Place RootObject::ArraySubscript::placeIn(const juce::var& v,
                                                                      const EvaluationScope& scope) const
{
    Place place;

    if (auto* a = v.getArray())
    {
        place.array = a;
        place.element = dot_operator_helpers::elementIndex(index->evaluate(scope));
    }
    else if (auto* o = VarGraph::asDynamicObject(v); o != nullptr && VarGraph::isPlainObject(*o))
    {
        place.object = o;
        place.name = getPropertyName(scope);
    }

    return place;
}

juce::var* RootObject::ArraySubscript::valueAt(const Place& place)
{
    if (place.array != nullptr)
        return juce::isPositiveAndBelow(place.element, place.array->size()) ? &place.array->getReference(place.element)
                                                                            : nullptr;

    if (place.object != nullptr && !place.name.isNull())
        return IndexedObject::find(*place.object, place.name);

    return nullptr;
}

// A null name is dropped silently, as in storeInto. The index is not evaluated again, which is why
// appendToElement stores through this once it has a place.
void RootObject::ArraySubscript::storeAt(const Place& place, const juce::var& newValue) const
{
    if (place.array != nullptr)
        storeElement(*place.array, place.element, newValue);
    else if (place.object != nullptr && !place.name.isNull())
        VarGraph::setProperty(*place.object, place.name, newValue);
}

void RootObject::ArraySubscript::storeElement(juce::Array<juce::var>& a, int i, const juce::var& newValue) const
{
    // A store past the end fills the gap with undefined values, as far as
    // the memory holds them and up to a bound; a few past the end grow the
    // array as appends do.
    if (i > a.size())
    {
        constexpr int smallGap = 1024;

        // Only a gap of more than 1024 elements is held against the limits. With 3 elements and
        // index 6 the gap is 3, so the test is skipped; with none and index 5000 it is made.
        if (i - a.size() > smallGap && (i >= MemoryGuard::maximumElementsAfterAGap ||
                                        !MemoryGuard::canHoldArray(static_cast<juce::int64>(i) + 1, sizeof(juce::var))))
            throwError(MemoryGuard::errorMessage);

        // Room is needed for the gap and the new element together: 3 elements and index 6 ask for
        // 4 more.
        MemoryGuard::makeRoomIn(a, static_cast<juce::int64>(i) + 1 - a.size());
        a.ensureStorageAllocated(i + 1);
    }

    // Continuing that example, undefined goes to positions 3, 4 and 5, and the value itself is
    // added at 6 below. A negative index adds nothing here and is stopped by the next test.
    while (a.size() < i)
        a.add(juce::var::undefined());

    if (i >= 0)
    {
        if (i < a.size())
        {
            // The new value is in its slot before the old one is released, so whatever the release
            // sets off finds the array complete.
            juce::var old(newValue);
            std::swap(a.getReference(i), old);
            VarGraph::release(old);
        }
        else
        {
            MemoryGuard::makeRoomIn(a);
            a.add(newValue);
        }
    }
}

// Takes the kinds of value in the same order as readFrom, so a read and a store of one subscript
// reach the same object. Unlike a read, a store into any other value is an error, thrown before
// the index is evaluated.
void RootObject::ArraySubscript::storeInto(const juce::var& v, const EvaluationScope& scope,
                                           const juce::var& newValue) const
{
    if (auto* a = v.getArray())
        return storeElement(*a, dot_operator_helpers::elementIndex(index->evaluate(scope)), newValue);

    if (auto* b = VarGraph::asBuffer(v))
    {
        const int i = dot_operator_helpers::elementIndex(index->evaluate(scope));
        b->storeSample(i, juce::VariantBuffer::sanitise(static_cast<float>(static_cast<double>(newValue))));
        return;
    }

    if (auto* indexable = dynamic_cast<AssignableObject*>(v.getObject()))
    {
        const auto i = index->evaluate(scope);
        indexable->assignByIndex(indexable->resolveIndex(i), newValue);
        return;
    }

    if (auto* o = v.getDynamicObject())
    {
        const auto id = getPropertyName(scope);

        if (!id.isNull())
            VarGraph::setProperty(*o, id, newValue);

        return;
    }

    throwError("Cannot assign to this expression!");
}

// The object and the index run twice on purpose. With a = ["p", "q"] and i = 0, a[i++] += "x"
// reads "p" from a[0], then finds a[1] for the store; "q" is not the text that was read, so "px"
// is stored at a[1] and i ends at 2.
ReleasingVar RootObject::ArraySubscript::appendToElement(const EvaluationScope& scope, const AdditionOp& addition) const
{
    checkStack();

    ReleasingVar current = readFrom(object->evaluate(scope), scope);
    ReleasingVar tailValue = addition.rhs->evaluate(scope);

    if (!VarKind::isString(current))
    {
        // A sum that does not start from a text takes the ordinary route; store() makes the second
        // evaluation of the object and the index.
        auto value = addition.combineTemporary(current, tailValue);
        store(scope, value);
        return value;
    }

    // Only the element holds the text once these let go of it.
    auto text = current.toString();
    current = juce::var();
    const auto tail = tailValue.toString();
    tailValue = juce::var();

    // Held in a variable until the end, because the place and the slot found next point into this
    // value.
    const auto target = object->evaluate(scope);
    const auto place = placeIn(target, scope);
    auto* slot = valueAt(place);

    if (slot == nullptr || VarKind::textOf(*slot) != text.toRawUTF8())
    {
        // not where it was read: the sum is stored as a new text
        const auto value = addition.combineStrings(text, tail);

        // With no place found, placeIn has not evaluated the index, so storeInto does it now. With
        // one found the index has already run, and going through storeInto would run it a second
        // time.
        if (place.array == nullptr && place.object == nullptr)
            storeInto(target, scope, value);
        else
            storeAt(place, value);

        return value;
    }

    // Nothing runs between here and the store: the slot stays where it is.
    *slot = juce::var();

    try
    {
        TextIndex::append(text, tail);
    }
    catch (const std::bad_alloc&)
    {
        *slot = text;
        throwError(MemoryGuard::errorMessage);
    }

    juce::var value(text);
    *slot = value;
    return value;
}

RootObject::Statement* RootObject::ArraySubscript::childAt(int i) const
{
    if (i == 0)
        return object.get();

    return i == 1 ? index.get() : nullptr;
}

bool RootObject::ArraySubscript::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return replaceExpression(object, newChild, oldChild) || replaceExpression(index, newChild, oldChild);
}

//==============================================================================
RootObject::Assignment::Assignment(const SourcePosition& position, ExpPtr destination, ExpPtr source) noexcept
    : Expression(position), target(std::move(destination)), newValue(std::move(source))
{
    // Additions nest to the left: s = s + a + b is (s + a) + b, so the walk passes two additions,
    // ends at s and records a depth of 2. A chain deeper than the limit leaves appendSource null
    // and is evaluated in the ordinary way.
    const Expression* leftmost = newValue.get();
    int depth = 0;

    while (auto* addition = dynamic_cast<const AdditionOp*>(leftmost))
    {
        leftmost = addition->lhs.get();
        ++depth;
    }

    if (depth > 0 && depth <= maximumAppendDepth && target != nullptr &&
        dot_operator_helpers::nameSameStorage(*leftmost, *target))
    {
        appendSource = leftmost;
        appendDepth = depth;
    }
}

ReleasingVar RootObject::Assignment::evaluate(const EvaluationScope& scope) const
{
    // The flag is only a hint, as the stored value is checked for a text again right here, so
    // relaxed ordering is enough. A void result comes only from checks made before any operand is
    // evaluated; falling through therefore never evaluates an operand twice.
    if (appendSource != nullptr && targetHeldText.load(std::memory_order_relaxed))
        if (auto* stored = target->storageOf(scope); stored != nullptr && VarKind::isString(*stored))
            if (auto value = appendText(scope, *stored); !value.isVoid())
                return value;

    // The right side runs before the target's object and index: a[f()] = g() calls g first.
    auto value = newValue->evaluate(scope);
    target->store(scope, value);

    if (appendSource != nullptr && VarKind::isString(value))
        targetHeldText.store(true, std::memory_order_relaxed);

    return value;
}

ReleasingVar RootObject::Assignment::appendText(const EvaluationScope& scope, const juce::var& stored) const
{
    // The chain as it was read (the tree may have been changed since),
    // outermost first.
    const AdditionOp* additions[maximumAppendDepth];
    const Expression* e = newValue.get();

    for (int i = 0; i < appendDepth; ++i)
    {
        // For s = s + a + b, entry 0 is the addition of b and entry 1 that of a.
        additions[i] = dynamic_cast<const AdditionOp*>(e);

        if (additions[i] == nullptr)
            return {};

        e = additions[i]->lhs.get();
    }

    // The remembered operand is compared by address only and never read, so the check also holds
    // when the tree has since dropped that node.
    if (e != appendSource)
        return {};

    // A text on the left makes every sum of the chain a text: the pieces are
    // the right operands from the innermost out, each as its text.
    return dot_operator_helpers::appendToStoredText(*this, *target, scope, stored,
                                                    [&]
                                                    {
                                                        juce::String tail;

                                                        // Counts down to go from the innermost operand
                                                        // outwards. With s = "x", a = 1 and b = 2 the tail
                                                        // is "12" and the result "x12"; adding a and b as
                                                        // numbers first would give "x3".
                                                        for (int i = appendDepth; --i >= 0;)
                                                            tail += additions[i]->rhs->evaluate(scope).toString();

                                                        return tail;
                                                    });
}

RootObject::Statement* RootObject::Assignment::childAt(int index) const
{
    if (index == 0)
        return target.get();

    return index == 1 ? newValue.get() : nullptr;
}

// Only the value can be replaced; the target stays the node that the constructor compared with the
// sum.
bool RootObject::Assignment::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return replaceExpression(newValue, newChild, oldChild);
}

RootObject::SelfAssignment::SelfAssignment(const SourcePosition& position, Expression* destination,
                                           ExpPtr change) noexcept
    : Expression(position), target(destination), newValue(std::move(change))
{
    // The same node is required, not just the same name: the target pointer is borrowed from the
    // left operand inside newValue, which owns it. For operators other than addition both append
    // and element stay null.
    if (auto* addition = dynamic_cast<const AdditionOp*>(newValue.get()))
        if (addition->lhs.get() == target)
            append = addition;

    if (append != nullptr)
        element = dynamic_cast<const ArraySubscript*>(target);
}

ReleasingVar RootObject::SelfAssignment::evaluate(const EvaluationScope& scope) const
{
    // The left operand is compared again at each run, since replacing it in the tree would make
    // the remembered addition read something other than the target.
    if (append != nullptr && targetHeldText.load(std::memory_order_relaxed) && append->lhs.get() == target)
        return appendText(scope);

    auto value = newValue->evaluate(scope);
    target->store(scope, value);

    if (append != nullptr && VarKind::isString(value))
        targetHeldText.store(true, std::memory_order_relaxed);

    return value;
}

ReleasingVar RootObject::SelfAssignment::appendText(const EvaluationScope& scope) const
{
    const auto* stored = target->storageOf(scope);

    // An element whose index has no storage, such as a computed one, ends up here. The flag stays
    // set, because appendToElement deals with values that are not texts itself.
    if (stored == nullptr && element != nullptr)
        return element->appendToElement(scope, *append);

    if (stored == nullptr || !VarKind::isString(*stored))
    {
        // The target has stopped holding a text, so later runs skip this attempt until a plain run
        // produces a text again.
        targetHeldText.store(false, std::memory_order_relaxed);
        auto value = newValue->evaluate(scope);
        target->store(scope, value);
        return value;
    }

    return dot_operator_helpers::appendToStoredText(*this, *target, scope, *stored,
                                                    [&] { return append->rhs->evaluate(scope).toString(); });
}

RootObject::Statement* RootObject::SelfAssignment::childAt(int index) const
{
    // The target is not listed as a child of its own, since it is reached through the left operand
    // of newValue.
    return index == 0 ? newValue.get() : nullptr;
}

// With append cleared, the inherited evaluation cannot take the in-place path either, so the old
// value is never emptied or extended under its reader.
RootObject::PostAssignment::PostAssignment(const SourcePosition& position, Expression* destination,
                                           ExpPtr change) noexcept
    : SelfAssignment(position, destination, std::move(change))
{
    // gives the old value: never appended to in place
    append = nullptr;

    // A name other than "this" (whose reading marks a call scope) or a
    // register: reading runs no code and changes nothing.
    if (auto* name = dynamic_cast<UnqualifiedName*>(destination))
        targetReadHasNoEffect = name->name != juce::Identifier("this");
    else
        targetReadHasNoEffect = dynamic_cast<RegisterName*>(destination) != nullptr;
}

RootObject::StatementResult RootObject::PostAssignment::execute(const EvaluationScope& scope,
                                                                juce::var* returnValue) const
{
    if (!targetReadHasNoEffect)
        return SelfAssignment::execute(scope, returnValue);

    // The value of the expression is dropped in a statement, so the separate read of the old value
    // is left out; newValue still reads the target for its own sum.
    target->store(scope, newValue->evaluate(scope));
    return completed;
}

ReleasingVar RootObject::PostAssignment::evaluate(const EvaluationScope& scope) const
{
    // Must come before the store: with x at 5, x++ keeps 5 here, stores 6 on the next line and
    // gives 5.
    auto oldValue = target->evaluate(scope);
    target->store(scope, newValue->evaluate(scope));
    return oldValue;
}

} // namespace runa
