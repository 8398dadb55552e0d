#include "modules/sampler/StreamingSamplerSound.h"
#include "tests/modules/sampler/StreamingTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

/** A stereo 16-bit WAV sound of distinct samples, with its samples. */
struct SoundFixture
{
    explicit SoundFixture(int length = 60000, int channels = 2)
        : folder("streaming-sound"), signal(test::makeStreamSignal(channels, length)),
          file(test::writeSampleFile(folder.dir, "a.wav", signal)), reference(test::readWholeFile(file)),
          sound(new StreamingSamplerSound(file.getFullPathName(), &pool))
    {
        sound->checkFileReference();
    }

    /** What fillSampleBuffer must give: the file from each listed position. */
    juce::AudioBuffer<float> expected(const std::vector<std::pair<int, int>>& spans) const
    {
        int total = 0;

        for (const auto& s : spans)
            total += s.second;

        juce::AudioBuffer<float> b(2, total);
        int at = 0;

        for (const auto& s : spans)
        {
            for (int c = 0; c < 2; ++c)
                b.copyFrom(c, at, reference, juce::jmin(c, reference.getNumChannels() - 1), s.first, s.second);

            at += s.second;
        }

        return b;
    }

    juce::AudioBuffer<float> fill(int count, int position, int releaseMode = 0)
    {
        rlac::RlacSampleBuffer b(true, 2, count);
        sound->increaseVoiceCount();
        sound->fillSampleBuffer(b, count, position, releaseMode);
        sound->decreaseVoiceCount();

        juce::AudioBuffer<float> out(2, count);

        for (int c = 0; c < 2; ++c)
            out.copyFrom(c, 0, b.getFloatBuffer(), c % b.getNumChannels(), 0, count);

        return out;
    }

    test::SampleFolder folder;
    StreamingSamplerSoundPool pool;
    juce::AudioBuffer<float> signal;
    juce::File file;
    juce::AudioBuffer<float> reference;
    StreamingSamplerSound::Ptr sound;
};

// Preload sizes: 2048 at least, preloadSize plus the start modulation, the
// whole sample when it is shorter, none for 0; a repeated size is no rebuild.
TEST(StreamingSamplerSound, PreloadSizes)
{
    SoundFixture f(20000);

    struct Case
    {
        int request, startModulation, internal;
        bool whole;
    };

    const Case cases[] = {
        {100, 0, 2048, false}, {3000, 500, 3500, false}, {19000, 2000, 20000, true}, {-1, 0, 20000, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.request);
        f.sound->setSampleStartModulation(c.startModulation);
        f.sound->setPreloadSize(c.request, true);
        EXPECT_EQ(f.sound->getInternalPreloadSize(), c.internal);
        EXPECT_EQ(f.sound->getPreloadBuffer().getNumSamples(), c.internal);
        EXPECT_EQ(f.sound->isEntireSampleLoaded(), c.whole);
        EXPECT_EQ(f.sound->getActualPreloadSize(), static_cast<juce::int64>(c.internal) * 2 * 4);

        const int n = juce::jmin(c.internal, 20000);
        EXPECT_EQ(test::countDifferences(f.expected({{0, n}}), f.fill(n, 0), 0, n), 0);
    }

    const auto* data = f.sound->getPreloadBuffer().getReadPointer(0);
    f.sound->setPreloadSize(-1, false);
    EXPECT_EQ(f.sound->getPreloadBuffer().getReadPointer(0), data) << "the whole sample is loaded already";

    f.sound->setPreloadSize(0, true);
    EXPECT_EQ(f.sound->getPreloadBuffer().getNumSamples(), 0);
    EXPECT_EQ(f.sound->getActualPreloadSize(), 0);

    // a sample shorter than the request is loaded whole
    SoundFixture shortOne(1000, 1);
    shortOne.sound->setPreloadSize(4096, true);
    EXPECT_EQ(shortOne.sound->getInternalPreloadSize(), 4096);
    EXPECT_TRUE(shortOne.sound->isEntireSampleLoaded());
}

