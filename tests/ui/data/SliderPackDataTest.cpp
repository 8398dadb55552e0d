/*
 * Checks a pack of slider values that scripts, audio code and saved state share through one buffer
 * object. The tests follow that buffer through resizes, restores, assignments and a preallocated
 * block, asking each time whether the values survive, whether the object or its memory is
 * exchanged, and how many events listeners get. A recorder collects those events, and buffers
 * handed out earlier are kept to show that they stay valid. The threaded cases read or write the
 * values while the pack is resized or its pointer is taken, and count mismatches in atomics or
 * locals that are checked after the join.
 */
#include "ui/data/SliderPackData.h"
#include "core/util/MemoryBlockText.h"

#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// Keeps the indexes in order of arrival, so a test can check both how many value events came and
// what they named. numSlidersChanged also arrives when a restore keeps the count, so contentEvents
// counts exchanged contents, not only new lengths.
struct PackRecorder : public SliderPackData::Listener
{
    void valueChanged(SliderPackData* d, int index) override
    {
        indexes.push_back(index);
        lastPack = d;
    }

    void numSlidersChanged(SliderPackData*) override { ++contentEvents; }
    void displayedIndexChanged(SliderPackData*, int index) override { displayed.push_back(index); }

    std::vector<int> indexes;
    std::vector<int> displayed;
    int contentEvents = 0;
    SliderPackData* lastPack = nullptr;
};

std::vector<float> valuesOf(const SliderPackData& p)
{
    juce::Array<float> a;
    p.appendValuesTo(a);
    return {a.begin(), a.end()};
}

// Returns null if the var holds something other than a buffer. The raw pointer does not keep the
// buffer alive; the var passed in, or the pack itself, has to do that.
juce::VariantBuffer* bufferOf(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

TEST(SliderPackData, NewPackHasSixteenFullValues)
{
    SliderPackData p;
    EXPECT_EQ(valuesOf(p), std::vector<float>(16, 1.0f));
    EXPECT_EQ(p.getRange(), juce::Range<double>(0.0, 1.0));
    EXPECT_DOUBLE_EQ(p.getStepSize(), 0.01);
    EXPECT_EQ(p.getDisplayedIndex(), -1);
    EXPECT_TRUE(p.isFlashActive());
    EXPECT_TRUE(p.isValueOverlayShown());

    p.setDefaultValue(0.3f);

    // Indexes outside 0 to 15 are answered with the default value instead of reading past the
    // buffer.
    for (int outside : {-1, 16, 1000})
        EXPECT_FLOAT_EQ(p.getValue(outside), 0.3f) << outside;

    // An end below the start gives an empty range at the start, 0.5 to 0.5, not a swapped one.
    p.setRange(0.5, 0.2, 0.1);
    EXPECT_EQ(p.getRange(), juce::Range<double>(0.5, 0.5));
}

// A resize puts a new buffer in place and leaves the old one untouched, so a holder still sees 16
// samples while the pack has 14. Values below the new count are carried over.
TEST(SliderPackData, ResizeKeepsValuesAndRepointsHolders)
{
    SliderPackData p;
    PackRecorder r;
    p.addListener(&r);

    p.setValue(3, 0.25f, juce::dontSendNotification);
    const auto oldBuffer = p.getDataBuffer();

    p.setNumSliders(14);
    EXPECT_EQ(r.contentEvents, 1);
    EXPECT_EQ(p.getNumSliders(), 14);
    EXPECT_FLOAT_EQ(p.getValue(3), 0.25f);

    // a script that kept the old buffer still holds a valid object
    ASSERT_NE(bufferOf(oldBuffer), nullptr);
    EXPECT_EQ(bufferOf(oldBuffer)->getNumSamples(), 16);

    auto* current = bufferOf(p.getDataBuffer());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getNumSamples(), 14);
    // The buffer object and the raw pointer must lead to the same memory, or a write through one
    // would be missed by the other.
    EXPECT_EQ(current->getWritePointer(), p.getDataArray());

    // in-place writes need no event
    current->getWritePointer()[5] = 0.75f;
    EXPECT_FLOAT_EQ(p.getValue(5), 0.75f);
    EXPECT_EQ(r.contentEvents, 1);

    p.removeListener(&r);
}

