/*
 * Tests the nodes that play, scatter and record samples, and the ramp that follows the host tempo.
 * Sources are mostly ramps whose values tell which sample was read, so an output value can be
 * checked as a position. Nodes are prepared with a rate and given their data through a descriptor,
 * then fed stereo blocks that they overwrite in place or, for the recorder, pass through. Data,
 * blocks and tempo source are held by the tests and have to outlive the nodes that point to them.
 */
#include "weavenet/core/ClockRamp.h"
#include "weavenet/core/FilePlayer.h"
#include "weavenet/core/Granulator.h"
#include "weavenet/core/RandomSource.h"
#include "weavenet/core/Recorder.h"

#include "tests/AllocationCounting.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace weavenet
{
namespace core
{
namespace
{

PrepareSpecs specs(double rate, int block = 512, int channels = 2)
{
    PrepareSpecs ps;
    ps.sampleRate = rate;
    ps.blockSize = block;
    ps.numChannels = channels;
    return ps;
}

TEST(SampleReaderTest, LookupsClampOrWrapAndAnEmptyChannelReadsZero)
{
    float four[] = {1.0f, 2.0f, 3.0f, 4.0f};
    const kolt::block d(four, 4), empty;

    struct Normalised
    {
        float position;
        float expected;
    };

    // The position is scaled by the number of samples and then held at the last one: 0.375 * 4 =
    // 1.5 lies half-way between 2 and 3 and gives 2.5, while 1.0 would be index 4 and reads index
    // 3. NaN reads the first sample.
    for (const auto& c : {Normalised{0.0f, 1.0f}, Normalised{0.375f, 2.5f}, Normalised{1.0f, 4.0f},
                          Normalised{1.5f, 4.0f}, Normalised{-0.5f, 1.0f}, Normalised{std::nanf(""), 1.0f}})
    {
        EXPECT_FLOAT_EQ(SampleReader::readNormalised(d, c.position), c.expected) << c.position;
        EXPECT_EQ(SampleReader::readNormalised(empty, c.position), 0.0f) << c.position;
    }

    // A length of 0 loops the whole block, so 3.5 lies between the last value 4 and the first
    // value 1 and gives 2.5. With start 1 and length 2 the loop holds the values 2 and 3: position
    // 5 wraps to 1 + (5 - 1) % 2 = 1 and reads 2.
    struct Looped
    {
        double position;
        int start, length;
        float expected;
    };

    // past the end the next sample is the loop's first; a position no int
    // holds reads the nearest whole one, none (NaN) the first sample
    for (const auto& c :
         {Looped{3.5, 0, 0, 2.5f}, Looped{1.25, 0, 0, 2.25f}, Looped{2.5, 1, 2, 2.5f}, Looped{5.0, 1, 2, 2.0f},
          Looped{std::nan(""), 1, 2, 1.0f}, Looped{1.0e30, 1, 2, 3.0f}, Looped{-1.0e30, 1, 2, 1.0f}})
    {
        EXPECT_FLOAT_EQ(SampleReader::readLooped(d, c.position, c.start, c.length), c.expected) << c.position;
        EXPECT_EQ(SampleReader::readLooped(empty, c.position, c.start, c.length), 0.0f);
    }
}

/** An audio file holding a ramp of n samples (value i / n at sample i). */
struct RampFile
{
    RampFile(int n, double rate, int numChannels = 1)
    {
        juce::AudioSampleBuffer b(numChannels, n);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample(c, i, static_cast<float>(i) / static_cast<float>(n));

        file->loadBuffer(b, rate);
    }

    // Passes on a plain pointer to the file. The tests declare the RampFile before the node, so
    // the node is destroyed first.
    kolt::ExternalData descriptor() const { return kolt::ExternalData(file.get(), 0); }

    runa::MultiChannelAudioBuffer::Ptr file = new runa::MultiChannelAudioBuffer();
};

// The block d points into this object's own vectors. A copy would still point to the original, and
// resizing l or r would leave the pointers dangling.
struct Stereo
{
    explicit Stereo(int n, float value = 0.0f) : l(static_cast<size_t>(n), value), r(static_cast<size_t>(n), value)
    {
        d.data = pointers;
        d.numChannels = 2;
        d.numSamples = n;
    }

    std::vector<float> l, r;
    // Has to stay below l and r: members are initialised in the order of declaration, and this one
    // reads their data.
    float* pointers[2] = {l.data(), r.data()};
    ProcessData d;
};

TEST(CoreFilePlayer, StaticModePlaysOnceThenRepeatsTheLoop)
{
    RampFile f(300, 44100.0);
    f.file->setLoopRange({100, 200}, false);

    file_player<1> p;
    p.prepare(specs(44100.0));
    p.setExternalData(f.descriptor(), 0);
    p.setGate(1.0);

    Stereo s(450);
    p.process(s.d);

    for (int i = 0; i < 450; ++i)
    {
        // The first pass runs from 0 to the loop end at 200, then only 100 to 199 repeat. Sample
        // 200 gives 100 + 100 % 100 = 100, and sample 250 gives 150.
        const int index = i < 200 ? i : 100 + (i - 100) % 100;
        EXPECT_NEAR(s.l[static_cast<size_t>(i)], index / 300.0f, 1e-6) << i;
        EXPECT_EQ(s.r[static_cast<size_t>(i)], s.l[static_cast<size_t>(i)]) << "a mono file on both channels";
    }
}

TEST(CoreFilePlayer, SignalInReadsAtTheInputAndClearsWithoutData)
{
    RampFile f(300, 44100.0);
    file_player<1> p;
    p.prepare(specs(44100.0));
    p.setPlaybackMode(1.0);

    // No data has been set yet, so the input of 0.5 must be replaced by silence and not passed on.
    Stereo none(4, 0.5f);
    p.process(none.d);
    EXPECT_EQ(none.l[2], 0.0f);

    p.setExternalData(f.descriptor(), 0);
    // With 101 samples the input reaches exactly 1.0 at index 100. That scales to position 300,
    // past the end, and is held at 299.
    Stereo s(101);

    for (int i = 0; i <= 100; ++i)
        s.l[static_cast<size_t>(i)] = static_cast<float>(i) / 100.0f;

    p.process(s.d);
    EXPECT_NEAR(s.l[0], 0.0f, 1e-6);
    EXPECT_NEAR(s.l[50], 150.0f / 300.0f, 1e-6);
    EXPECT_NEAR(s.l[100], 299.0f / 300.0f, 1e-6) << "1 reads the last sample";
}

TEST(CoreFilePlayer, A48kFileAt96kAdvancesHalfASamplePerSample)
{
    RampFile f(1000, 48000.0);
    file_player<1> p;
    p.prepare(specs(96000.0));
    p.setExternalData(f.descriptor(), 0);
    p.setGate(1.0);
    // 48000 / 96000 = 0.5, so output sample 99 reads position 49.5, between two file samples.
    EXPECT_DOUBLE_EQ(p.sampleRateRatio, 0.5);

    Stereo s(100);
    p.process(s.d);

    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(s.l[static_cast<size_t>(i)], i * 0.5f / 1000.0f, 1e-6) << i;
}

TEST(CoreFilePlayer, MidiModePicksTheZoneAndTransposesFromItsRoot)
{
    using Item = runa::MultiChannelAudioBuffer::XYZItem;
    juce::Array<Item> items;

    // three zones over the keyboard, roots 48, 60 and 72, sample z holds z + 1
    for (int z = 0; z < 3; ++z)
    {
        Item i;
        // Neighbouring zones meet at 54 and 66. The notes tested lie well inside one zone each, so
        // the choice does not depend on how the borders are treated.
        i.keyRange = {42 + 12 * z, 54 + 12 * z};
        i.veloRange = {0, 128};
        i.root = 48.0 + 12 * z;
        i.rrGroup = 1;
        i.data = new runa::MultiChannelAudioBuffer::SampleReference(true, "zone" + juce::String(z));
        i.data->buffer.setSize(1, 64);
        i.data->buffer.clear();

        // A constant value per zone shows which zone plays, whatever the read position or
        // transposition.
        for (int k = 0; k < 64; ++k)
            i.data->buffer.setSample(0, k, static_cast<float>(z + 1));

        items.add(i);
    }

    runa::MultiChannelAudioBuffer::Ptr object = new runa::MultiChannelAudioBuffer();
    kolt::ExternalData d;
    d.dataType = kolt::ExternalData::DataType::AudioFile;
    d.isXYZ = true;
    d.numSamples = items.size();
    d.numChannels = 1;
    // Points into the array's storage, so items must not grow or go away while the player uses the
    // descriptor. For zones numSamples holds the number of items, not of audio samples.
    d.data = items.begin();
    d.obj = object.get();
    d.sampleRate = 44100.0;

    file_player<1> p;
    p.prepare(specs(44100.0));
    p.setExternalData(d, 0);
    p.setPlaybackMode(2.0);

    struct Case
    {
        int note;
        float value;
        double ratio;
    };

    // Note 60 is the root of its zone and plays at 1. Notes 50 and 74 lie two semitones above
    // roots 48 and 72, so both advance by 2^(2/12), about 1.122.
    for (const auto c :
         {Case{60, 2.0f, 1.0}, Case{50, 1.0f, std::pow(2.0, 2.0 / 12.0)}, Case{74, 3.0f, std::pow(2.0, 2.0 / 12.0)}})
    {
        runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(c.note), 100, 1);
        p.handleRunaEvent(on);
        Stereo s(8);
        p.process(s.d);
        EXPECT_EQ(s.l[3], c.value) << c.note;
        EXPECT_NEAR(p.states.get().uptimeDelta, c.ratio, 1e-9) << c.note;
    }

    // a note-off changes nothing
    runa::RunaEvent off(runa::RunaEvent::Type::NoteOff, 74, 0, 1);
    p.handleRunaEvent(off);
    EXPECT_GT(p.states.get().uptimeDelta, 0.0);
}

TEST(CoreGranulator, GrainsOfAThousandSampleFileStayInsideIt)
{
    // A fixed seed makes the grains the same on each run. It is set for all users of the random
    // source, so it is cleared at the end.
    RandomSource::setSeed(3);
    RampFile f(1000, 44100.0, 2);
    granulator g;
    g.prepare(specs(44100.0));
    g.setExternalData(f.descriptor(), 0);
    g.setGrainSize(80.0);
    g.setSpread(1.0);
    g.setDetune(1.0);
    g.setPosition(1.0);

    runa::RunaEvent note(runa::RunaEvent::Type::NoteOn, 64, 100, 1);
    g.handleRunaEvent(note);

    // Taken once, as the file's buffer is not replaced during the test. The windows are compared
    // with these addresses, which shows that they lie inside the file itself.
    const auto* begin0 = f.file->getBuffer().getReadPointer(0);
    const auto* begin1 = f.file->getBuffer().getReadPointer(1);
    int mostGrains = 0;
    Stereo s(100);

    for (int block = 0; block < 200; ++block)
    {
        g.process(s.d);
        mostGrains = juce::jmax(mostGrains, g.getNumActiveGrains());

        for (const auto& grain : g.grains)
        {
            if (grain.isFree())
                continue;

            EXPECT_GE(grain.windows[0].begin(), begin0);
            // The end is one past the last sample, so begin + 1000 is still inside.
            EXPECT_LE(grain.windows[0].end(), begin0 + 1000);
            EXPECT_GE(grain.windows[1].begin(), begin1);
            EXPECT_LE(grain.windows[1].end(), begin1 + 1000);
        }
    }

    // Without this the checks above could pass simply because no grain ever started.
    EXPECT_GT(mostGrains, 0);

    for (auto v : s.l)
        ASSERT_TRUE(std::isfinite(v));

    RandomSource::clearSeed();
}

TEST(CoreRecorder, RecordsFortyEightThousandFramesThenHandsThemToTheFile)
{
    runa::MultiChannelAudioBuffer::Ptr file = new runa::MultiChannelAudioBuffer();
    recorder r;
    r.setExternalData(kolt::ExternalData(file.get(), 0), 0);
    r.prepare(specs(48000.0, 512, 2));
    r.setRecordingLength(1000.0);
    // The new length takes effect when the pending work is handled: 1000 ms at 48000 Hz is 48000
    // frames.
    r.handlePendingWork();
    ASSERT_EQ(r.getBufferLength(), 48000);

    r.setState(1.0);
    Stereo s(512, 0.25f);
    int frames = 0;

    // 93 blocks make 47616 frames, so the recorder fills up 384 frames into block 94. The limit of
    // 60000 ends the loop if it never does.
    while (r.getState() == recorder::RecordingState::Recording && frames < 60000)
    {
        {
            // Lives only around process, so allocations made by the test itself are not counted.
            runa::test::ScopedAllocationCounter counter;
            r.process(s.d);
            EXPECT_EQ(counter.getNumAllocations(), 0);
        }

        frames += 512;
    }

    EXPECT_EQ(r.getState(), recorder::RecordingState::Full);
    EXPECT_EQ(s.l[0], 0.25f) << "the input passes";

    // With the updater gone, the handover to the file is left to the direct call below.
    r.updater = nullptr;
    r.handlePendingWork();
    EXPECT_EQ(r.getState(), recorder::RecordingState::Idle);
    EXPECT_EQ(file->getBuffer().getNumSamples(), 48000);
    // The last frame of the second channel shows that the final, partly used block was written to
    // its end.
    EXPECT_EQ(file->getBuffer().getSample(1, 47999), 0.25f);
}

/** A tempo source the clock ramp joins through the voice handler. */
struct TempoHost
{
    // Links three members by address: the specs point to the handler and the handler to the
    // syncer. The object must therefore stay where it is and outlive the ramp.
    TempoHost()
    {
        handler.setTempoSyncer(&syncer);
        ps = specs(44100.0);
        ps.polyHandler = &handler;
    }

    kolt::Types::DllBoundaryTempoSyncer syncer;
    runa::PolyHandler handler;
    PrepareSpecs ps;
};

TEST(CoreClockRamp, OneRampPerBarAt120BpmAlsoAfterARateChange)
{
    TempoHost host;
    host.syncer.tempoChanged(120.0);
    host.syncer.onTransportChange(true, 0.0);

    clock_ramp<1, 1> c;
    c.setTempo(0.0);
    c.prepare(host.ps);
    EXPECT_EQ(host.syncer.getNumItems(), 1);

    for (const double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE(rate);
        auto ps = host.ps;
        ps.sampleRate = rate;
        c.prepare(ps);
        // Puts the ramp back to the start of a bar, so the second rate does not go on from the
        // half bar of the first.
        host.syncer.onResync(0.0);

        // a bar at 120 BPM lasts two seconds
        const int bar = static_cast<int>(rate * 2.0);
        float last = 0.0f;

        // Half a bar is one second, or 44100 frames at the first rate, and should bring the ramp
        // to 0.5.
        for (int i = 0; i < bar / 2; ++i)
        {
            std::array<float, 1> f{0.0f};
            c.processFrame(f);
            last = c.currentValue;
        }

        EXPECT_NEAR(last, 0.5f, 1e-3);
    }

    EXPECT_EQ(host.syncer.getNumItems(), 1) << "a later prepare does not register again";
}

TEST(CoreClockRamp, LeavesTheTempoSourceWhenDestroyed)
{
    // The host is outside the inner block, so the syncer is still there when the ramp signs off in
    // its destructor.
    TempoHost host;
    {
        clock_ramp<1, 1> c;
        c.prepare(host.ps);
        EXPECT_EQ(host.syncer.getNumItems(), 1);
    }
    EXPECT_EQ(host.syncer.getNumItems(), 0);
}

} // namespace
} // namespace core
} // namespace weavenet
