/*
 * Drives a ring buffer through writes, reads, resizes and property changes, and compares its
 * contents with values worked out by hand. Samples go into a write buffer, a read copies them into
 * a target and resets the count of available samples, and a property object decides which sizes
 * are accepted. Most cases run on one thread with small ramps, so a sample's value tells when it
 * was written. The threaded cases hold the data lock or resize during an announcement, to show
 * that writers give up instead of waiting and that resizes are announced the right number of
 * times. Rings shorter than the default minimum need the permissive property object defined here,
 * installed before the size is set.
 */
#include "ui/data/SimpleRingBuffer.h"
#include "modules/dsp/VariantBuffer.h"

#include "tests/ui/data/UpdateBusRace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using EventType = ComplexDataUIUpdaterBase::EventType;

/** Takes any length and up to 16 channels, like the property objects of
    analysers and envelopes may. */
struct AnySizeProperties : public SimpleRingBuffer::PropertyObject
{
    AnySizeProperties() : PropertyObject(nullptr) {}

    int getClassIndex() const override { return 42; }

    // Corrects v in place and returns true for the two size names, false for others. A request for
    // 40 channels becomes 16, and a length of 0 becomes 1.
    bool validateInt(const juce::Identifier& id, int& v) const override
    {
        if (id == juce::Identifier("NumChannels"))
            v = juce::jlimit(1, 16, v);
        else if (id == juce::Identifier("BufferLength"))
            v = juce::jmax(1, v);
        else
            return false;

        return true;
    }

    // Leaves the samples alone and only counts the calls, so a test can tell whether a read led to
    // a transform.
    void transformReadBuffer(juce::AudioSampleBuffer&) override { ++numTransforms; }

    int numTransforms = 0;
};

// Ignores index and display events, so the count reflects announced size changes alone.
struct ContentRecorder : public ComplexDataUIUpdaterBase::EventListener
{
    void onComplexDataEvent(EventType t, juce::var) override
    {
        if (t == EventType::ContentChange)
            ++contentEvents;
    }

    int contentEvents = 0;
};

// Copies the samples out, so later writes to the buffer do not alter the result. The default of -1
// takes the whole channel, and a smaller count takes just its beginning.
std::vector<float> channel(const juce::AudioSampleBuffer& b, int c, int numSamples = -1)
{
    if (numSamples < 0)
        numSamples = b.getNumSamples();

    return {b.getReadPointer(c), b.getReadPointer(c) + numSamples};
}

// Consecutive whole numbers make the order visible after wrapping: ramp(150, 50) holds 150 to 199.
// Floats represent these small integers exactly, so the tests may compare with plain equality.
std::vector<float> ramp(int start, int count)
{
    std::vector<float> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), static_cast<float>(start));
    return v;
}

// Passes the same samples as both of two channels, also to rings that have only one. On a stereo
// ring both channels therefore hold equal data.
void writeBlock(SimpleRingBuffer& rb, const std::vector<float>& values)
{
    const float* channels[] = {values.data(), values.data()};
    rb.write(channels, 2, static_cast<int>(values.size()));
}

// The property object has to be in place before the size is set. With the default one a length of
// 8 would be raised to 512, as the table of corrected sizes below shows.
SimpleRingBuffer::Ptr ringOfLength(int length, int numChannels = 1)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyObject(new AnySizeProperties());
    rb->setRingBufferSize(numChannels, length);
    return rb;
}

// A ring without a size must tolerate the whole interface: it reports zero dimensions, has a
// property object with class index 0, accepts any state text and gives back an empty one.
TEST(SimpleRingBuffer, NewBufferHasNoSize)
{
    SimpleRingBuffer rb;
    EXPECT_EQ(rb.getWriteBuffer().getNumChannels(), 0);
    EXPECT_EQ(rb.getWriteBuffer().getNumSamples(), 0);
    EXPECT_EQ(static_cast<int>(rb.getProperty("BufferLength")), 0);
    EXPECT_EQ(rb.getPropertyObject()->getClassIndex(), 0);
    EXPECT_TRUE(rb.fromBase64String("ignored"));
    EXPECT_EQ(rb.toBase64String(), "");

    // writes into an empty ring do nothing
    rb.write(0.5, 10);
    writeBlock(rb, ramp(0, 4));
    EXPECT_EQ(rb.getWriteIndex(), 0);
}