TEST(SliderPackData, SetNumSlidersGrowsWithTheDefaultAndIgnoresBadCounts)
{
    struct Case
    {
        int newCount;
        std::vector<float> expected;
        int expectedEvents;
    };

    // Each case starts from two sliders holding 0.1 and 0.2. Growing to 4 appends the default 0.5
    // twice, while the count already in place, 0 and -3 change nothing and send no event.
    const Case cases[] = {
        {4, {0.1f, 0.2f, 0.5f, 0.5f}, 1},
        {1, {0.1f}, 1},
        {2, {0.1f, 0.2f}, 0},
        {0, {0.1f, 0.2f}, 0},
        {-3, {0.1f, 0.2f}, 0},
    };

    for (const auto& c : cases)
    {
        SliderPackData p;
        p.setNumSliders(2);
        p.setValue(0, 0.1f, juce::dontSendNotification);
        p.setValue(1, 0.2f, juce::dontSendNotification);
        // Set after the two sliders exist, so only sliders added later can show 0.5.
        p.setDefaultValue(0.5f);

        PackRecorder r;
        p.addListener(&r);
        p.setNumSliders(c.newCount);

        EXPECT_EQ(valuesOf(p), c.expected) << c.newCount;
        EXPECT_EQ(r.contentEvents, c.expectedEvents) << c.newCount;
        p.removeListener(&r);
    }
}