TEST(StreamingSamplerSound, StatesNamesAndRefusals)
{
    SoundFixture f(5000);
    EXPECT_EQ(f.sound->getSampleStateAsText(), "Normal");

    StreamingSamplerSound missing(f.folder.dir.getChildFile("gone.wav").getFullPathName());
    missing.checkFileReference();
    missing.setPurged(true);
    EXPECT_EQ(missing.getSampleStateAsText(), "Purged+Missing");

    juce::String error;
    EXPECT_TRUE(missing.preloadSample(4096, error));
    EXPECT_EQ(missing.getActualPreloadSize(), 0);

    // a stereo sound takes stereo audio only
    juce::AudioBuffer<float> mono(1, 100);
    mono.clear();
    EXPECT_FALSE(f.sound->replaceAudioFile(mono));

    test::MonolithSet set(f.folder.dir, "Set", {test::makeStreamSignal(2, 3000)});
    StreamingSamplerSound none(set.info, 0, -1);
    EXPECT_TRUE(none.isMissing());
    EXPECT_EQ(none.getFileName(true), "");
    none.setPreloadSize(4096, true);
    EXPECT_EQ(none.getPreloadBuffer().getNumSamples(), 0);

    // closing while a voice streams keeps the readers
    f.sound->openFileHandles();
    f.sound->increaseVoiceCount();
    f.sound->closeFileHandles();
    EXPECT_TRUE(f.sound->isOpened());
    f.sound->decreaseVoiceCount();
    f.sound->decreaseVoiceCount();
    EXPECT_EQ(f.sound->getNumVoices(), 0) << "never below 0";
    f.sound->closeFileHandles();
    EXPECT_FALSE(f.sound->isOpened());
}

// Loop points are kept inside the range; a loop shorter than 8192 samples
// outside the preload is held in memory, a longer one streams; a fill of 3.5
// loop lengths from the loop start gives three loops and half of one.
TEST(StreamingSamplerSound, LoopsKeepTheirRangeAndWrap)
{
    SoundFixture f;
    f.sound->setSampleStart(1000);
    f.sound->setSampleEnd(50000);
    f.sound->setPreloadSize(4096, true);
    f.sound->setLoopStart(10);
    EXPECT_EQ(f.sound->getLoopStart(), 1000);
    f.sound->setLoopEnd(70000);
    EXPECT_EQ(f.sound->getLoopEnd(), 50000);
    f.sound->setLoopStart(30000);
    f.sound->setLoopEnd(20000);
    EXPECT_EQ(f.sound->getLoopEnd(), 30000) << "a loop end before the start collapses to it";

    struct Case
    {
        int start, length;
        bool small;
    };

    for (const auto& c : {Case{20000, 8191, true}, Case{20000, 8192, false}, Case{30000, 1000, true}})
    {
        SCOPED_TRACE(c.length);
        f.sound->setLoopEnabled(false);
        f.sound->setLoopStart(c.start);
        f.sound->setLoopEnd(c.start + c.length);
        f.sound->setLoopEnabled(true);
        EXPECT_EQ(f.sound->getSmallLoopBuffer() != nullptr, c.small);

        const int fromStart = c.start - 1000;
        const int n = c.length * 7 / 2;
        const auto got = f.fill(n, fromStart);
        const auto want =
            f.expected({{c.start, c.length}, {c.start, c.length}, {c.start, c.length}, {c.start, n - 3 * c.length}});
        EXPECT_EQ(test::countDifferences(want, got, 0, n), 0);
    }
}

// A monolith sample whose part file is missing, or that the index lacks, is
// empty; a read near the largest int still wraps into the loop, and one past
// the sample without a loop is silent.
TEST(StreamingSamplerSound, MissingSoundsAreEmptyAndFarReadsDoNotWrap)
{
    SoundFixture f;
    test::MonolithSet set(f.folder.dir, "Split", {test::makeStreamSignal(2, 3000)});
    auto map = set.map.createCopy();
    map.setProperty("MonolithSplitAmount", 2, nullptr);
    map.getChild(0).setProperty("MonolithSplitIndex", 1, nullptr);
    RlacMonolithInfo::Ptr info = new RlacMonolithInfo(juce::Array<juce::File>{set.file});
    info->fillMetadataInfo(map);

    for (const int index : {0, 7, -1})
    {
        SCOPED_TRACE(index);
        StreamingSamplerSound sound(info, 0, index);
        EXPECT_TRUE(sound.isMissing());
        EXPECT_EQ(sound.getSampleLength(), 0);
        EXPECT_FALSE(sound.hasEnoughSamplesForBlock(0));
    }

    const int far = std::numeric_limits<int>::max() - 100;
    f.sound->setPreloadSize(4096, true);
    f.sound->setLoopStart(20000);
    f.sound->setLoopEnd(21000);
    f.sound->setLoopEnabled(true);

    const int rem = (far - 20000) % 1000;
    const auto want = f.expected({{20000 + rem, 1000 - rem}, {20000, 512 - (1000 - rem)}});
    EXPECT_EQ(test::countDifferences(want, f.fill(512, far), 0, 512), 0);

    f.sound->setLoopEnabled(false);
    const auto past = f.fill(512, far);
    EXPECT_EQ(past.getMagnitude(0, 512), 0.0f);
}