// The default properties limit channels to 1 or 2 and lengths to 512 up to 131072, so a request
// for 3 channels of 100 samples gives 2 channels of 512. Read buffer, write buffer and channel
// list must agree on the corrected size.
TEST(SimpleRingBuffer, DefaultPropertiesCorrectRequestedSizes)
{
    struct Case
    {
        int channels, samples;
        int expectedChannels, expectedSamples;
    };

    const Case cases[] = {
        {3, 100, 2, 512},
        {0, 200000, 1, 131072},
        {1, 1024, 1, 1024},
        {-2, -5, 1, 512},
    };

    for (const auto& c : cases)
    {
        SimpleRingBuffer rb;
        ContentRecorder r;
        rb.getUpdater().addEventListener(&r);

        rb.setRingBufferSize(c.channels, c.samples);
        EXPECT_EQ(rb.getWriteBuffer().getNumChannels(), c.expectedChannels) << c.channels;
        EXPECT_EQ(rb.getWriteBuffer().getNumSamples(), c.expectedSamples) << c.samples;
        EXPECT_EQ(rb.getReadBuffer().getNumChannels(), c.expectedChannels);
        EXPECT_EQ(rb.getReadBuffer().getNumSamples(), c.expectedSamples);
        EXPECT_EQ(rb.getChannelBuffers().size(), c.expectedChannels);
        EXPECT_EQ(r.contentEvents, 1);

        // The same request is corrected to the size already in place, so no second event may
        // follow. The comparison has to use the corrected values, since the raw 3 and 100 differ
        // from the current 2 and 512.
        rb.setRingBufferSize(c.channels, c.samples);
        EXPECT_EQ(r.contentEvents, 1);
        // The recorder is declared after the ring and is destroyed first, so it is detached before
        // the scope ends.
        rb.getUpdater().removeEventListener(&r);
    }
}

// The channel objects refer to the read buffer's own memory, so a read shows up in them without
// another copy. The ramp starts at 1 and goes to both channels, so sample 10 of the second is 11.
TEST(SimpleRingBuffer, ReadBufferChannelsAreTheScriptBuffers)
{
    SimpleRingBuffer rb;
    rb.setRingBufferSize(2, 512);
    writeBlock(rb, ramp(1, 512));
    rb.read(rb.getReadBuffer());

    const auto buffers = rb.getChannelBuffers();
    auto* second = dynamic_cast<juce::VariantBuffer*>(buffers[1].getObject());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getReadPointer(), rb.getReadBuffer().getReadPointer(1));
    EXPECT_FLOAT_EQ(second->getReadPointer()[10], 11.0f);
}

