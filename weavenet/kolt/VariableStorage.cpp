/*
 * Keeps a number, an address, a sample block or a whole event in 16 bytes and tells them apart by
 * the first byte. The value constructors start from zeroed bytes, then write a type id and the
 * matching payload, while the event constructor overwrites all 16 bytes at once. Reading goes the
 * other way: the conversions, text functions and comparison classify the first byte before they
 * touch the payload. A conversion asked for a type it does not handle yields zero, null or an
 * empty object. Blocks and pointers are held as addresses, so the memory behind them has to
 * outlive the value.
 */
#include "weavenet/kolt/VariableStorage.h"
#include "core/util/StoredNumber.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace kolt
{

namespace
{
// A type id in this range would be read as an event, so the ids of the other types must stay
// outside it. Zero is left out because zeroed storage has to read as Void.
bool isEventTypeByte(std::uint8_t b) noexcept
{
    return b >= 1 && b <= 13;
}
} // namespace

VariableStorage::VariableStorage() noexcept
{
    std::memset(bytes, 0, sizeof(bytes));
}

VariableStorage::VariableStorage(Types::ID type, const juce::var& value) : VariableStorage()
{
    switch (type)
    {
    // The delegated constructor has already zeroed the bytes, so asking for Event without an event
    // gives a value that reads back as Void.
    case Types::ID::Event:
        break;
    case Types::ID::Float:
        data.type = static_cast<std::int32_t>(type);
        data.f = static_cast<float>(value);
        break;
    case Types::ID::Double:
        data.type = static_cast<std::int32_t>(type);
        data.d = static_cast<double>(value);
        break;
    case Types::ID::Integer:
    case Types::ID::Pointer:
        data.type = static_cast<std::int32_t>(type);
        // For Pointer this writes the address through the integer member, which shares its bytes
        // with p. The element count stays 0.
        data.i = runa::StoredNumber::toInt64(value);
        break;
    default:
        data.type = static_cast<std::int32_t>(type);
        break;
    }
}

VariableStorage::VariableStorage(float f) noexcept : VariableStorage()
{
    data.type = static_cast<std::int32_t>(Types::ID::Float);
    data.f = f;
}

VariableStorage::VariableStorage(double d) noexcept : VariableStorage()
{
    data.type = static_cast<std::int32_t>(Types::ID::Double);
    data.d = d;
}

VariableStorage::VariableStorage(int i) noexcept : VariableStorage()
{
    data.type = static_cast<std::int32_t>(Types::ID::Integer);
    data.i = i;
}

VariableStorage::VariableStorage(const block& b) noexcept : VariableStorage()
{
    data.type = static_cast<std::int32_t>(Types::ID::Block);
    data.size = b.size;
    data.p = b.data;
}

VariableStorage::VariableStorage(void* address, int numElements) noexcept : VariableStorage()
{
    data.type = static_cast<std::int32_t>(Types::ID::Pointer);
    data.size = numElements;
    data.p = address;
}

VariableStorage::VariableStorage(const runa::RunaEvent& e) noexcept
{
    // The event's own first byte becomes the type tag, so no id is written. An event whose first
    // byte is 0 therefore does not read back as an Event.
    std::memcpy(bytes, &e, sizeof(bytes));
}

VariableStorage::VariableStorage(const VariableStorage& other) noexcept
{
    std::memcpy(bytes, other.bytes, sizeof(bytes));
}

VariableStorage& VariableStorage::operator=(const VariableStorage& other) noexcept
{
    // Source and target are the same bytes on self-assignment, which memmove allows and memcpy
    // does not.
    std::memmove(bytes, other.bytes, sizeof(bytes));
    return *this;
}

void VariableStorage::setWithType(Types::ID type, double value) noexcept
{
    switch (type)
    {
    case Types::ID::Float:
        *this = VariableStorage(static_cast<float>(value));
        break;
    case Types::ID::Double:
        *this = VariableStorage(value);
        break;
    case Types::ID::Integer:
        *this = VariableStorage(runa::StoredNumber::toInt(value));
        break;
    case Types::ID::Dynamic:
        *this = VariableStorage(value);
        // Only the tag changes here; the double written by the assignment above stays in the
        // payload.
        data.type = static_cast<std::int32_t>(Types::ID::Dynamic);
        break;
    default:
        break;
    }
}

Types::ID VariableStorage::getType() const noexcept
{
    // This is the lowest byte of data.type on a little-endian machine, so a type id has to fit
    // into one byte to survive the round trip.
    const auto b = bytes[0];

    if (isEventTypeByte(b))
        return Types::ID::Event;

    return static_cast<Types::ID>(b);
}

double VariableStorage::toDouble() const noexcept
{
    switch (getType())
    {
    case Types::ID::Float:
        return static_cast<double>(data.f);
    case Types::ID::Double:
        return data.d;
    case Types::ID::Integer:
        return static_cast<double>(data.i);
    default:
        return 0.0;
    }
}

float VariableStorage::toFloat() const noexcept
{
    return getType() == Types::ID::Float ? data.f : static_cast<float>(toDouble());
}

int VariableStorage::toInt() const noexcept
{
    switch (getType())
    {
    case Types::ID::Float:
        return static_cast<int>(data.f);
    case Types::ID::Double:
        return static_cast<int>(data.d);
    case Types::ID::Integer:
        // The payload has 64 bits and the result keeps the low 32, so 4294967297 comes back as 1.
        return static_cast<int>(data.i);
    default:
        return 0;
    }
}

void* VariableStorage::toPtr() const noexcept
{
    const auto t = getType();
    return t == Types::ID::Pointer || t == Types::ID::Block ? data.p : nullptr;
}

block VariableStorage::toBlock() const noexcept
{
    if (getType() != Types::ID::Block)
        return {};

    return block(static_cast<float*>(data.p), data.size);
}

runa::RunaEvent VariableStorage::toEvent() const noexcept
{
    if (!isEventTypeByte(bytes[0]))
        return {};

    return event;
}

int VariableStorage::getSizeInBytes() const noexcept
{
    return Types::getSizeForType(getType());
}

void VariableStorage::copyBlock(const block& source) noexcept
{
    if (getType() != Types::ID::Block || data.p == nullptr || source.data == nullptr)
        return;

    // Different sizes stop a debug build here; a release build goes on with the smaller count, so
    // neither block is overrun.
    jassert(source.size == data.size);
    const auto numToCopy = std::min(source.size, data.size);

    // A negative count would turn into a huge size_t. The two blocks may overlap, hence memmove.
    if (numToCopy > 0)
        std::memmove(data.p, source.data, static_cast<size_t>(numToCopy) * sizeof(float));
}

juce::String VariableStorage::toString() const
{
    switch (getType())
    {
    case Types::ID::Float:
        return Types::getFloatingPointText(static_cast<double>(data.f)) + "f";
    case Types::ID::Double:
        return Types::getFloatingPointText(data.d);
    case Types::ID::Event:
    {
        const auto e = toEvent();
        juce::String s("RunaEvent(RunaEvent::Type");
        s << e.getTypeAsString() << "," << static_cast<int>(e.getNumber()) << "," << static_cast<int>(e.getValue())
          << "," << static_cast<int>(e.getChannel()) << ")";
        return s;
    }
    case Types::ID::Pointer:
        return "p0x" + juce::String::toHexString(
                           static_cast<juce::pointer_sized_int>(reinterpret_cast<std::uintptr_t>(data.p)));
    case Types::ID::Block:
        return "block()";
    default:
    {
        // Integer lands here and prints the low 32 bits of its payload. Void prints 0 because its
        // bytes are all zero.
        std::int32_t low;
        std::memcpy(&low, bytes + 8, sizeof(low));
        return juce::String(low);
    }
    }
}

juce::String VariableStorage::toDebugString() const
{
    std::ostringstream o;

    switch (getType())
    {
    case Types::ID::Float:
        o << std::setprecision(7) << data.f;
        return juce::String(o.str());
    case Types::ID::Double:
        o << std::setprecision(15) << data.d;
        return juce::String(o.str());
    default:
        return {};
    }
}

juce::String VariableStorage::getDebugLine(int level, const juce::String& name, const VariableStorage& v)
{
    juce::String s("|");
    s << Types::getIndent(level) << Types::getCppTypeName(v.getType()) << " " << name << "\t{ ";

    if (v.getType() != Types::ID::Event)
        s << v.toString();

    return s;
}

bool VariableStorage::operator==(const VariableStorage& other) const noexcept
{
    // Types are compared first and nothing is converted, so Integer 1 and Float 1.0 are unequal.
    const auto t = getType();

    if (t != other.getType())
        return false;

    switch (t)
    {
    case Types::ID::Void:
        return true;
    case Types::ID::Float:
        // The tolerance is absolute: 1.0 equals 1.00005 but not 1.001. Equality is therefore not
        // transitive, and values smaller than the tolerance all equal 0.
        return std::abs(data.f - other.data.f) < 0.0001f;
    case Types::ID::Double:
        return std::abs(data.d - other.data.d) < 0.0001;
    case Types::ID::Integer:
        return static_cast<std::int32_t>(data.i) == static_cast<std::int32_t>(other.data.i);
    case Types::ID::Block:
    case Types::ID::Pointer:
        return data.p == other.data.p && data.size == other.data.size;
    default:
        return false;
    }
}

} // namespace kolt
