#include "scripting/objects/fixobj/Array.h"

#include "core/util/MemoryBlockText.h"
#include "core/util/StoredNumber.h"
#include "modules/dsp/VariantBuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace runa::fixobj
{

namespace array_cpp
{

struct Wrapper
{
    static Array& a(ApiClass* o) { return *static_cast<Array*>(o); }
    static Stack& s(ApiClass* o) { return *static_cast<Stack*>(o); }

    static juce::var indexOf(ApiClass* o, juce::var v) { return a(o).indexOf(v); }
    static juce::var contains(ApiClass* o, juce::var v) { return a(o).contains(v); }

    static juce::var fill(ApiClass* o, juce::var v)
    {
        a(o).fill(v);
        return {};
    }

    static juce::var clear(ApiClass* o)
    {
        a(o).clear();
        return {};
    }

    static juce::var copy(ApiClass* o, juce::var name, juce::var target) { return a(o).copy(name.toString(), target); }
    static juce::var size(ApiClass* o) { return a(o).size(); }

    static juce::var sort(ApiClass* o)
    {
        a(o).sort();
        return {};
    }

    static juce::var toBase64(ApiClass* o) { return a(o).toBase64(); }
    static juce::var fromBase64(ApiClass* o, juce::var t) { return a(o).fromBase64(t.toString()); }

    static juce::var insert(ApiClass* o, juce::var v) { return s(o).insert(v); }
    static juce::var remove(ApiClass* o, juce::var v) { return s(o).remove(v); }
    static juce::var removeElement(ApiClass* o, juce::var i) { return s(o).removeElement(StoredNumber::toInt(i)); }
    static juce::var isEmpty(ApiClass* o) { return s(o).isEmpty(); }

    static juce::var set(ApiClass* o, juce::var v)
    {
        s(o).set(v);
        return {};
    }

    static juce::var clearQuick(ApiClass* o)
    {
        s(o).clearQuick();
        return {};
    }
};

} // namespace array_cpp

Array::Array(ProcessorWithScriptingContent* p, int numElements)
    : ConstScriptingObject(p, 1), length(juce::jmax(0, numElements))
{
    addConstant("length", length);
    addMethods();
}

Array::~Array() = default;

void Array::addMethods()
{
    using W = array_cpp::Wrapper;

    addFunction(RUNA_API_NAME("indexOf"), W::indexOf);
    addFunction(RUNA_API_NAME("contains"), W::contains);
    addFunction(RUNA_API_NAME("fill"), W::fill);
    addFunction(RUNA_API_NAME("clear"), W::clear);
    addFunction(RUNA_API_NAME("copy"), W::copy);
    addFunction(RUNA_API_NAME("size"), W::size);
    addFunction(RUNA_API_NAME("sort"), W::sort);
    addFunction(RUNA_API_NAME("toBase64"), W::toBase64);
    addFunction(RUNA_API_NAME("fromBase64"), W::fromBase64);
}

void Array::init(LayoutBase* factory)
{
    copyLayoutFrom(*factory);
    recordSize = sumOfSizes(items);
    totalSize = Allocator::checkedByteCount(static_cast<std::int64_t>(length) * recordSize);

    if (totalSize == 0)
        return;

    data = allocator->allocate(totalSize);

    for (int i = 0; i < length; ++i)
    {
        ObjectReference::Ptr r = new ObjectReference();
        r->init(this, data + i * recordSize, true);
        elements.add(r);
    }
}

std::shared_ptr<DebugInformationBase> Array::debugChildAt(int index) const
{
    if (!juce::isPositiveAndBelow(index, elements.size()))
        return nullptr;

    return createIndexRow(index);
}

int Array::compare(const ObjectReference& a, const ObjectReference& b) const
{
    return compareFunction ? compareFunction(a, b) : (a.equals(b) ? 0 : 1);
}

juce::var Array::readByIndex(int index) const
{
    if (juce::isPositiveAndBelow(index, elements.size()))
        return juce::var(elements[index].get());

    return juce::var::undefined();
}

void Array::assignByIndex(int index, const juce::var& value)
{
    if (!juce::isPositiveAndBelow(index, elements.size()))
        return;

    if (auto* r = ObjectReference::fromVar(value))
        elements[index]->assign(*r);
}

int Array::indexOf(const juce::var& record) const
{
    auto* r = ObjectReference::fromVar(record);

    if (r == nullptr)
        return -1;

    // a compare function may change the array: keep the element alive
    for (int i = 0; i < juce::jmin(size(), elements.size()); ++i)
    {
        ObjectReference::Ptr e = elements[i];

        if (compare(*e, *r) == 0)
            return i;
    }

    return -1;
}

void Array::fill(const juce::var& value)
{
    auto* r = ObjectReference::fromVar(value);
    ObjectReference::Ptr keep(r);

    for (auto* e : elements)
    {
        if (r != nullptr)
            e->assign(*r);
        else
            e->resetToDefaults();
    }
}

void Array::clear()
{
    for (auto* e : elements)
        e->resetToDefaults();
}

bool Array::copy(const juce::String& memberName, const juce::var& target) const
{
    auto* item = findItem(memberName);

    auto valueOf = [&](int i) -> juce::var
    {
        if (item == nullptr || item->type == InvalidType || data == nullptr)
            return juce::var::undefined();

        return LayoutBase::MemoryLayoutItem::readElement(data + i * recordSize + item->offset, item->type);
    };

    if (auto* b = dynamic_cast<juce::VariantBuffer*>(target.getObject()))
    {
        for (int i = 0; i < length; ++i)
        {
            const auto v = valueOf(i);
            b->setSample(i, v.isUndefined() ? 0.0f : static_cast<float>(static_cast<double>(v)));
        }

        return true;
    }

    if (auto* a = target.getArray())
    {
        for (int i = 0; i < length; ++i)
        {
            if (i < a->size())
                a->set(i, valueOf(i));
            else
                a->add(valueOf(i));
        }

        return true;
    }

    return false;
}

void Array::sort()
{
    const auto n = juce::jmin(size(), elements.size());

    if (n < 2)
        return;

    // sorted on a copy: a script compare function cannot change the list under the sort
    std::vector<ObjectReference::Ptr> sorted(elements.begin(), elements.begin() + n);

    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](const ObjectReference::Ptr& a, const ObjectReference::Ptr& b)
                     { return compare(*a, *b) < 0; });

    for (int i = 0; i < n && i < elements.size(); ++i)
        elements.set(i, sorted[static_cast<size_t>(i)].get());
}