// A fill while no voice holds the file and the sample is not wholly loaded
// writes nothing.
TEST(StreamingSamplerSound, AFillWithoutAVoiceWritesNothing)
{
    SoundFixture f;
    f.sound->setPreloadSize(4096, true);

    rlac::RlacSampleBuffer b(true, 2, 1000);
    juce::FloatVectorOperations::fill(b.getFloatBuffer().getWritePointer(0), 0.25f, 1000);
    f.sound->fillSampleBuffer(b, 1000, 5000, 0);
    EXPECT_EQ(b.getFloatBuffer().getSample(0, 500), 0.25f);
}

// The crossfade is shortened to the material before the loop start, and the
// loop end plays fade-out plus fade-in; with a release start the preload
// keeps the plain file, and the release reads the crossfade area from it.
TEST(StreamingSamplerSound, CrossfadesAndTheReleaseRead)
{
    SoundFixture f;
    f.sound->setPreloadSize(4096, true);
    f.sound->setLoopStart(300);
    f.sound->setLoopEnd(20300);
    f.sound->setLoopCrossfade(1000);
    f.sound->setLoopEnabled(true);

    const auto area = f.sound->getCrossfadeArea();
    EXPECT_EQ(area.getLength(), 300);
    EXPECT_EQ(area.getEnd(), 20300);
    ASSERT_NE(f.sound->getCrossfadeBuffer(), nullptr);

    const auto got = f.fill(300, area.getStart());

    for (int i : {0, 100, 299})
    {
        const float t = static_cast<float>(i) / 300.0f;
        const float want = f.reference.getSample(0, i) * t + f.reference.getSample(0, 20000 + i) * (1.0f - t);
        EXPECT_NEAR(got.getSample(0, i), want, 1e-6f) << i;
    }

    // the release leaves the loop and reads the file itself
    const auto release = f.fill(1000, 19500, 1);
    EXPECT_EQ(test::countDifferences(f.expected({{19500, 1000}}), release, 0, 1000), 0);

    // a loop inside the preload: loop copies follow, each ending in the crossfade
    SoundFixture g(20000);
    g.sound->setLoopStart(500);
    g.sound->setLoopEnd(1500);
    g.sound->setLoopCrossfade(200);
    g.sound->setLoopEnabled(true);
    g.sound->setPreloadSize(4096, true);
    const auto& pre = g.sound->getPreloadBuffer().getFloatBuffer();
    EXPECT_EQ(pre.getSample(0, 1600), g.reference.getSample(0, 600));
    EXPECT_EQ(pre.getSample(0, 1400), pre.getSample(0, 2400));

    g.sound->setReleaseStart(10000);
    EXPECT_EQ(pre.getNumSamples(), g.sound->getPreloadBuffer().getFloatBuffer().getNumSamples());
    const auto& plain = g.sound->getPreloadBuffer().getFloatBuffer();
    EXPECT_EQ(plain.getSample(0, 1600), g.reference.getSample(0, 1600)) << "no loop repetition";
    EXPECT_EQ(plain.getSample(0, 1400), g.reference.getSample(0, 1400)) << "no crossfade copy";
}