// Ten single writes into 8 slots put 9 and 10 over 1 and 2, and the read leaves that order as it
// is. It returns the number of samples written since the last read, 10, although only 8 still
// exist; a second read finds nothing new and returns 0.
TEST(SimpleRingBuffer, ShortRingsAreReadInStorageOrder)
{
    auto rb = ringOfLength(8);

    for (int i = 1; i <= 10; ++i)
        rb->write(static_cast<double>(i), 1);

    juce::AudioSampleBuffer target(1, 8);
    EXPECT_EQ(rb->read(target), 10);
    EXPECT_EQ(channel(target, 0), (std::vector<float>{9, 10, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rb->read(target), 0);
}

// After 4100 samples the slots 0 to 3 hold 4096 to 4099 and the oldest sample, 4, sits at the
// write index 4. The read starts there and wraps, so the target runs from 4 to 4099 without a
// break.
TEST(SimpleRingBuffer, LongRingsAreReadOldestFirst)
{
    auto rb = ringOfLength(4096);
    writeBlock(*rb, ramp(0, 4100));
    EXPECT_EQ(rb->getWriteIndex(), 4);

    juce::AudioSampleBuffer target(1, 4096);
    EXPECT_EQ(rb->read(target), 4100);
    EXPECT_EQ(channel(target, 0), ramp(4, 4096));
}

// The return value tells whether anything was written: false for a ring without a size and for
// zero samples.
TEST(SimpleRingBuffer, ConstantWritesWrapAround)
{
    SimpleRingBuffer rb;
    EXPECT_FALSE(rb.write(0.5, 10));
    rb.setRingBufferSize(1, 512);
    EXPECT_TRUE(rb.write(0.0, 100));
    EXPECT_FALSE(rb.write(0.0, 0));

    // A run longer than the ring covers all 512 slots, so the 100 zeros are gone, while the index
    // advances by the full length to 1100 % 512 = 76. The available count is not capped at the
    // ring's length.
    EXPECT_TRUE(rb.write(0.5, 1000));
    EXPECT_EQ(rb.getWriteIndex(), (100 + 1000) % 512);
    EXPECT_EQ(channel(rb.getWriteBuffer(), 0), std::vector<float>(512, 0.5f));
    EXPECT_EQ(rb.getNumAvailableSamples(), 1100);
}

// The second argument is the first source sample and the third the count, so 10 and 20 copy the
// values 10 to 29. Slot 20 stays zero, which shows that the copy stopped in time.
TEST(SimpleRingBuffer, BufferWritesStartAtTheGivenSample)
{
    SimpleRingBuffer rb;
    rb.setRingBufferSize(1, 512);

    juce::AudioSampleBuffer source(1, 100);

    for (int i = 0; i < 100; ++i)
        source.setSample(0, i, static_cast<float>(i));

    rb.write(source, 10, 20);
    EXPECT_EQ(rb.getWriteIndex(), 20);
    EXPECT_EQ(rb.getNumAvailableSamples(), 20);
    EXPECT_EQ(channel(rb.getWriteBuffer(), 0, 20), ramp(10, 20));
    EXPECT_EQ(rb.getWriteBuffer().getSample(0, 20), 0.0f);

    // a range past the source's end is refused
    rb.write(source, 90, 20);
    // 90 + 20 is past the 100 source samples. The write is dropped as a whole, not shortened to
    // the 10 samples that exist, so the index does not move.
    EXPECT_EQ(rb.getWriteIndex(), 20);
}

// Single-sample writes are too frequent to announce one by one. The first 1024 leave the display
// value at 0, and the next one publishes the number gathered so far, 1025.
TEST(SimpleRingBuffer, SingleSampleWritesNotifyEvery1025Samples)
{
    SimpleRingBuffer rb;
    rb.setRingBufferSize(1, 2048);

    for (int i = 0; i < 1024; ++i)
        rb.write(0.1, 1);

    EXPECT_FLOAT_EQ(rb.getUpdater().getLastDisplayValue(), 0.0f);

    rb.write(0.1, 1);
    EXPECT_FLOAT_EQ(rb.getUpdater().getLastDisplayValue(), 1025.0f);
}

// With a period of 100 the 250 samples make two full passes and a half: 200 to 249 overwrite slots
// 0 to 49, while slots 50 to 99 keep 150 to 199 from the second pass. The next write position is
// therefore 50.
TEST(SimpleRingBuffer, PeriodModeRecordsOnePeriod)
{
    SimpleRingBuffer rb;
    rb.setRingBufferSize(1, 512);
    rb.setPeriodLength(100.0);
    rb.setPeriodWritePosition(0.0);

    writeBlock(rb, ramp(0, 250));

    std::vector<float> expected = ramp(200, 50);
    const auto secondHalf = ramp(150, 50);
    expected.insert(expected.end(), secondHalf.begin(), secondHalf.end());

    EXPECT_EQ(channel(rb.getWriteBuffer(), 0, 100), expected);
    EXPECT_DOUBLE_EQ(rb.getPeriodWritePosition(), 50.0);
    EXPECT_EQ(rb.getDisplayLength(), 100);

    juce::AudioSampleBuffer target(1, 512);
    target.clear();
    // In period mode the read returns 0 but still copies the recorded period. Only the display
    // length is filled, so slot 100 of the cleared target stays 0.
    EXPECT_EQ(rb.read(target), 0);
    EXPECT_EQ(channel(target, 0, 100), expected);
    EXPECT_EQ(target.getSample(0, 100), 0.0f);
}

// The period may exceed the storage, so positions have to be checked against the ring as well as
// the period. Samples 0 to 399 fall on positions 600 to 999, then 400 to 911 fill slots 0 to 511,
// and the remaining 912 to 999 fall outside again.
TEST(SimpleRingBuffer, PeriodsLongerThanTheRingStayInside)
{
    SimpleRingBuffer rb;
    rb.setRingBufferSize(1, 512);
    rb.setPeriodLength(1000.0);
    rb.setPeriodWritePosition(600.0);

    writeBlock(rb, ramp(0, 1000));

    // 400 samples go beyond the ring and are dropped; the rest start at 0
    EXPECT_EQ(channel(rb.getWriteBuffer(), 0), ramp(400, 512));
    EXPECT_EQ(rb.getDisplayLength(), 512);
}

// A period of half a sample wraps on every step, so all four samples land in slot 0 and the last,
// 4, remains. The position must stay in the range from 0 up to but not including 0.5.
TEST(SimpleRingBuffer, ExtremeWriterSettingsStayBounded)
{
    SimpleRingBuffer rb;
    rb.setRingBufferSize(1, 512);
    rb.setPeriodLength(0.5);
    rb.setPeriodWritePosition(0.0);

    writeBlock(rb, ramp(1, 4));
    EXPECT_EQ(rb.getWriteBuffer().getSample(0, 0), 4.0f);
    EXPECT_GE(rb.getPeriodWritePosition(), 0.0);
    EXPECT_LT(rb.getPeriodWritePosition(), 0.5);

    struct UnlimitedChannels : public SimpleRingBuffer::PropertyObject
    {
        UnlimitedChannels() : PropertyObject(nullptr) {}

        // Accepts any name and leaves channel counts as they are. The 40 requested channels can
        // then only be limited by the ring itself, which has to stop at MaxChannels for both
        // buffers and the channel list.
        bool validateInt(const juce::Identifier& id, int& v) const override
        {
            if (id == juce::Identifier("BufferLength"))
                v = juce::jmax(1, v);

            return true;
        }
    };

    SimpleRingBuffer wide;
    wide.setPropertyObject(new UnlimitedChannels());
    wide.setRingBufferSize(40, 64);
    EXPECT_EQ(wide.getWriteBuffer().getNumChannels(), SimpleRingBuffer::MaxChannels);
    EXPECT_EQ(wide.getReadBuffer().getNumChannels(), SimpleRingBuffer::MaxChannels);
    EXPECT_EQ(wide.getChannelBuffers().size(), SimpleRingBuffer::MaxChannels);
}

// The helper thread does not resize; it only holds the write lock for as long as a resize might.
// Writes and reads on the main thread must then return at once, because waiting here would never
// end: the lock is released only after them.
TEST(SimpleRingBuffer, WritesAreSkippedWhileAResizeHoldsTheLock)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setRingBufferSize(1, 512);

    std::atomic<bool> locked{false}, release{false};

    std::thread resizer(
        [&]()
        {
            ReadWriteSpinLock::ScopedWriteLock sl(rb->getDataLock());
            locked = true;

            while (!release.load())
                std::this_thread::yield();
        });

    // The attempts below are meaningful only once the other thread owns the lock, otherwise they
    // could succeed before it gets there.
    while (!locked.load())
        std::this_thread::yield();

    // Both the block write and the single-sample write are tried, and neither may wait or move the
    // index.
    EXPECT_FALSE(rb->write(0.5, 10));
    EXPECT_FALSE(rb->write(0.5, 1));
    juce::AudioSampleBuffer target(1, 512);
    EXPECT_EQ(rb->read(target), 0);
    EXPECT_EQ(rb->getWriteIndex(), 0);

    release = true;
    resizer.join();

    // The refused writes leave nothing behind: after the release, index and available count are
    // 10, not 21.
    EXPECT_TRUE(rb->write(0.5, 10));
    EXPECT_EQ(rb->getWriteIndex(), 10);
    EXPECT_EQ(rb->read(target), 10);
}

// Resized on one thread (a writer's prepare) while the bus delivers on
// another to a host that takes the data lock: every resize is announced,
// after the lock is released.
TEST(SimpleRingBuffer, ResizedWhileTheUpdateBusDelivers)
{
    // The host is declared after the ring and is destroyed before it.
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    test::WriteLockingListener host(*rb);
    const int numChanges = 3000;

    // The sizes alternate between 1 channel of 512 and 2 channels of 1024, so each call is a real
    // change and the number of events can be compared exactly. The final size is the one an odd i
    // gives.
    const auto numDeliveries = test::runWhileTheBusDelivers(
        numChanges, [&](int i) { rb->setRingBufferSize(1 + i % 2, 512 * (1 + i % 2)); },
        test::indexChangeDelivery(*rb));

    EXPECT_GT(numDeliveries, 0);
    EXPECT_EQ(host.numContentChanges.load(), numChanges);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 2);
    EXPECT_EQ(rb->getReadBuffer().getNumSamples(), 1024);
}

