/*
 * Tests which elements of a PolyData a thread reaches through get, getVoiceIndex and a range-based
 * loop. The answer depends on the PolyHandler passed in by prepare and on the voice the calling
 * thread is rendering: one voice gives one element, no voice gives the first element for get and
 * all elements for a loop. The later tests run a second thread against the same data, to show that
 * one thread's voice does not leak into another thread's loop or index.
 */
#include "weavenet/templates/PolyData.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace weavenet
{
namespace
{

using Voices = PolyData<int, 8>;

void fill(Voices& d)
{
    // Default specs carry no handler, so the loop below reaches all eight elements and element i
    // gets the value i. The tests rely on this to tell from a value which element was read.
    d.prepare(PrepareSpecs());

    int i = 0;

    for (auto& v : d)
        v = i++;
}

int countIterated(Voices& d)
{
    int n = 0;

    for (auto& v : d)
    {
        juce::ignoreUnused(v);
        ++n;
    }

    return n;
}

TEST(PolyData, VoiceOfTheHandlerIsUsed)
{
    Voices d;
    fill(d);

    // no handler: voice -1, first element, all elements iterated
    EXPECT_EQ(d.get(), 0);
    EXPECT_EQ(d.getVoiceIndex(), -1);
    EXPECT_EQ(countIterated(d), 8);

    // expectedValue names the element used and expectedIndex what getVoiceIndex reports. They part
    // for voice 12: the index stays 12, but the value is 7, from the last element.
    struct Case
    {
        // With false, the voice set on the handler has no effect: voice 3 still gives index 0 and
        // element 0.
        bool enabled;
        int voice;
        int expectedIndex;
        int expectedValue;
        int expectedIterated;
    };

    const Case cases[] = {
        {true, 3, 3, 3, 1},
        {true, -1, -1, 0, 8},
        {false, 3, 0, 0, 1},
        // a host with more voices than the node keeps: the last element
        {true, 12, 12, 7, 1},
    };

    for (const auto& c : cases)
    {
        runa::PolyHandler handler(c.enabled);
        handler.setVoiceIndex(c.voice);

        PrepareSpecs ps;
        ps.polyHandler = &handler;
        d.prepare(ps);

        EXPECT_EQ(d.get(), c.expectedValue) << c.enabled << " " << c.voice;
        EXPECT_EQ(d.getVoiceIndex(), c.expectedIndex) << c.enabled << " " << c.voice;
        EXPECT_EQ(countIterated(d), c.expectedIterated) << c.enabled << " " << c.voice;

        if (c.expectedIterated == 1)
        {
            EXPECT_EQ(*d.begin(), c.expectedValue);
        }
    }
}

TEST(PolyData, AllVoicesThreadSeesEveryVoice)
{
    Voices d;
    fill(d);

    runa::PolyHandler handler(true);
    handler.setVoiceIndex(5);
    PrepareSpecs ps;
    ps.polyHandler = &handler;
    d.prepare(ps);

    {
        // While this setter lives, its thread sees all voices although the handler is still set to
        // 5; after the scope, get returns 5 again.
        runa::PolyHandler::ScopedAllVoiceSetter all(&handler);
        EXPECT_EQ(d.get(), 0);
        EXPECT_EQ(d.getVoiceIndex(), -1);
        EXPECT_EQ(countIterated(d), 8);

        // the thread that renders a voice still gets it
        int seen = -2;
        std::thread other(
            [&]()
            {
                runa::PolyHandler::ScopedVoiceSetter sv(&handler, 6);
                seen = d.get();
            });
        other.join();
        EXPECT_EQ(seen, 6);
    }

    EXPECT_EQ(d.get(), 5);
}

// Another thread rendering a voice between the two ends of a loop, or between
// an access and the read of its index, must not change what the loop covers.
TEST(PolyData, RangeAndIndexComeFromTheCallersOwnAccess)
{
    Voices d;
    fill(d);

    runa::PolyHandler handler(true);
    PrepareSpecs ps;
    ps.polyHandler = &handler;
    d.prepare(ps);

    // Starting and joining the thread inside the call puts the foreign access at an exact point,
    // instead of leaving it to chance.
    const auto renderVoiceElsewhere = [&](int voice)
    {
        std::thread other(
            [&]()
            {
                runa::PolyHandler::ScopedVoiceSetter sv(&handler, voice);
                d.get();
            });
        other.join();
    };

    struct Case
    {
        int ownVoice; // -2: this thread renders no voice
        int otherVoice;
        int expectedIndex;
        long expectedSize;
    };

    const Case cases[] = {
        {-2, 5, -1, 8},
        {-2, -1, -1, 8},
        {3, 5, 3, 1},
        {3, -1, 3, 1},
    };

    for (const auto& c : cases)
    {
        // Held by pointer, because only some cases need a setter, and it must last until the end
        // of the loop body.
        std::unique_ptr<runa::PolyHandler::ScopedVoiceSetter> own;

        if (c.ownVoice != -2)
            own = std::make_unique<runa::PolyHandler::ScopedVoiceSetter>(&handler, c.ownVoice);

        // begin and end are called by hand so that the other thread can run between them. In the
        // case {3, 5, 3, 1} end must still belong to voice 3, which gives a length of 1; an end
        // taken for voice 5 would not match this begin.
        auto* b = d.begin();
        renderVoiceElsewhere(c.otherVoice);
        auto* e = d.end();
        EXPECT_EQ(e - b, c.expectedSize) << c.ownVoice << " " << c.otherVoice;

        // This is the access whose index is read two lines below. In the case {-2, 5, -1, 8} it
        // must stay -1, although voice 5 was accessed in between.
        d.get();
        renderVoiceElsewhere(c.otherVoice);
        EXPECT_EQ(d.getVoiceIndex(), c.expectedIndex) << c.ownVoice << " " << c.otherVoice;
    }
}

// Parameter changes from a second thread while every voice renders: each
// loop covers all voices there and exactly one voice on the render thread.
TEST(PolyData, LoopsWhileAllVoicesRender)
{
    // The elements are atomic because both threads write to them at the same time.
    PolyData<std::atomic<int>, 256> d;
    runa::PolyHandler handler(true);
    PrepareSpecs ps;
    ps.polyHandler = &handler;
    d.prepare(ps);

    std::atomic<bool> done{false};
    std::atomic<int> badRenderLoops{0};

    std::thread render(
        [&]()
        {
            for (int round = 0; round < 40; ++round)
            {
                for (int v = 0; v < 256; ++v)
                {
                    runa::PolyHandler::ScopedVoiceSetter sv(&handler, v);
                    long n = 0;

                    for (auto& e : d)
                    {
                        e.fetch_add(1, std::memory_order_relaxed);
                        ++n;
                    }

                    if (n != 1 || d.getVoiceIndex() != v)
                        badRenderLoops.fetch_add(1);
                }
            }

            done = true;
        });

    int badSetterLoops = 0;

    // This thread has no voice setter, so each pass must cover all 256 elements whatever voice is
    // rendering.
    while (!done.load())
    {
        long n = 0;

        for (auto& e : d)
        {
            e.store(0, std::memory_order_relaxed);
            ++n;
        }

        if (n != 256)
            ++badSetterLoops;
    }

    // A std::thread has to be joined before its destructor runs, or the program terminates.
    render.join();
    EXPECT_EQ(badRenderLoops.load(), 0);
    EXPECT_EQ(badSetterLoops, 0);
}

} // namespace
} // namespace weavenet