// Loop points past the sample's end (or past the end of its file, when the
// map claims a longer sample) are moved inside it before the crossfade is
// sized, so a claimed crossfade never allocates more than the file holds; a
// missing sound builds none.
TEST(StreamingSamplerSound, LoopPointsAndTheCrossfadeStayInsideTheSample)
{
    struct Case
    {
        const char* name;
        bool missing;
        int sampleEnd, loopStart, loopEnd, crossfade;
    };

    const Case cases[] = {
        {"loop start past the end", false, 3000, 100000, 2000, 100000},
        {"sample end past the file", false, 100000, 50000, 90000, 40000},
        {"missing file", true, 100000, 50000, 90000, 40000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundFixture f(3000);
        StreamingSamplerSound missing(f.folder.dir.getChildFile("gone.wav").getFullPathName());
        missing.checkFileReference();
        auto& sound = c.missing ? missing : *f.sound;

        sound.setSampleEnd(c.sampleEnd);
        sound.setLoopEnabled(true);
        sound.setLoopStart(c.loopStart);
        sound.setLoopEnd(c.loopEnd);
        sound.setLoopCrossfade(c.crossfade);
        sound.setPreloadSize(4096, true);

        const int end = c.missing ? c.sampleEnd : 3000;
        EXPECT_LE(sound.getLoopStart(), end);
        EXPECT_LE(sound.getLoopEnd(), end);
        EXPECT_LE(sound.getLoopStart(), sound.getLoopEnd());

        if (c.missing)
        {
            EXPECT_EQ(sound.getCrossfadeBuffer(), nullptr);
        }
        else if (auto* b = sound.getCrossfadeBuffer())
        {
            EXPECT_LE(b->getNumSamples(), 3000);
        }
    }

    // an unknown sample end learnt from the file at preload moves the loop too
    SoundFixture f(3000);
    f.sound->setSampleEnd(std::numeric_limits<int>::max());
    f.sound->setLoopStart(5000);
    f.sound->setLoopEnd(6000);
    f.sound->setPreloadSize(4096, true);
    EXPECT_EQ(f.sound->getSampleEnd(), 3000);
    EXPECT_LE(f.sound->getLoopStart(), f.sound->getLoopEnd());
    EXPECT_LE(f.sound->getLoopEnd(), 3000);
}

// No sample lies before the file's first: a start or end below 0 is 0. A
// start modulation as large as an int still asks for the whole sample.
TEST(StreamingSamplerSound, PositionsBelowTheFilesStartAndHugeModulations)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    SoundFixture f(3000);
    f.sound->setSampleStart(lowest);
    EXPECT_EQ(f.sound->getSampleStart(), 0);
    f.sound->setSampleStart(-5);
    EXPECT_EQ(f.sound->getSampleStart(), 0);

    SoundFixture g(3000);
    g.sound->setSampleEnd(lowest);
    EXPECT_EQ(g.sound->getSampleEnd(), 0);

    // a start past the end leaves an empty sample; its crossfade area still
    // ends where its loop does, forwards and reversed
    for (const bool reversed : {false, true})
    {
        SoundFixture e(3000);
        e.sound->setReversed(reversed);
        e.sound->setSampleStart(std::numeric_limits<int>::max());
        e.sound->setSampleEnd(0);
        e.sound->setLoopEnabled(true);
        e.sound->setLoopStart(std::numeric_limits<int>::max());
        e.sound->setLoopCrossfade(65536);
        const auto area = e.sound->getCrossfadeArea();
        EXPECT_EQ(area.getEnd(), e.sound->getLoopEnd(reversed)) << reversed;
        EXPECT_TRUE(area.isEmpty()) << reversed;
    }

    SoundFixture h(3000);
    h.sound->setSampleStartModulation(std::numeric_limits<int>::max());
    h.sound->setPreloadSize(4096, true);
    EXPECT_TRUE(h.sound->isEntireSampleLoaded());
    EXPECT_EQ(h.sound->getInternalPreloadSize(), 4096);
}

// Files that cannot be memory-mapped are read through the plain reader.
TEST(StreamingSamplerSound, UnmappedFormatsReadThroughThePlainReader)
{
    test::SampleFolder folder("streaming-ogg");
    const auto signal = test::makeStreamSignal(2, 20000);
    const auto file = test::writeSampleFile(folder.dir, "a.ogg", signal);
    const auto reference = test::readWholeFile(file);
    ASSERT_GT(reference.getNumSamples(), 10000);

    StreamingSamplerSound sound(file.getFullPathName());
    sound.checkFileReference();
    sound.setPreloadSize(2048, true);
    sound.increaseVoiceCount();

    rlac::RlacSampleBuffer b(true, 2, 4000);
    sound.fillSampleBuffer(b, 4000, 6000, 0);
    EXPECT_EQ(b.getFloatBuffer().getSample(1, 123), reference.getSample(1, 6123));
    EXPECT_GT(b.getFloatBuffer().getMagnitude(0, 4000), 0.1f);
    sound.decreaseVoiceCount();
}

} // namespace
} // namespace runa