// A listener that resizes during the announcement sends no second one; a
// resize on another thread meanwhile still sends its own.
TEST(SimpleRingBuffer, OnlyTheAnnouncingThreadSkipsItsNestedResize)
{
    struct Resizer : public ComplexDataUIUpdaterBase::EventListener
    {
        void onComplexDataEvent(EventType t, juce::var) override
        {
            if (t != EventType::ContentChange)
                return;

            // The result of the increment is kept in a local, because the counter can be raised by
            // another thread before it is tested. Only the first event resizes, which also
            // prevents endless recursion.
            const auto n = ++numEvents;

            if (n == 1)
            {
                // Runs inside the announcement of the 1024 resize, on the same thread. It takes
                // effect but sends no event of its own.
                rb->setRingBufferSize(1, 2048);

                // the other thread's resize starts while this one is announced
                startOther = true;
                // Gives the other thread time to begin its resize while this announcement is still
                // in progress. Without the pause the two might simply follow one another.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }

        SimpleRingBuffer* rb = nullptr;
        std::atomic<int> numEvents{0};
        std::atomic<bool> startOther{false};
    } resizer;

    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    resizer.rb = rb.get();
    rb->getUpdater().addEventListener(&resizer);

    std::thread other(
        [&]
        {
            while (!resizer.startOther.load())
                std::this_thread::yield();

            rb->setRingBufferSize(2, 4096);
        });

    rb->setRingBufferSize(1, 1024);
    other.join();

    // One event belongs to the resize to 1024 and one to the other thread's 4096; the nested 2048
    // adds none. The other thread starts only after the nested resize is done, so 4096 is the size
    // that remains.
    EXPECT_EQ(resizer.numEvents.load(), 2);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 2);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 4096);
    EXPECT_EQ(rb->getReadBuffer().getNumSamples(), 4096);
    rb->getUpdater().removeEventListener(&resizer);
}

