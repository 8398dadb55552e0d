#include "scripting/objects/fixobj/LayoutBase.h"
#include "core/util/StoredNumber.h"

#include <cstring>

namespace runa::fixobj
{

LayoutBase::~LayoutBase()
{
    // records that outlive their container become unbound
    masterReference.clear();
}

void LayoutBase::MemoryLayoutItem::writeElement(std::uint8_t* address, int elementType, const juce::var& value)
{
    switch (elementType)
    {
    case IntegerType:
    {
        const auto v = static_cast<std::int32_t>(StoredNumber::toInt(value));
        std::memcpy(address, &v, 4);
        break;
    }
    case BooleanType:
    {
        const std::int32_t v = static_cast<bool>(value) ? 1 : 0;
        std::memcpy(address, &v, 4);
        break;
    }
    case FloatType:
    {
        const auto v = static_cast<float>(static_cast<double>(value));
        std::memcpy(address, &v, 4);
        break;
    }
    default:
        break;
    }
}

juce::var LayoutBase::MemoryLayoutItem::readElement(const std::uint8_t* address, int elementType)
{
    switch (elementType)
    {
    case IntegerType:
    case BooleanType:
    {
        std::int32_t v;
        std::memcpy(&v, address, 4);
        return elementType == IntegerType ? juce::var(static_cast<int>(v)) : juce::var(v != 0);
    }
    case FloatType:
    {
        float v;
        std::memcpy(&v, address, 4);
        return static_cast<double>(v);
    }
    default:
        return juce::var::undefined();
    }
}

void LayoutBase::MemoryLayoutItem::writeValue(std::uint8_t* record, const juce::var& value) const
{
    if (record == nullptr)
        return;

    if (numElements == 1)
    {
        if (!value.isArray())
            writeElement(record + offset, type, value);

        return;
    }

    auto* a = value.getArray();

    if (a == nullptr || a->size() != numElements)
        return;

    for (int i = 0; i < numElements; ++i)
        writeElement(record + offset + getElementSize() * i, type, a->getReference(i));
}

juce::var LayoutBase::MemoryLayoutItem::readValue(const std::uint8_t* record) const
{
    if (record == nullptr || numElements != 1)
        return juce::var::undefined();

    return readElement(record + offset, type);
}

LayoutBase::ItemList LayoutBase::createLayout(Allocator::Ptr allocator, const juce::var& prototype,
                                              juce::Result& result)
{
    ItemList list;
    auto fail = [&result](const juce::String& message) { result = juce::Result::fail(message); };

    int offset = 0;

    if (auto* o = prototype.getDynamicObject())
    {
        for (const auto& p : o->getProperties())
        {
            MemoryLayoutItem::Ptr item = new MemoryLayoutItem();
            item->id = p.name;
            item->allocator = allocator;
            item->offset = offset;
            item->defaultValue = p.value;

            auto inner = p.value;

            while (auto* a = inner.getArray())
                inner = a->isEmpty() ? juce::var::undefined() : a->getFirst();

            if (inner.isInt() || inner.isInt64())
                item->type = IntegerType;
            else if (inner.isDouble())
                item->type = FloatType;
            else if (inner.isBool())
                item->type = BooleanType;
            else
            {
                item->type = InvalidType;
                fail("illegal data type: \"" + inner.toString() + "\"");
            }

            if (auto* a = p.value.getArray())
                item->numElements = a->size();
            else if (p.value.isString() || p.value.isObject())
                fail("illegal type");

            list.add(item);
            offset += item->getByteSize();
        }
    }

    if (list.isEmpty())
        fail("No data");

    // a failed result keeps failing even when a later message is not set
    return list;
}

int LayoutBase::computeHash(const ItemList& items)
{
    juce::String text;

    for (auto* item : items)
        text << item->id.toString() << juce::String(item->type);

    return text.hashCode();
}

int LayoutBase::sumOfSizes(const ItemList& items)
{
    int size = 0;

    for (auto* item : items)
        size += item->getByteSize();

    return size;
}

void LayoutBase::copyLayoutFrom(const LayoutBase& other)
{
    allocator = other.allocator;
    items = other.items;
    layoutHash = other.layoutHash;
    initResult = other.initResult;
}

LayoutBase::MemoryLayoutItem* LayoutBase::findItem(const juce::String& name) const
{
    for (auto* item : items)
        if (item->id.toString() == name)
            return item;

    return nullptr;
}

} // namespace runa::fixobj
