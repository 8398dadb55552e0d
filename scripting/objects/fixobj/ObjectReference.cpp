/*
 * Gives script code a typed view of one record of 32-bit words in memory that it does not
 * allocate. init copies a layout from the container, writes the defaults if asked and builds a
 * member reference per layout item; script reads and writes then go through those references
 * straight into the record. assign either copies bytes into a bound record or makes an unbound
 * handle share the other's memory. The comparators read the same bytes by offset, without going
 * through the members, and recordSize bounds both copies and comparisons.
 */
#include "scripting/objects/fixobj/ObjectReference.h"

#include "core/util/StoredNumber.h"
#include "scripting/interpreter/DebugInformation.h"

#include <cmath>
#include <cstring>

namespace runa::fixobj
{

namespace object_reference_cpp
{

// Integral doubles keep a trailing point ("2."), others their shortest text.
juce::String numberText(double v)
{
    // The finite test is needed because infinity equals its own floor, and the magnitude limit
    // keeps the cast inside the int64 range. -3.0 becomes "-3.", while 2.5 goes to the general
    // conversion.
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1.0e15)
        return juce::String(static_cast<juce::int64>(v)) + ".";

    return juce::String(v);
}

juce::String valueText(const LayoutBase::MemoryLayoutItem& item, const std::uint8_t* record)
{
    if (item.numElements != 1 || item.type == InvalidType)
        return item.type == FloatType ? "0." : "0";

    const auto v = item.readValue(record);

    if (item.type == FloatType)
        return numberText(static_cast<double>(v));

    return juce::String(StoredNumber::toInt(v));
}

std::int32_t readWord(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace object_reference_cpp

//==============================================================================
ObjectReference::MemberReference::MemberReference(MemoryLayoutItem::Ptr i, std::uint8_t* d, int elementIndex)
    : item(std::move(i)), data(d), index(elementIndex)
{
    // An index of -1 stands for the member as a whole. Children get indices from 0 up, so they
    // build no children of their own and the recursion ends after one level: 4 elements give
    // children 0 to 3.
    if (index == -1 && item->numElements > 1)
        for (int c = 0; c < item->numElements; ++c)
            children.add(new MemberReference(item, data, c));
}

std::uint8_t* ObjectReference::MemberReference::getAddress() const noexcept
{
    if (data == nullptr)
        return nullptr;

    auto* p = data + item->offset;

    if (index != -1)
        p += index * item->getElementSize();

    return p;
}

juce::var ObjectReference::MemberReference::getValue() const
{
    // A whole array hands out itself, so that a script can index it further. The var keeps a
    // counted reference and takes a non-const pointer, hence the cast.
    if (!children.isEmpty())
        return juce::var(const_cast<MemberReference*>(this));

    if (auto* p = getAddress())
        return LayoutBase::MemoryLayoutItem::readElement(p, item->type);

    return juce::var::undefined();
}

void ObjectReference::MemberReference::setValue(const juce::var& value)
{
    if (item->numElements > 1 && index == -1)
        return;

    if (auto* p = getAddress())
        LayoutBase::MemoryLayoutItem::writeElement(p, item->type, value);
}

juce::var ObjectReference::MemberReference::readByIndex(int i) const
{
    if (juce::isPositiveAndBelow(i, children.size()))
        return children[i]->getValue();

    return juce::var::undefined();
}

void ObjectReference::MemberReference::assignByIndex(int i, const juce::var& value)
{
    if (juce::isPositiveAndBelow(i, children.size()))
        children[i]->setValue(value);
}

juce::String ObjectReference::MemberReference::debugDataTypeText() const
{
    // The item type is the index into this table, so its order must follow the numeric values of
    // the type constants. Values outside 0 to 3 are clamped to the nearest entry.
    static const char* names[] = {"int", "bool", "float", ""};
    juce::String text(names[juce::jlimit(0, 3, item->type)]);

    if (!children.isEmpty())
        text << "[" << children.size() << "]";

    return text;
}

juce::String ObjectReference::MemberReference::debugValueText() const
{
    if (!children.isEmpty() || data == nullptr)
        return {};

    return getValue().toString();
}

std::shared_ptr<DebugInformationBase> ObjectReference::MemberReference::debugChildAt(int i) const
{
    if (!juce::isPositiveAndBelow(i, children.size()))
        return nullptr;

    return createIndexRow(i);
}

//==============================================================================
int ObjectReference::NumberComparator::compareWord(const std::uint8_t* a, const std::uint8_t* b, int type)
{
    // Floats are compared as numbers, not as bits, so 0.0 equals -0.0. With a NaN on either side
    // both tests fail and the result is 0.
    if (type == FloatType)
    {
        float x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x < y ? -1 : (x > y ? 1 : 0);
    }

    if (type == IntegerType || type == BooleanType)
    {
        auto x = object_reference_cpp::readWord(a), y = object_reference_cpp::readWord(b);

        if (type == BooleanType)
        {
            x = x != 0 ? 1 : 0;
            y = y != 0 ? 1 : 0;
        }

        // Subtracting the words could overflow for values far apart, so the order comes from two
        // comparisons.
        return x < y ? -1 : (x > y ? 1 : 0);
    }

    return 0;
}

int ObjectReference::NumberComparator::operator()(const ObjectReference& a, const ObjectReference& b) const
{
    if (a.data == nullptr || b.data == nullptr)
        return 0;

    // a record too small for the member compares as equal rather than reading past it
    const auto end = offset + 4 * juce::jmax(1, numElements);

    // With offset 8 and 3 elements, end is 20, so a 16-byte record on either side makes the result
    // 0. An element count of 0 is treated as 1.
    if (end > a.recordSize || end > b.recordSize)
        return 0;

    for (int i = 0; i < juce::jmax(1, numElements); ++i)
        if (const auto r = compareWord(a.data + offset + 4 * i, b.data + offset + 4 * i, type); r != 0)
            return r;

    return 0;
}

int ObjectReference::MultiComparator::operator()(const ObjectReference& a, const ObjectReference& b) const
{
    for (auto d : descriptors)
    {
        NumberComparator c;
        // A descriptor packs the offset into bits 0 to 15, the type into bits 16 to 23 and the
        // element count into bits 24 to 31: 0x03010008 gives offset 8, type 1 and 3 elements.
        // Earlier descriptors take precedence, since the first non-zero result is returned.
        c.offset = static_cast<int>(d & 0xffff);
        c.type = static_cast<int>((d >> 16) & 0xff);
        c.numElements = static_cast<int>((d >> 24) & 0xff);

        if (const auto r = c(a, b); r != 0)
            return r;
    }

    return 0;
}

//==============================================================================
ObjectReference::ObjectReference()
{
    initResult = juce::Result::fail("uninitialised");
}

ObjectReference::~ObjectReference() = default;

ObjectReference* ObjectReference::fromVar(const juce::var& value)
{
    return dynamic_cast<ObjectReference*>(value.getObject());
}

void ObjectReference::init(LayoutBase* container, std::uint8_t* recordData, bool applyDefaults)
{
    members.clear();

    if (container != nullptr)
    {
        copyLayoutFrom(*container);
    }

    data = recordData;
    owner = container;
    initResult = juce::Result::ok();

    // With a null container or null data no member is created and no default is written.
    if (isBound())
    {
        for (auto* item : items)
        {
            if (applyDefaults)
                item->writeValue(data, item->defaultValue);

            members.set(item->id, juce::var(new MemberReference(item, data, -1)));
        }
    }

    recordSize = sumOfSizes(items);
}

bool ObjectReference::assign(const ObjectReference& other)
{
    if (&other == this)
        return true;

    if (isBound())
    {
        if (!other.isBound())
        {
            data = nullptr;
            owner = nullptr;
            recordSize = 0;
            initResult = juce::Result::fail("uninitialised");
            return false;
        }

        // records of another layout could be shorter: nothing is copied
        if (other.layoutHash != layoutHash || other.recordSize != recordSize)
            return false;

        // memmove allows for two handles on the same record, where source and target are the same
        // bytes.
        std::memmove(data, other.data, static_cast<size_t>(recordSize));
        return true;
    }

    // When the other record is bound, this handle becomes a second view of its memory: later
    // writes through either one show up in both.
    copyLayoutFrom(other);
    data = other.data;
    recordSize = other.recordSize;
    owner = other.owner;

    // the member references follow the shared memory
    members.clear();

    for (auto* item : items)
        members.set(item->id, juce::var(new MemberReference(item, data, -1)));

    return true;
}

bool ObjectReference::equals(const ObjectReference& other) const
{
    if (data == other.data)
        return true;

    // Both layouts must start with the very same item object; items that merely look alike do not
    // count.
    if (items.isEmpty() || other.items.isEmpty() || items.getFirst() != other.items.getFirst())
        return false;

    if (data == nullptr || other.data == nullptr || recordSize != other.recordSize)
        return false;

    // The size is rounded down to whole words, 14 bytes to 12, and the test is bitwise: 0.0 and
    // -0.0 differ here although compareWord treats them as equal.
    return std::memcmp(data, other.data, static_cast<size_t>(recordSize / 4) * 4) == 0;
}

void ObjectReference::resetToDefaults()
{
    if (!isBound())
        return;

    for (auto* item : items)
        item->writeValue(data, item->defaultValue);
}

ObjectReference::MemberReference* ObjectReference::getMember(const juce::Identifier& name) const
{
    if (auto* v = members.getVarPointer(name))
        return dynamic_cast<MemberReference*>(v->getObject());

    return nullptr;
}

void ObjectReference::writeAsJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine) const
{
    // The separator follows the opening brace, each member and the closing brace, so one line
    // reads { "x": 1, "y": 2. } with a space at its end.
    const char* separator = allOnOneLine ? " " : "\n";

    out << "{" << separator;

    for (int i = 0; i < items.size(); ++i)
    {
        auto item = items[i];

        if (!allOnOneLine)
            out << juce::String::repeatedString(" ", indentLevel);

        out << "\"" << item->id.toString() << "\": ";
        out << (data != nullptr ? object_reference_cpp::valueText(*item, data) : juce::String("0"));

        if (i < items.size() - 1)
            out << ",";

        out << separator;
    }

    out << "}" << separator;
}

juce::String ObjectReference::toJSON(bool allOnOneLine) const
{
    juce::MemoryOutputStream out;
    writeAsJSON(out, 0, allOnOneLine);
    return out.toString();
}

std::shared_ptr<DebugInformationBase> ObjectReference::debugChildAt(int index) const
{
    if (!juce::isPositiveAndBelow(index, members.size()))
        return nullptr;

    auto* m = dynamic_cast<MemberReference*>(members.getValueAt(index).getObject());

    if (m == nullptr)
        return nullptr;

    return std::make_shared<ObjectDebugInformationWithCustomName>(m, DebugInformation::Constant,
                                                                  "%PARENT%" + members.getName(index).toString());
}

} // namespace runa::fixobj