// A content event must not use up samples, so the 4 written ones stay available. The index event
// makes the ring read into its own read buffer, which sets the count to 0 and brings over the last
// of them at slot 3.
TEST(SimpleRingBuffer, ContentEventsRebuildAndOtherEventsRead)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    auto* properties = new AnySizeProperties();
    rb->setPropertyObject(properties);
    rb->setRingBufferSize(1, 16);
    rb->write(0.25, 4);

    rb->onComplexDataEvent(EventType::ContentChange, {});
    EXPECT_EQ(rb->getNumAvailableSamples(), 4);

    rb->onComplexDataEvent(EventType::IndexChange, 0);
    EXPECT_EQ(rb->getNumAvailableSamples(), 0);
    EXPECT_FLOAT_EQ(rb->getReadBuffer().getSample(0, 3), 0.25f);

    // only a buffer that a display shares gets transformed
    EXPECT_EQ(properties->numTransforms, 0);
    // The second reference is what marks the ring as shared. With only the first one, the read
    // above ran without a transform.
    SimpleRingBuffer::Ptr display = rb;
    rb->onComplexDataEvent(EventType::DisplayValue, 1.0f);
    EXPECT_EQ(properties->numTransforms, 1);
}

// Setting a length on a ring without a size also gives it one channel, so both buffers become
// usable from a single property.
TEST(SimpleRingBuffer, PropertiesResizeAndKeepUnknownNames)
{
    SimpleRingBuffer rb;

    rb.setProperty("BufferLength", 2048);
    EXPECT_EQ(rb.getWriteBuffer().getNumChannels(), 1);
    EXPECT_EQ(rb.getWriteBuffer().getNumSamples(), 2048);

    rb.setProperty("NumChannels", 2);
    EXPECT_EQ(rb.getWriteBuffer().getNumChannels(), 2);

    // A length of 0 leaves the ring at 2048, both in the buffers and in the property. Names the
    // ring has no use for are stored unchanged and listed with the identifiers.
    rb.setProperty("BufferLength", 0);
    rb.setProperty("Colour", "red");
    EXPECT_EQ(rb.getWriteBuffer().getNumSamples(), 2048);
    EXPECT_EQ(static_cast<int>(rb.getProperty("BufferLength")), 2048);
    EXPECT_EQ(rb.getProperty("Colour").toString(), "red");
    EXPECT_TRUE(rb.getIdentifiers().contains("Colour"));

    // The validators correct the argument in place and return true only if it was already valid:
    // 100 becomes 512 with false, while 2 channels pass unchanged.
    int length = 100;
    EXPECT_FALSE(rb.validateLength(length));
    EXPECT_EQ(length, 512);

    int channels = 2;
    EXPECT_TRUE(rb.validateChannels(channels));
}

