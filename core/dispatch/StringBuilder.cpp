/*
 * Builds text in one contiguous buffer that is either the inline array or a heap block. The stream
 * operators turn their values into bytes that end up in append(), which makes room, copies, and
 * lets advanceLength() write the closing 0. The buffer pointer must match the storage in use, so
 * moving and resizing set it together with the capacity. Capacity counts the closing 0, so the
 * text is at least one shorter than it. A default-built object has capacity 0 but still points at
 * a zeroed inline array, so data() reads as an empty string.
 */
#include "core/dispatch/StringBuilder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace runa
{
namespace dispatch
{

StringBuilder::StringBuilder(std::size_t initialSize)
{
    if (initialSize > 0)
        setSize(initialSize, false);
}

StringBuilder::StringBuilder(const StringBuilder& other) : StringBuilder()
{
    append(other.data(), other.length());
}

StringBuilder::StringBuilder(StringBuilder&& other) noexcept : StringBuilder()
{
    *this = std::move(other);
}

StringBuilder& StringBuilder::operator=(const StringBuilder& other)
{
    if (this != &other)
    {
        numChars = 0;

        // append() returns early for an empty source, so the old text has to be ended here.
        if (capacity > 0)
            buffer[0] = 0;

        append(other.data(), other.length());
    }

    return *this;
}

StringBuilder& StringBuilder::operator=(StringBuilder&& other) noexcept
{
    if (this == &other)
        return *this;

    if (other.heap != nullptr)
    {
        // Taking over the block leaves the other heap pointer null, and any block held here before
        // is freed.
        heap = std::move(other.heap);
        buffer = heap.get();
    }
    else
    {
        heap.reset();
        std::memcpy(inlineBuffer, other.inlineBuffer, InlineSize);
        // Inline text is copied, and the pointer must name this object's own array, since the
        // other one's dies with it.
        buffer = inlineBuffer;
    }

    capacity = other.capacity;
    numChars = other.numChars;

    // The source becomes an empty builder with capacity 0 that can be appended to again.
    other.buffer = other.inlineBuffer;
    other.inlineBuffer[0] = 0;
    other.capacity = 0;
    other.numChars = 0;
    return *this;
}

StringBuilder::~StringBuilder() = default;

StringBuilder& StringBuilder::append(const char* text, std::size_t size)
{
    if (size == 0 || text == nullptr)
        return *this;

    // the text may lie inside this builder, which growing would move
    const bool inside = text >= buffer && text < buffer + numChars;
    // An offset stays valid when the storage moves. Appending a builder holding "abc" to itself
    // keeps offset 0 and gives "abcabc".
    const auto offset = inside ? static_cast<std::size_t>(text - buffer) : 0;

    ensureExtraCapacity(size);
    std::memmove(buffer + numChars, inside ? buffer + offset : text, size);
    advanceLength(size);
    return *this;
}

StringBuilder& StringBuilder::operator<<(const char* text)
{
    return text != nullptr ? append(text, std::strlen(text)) : *this;
}

StringBuilder& StringBuilder::operator<<(const CharPtr& key)
{
    return append(key.get(), key.length());
}

StringBuilder& StringBuilder::operator<<(const HashedCharPtr& key)
{
    return append(key.get(), key.length());
}

StringBuilder& StringBuilder::operator<<(const juce::String& text)
{
    return append(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

StringBuilder& StringBuilder::operator<<(const StringBuilder& other)
{
    return append(other.data(), other.length());
}

StringBuilder& StringBuilder::operator<<(int value)
{
    // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out of room.
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof(digits), value);
    // to_chars writes no closing 0, so the length comes from the returned end pointer.
    return append(digits, static_cast<std::size_t>(r.ptr - digits));
}

StringBuilder& StringBuilder::operator<<(std::uint8_t value)
{
    return *this << static_cast<int>(value);
}

StringBuilder& StringBuilder::operator<<(DispatchType t)
{
    switch (t)
    {
    case DispatchType::dontSendNotification:
        return *this << "ignore";
    case DispatchType::sendNotification:
        return *this << "send";
    case DispatchType::sendNotificationSync:
        return *this << "sync";
    case DispatchType::sendNotificationAsync:
        return *this << "async";
    case DispatchType::sendNotificationAsyncHiPriority:
        return *this << "async hiprio";
    }

    return *this;
}

StringBuilder& StringBuilder::operator<<(EventType t)
{
    switch (t)
    {
    case EventType::Nop:
        return *this << "nop";
    case EventType::Warning:
        return *this << "warning:  ";
    case EventType::LogString:
        return *this << "log_string";
    case EventType::LogRawBytes:
        return *this << "log_rbytes";
    case EventType::SourceAdded:
        return *this << "add_source";
    case EventType::SourceRemoved:
        return *this << "rem_source";
    case EventType::SlotChange:
        return *this << "slotchange";
    case EventType::ListenerToAllSources:
        return *this << "listen_all";
    default:
        return *this;
    }
}

StringBuilder& StringBuilder::appendEventRecord(EventType t, const void* payload, std::size_t size)
{
    *this << t << " ";

    const auto* bytes = static_cast<const std::uint8_t*>(payload);

    switch (t)
    {
    case EventType::Warning:
    case EventType::LogString:
        return append(static_cast<const char*>(payload), size);
    case EventType::LogRawBytes:
    case EventType::SlotChange:
        return appendByteList(payload, size);
    case EventType::SourceAdded:
    case EventType::SourceRemoved:
        // A missing or empty payload leaves just the event's text and the blank.
        return (size > 0 && bytes != nullptr) ? (*this << bytes[0]) : *this;
    default:
        return *this;
    }
}

// The bytes 1 and 2 give "[ 1, 2 ] (2 bytes)".
StringBuilder& StringBuilder::appendByteList(const void* payload, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(payload);

    *this << "[ ";

    for (std::size_t i = 0; i < size; ++i)
    {
        if (i > 0)
            *this << ", ";

        *this << bytes[i];
    }

    *this << " ] (";
    *this << static_cast<int>(size);
    return *this << " bytes)";
}

juce::String StringBuilder::toString() const
{
    return juce::String::fromUTF8(buffer, static_cast<int>(numChars));
}

void StringBuilder::ensureExtraCapacity(std::size_t n)
{
    // The extra one is for the closing 0: 10 characters plus 5 more need a capacity of 16.
    const std::size_t needed = numChars + n + 1;

    if (needed > capacity)
        setSize(needed, true);
}

void StringBuilder::advanceLength(std::size_t n) noexcept
{
    // The clamp keeps the closing 0 inside the storage even when n is larger than the room that
    // was reserved; with capacity 0 the length stays 0.
    numChars = std::min(numChars + n, capacity > 0 ? capacity - 1 : 0);

    if (capacity > 0)
        buffer[numChars] = 0;
}

void StringBuilder::setSize(std::size_t newSize, bool keepContent)
{
    if (newSize == capacity)
        return;

    const std::size_t keptChars = keepContent ? std::min(numChars, newSize > 0 ? newSize - 1 : 0) : 0;

    // 62 characters and their 0 need 63 and stay inline; one more character needs 64 and takes a
    // heap block.
    if (newSize >= InlineSize)
    {
        std::unique_ptr<char[]> block(new char[newSize]());

        // The old storage must still be alive here, as it is released only when the new block
        // replaces it.
        if (keptChars > 0)
            std::memcpy(block.get(), buffer, keptChars);

        heap = std::move(block);
        buffer = heap.get();
    }
    else
    {
        if (heap != nullptr)
        {
            if (keptChars > 0)
                std::memcpy(inlineBuffer, heap.get(), keptChars);

            heap.reset();
        }

        buffer = inlineBuffer;
    }

    capacity = newSize;
    numChars = keptChars;
    buffer[numChars] = 0;
}

} // namespace dispatch
} // namespace runa
