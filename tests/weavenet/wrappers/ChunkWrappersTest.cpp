/*
 * Tests the wrappers that change how a block reaches an inner object: cut into chunks, cut at
 * events, with another channel count, frame by frame, or at a higher sample rate. Each test fills
 * a TestBlock with a known ramp, sends it through a wrapper and reads what the inner object
 * recorded and what is left in the buffer. Inner logs its calls in growing vectors, while Smoother
 * keeps a fixed state and so also serves the allocation test. Wrappers that depend on rate, block
 * size or channel count are prepared before they process.
 */
#include "weavenet/wrappers/BlockSplitter.h"
#include "weavenet/wrappers/ChannelAdapter.h"
#include "weavenet/wrappers/EventSplitter.h"
#include "weavenet/wrappers/FrameProcessor.h"
#include "weavenet/wrappers/Oversample.h"
#include "weavenet/wrappers/Resampler.h"
#include "weavenet/wrappers/SwitchableBlockSize.h"

#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace weavenet
{
namespace
{

/** Records what reaches it: block lengths and channel counts, the events
    with their timestamps, frames; writes 1 into every channel it gets. */
struct Inner
{
    struct Call
    {
        int numSamples;
        // Copied during the call, because a splitter may shift the events' timestamps back as soon
        // as the chunk is done.
        std::vector<int> eventTimes;

        bool operator==(const Call& o) const { return numSamples == o.numSamples && eventTimes == o.eventTimes; }
    };

    void prepare(const PrepareSpecs& ps) { prepared = ps; }
    void reset() { ++numResets; }

    void process(ProcessData& d)
    {
        Call c{d.numSamples, {}};

        for (int i = 0; i < d.numEvents; ++i)
            c.eventTimes.push_back(d.events[i].getTimeStamp());

        calls.push_back(c);
        lastChannels = d.numChannels;

        if (writeOnes)
            for (int ch = 0; ch < d.numChannels; ++ch)
                juce::FloatVectorOperations::fill(d.data[ch], 1.0f, d.numSamples);
    }

    void processFrame(FrameData& f)
    {
        ++numFrames;
        lastChannels = f.numChannels;

        // Doubling makes it visible in the buffer whether the frame was written back.
        for (auto& s : f)
            s *= 2.0f;
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        // Stores how many blocks came before the event, so {1, 10} means that one block had been
        // processed when the event at 10 arrived.
        eventsSeen.push_back({static_cast<int>(calls.size()), e.getTimeStamp()});
    }

    std::vector<Call> calls;
    std::vector<std::pair<int, int>> eventsSeen; // (calls before it, timestamp)
    PrepareSpecs prepared;
    int numFrames = 0;
    int numResets = 0;
    int lastChannels = 0;
    // While this is off, process leaves the audio as it is.
    bool writeOnes = false;
};

struct TestBlock
{
    // Sample i holds (i + 1) * 0.001 in every channel, so a value tells its position: 0.017 is
    // sample 16.
    TestBlock(int c, int n) : buffer(c, n)
    {
        for (int ch = 0; ch < c; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample(ch, i, static_cast<float>(i + 1) * 0.001f);
    }

    // The result points into buffer and into the caller's events, so both must outlive it, and a
    // timestamp changed through it changes in the caller's vector.
    ProcessData data(std::vector<runa::RunaEvent>& events)
    {
        ProcessData d;
        // JUCE returns the channel pointers as a constant array, while the data member takes a
        // plain float**.
        d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
        d.numChannels = buffer.getNumChannels();
        d.numSamples = buffer.getNumSamples();
        d.events = events.empty() ? nullptr : events.data();
        d.numEvents = static_cast<int>(events.size());
        return d;
    }

    juce::AudioBuffer<float> buffer;
};

std::vector<runa::RunaEvent> notesAt(std::initializer_list<int> times)
{
    std::vector<runa::RunaEvent> v;

    for (auto t : times)
    {
        runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
        e.setTimeStamp(t);
        v.push_back(e);
    }

    return v;
}

TEST(BlockSplitter, CutsChunksOfNWithTheirEventsRelativeToTheChunk)
{
    // The single event at 70 falls into the second chunk of 64 and arrives there as 70 - 64 = 6. A
    // length of 130 leaves 130 - 128 = 2 samples for the last chunk, which is passed on short
    // rather than dropped or padded.
    struct Case
    {
        int numSamples;
        std::vector<Inner::Call> expected;
    };

    const Case cases[] = {
        {63, {{63, {70}}}}, // shorter than a chunk: one call, timestamps untouched
        {128, {{64, {}}, {64, {6}}}},
        {130, {{64, {}}, {64, {6}}, {2, {}}}},
        {300, {{64, {}}, {64, {6}}, {64, {}}, {64, {}}, {44, {}}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numSamples);
        wrap::block_splitter<64, Inner> w;
        TestBlock b(2, c.numSamples);
        auto events = notesAt({70});
        auto d = b.data(events);
        w.process(d);

        EXPECT_EQ(w.obj.calls, c.expected);
        EXPECT_EQ(events[0].getTimeStamp(), 70) << "shifted back after the chunk";
    }
}

TEST(BlockSplitter, HandsEachChunkItsOwnSamplesAndPassesUnknownSizes)
{
    // the inner object doubles frames; here a block inner copies chunk starts
    struct Starts
    {
        // Reads channel 1, so the test fails if only the first channel's pointer moves on with the
        // chunk.
        void process(ProcessData& d) { starts.push_back(d.data[1][0]); }
        void reset() {}
        void processFrame(FrameData&) {}
        void handleRunaEvent(runa::RunaEvent&) {}
        std::vector<float> starts;
    } s;

    TestBlock b(2, 40);
    std::vector<runa::RunaEvent> none;
    auto d = b.data(none);
    EXPECT_TRUE(wrap::splitBlock(16, s, d));
    // 40 samples in steps of 16 start at 0, 16 and 32, which hold 0.001, 0.017 and 0.033.
    EXPECT_EQ(s.starts, std::vector<float>({0.001f, 0.017f, 0.033f}));
    EXPECT_FALSE(wrap::splitBlock(100, s, d)) << "only powers of two from 8 to 512";
    // The refused size must not have called s, so the three starts from before remain.
    EXPECT_EQ(s.starts.size(), 3u);
}

TEST(EventSplitter, CutsAtEventsWithoutEmptyChunks)
{
    // Events arrive through handleRunaEvent with their original timestamps, so the blocks
    // themselves carry none. Events at 0 come before the one whole block, and two events at 10
    // share one cut: with another at 40, the lengths are 10, 40 - 10 = 30 and 64 - 40 = 24.
    struct Case
    {
        std::vector<int> times;
        // Positions in times, not timestamps. An ignored event is neither delivered nor a place to
        // cut: in the last case the one at 10 is skipped and the first chunk runs to 40.
        std::vector<int> ignored;
        std::vector<Inner::Call> expectedCalls;
        std::vector<std::pair<int, int>> expectedEvents;
    };

    const Case cases[] = {
        {{}, {}, {{64, {}}}, {}},
        {{0, 0}, {}, {{64, {}}}, {{0, 0}, {0, 0}}},
        {{10, 10, 40}, {}, {{10, {}}, {30, {}}, {24, {}}}, {{1, 10}, {1, 10}, {2, 40}}},
        {{10, 40}, {0}, {{40, {}}, {24, {}}}, {{1, 40}}},
    };

    for (const auto& c : cases)
    {
        wrap::event_splitter<Inner> w;
        TestBlock b(1, 64);
        std::vector<runa::RunaEvent> events;

        for (auto t : c.times)
            events.push_back(notesAt({t})[0]);

        for (auto i : c.ignored)
            events[static_cast<size_t>(i)].ignoreEvent(true);

        auto d = b.data(events);
        w.process(d);
        EXPECT_EQ(w.obj.calls, c.expectedCalls);
        EXPECT_EQ(w.obj.eventsSeen, c.expectedEvents);
    }
}

TEST(ChannelAdapter, GivesTheInnerObjectExactlyCChannels)
{
    wrap::channel_adapter<2, Inner> w;
    w.obj.writeOnes = true;
    // One channel comes in and the inner object needs two, so one scratch channel makes up the
    // difference.
    w.prepare({44100.0, 16, 1, nullptr});
    EXPECT_EQ(w.obj.prepared.numChannels, 2);
    EXPECT_EQ(w.getNumScratchChannels(), 1);

    // Measures the second channel as it arrives and then leaves 5.0 in it. If the scratch channel
    // were not cleared for each block, the second block would show a peak of 5.
    struct Peek
    {
        void process(ProcessData& d)
        {
            secondChannelPeak = juce::FloatVectorOperations::findMaximum(d.data[1], d.numSamples);
            juce::FloatVectorOperations::fill(d.data[1], 5.0f, d.numSamples);
        }
        void reset() {}
        // Starts at -1, so a process call that never happened cannot pass for silence.
        float secondChannelPeak = -1.0f;
    };

    wrap::channel_adapter<2, Peek> mono;
    mono.prepare({44100.0, 16, 1, nullptr});

    for (int block = 0; block < 2; ++block)
    {
        TestBlock b(1, 16);
        std::vector<runa::RunaEvent> none;
        auto d = b.data(none);
        mono.process(d);
        EXPECT_EQ(mono.obj.secondChannelPeak, 0.0f) << "silent again on block " << block;
    }

    // four channels: the inner object sees two, the others pass untouched
    w.prepare({44100.0, 16, 4, nullptr});
    EXPECT_EQ(w.getNumScratchChannels(), 0);
    TestBlock four(4, 16);
    std::vector<runa::RunaEvent> none;
    auto d = four.data(none);
    w.process(d);
    EXPECT_EQ(w.obj.lastChannels, 2);
    // Channel 1 was among the two the inner object filled with ones; channels 2 and 3 still hold
    // the ramp, 0.004 at sample 3 and 0.016 at sample 15.
    EXPECT_EQ(four.buffer.getSample(1, 3), 1.0f);
    EXPECT_EQ(four.buffer.getSample(2, 3), 0.004f);
    EXPECT_EQ(four.buffer.getSample(3, 15), 0.016f);
}

TEST(FrameProcessor, OneFramePerSampleForOneToEightChannels)
{
    // 9 is one more than processFrames handles: it must return false, call no frame and leave the
    // block as it was.
    for (int channels : {1, 5, 8, 9})
    {
        Inner inner;
        TestBlock b(channels, 10);
        auto events = notesAt({3});
        auto d = b.data(events);
        const bool processed = wrap::processFrames(inner, d);

        EXPECT_EQ(processed, channels <= 8) << channels;
        EXPECT_EQ(inner.numFrames, processed ? 10 : 0);
        EXPECT_TRUE(inner.eventsSeen.empty()) << "frames carry no events";

        if (processed)
        {
            EXPECT_EQ(inner.lastChannels, channels);
            // The last sample held 0.01 and comes back doubled, so the last channel of the last
            // frame was written back too.
            EXPECT_FLOAT_EQ(b.buffer.getSample(channels - 1, 9), 0.02f);
        }
        else
            EXPECT_FLOAT_EQ(b.buffer.getSample(8, 9), 0.01f);
    }
}

TEST(SwitchableBlockSize, RunsFramesOrChunksAndSkipsABlockWhileTheSizeChanges)
{
    wrap::switchable_block_size<Inner> w;
    TestBlock b(2, 128);
    std::vector<runa::RunaEvent> none;
    auto d = b.data(none);

    w.process(d);
    EXPECT_EQ(w.obj.calls.size(), 2u) << "64 by default";

    EXPECT_TRUE(w.setBlockSize(1));
    // The size is 1 already, so setting it again reports false.
    EXPECT_FALSE(w.setBlockSize(1));
    w.process(d);
    EXPECT_EQ(w.obj.numFrames, 128);

    // another thread holds the write lock: the block passes untouched
    std::atomic<bool> locked{false}, release{false};
    std::thread writer(
        [&]
        {
            runa::ReadWriteSpinLock::ScopedWriteLock sl(w.lock);
            locked = true;

            while (!release)
                std::this_thread::yield();
        });

    // Without this wait, process could run before the writer holds the lock, and the block would
    // be processed after all.
    while (!locked)
        std::this_thread::yield();

    // The writer lets go only after release is set below, so a process call that waited for the
    // lock would hang here. It has to give up at once, which keeps numFrames at 128.
    w.process(d);
    release = true;
    writer.join();
    EXPECT_EQ(w.obj.numFrames, 128);
}

/** The oversampler's inner object: a gain of 0.5 with a memory of the
    previous sample, so the result depends on the rate it runs at. */
struct Smoother
{
    void prepare(const PrepareSpecs& ps) { prepared = ps; }
    void reset() { std::fill(std::begin(last), std::end(last), 0.0f); }

    void process(ProcessData& d)
    {
        seenSamples = d.numSamples;
        seenEvents = d.numEvents > 0 ? d.events[0].getTimeStamp() : -1;

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
            {
                const float x = d.data[c][i];
                // last must keep the input, not the result, so x is read before the sample is
                // overwritten. After a reset, the inputs 1 and 0 give 0.5 * (1 + 0) = 0.5 and 0.5
                // * (0 + 1) = 0.5.
                d.data[c][i] = 0.5f * (x + last[c]);
                last[c] = x;
            }
    }

    void processFrame(FrameData&) {}
    void handleRunaEvent(runa::RunaEvent&) {}

    PrepareSpecs prepared;
    // Room for two channels; process indexes it by channel, so no block with more may reach it.
    float last[2] = {};
    int seenSamples = 0;
    int seenEvents = -1;
};

TEST(Oversample, RunsTheInnerObjectBetweenJuceUpAndDownSampling)
{
    wrap::oversample<4, Smoother> w;
    w.prepare({48000.0, 32, 2, nullptr});
    // 48000 * 4 = 192000 and 32 * 4 = 128: the inner object is prepared for the raised rate and
    // the longer block.
    EXPECT_EQ(w.obj.prepared.sampleRate, 192000.0);
    EXPECT_EQ(w.obj.prepared.blockSize, 128);

    // JUCE takes the channel count first and then the factor as a power of two, so the second 2
    // means 4 times, the same as oversample<4>.
    juce::dsp::Oversampling<float> reference(2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false,
                                             false);
    reference.initProcessing(32);
    Smoother inner;

    // Nothing is reset between the three blocks, so the state that the filters and the Smoother
    // carry over is compared as well.
    for (int block = 0; block < 3; ++block)
    {
        TestBlock a(2, 32), b(2, 32);
        auto events = notesAt({20});
        auto d = a.data(events);
        w.process(d);
        EXPECT_EQ(w.obj.seenSamples, 128);
        EXPECT_EQ(w.obj.seenEvents, 20) << "timestamps are not scaled";

        juce::dsp::AudioBlock<float> outer(b.buffer);
        auto up = reference.processSamplesUp(outer);
        float* ptrs[2] = {up.getChannelPointer(0), up.getChannelPointer(1)};
        ProcessData inside;
        inside.data = ptrs;
        inside.numChannels = 2;
        inside.numSamples = 128;
        inner.process(inside);
        reference.processSamplesDown(outer);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ(a.buffer.getSample(c, i), b.buffer.getSample(c, i)) << block << " " << c << " " << i;
    }
}

TEST(Oversample, RefusesPolyphonyAndLeavesForeignBlocksUntouched)
{
    wrap::oversample<2, Smoother> w;
    runa::PolyHandler voices(true);
    // An enabled voice handler makes prepare throw, and the failed call must leave no oversampler
    // behind.
    EXPECT_THROW(w.prepare({44100.0, 64, 2, &voices}), Error);
    EXPECT_FALSE(w.hasOversampler());

    w.prepare({44100.0, 64, 2, nullptr});
    ASSERT_TRUE(w.hasOversampler());

    // longer than prepared, or more channels: passed through
    for (auto [channels, samples] : {std::pair<int, int>{2, 65}, {3, 16}})
    {
        TestBlock b(channels, samples);
        std::vector<runa::RunaEvent> none;
        auto d = b.data(none);
        // Cleared before each pass, so a 0 afterwards proves that the inner process was not
        // called.
        w.obj.seenSamples = 0;
        w.process(d);
        EXPECT_EQ(w.obj.seenSamples, 0);
        EXPECT_FLOAT_EQ(b.buffer.getSample(0, 9), 0.01f);
    }

    wrap::oversample<-1, Smoother> variable;
    EXPECT_EQ(variable.getFactor(), 1);
    variable.prepare({44100.0, 64, 1, nullptr});
    // The index is an exponent: 3 gives a factor of 8, and the stored block size of 64 becomes 64
    // * 8 = 512. The index 9 further down is out of range and ends at 16.
    variable.setFactorIndex(3);
    EXPECT_EQ(variable.getFactor(), 8);
    EXPECT_EQ(variable.obj.prepared.blockSize, 512) << "prepared again with the stored specs";
    variable.setFactorIndex(9);
    EXPECT_EQ(variable.getFactor(), 16);
}

TEST(Resampler, AnInterpolationValueOutsideTheKindsIsClampedAndOneNotFiniteKeepsTheKind)
{
    using Type = wrap::switchable_interpolator::Type;
    const double inf = std::numeric_limits<double>::infinity();

    // The fraction is dropped, so 1.7 gives Linear just as 1.0 does. Huge finite values land on
    // the ends of the range, Cubic at the bottom and None at the top.
    const struct
    {
        double value;
        Type expected;
    } cases[] = {{1.7, Type::Linear}, {1.0e30, Type::None}, {-1.0e30, Type::Cubic},
                 {inf, Type::Linear}, {-inf, Type::Linear}, {std::numeric_limits<double>::quiet_NaN(), Type::Linear}};

    wrap::resampler<Inner> r;

    for (const auto& c : cases)
    {
        // Puts Linear in place before each case; a value that is not finite must leave exactly
        // this kind standing.
        r.setInterpolation(1.0);
        r.setInterpolation(c.value);
        EXPECT_EQ(r.type, c.expected) << c.value;
    }
}

TEST(ChunkWrappers, ProcessingAllocatesNothing)
{
    // Smoother has no containers to grow, so an allocation counted here would come from a wrapper.
    wrap::block_splitter<32, Smoother> splitter;
    wrap::event_splitter<Smoother> events;
    // The mono block gains its second channel in the adapter and is then run as frames of two.
    wrap::channel_adapter<2, wrap::frame_processor<2, Smoother>> frames;
    wrap::oversample<8, Smoother> oversampler;
    wrap::switchable_block_size<Smoother> switchable;

    frames.prepare({44100.0, 256, 1, nullptr});
    oversampler.prepare({44100.0, 256, 2, nullptr});

    TestBlock stereo(2, 256), mono(1, 256);
    auto notes = notesAt({5, 100});
    auto s = stereo.data(notes);
    auto m = mono.data(notes);

    // Created only after the wrappers are prepared and the blocks and events exist, so their
    // allocations are not counted.
    runa::test::ScopedAllocationCounter counter;
    splitter.process(s);
    events.process(s);
    frames.process(m);
    oversampler.process(s);
    switchable.process(s);
    EXPECT_EQ(counter.getNumAllocations(), 0);
}

} // namespace
} // namespace weavenet