// The size is set on the property object before the ring gets it, and the empty ring takes over 3
// channels of 300.
TEST(SimpleRingBuffer, NewPropertyObjectsBringTheirSize)
{
    SimpleRingBuffer rb;
    auto* sized = new AnySizeProperties();
    sized->setProperty("BufferLength", 300);
    sized->setProperty("NumChannels", 3);

    rb.setPropertyObject(sized);
    EXPECT_EQ(rb.getWriteBuffer().getNumChannels(), 3);
    EXPECT_EQ(rb.getWriteBuffer().getNumSamples(), 300);

    // a buffer that has a size keeps it, as long as neither value is already
    // valid for the new object, and is cleared
    rb.write(0.5, 300);
    // The default object would turn 300 into 512 and 3 into 2. Neither value is valid for it, so
    // the ring keeps both, but the written 0.5 and the available count are reset.
    rb.setPropertyObject(new SimpleRingBuffer::PropertyObject(nullptr));
    EXPECT_EQ(rb.getWriteBuffer().getNumChannels(), 3);
    EXPECT_EQ(rb.getWriteBuffer().getNumSamples(), 300);
    EXPECT_EQ(rb.getWriteBuffer().getMagnitude(0, 300), 0.0f);
    EXPECT_EQ(rb.getNumAvailableSamples(), 0);
}

// The ring does not keep its writer alive: once the writer is destroyed the getter returns null
// instead of a dangling pointer.
TEST(SimpleRingBuffer, WritersAreKnownByWeakReference)
{
    SimpleRingBuffer rb;
    auto writer = std::make_unique<SimpleRingBuffer::WriterBase>();

    rb.setCurrentWriter(writer.get());
    EXPECT_TRUE(rb.isCurrentWriter(writer.get()));

    writer.reset();
    EXPECT_EQ(rb.getCurrentWriter(), nullptr);

    // Going through the base pointer and back must give the same object.
    SimpleRingBuffer::Ptr asData = new SimpleRingBuffer();
    ComplexDataUIBase* base = asData.get();
    EXPECT_EQ(SimpleRingBuffer::fromComplexData(base), asData.get());
}