TEST(SliderPackData, WritesAreSanitisedAndAlwaysAnnounced)
{
    struct Case
    {
        int index;
        float value;
        float expectedAtThree;
    };

    // NaN, infinity and denormal numbers are stored as 0. The indexes -1 and 16 are outside the
    // pack, so slider 3 keeps its initial 1.
    const Case cases[] = {
        {3, 0.5f, 0.5f},
        {3, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {3, std::numeric_limits<float>::infinity(), 0.0f},
        {3, std::numeric_limits<float>::denorm_min(), 0.0f},
        {-1, 0.5f, 1.0f},
        {16, 0.5f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SliderPackData p;
        PackRecorder r;
        p.addListener(&r);

        p.setValue(c.index, c.value, juce::sendNotificationSync);

        EXPECT_FLOAT_EQ(p.getValue(3), c.expectedAtThree) << c.index << " " << c.value;
        // Listeners get the index as it was passed, even -1 or 16 where nothing was stored, so a
        // listener must check it before using it.
        EXPECT_EQ(r.indexes, std::vector<int>{c.index});
        EXPECT_EQ(r.lastPack, &p);
        EXPECT_EQ(p.getNumSliders(), 16);
        p.removeListener(&r);
    }

    SliderPackData p;
    // The array is shorter than the pack: its two values replace the first two sliders, the NaN as
    // 0, and the other 14 stay at 1. The count does not follow the array.
    juce::Array<float> values{0.1f, std::numeric_limits<float>::quiet_NaN()};
    p.setFromFloatArray(values, juce::dontSendNotification);
    EXPECT_EQ(valuesOf(p), (std::vector<float>{0.1f, 0.0f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

// Checks each text in both directions, through a pack and through the static helpers, which must
// agree on the same form.
TEST(SliderPackData, StateTextMatchesTheMemoryBlockForm)
{
    struct Case
    {
        std::vector<float> values;
        const char* text;
    };

    const Case cases[] = {
        {{1.0f}, "4....f+."},
        {{1.0f, 0.5f}, "8....f+....7C"},
    };

    for (const auto& c : cases)
    {
        SliderPackData p;
        p.setNumSliders(static_cast<int>(c.values.size()));
        juce::Array<float> a(c.values.data(), static_cast<int>(c.values.size()));
        p.setFromFloatArray(a, juce::dontSendNotification);
        EXPECT_EQ(p.toBase64String(), c.text);

        // A new pack has 16 sliders, so restoring one or two values has to change the count as
        // well, with a single event.
        SliderPackData restored;
        PackRecorder r;
        restored.addListener(&r);
        EXPECT_TRUE(restored.fromBase64String(c.text));
        EXPECT_EQ(valuesOf(restored), c.values);
        EXPECT_EQ(r.contentEvents, 1);
        restored.removeListener(&r);

        juce::Array<juce::var> script;

        for (auto v : c.values)
            script.add(v);

        EXPECT_EQ(SliderPackData::base64FromValueArray(script), c.text);
        EXPECT_EQ(SliderPackData::valueArrayFromBase64(c.text).size(), static_cast<int>(c.values.size()));
    }

    // restored bit for bit, without sanitising
    const float tiny = std::numeric_limits<float>::denorm_min();
    // setValue would turn this denormal number into 0, so it shows whether a restore bypasses that
    // step. The bytes are compared to require the exact same bits.
    SliderPackData p;
    ASSERT_TRUE(p.fromBase64String(MemoryBlockText::encode(&tiny, sizeof(float))));
    const float back = p.getValue(0);
    EXPECT_EQ(std::memcmp(&back, &tiny, sizeof(float)), 0);
}

// If the count matches, the values are written into the existing buffer, so holders see them and
// the address stays the same. One value for two sliders needs a new buffer. Either way listeners
// get one event.
TEST(SliderPackData, RestoringTheSameCountKeepsTheBufferScriptsHold)
{
    struct Case
    {
        const char* text;
        std::vector<float> expected;
        bool sameBuffer;
    };

    const Case cases[] = {
        {"8....f+....7C", {1.0f, 0.5f}, true},
        {"4....f+.", {1.0f}, false},
    };

    for (const auto& c : cases)
    {
        SliderPackData p;
        p.setNumSliders(2);
        const auto kept = p.getDataBuffer();
        auto* node = p.getDataArray();

        PackRecorder r;
        p.addListener(&r);
        ASSERT_TRUE(p.fromBase64(c.text)) << c.text;
        p.removeListener(&r);

        EXPECT_EQ(valuesOf(p), c.expected) << c.text;
        EXPECT_EQ(r.contentEvents, 1) << c.text;
        EXPECT_EQ(bufferOf(p.getDataBuffer()) == bufferOf(kept), c.sameBuffer) << c.text;
        EXPECT_EQ(p.getDataArray() == node, c.sameBuffer) << c.text;

        // the kept buffer stays valid either way
        EXPECT_EQ(bufferOf(kept)->getNumSamples(), 2);
    }

    // in place as well, bit for bit
    const float tiny[2] = {std::numeric_limits<float>::denorm_min(), std::nanf("")};
    SliderPackData p;
    p.setNumSliders(2);
    ASSERT_TRUE(p.fromBase64(MemoryBlockText::encode(tiny, sizeof(tiny))));
    const float back[2] = {p.getValue(0), p.getValue(1)};
    EXPECT_EQ(std::memcmp(back, tiny, sizeof(tiny)), 0);
}

// An empty text counts as success without changing anything, while a malformed one returns false.
// Neither may touch the values or send an event. The static helper has no result flag and returns
// an empty array for both.
TEST(SliderPackData, BrokenOrEmptyStateLeavesThePackAlone)
{
    struct Case
    {
        const char* text;
        bool expectedResult;
    };

    const Case cases[] = {
        {"", true}, {"garbage", false}, {"4....f+", false}, {"3.ABCD", false}, {"2.ABC", false},
    };

    for (const auto& c : cases)
    {
        SliderPackData p;
        // Gives one slider a value other than the initial 1, so a reset to the defaults would not
        // go unnoticed.
        p.setValue(2, 0.25f, juce::dontSendNotification);
        const auto before = valuesOf(p);

        PackRecorder r;
        p.addListener(&r);
        EXPECT_EQ(p.fromBase64String(c.text), c.expectedResult) << c.text;
        EXPECT_EQ(valuesOf(p), before) << c.text;
        EXPECT_EQ(r.contentEvents, 0) << c.text;
        p.removeListener(&r);

        EXPECT_EQ(SliderPackData::valueArrayFromBase64(c.text).size(), 0) << c.text;
    }
}

TEST(SliderPackData, UndoRestoresTheValuesOfTheChange)
{
    juce::UndoManager um;
    SliderPackData p(&um);

    // Each change gets its own transaction, so that one undo call takes back one change and not
    // both.
    um.beginNewTransaction();
    p.setValue(2, 0.1f, juce::dontSendNotification, true);
    EXPECT_FLOAT_EQ(p.getValue(2), 0.1f);

    um.beginNewTransaction();
    juce::Array<float> values{0.3f, 0.4f};
    p.setFromFloatArray(values, juce::dontSendNotification, true);
    EXPECT_EQ(valuesOf(p)[0], 0.3f);

    // Undoing the array write must bring back the values from just before it, including the 0.1 at
    // index 2, and not the initial state. The second undo then removes the 0.1 as well.
    ASSERT_TRUE(um.undo());
    auto expected = std::vector<float>(16, 1.0f);
    expected[2] = 0.1f;
    EXPECT_EQ(valuesOf(p), expected);

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(valuesOf(p), std::vector<float>(16, 1.0f));

    ASSERT_TRUE(um.redo());
    EXPECT_FLOAT_EQ(p.getValue(2), 0.1f);
}

// An action can stay in an undo history longer than its pack lives, so it must not keep or use a
// dead pointer. Once the last reference is dropped, perform and undo return false.
TEST(SliderPackData, ActionsOfADestroyedPackFail)
{
    SliderPackData::Ptr p = new SliderPackData();
    SliderPackData::SliderPackAction single(p.get(), 0, 1.0f, 0.5f, juce::dontSendNotification);
    SliderPackData::SliderPackAction whole(p.get(), juce::Array<float>{0.5f}, juce::dontSendNotification);

    EXPECT_TRUE(single.perform());
    EXPECT_TRUE(whole.undo());

    p = nullptr;

    EXPECT_FALSE(single.perform());
    EXPECT_FALSE(single.undo());
    EXPECT_FALSE(whole.perform());
    EXPECT_FALSE(whole.undo());
}

TEST(SliderPackData, AssignedValuesBecomeTheValueBuffer)
{
    SliderPackData p;
    PackRecorder r;
    p.addListener(&r);

    // A plain array is converted: the pack takes its count of 3, and the NaN becomes 0.
    juce::Array<juce::var> script{0.5, std::numeric_limits<double>::quiet_NaN(), 2.0};
    p.assignValues(script, true);
    EXPECT_EQ(valuesOf(p), (std::vector<float>{0.5f, 0.0f, 2.0f}));
    EXPECT_EQ(r.contentEvents, 1);

    // A buffer is adopted, not copied. The pack then returns the same object, and a sample set
    // through shared is read by the pack. With false as the second argument no event is sent, so
    // the count stays at 1.
    juce::VariantBuffer::Ptr shared = new juce::VariantBuffer(4);
    p.assignValues(juce::var(shared.get()), false);
    EXPECT_EQ(bufferOf(p.getDataBuffer()), shared.get());
    shared->setSample(1, 0.7f);
    EXPECT_FLOAT_EQ(p.getValue(1), 0.7f);
    EXPECT_EQ(r.contentEvents, 1);

    // A number, an empty array and a text offer no values, so the pack keeps its four sliders.
    for (const auto& ignored : {juce::var(5), juce::var(juce::Array<juce::var>{}), juce::var("text")})
    {
        p.assignValues(ignored, true);
        EXPECT_EQ(p.getNumSliders(), 4);
    }

    p.removeListener(&r);
}

TEST(SliderPackData, PreallocatedBlockKeepsTheBufferObject)
{
    SliderPackData p;
    PackRecorder r;
    p.addListener(&r);

    for (int i = 0; i < 16; ++i)
        p.setValue(i, 0.05f * static_cast<float>(i), juce::dontSendNotification);

    const auto handedOut = p.getDataBuffer();
    // The block takes the first 8 values and the buffer object stays the same, now showing the
    // block. Slider 7 keeps 0.05 * 7 = 0.35.
    p.setUsePreallocatedLength(8);
    EXPECT_EQ(r.contentEvents, 1);
    EXPECT_EQ(p.getNumSliders(), 8);
    EXPECT_EQ(bufferOf(p.getDataBuffer()), bufferOf(handedOut));
    EXPECT_FLOAT_EQ(p.getValue(7), 0.35f);

    // The block's length is an upper limit, so a request for 12 stays at 8.
    p.setNumSliders(12);
    EXPECT_EQ(p.getNumSliders(), 8);

    // shrinking and growing inside the block shows what the block holds
    p.setNumSliders(4);
    p.setNumSliders(8);
    EXPECT_FLOAT_EQ(p.getValue(6), 0.3f);
    // One event came from setting up the block and one from each of the three calls to
    // setNumSliders, including the one for 12 that left the count at 8.
    EXPECT_EQ(r.contentEvents, 4);

    // restored and assigned values are copied into the block
    juce::Array<juce::var> twelve;

    for (int i = 0; i < 12; ++i)
        twelve.add(0.5);

    // Twelve restored values are cut to the 8 that fit.
    EXPECT_TRUE(p.fromBase64(SliderPackData::base64FromValueArray(twelve)));
    EXPECT_EQ(p.getNumSliders(), 8);
    p.assignValues(juce::Array<juce::var>{0.25, 0.75}, true);
    EXPECT_EQ(valuesOf(p), (std::vector<float>{0.25f, 0.75f}));
    // The source here is the pack's own buffer, so copying into the block must cope with source
    // and destination being the same memory.
    p.assignValues(p.getDataBuffer(), true);
    EXPECT_EQ(valuesOf(p), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(bufferOf(p.getDataBuffer()), bufferOf(handedOut));
    EXPECT_EQ(bufferOf(handedOut)->getWritePointer(), p.getDataArray());

    // back to an owned copy; the old object shares the values, not the freed block
    const auto before = r.contentEvents;
    p.setUsePreallocatedLength(0);
    EXPECT_EQ(r.contentEvents, before + 1);
    EXPECT_EQ(valuesOf(p), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_NE(bufferOf(p.getDataBuffer()), bufferOf(handedOut));
    EXPECT_EQ(bufferOf(handedOut)->getReadPointer(), p.getDataArray());

    // No block is in use any more, so a negative length changes nothing and sends no event.
    p.setUsePreallocatedLength(-4);
    EXPECT_EQ(r.contentEvents, before + 1);

    p.removeListener(&r);
}

TEST(SliderPackData, ChangingTheBlockLengthKeepsTheValues)
{
    struct Case
    {
        int firstLength;
        int secondLength;
        int expectedCount;
    };

    // The count is the smallest of the 16 initial sliders and the two lengths. 8 then 20 gives 8,
    // because the first step already cut the rest; 8 then 3 gives 3; 20 then 30 keeps all 16.
    for (const auto& c : {Case{8, 20, 8}, Case{8, 3, 3}, Case{20, 30, 16}})
    {
        SliderPackData p;

        for (int i = 0; i < 16; ++i)
            p.setValue(i, static_cast<float>(i), juce::dontSendNotification);

        const auto handedOut = p.getDataBuffer();
        p.setUsePreallocatedLength(c.firstLength);
        p.setUsePreallocatedLength(c.secondLength);

        ASSERT_EQ(p.getNumSliders(), c.expectedCount) << c.firstLength << " -> " << c.secondLength;
        EXPECT_EQ(bufferOf(p.getDataBuffer()), bufferOf(handedOut));

        for (int i = 0; i < c.expectedCount; ++i)
            EXPECT_FLOAT_EQ(p.getValue(i), static_cast<float>(i));

        // a grown block holds zeros past the values
        if (c.secondLength > c.expectedCount)
        {
            // For 8 then 20, the last slider is number 19. It reads 0 and not the default of 1,
            // because growing inside a block shows its memory without filling it.
            p.setNumSliders(c.secondLength);
            EXPECT_FLOAT_EQ(p.getValue(c.secondLength - 1), 0.0f);
        }
    }
}

// The inner scope destroys the pack while the var still holds its buffer, so the memory behind it
// must live as long as the buffer does. 0.125 is exact in binary, so the values can be compared as
// doubles.
TEST(SliderPackData, PreallocatedBufferOutlivesThePack)
{
    juce::var kept;

    {
        SliderPackData p;
        p.setUsePreallocatedLength(4);
        p.setValue(2, 0.125f, juce::dontSendNotification);
        kept = p.getDataBuffer();
    }

    auto* b = bufferOf(kept);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->getNumSamples(), 4);
    EXPECT_DOUBLE_EQ(static_cast<double>(b->getSample(2)), 0.125);
}

// The getter shows the new index at once, but listeners hear of it only when the updater's timer
// runs, so the test has to run the message loop. The updater is declared before the pack and
// outlives it.
TEST(SliderPackData, DisplayedIndexReachesListenersOnTheTimer)
{
    PooledUIUpdater updater;
    SliderPackData p(nullptr, &updater);
    PackRecorder r;
    p.addListener(&r);

    p.setDisplayedIndex(5);
    EXPECT_EQ(p.getDisplayedIndex(), 5);
    ASSERT_TRUE(test::runMessageLoopUntil([&r]() { return !r.displayed.empty(); }));
    EXPECT_EQ(r.displayed.front(), 5);

    p.removeListener(&r);
}

TEST(SliderPackData, InPlaceReadersNeverSeeAStaleBuffer)
{
    SliderPackData p;
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};

    // the way a DSP node reaches the values: one try at the read side, then
    // the raw pointer, which must belong to the buffer in place
    std::thread reader(
        [&]()
        {
            while (!done.load())
            {
                ReadWriteSpinLock::ScopedTryReadLock sl(p.getDataLock());

                // A failed try means that a resize holds the lock. The reader skips this round
                // instead of waiting, as audio code would.
                if (!sl.isLocked())
                    continue;

                auto holder = p.getDataBuffer();
                auto* b = bufferOf(holder);

                // Buffer and pointer are fetched under one lock, so they must belong together. A
                // difference would mean that a resize exchanged one before the other was updated.
                if (b == nullptr || b->getNumSamples() < 1 || b->getWritePointer() != p.getDataArray())
                    ++mismatches;
            }
        });

    // The counts run from 1 to 64 and start over. Neighbouring calls differ, and so does the first
    // from the initial 16, so each call really exchanges the buffer.
    for (int i = 0; i < 2000; ++i)
        p.setNumSliders(1 + (i % 64));

    done = true;
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// A script writing into the pack's buffer while a data slot takes the value
// pointer on the message thread: both once marked the toolkit's audio buffer
// behind it as written, a race ThreadSanitizer reports.
TEST(SliderPackData, ScriptWritesAndSlotPointerReadsShareNoState)
{
    SliderPackData p;
    p.setNumSliders(14);
    // Holding the var keeps the buffer alive for the script thread, which uses only the raw
    // pointer taken from it.
    const auto held = p.getDataBuffer();
    auto* values = bufferOf(held);
    ASSERT_NE(values, nullptr);

    // whole passes over the sliders, at least one however late the thread starts
    std::atomic<bool> done{false};
    std::thread script(
        [&]()
        {
            do
            {
                for (int i = 0; i < 14; ++i)
                    values->storeSample(i, 0.5f);
            } while (!done.load());
        });

    int mismatches = 0;

    for (int i = 0; i < 20000; ++i)
    {
        // The script takes no lock for its writes. Nothing resizes the pack here, so the two
        // pointers must stay equal throughout.
        ReadWriteSpinLock::ScopedReadLock sl(p.getDataLock());
        mismatches += p.getDataArray() != values->getWritePointer() ? 1 : 0;
    }

    done = true;
    script.join();
    EXPECT_EQ(mismatches, 0);
    // The do loop finishes at least one whole pass before it looks at the flag, so after the join
    // the last slider must hold 0.5.
    EXPECT_FLOAT_EQ(p.getValue(13), 0.5f);
}

TEST(SliderPackData, ScriptsTakeTheBufferWhileItIsExchanged)
{
    SliderPackData p;
    std::atomic<bool> done{false};
    std::atomic<int> empty{0};

    // a script fetching the buffer while a preset load resizes the pack: the
    // buffer it gets stays alive and whole
    std::thread script(
        [&]()
        {
            while (!done.load())
            {
                // Fetched without the data lock, so taking the reference must itself be safe
                // against an exchange. The var then keeps this buffer alive until the end of the
                // round, even if the pack has already moved on.
                const auto kept = p.getDataBuffer();
                auto* b = bufferOf(kept);

                if (b == nullptr || b->getNumSamples() < 1)
                    ++empty;
                else
                    b->getSample(b->getNumSamples() - 1);
            }
        });

    for (int i = 0; i < 2000; ++i)
        p.setNumSliders(1 + (i % 64));

    done = true;
    script.join();
    EXPECT_EQ(empty.load(), 0);
}

} // namespace
} // namespace runa
