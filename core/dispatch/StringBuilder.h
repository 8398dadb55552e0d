#pragma once

#include "core/dispatch/CharPtr.h"
#include "core/dispatch/DispatchTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace juce
{
class String;
}

namespace runa
{
namespace dispatch
{

/** A small text builder with 64 bytes of inline storage, so that names and
    log lines of up to 63 characters are built without heap allocation.

    Every append grows the storage to exactly the needed size (length + n + 1)
    when it is too small; there is no geometric growth. The character after
    the last one is always 0.
*/
class StringBuilder
{
public:
    static constexpr std::size_t InlineSize = 64;

    /** No storage for 0; inline storage of that capacity below 64; a zeroed
        heap block of that size from 64 on. */
    explicit StringBuilder(std::size_t initialSize = 0);

    StringBuilder(const StringBuilder& other);
    StringBuilder(StringBuilder&& other) noexcept;
    StringBuilder& operator=(const StringBuilder& other);
    StringBuilder& operator=(StringBuilder&& other) noexcept;
    ~StringBuilder();

    StringBuilder& operator<<(const char* text);
    StringBuilder& operator<<(const CharPtr& key);
    StringBuilder& operator<<(const HashedCharPtr& key);
    StringBuilder& operator<<(const juce::String& text);
    StringBuilder& operator<<(const StringBuilder& other);

    /** The decimal text of the value. */
    StringBuilder& operator<<(int value);

    /** The decimal text of the byte (a number, not a character). */
    StringBuilder& operator<<(std::uint8_t value);

    /** "ignore", "send", "sync", "async", "async hiprio"; nothing for other values. */
    StringBuilder& operator<<(DispatchType t);

    /** The event type's text ("slotchange", ...); nothing for 7..11 and 13. */
    StringBuilder& operator<<(EventType t);

    /** The event type's text, one blank, then the payload: text for warnings
        and log strings, the byte list for raw bytes and slot changes, the
        first byte as a number for source added / removed. */
    StringBuilder& appendEventRecord(EventType t, const void* data, std::size_t size);

    /** "[ " then the bytes in decimal separated by ", ", then " ] (" size " bytes)". */
    StringBuilder& appendByteList(const void* data, std::size_t size);

    /** Appends size bytes of text. */
    StringBuilder& append(const char* text, std::size_t size);

    juce::String toString() const;

    const char* data() const noexcept { return buffer; }
    char* data() noexcept { return buffer; }
    const char* end() const noexcept { return buffer + numChars; }
    char* end() noexcept { return buffer + numChars; }

    std::size_t length() const noexcept { return numChars; }
    std::size_t getCapacity() const noexcept { return capacity; }

    /** Whether the text lives in the heap block. */
    bool isUsingHeap() const noexcept { return heap != nullptr; }

    /** Grows to length + n + 1 when the capacity is smaller, for writing
        directly behind end(). */
    void ensureExtraCapacity(std::size_t n);

    /** After such a direct write: length + n, terminating 0 written. */
    void advanceLength(std::size_t n) noexcept;

private:
    void setSize(std::size_t newSize, bool keepContent);

    char* buffer = inlineBuffer;
    std::size_t capacity = 0;
    char inlineBuffer[InlineSize] = {};
    std::unique_ptr<char[]> heap;
    std::size_t numChars = 0;
};

} // namespace dispatch

using dispatch::StringBuilder;

} // namespace runa