TEST(SimpleRingBuffer, PathsShowTheLargerExcursionOfEachBlock)
{
    auto rb = ringOfLength(512);
    auto properties = rb->getPropertyObject();
    const juce::Range<float> bipolar(-1.0f, 1.0f);
    const juce::Rectangle<float> area(0.0f, 0.0f, 128.0f, 50.0f);

    // without a buffer, or with one that has no samples yet, nothing is drawn
    SimpleRingBuffer::PropertyObject detached(nullptr);
    EXPECT_TRUE(detached.createPath({0, 512}, bipolar, area, 0.0).isEmpty());
    SimpleRingBuffer unsized;
    EXPECT_TRUE(unsized.getPropertyObject()->createPath({0, 512}, bipolar, area, 0.0).isEmpty());

    std::vector<float> values(512, 0.0f);
    const std::vector<float> firstBlocks = {
        0.2f,  -0.6f, 0.1f, 0.3f, // the negative excursion is larger
        0.5f,  -0.5f, 0.0f, 0.0f, // a tie keeps the maximum
        -1.0f, 0.0f,  0.0f, 0.0f, // reaches the bottom of the range
        3.0f,  0.0f,  0.0f, 0.0f, // clamped to the range
    };
    std::copy(firstBlocks.begin(), firstBlocks.end(), values.begin());
    writeBlock(*rb, values);
    rb->read(rb->getReadBuffer());

    // 512 samples over 128 pixels: a point every 4 samples; the natural bounds
    // (x 0..512, y -1..2) are fitted into the area
    const auto path = properties->createPath({0, 512}, bipolar, area, 0.0);
    EXPECT_EQ(path.getBounds(), area);

    // Maps natural path coordinates into the area: x shrinks by 128 / 512, and y is moved up by 1
    // and scaled by 50 / 3. The point (4, 0.5) becomes (1, 25).
    const auto toArea = [&](float x, float y)
    { return juce::Point<float>(x * 128.0f / 512.0f, (y + 1.0f) * 50.0f / 3.0f); };

    std::vector<juce::Point<float>> lines;
    int numMoves = 0;

    for (juce::Path::Iterator it(path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::lineTo)
            lines.push_back({it.x1, it.y1});
        else if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++numMoves;
    }

    // The 129 lines are one for each of the 128 blocks and a closing one at the end of the range.
    EXPECT_EQ(numMoves, 3);
    ASSERT_EQ(lines.size(), 129u);

    // Natural y is 1 minus the block's value, since y grows downwards: -0.6 gives 1.6, 0.5 gives
    // 0.5, -1 gives 2 and the clamped 3 gives 0. The fifth block is silent and lies on the start
    // level, 1.
    const std::vector<juce::Point<float>> expected = {toArea(0.0f, 1.6f), toArea(4.0f, 0.5f), toArea(8.0f, 2.0f),
                                                      toArea(12.0f, 0.0f), toArea(16.0f, 1.0f)};

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(lines[i].x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(lines[i].y, expected[i].y, 1e-3f) << i;
    }

    // back to the start level at the end of the range
    EXPECT_NEAR(lines.back().x, toArea(512.0f, 1.0f).x, 1e-3f);
    EXPECT_NEAR(lines.back().y, toArea(512.0f, 1.0f).y, 1e-3f);
}

// A refresh replaces the property object only if the announced index differs from the class index
// of the current one, here 42. A null ring must be accepted too.
TEST(SimpleRingBuffer, RefreshReplacesPropertiesOfAnotherIndex)
{
    SimpleRingBuffer::Ptr rb = ringOfLength(100, 3);
    const auto custom = rb->getPropertyObject();

    // the announced index is the current one's: nothing changes
    rb->setPropertyIndex(42);
    SimpleRingBuffer::refreshPropertyObject(rb.get());
    EXPECT_EQ(rb->getPropertyObject(), custom);

    // an index nobody creates objects for gives the default properties
    rb->setPropertyIndex(1234);
    SimpleRingBuffer::refreshPropertyObject(rb.get());
    ASSERT_NE(rb->getPropertyObject(), nullptr);
    EXPECT_NE(rb->getPropertyObject(), custom);
    EXPECT_EQ(rb->getPropertyObject()->getClassIndex(), 0);

    SimpleRingBuffer::refreshPropertyObject(nullptr);
}

// The factory is asked with the announced index and may return null for indexes it does not know.
// An object whose constructor sets a size passes that size on to the ring.
TEST(SimpleRingBuffer, RefreshAsksTheFactoryFirst)
{
    struct EightSamples : public AnySizeProperties
    {
        EightSamples()
        {
            setProperty("BufferLength", 8);
            setProperty("NumChannels", 1);
        }

        int getClassIndex() const override { return 77; }
    };

    SimpleRingBuffer::setPropertyObjectFactory([](int index, SimpleRingBuffer*) -> SimpleRingBuffer::PropertyObject*
                                               { return index == 77 ? new EightSamples() : nullptr; });

    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyIndex(77);
    SimpleRingBuffer::refreshPropertyObject(rb.get());
    // The factory is shared by all rings, so it is removed before the first ASSERT, which could
    // leave the test early and let the factory affect later tests.
    SimpleRingBuffer::setPropertyObjectFactory(nullptr);

    ASSERT_EQ(rb->getPropertyObject()->getClassIndex(), 77);
    ASSERT_EQ(rb->getWriteBuffer().getNumSamples(), 8);

    for (int i = 1; i <= 10; ++i)
        rb->write(static_cast<double>(i), 1);

    // The synchronous message makes the ring read into its own read buffer with no explicit call
    // to read. With 8 slots the result is in storage order, so 9 and 10 come before 3.
    rb->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    EXPECT_EQ(channel(rb->getReadBuffer(), 0), (std::vector<float>{9, 10, 3, 4, 5, 6, 7, 8}));
}

} // namespace
} // namespace runa
