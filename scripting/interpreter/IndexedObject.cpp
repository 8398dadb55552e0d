/*
 * Gives a dynamic object fast lookup by name: small property sets are scanned, larger ones go
 * through an index made at the first lookup that needs it. Reading, writing, removing and calling
 * by name all start from the slot that indexOf() finds. Changes and releases of values pass
 * through VarGraph.
 */
#include "scripting/interpreter/IndexedObject.h"

#include "scripting/interpreter/CallScope.h"
#include "scripting/interpreter/NameIndex.h"
#include "scripting/interpreter/VarGraph.h"

#include <typeinfo>

namespace runa
{

IndexedObject::~IndexedObject()
{
    delete index.load(std::memory_order_acquire);
}

// Compares exact types, so an object of a further subclass gives null and find() falls back to the
// plain search.
IndexedObject* IndexedObject::cast(juce::ReferenceCountedObject* o) noexcept
{
    if (o == nullptr)
        return nullptr;

    const auto* type = &typeid(*o);
    return type == &typeid(IndexedObject) || type == &typeid(CallScope) ? static_cast<IndexedObject*>(o) : nullptr;
}

// The pointer leads into the object's value set: adding or removing a property can invalidate it.
juce::var* IndexedObject::find(juce::DynamicObject& object, const juce::Identifier& name)
{
    auto& values = object.getProperties();

    if (auto* o = cast(&object))
    {
        const int i = o->indexOf(name);
        return i >= 0 ? values.getVarPointerAt(i) : nullptr;
    }

    return values.getVarPointer(name);
}

NameIndex* IndexedObject::getIndex() const
{
    auto* existing = index.load(std::memory_order_acquire);

    if (existing != nullptr)
        return existing;

    auto* made = new NameIndex();

    // Two threads may both make an index. One exchange succeeds; the loser finds the winner's
    // pointer in "existing" and deletes its own.
    if (index.compare_exchange_strong(existing, made, std::memory_order_acq_rel))
        return made;

    delete made;
    return existing;
}

int IndexedObject::indexOf(const juce::Identifier& name) const
{
    auto& values = const_cast<IndexedObject*>(this)->getProperties();
    const auto* items = values.begin();
    const int size = static_cast<int>(values.end() - items);

    // The values are passed at each lookup, as assign() and removeProperty() don't tell the index
    // of changes.
    if (size >= minimumIndexedSize)
        return getIndex()->find(values, name);

    // By reference: getName() copies the name.
    for (int i = 0; i < size; ++i)
        if (items[i].name == name)
            return i;

    return -1;
}

void IndexedObject::assign(const juce::Identifier& name, const juce::var& value)
{
    auto& values = getProperties();

    // A known name keeps its slot; only a missing one is appended, so no name appears twice.
    if (const int i = indexOf(name); i >= 0)
        VarGraph::replace(*values.getVarPointerAt(i), value);
    else
        VarGraph::append(values, name, value);
}

bool IndexedObject::hasProperty(const juce::Identifier& name) const
{
    const int i = indexOf(name);
    // A method doesn't count as a property here, though getProperty() returns it.
    return i >= 0 && !const_cast<IndexedObject*>(this)->getProperties().getValueAt(i).isMethod();
}

const juce::var& IndexedObject::getProperty(const juce::Identifier& name) const
{
    static const juce::var none;
    const int i = indexOf(name);
    return i >= 0 ? const_cast<IndexedObject*>(this)->getProperties().getValueAt(i) : none;
}

void IndexedObject::setProperty(const juce::Identifier& name, const juce::var& value)
{
    assign(name, value);
}

void IndexedObject::removeProperty(const juce::Identifier& name)
{
    auto& values = getProperties();

    if (const int i = indexOf(name); i >= 0)
    {
        // The value is released while its slot still exists; remove() then moves later slots down,
        // so slot 3 becomes 2 when slot 1 goes.
        VarGraph::release(*values.getVarPointerAt(i));
        values.remove(name);
    }
}

bool IndexedObject::hasMethod(const juce::Identifier& name) const
{
    return getProperty(name).isMethod();
}

juce::var IndexedObject::invokeMethod(juce::Identifier name, const juce::var::NativeFunctionArgs& args)
{
    if (auto function = getProperty(name).getNativeFunction())
        return function(args);

    return {};
}

juce::DynamicObject::Ptr IndexedObject::clone()
{
    juce::DynamicObject::Ptr copy(new IndexedObject());
    copy->getProperties() = getProperties();
    // Until this step the copy shares nested arrays and objects with the original.
    copy->cloneAllProperties();
    return copy;
}

} // namespace runa
