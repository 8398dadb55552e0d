#include "core/dispatch/StringBuilder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>

namespace runa::dispatch
{
namespace
{

TEST(StringBuilder, InitialStorage)
{
    EXPECT_EQ(StringBuilder().getCapacity(), 0u);
    EXPECT_STREQ(StringBuilder().data(), "");
    EXPECT_FALSE(StringBuilder(32).isUsingHeap());
    EXPECT_EQ(StringBuilder(32).getCapacity(), 32u);
    EXPECT_TRUE(StringBuilder(64).isUsingHeap());
}

TEST(StringBuilder, GrowsToExactlyTheNeededSizeAndMovesToTheHeapAt64)
{
    StringBuilder b;
    const juce::String sixty = juce::String::repeatedString("0123456789", 6);

    b << sixty;
    EXPECT_EQ(b.getCapacity(), 61u);
    EXPECT_FALSE(b.isUsingHeap());

    b << "abc";
    EXPECT_EQ(b.getCapacity(), 64u);
    EXPECT_TRUE(b.isUsingHeap()) << "63 characters need 64 bytes";

    b << "d";
    EXPECT_EQ(b.getCapacity(), 65u);
    EXPECT_EQ(b.length(), 64u);
    EXPECT_EQ(b.toString(), sixty + "abcd");
    EXPECT_EQ(b.data()[b.length()], 0);
}

TEST(StringBuilder, AppendsValuesAsText)
{
    struct Case
    {
        std::function<void(StringBuilder&)> append;
        const char* expected;
    };

    const Case cases[] = {
        {[](StringBuilder& b) { b << -1234567890; }, "-1234567890"},
        {[](StringBuilder& b) { b << std::uint8_t(65); }, "65"},
        {[](StringBuilder& b) { b << DispatchType::sendNotificationAsyncHiPriority; }, "async hiprio"},
        {[](StringBuilder& b) { b << DispatchType::dontSendNotification << "," << DispatchType::sendNotification; },
         "ignore,send"},
        {[](StringBuilder& b) { b << static_cast<DispatchType>(9); }, ""},
        {[](StringBuilder& b) { b << static_cast<EventType>(7); }, ""},
        {[](StringBuilder& b) { b << EventType::Warning; }, "warning:  "},
        {[](StringBuilder& b) { b << EventType::ListenerToAllSources << EventType::SlotChange; },
         "listen_allslotchange"},
        {[](StringBuilder& b) { b << CharPtr("modules", 3) << HashedCharPtr("xyz", 1); }, "modx"},
        {[](StringBuilder& b) { b << juce::String(juce::CharPointer_UTF8("\xc3\xa4h")); }, "\xc3\xa4h"},
        {[](StringBuilder& b)
         {
             const std::uint8_t bytes[] = {1, 20, 255};
             b.appendByteList(bytes, 3);
         },
         "[ 1, 20, 255 ] (3 bytes)"},
        {[](StringBuilder& b) { b.appendEventRecord(EventType::LogString, "hello", 5); }, "log_string hello"},
        {[](StringBuilder& b)
         {
             const std::uint8_t bytes[] = {7, 8};
             b.appendEventRecord(EventType::SlotChange, bytes, 2);
         },
         "slotchange [ 7, 8 ] (2 bytes)"},
        {[](StringBuilder& b)
         {
             const std::uint8_t bytes[] = {12, 99};
             b.appendEventRecord(EventType::SourceAdded, bytes, 2);
         },
         "add_source 12"},
        {[](StringBuilder& b) { b.appendEventRecord(EventType::Nop, "x", 1); }, "nop "},
    };

    for (const auto& tc : cases)
    {
        StringBuilder b;
        tc.append(b);
        EXPECT_STREQ(b.data(), tc.expected);
        EXPECT_EQ(b.length(), std::strlen(tc.expected));
    }
}

TEST(StringBuilder, CopiesAndMovesKeepTheText)
{
    StringBuilder small;
    small << "short";

    StringBuilder large;
    large << juce::String::repeatedString("x", 100);

    for (const StringBuilder* source : {&small, &large})
    {
        StringBuilder copy(*source);
        EXPECT_EQ(copy.toString(), source->toString());

        StringBuilder moved(std::move(copy));
        EXPECT_EQ(moved.toString(), source->toString());
        EXPECT_EQ(copy.length(), 0u);

        StringBuilder assigned;
        assigned << "old";
        assigned = moved;
        EXPECT_EQ(assigned.toString(), source->toString());
    }

    // appending the builder to itself
    small << small;
    EXPECT_EQ(small.toString(), "shortshort");
}

TEST(StringBuilder, DirectWritesBehindTheEnd)
{
    StringBuilder b;
    b << "id:";
    b.ensureExtraCapacity(4);
    std::memcpy(b.end(), "1234", 4);
    b.advanceLength(4);

    EXPECT_STREQ(b.data(), "id:1234");
    EXPECT_EQ(b.length(), 7u);
}

} // namespace
} // namespace runa::dispatch