juce::String Array::toBase64() const
{
    return MemoryBlockText::encode(data, static_cast<size_t>(totalSize));
}

bool Array::fromBase64(const juce::String& text)
{
    juce::MemoryBlock block;

    if (!MemoryBlockText::decode(text, block) || block.getSize() != static_cast<size_t>(totalSize))
        return false;

    if (totalSize > 0)
        std::memcpy(data, block.getData(), block.getSize());

    return true;
}

void Array::writeAsJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine) const
{
    const auto n = juce::jmin(size(), elements.size());

    if (allOnOneLine)
    {
        out << "[ ";

        for (int i = 0; i < n; ++i)
        {
            if (i > 0)
                out << ",";

            elements[i]->writeAsJSON(out, indentLevel + 1, true);
        }

        out << "] ";
        return;
    }

    const auto indent = juce::String::repeatedString(" ", indentLevel);
    out << indent << "[\n";

    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            out << ",";

        elements[i]->writeAsJSON(out, indentLevel + 1, false);
    }

    out << indent << "]\n";
}

//==============================================================================
Stack::Stack(ProcessorWithScriptingContent* p, int numElements) : Array(p, numElements)
{
    using W = array_cpp::Wrapper;

    addFunction(RUNA_API_NAME("insert"), W::insert);
    addFunction(RUNA_API_NAME("remove"), W::remove);
    addFunction(RUNA_API_NAME("removeElement"), W::removeElement);
    addFunction(RUNA_API_NAME("isEmpty"), W::isEmpty);
    addFunction(RUNA_API_NAME("set"), W::set);
    addFunction(RUNA_API_NAME("clearQuick"), W::clearQuick);
}

bool Stack::insert(const juce::var& record)
{
    auto* r = ObjectReference::fromVar(record);

    if (r == nullptr || elements.isEmpty() || contains(record))
        return false;

    // a full stack keeps its last element free: the record would sit outside size()
    if (position >= elements.size() - 1)
        return false;

    elements[position]->assign(*r);
    position = juce::jmin(elements.size() - 1, position + 1);
    return true;
}

bool Stack::remove(const juce::var& record)
{
    return removeElement(indexOf(record));
}

bool Stack::removeElement(int index)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(position) || position > elements.size())
        return false;

    --position;
    elements[index]->assign(*elements[position]);
    elements[position]->resetToDefaults();
    return true;
}

void Stack::set(const juce::var& record)
{
    if (elements.isEmpty())
        return;

    if (position == 0)
    {
        assignByIndex(0, record);
        position = 1;
        return;
    }

    if (const auto index = indexOf(record); index != -1)
    {
        assignByIndex(index, record);
        return;
    }

    if (position < elements.size() - 1)
        assignByIndex(position++, record);
}

void Stack::clear()
{
    Array::clear();
    position = 0;
}

} // namespace runa::fixobj
