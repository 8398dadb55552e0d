/*
 * Exercises the audio buffer from the reference text to the samples DSP reads: a text goes to the
 * data provider or, with an XYZ prefix, to a registered XYZ provider, and the result sets the
 * range, loop, sample rate and listener calls. Most tests use in-memory providers whose sample
 * values equal their position, so that a wrong offset shows up at once; others read real files.
 * The remaining tests cover undo, channel views that outlive a change, and loading while another
 * thread delivers updates. A text that is already loaded isn't loaded again, which is why several
 * tests empty the buffer between rounds.
 */
#include "ui/data/MultiChannelAudioBuffer.h"

#include "tests/CraftedAudioFiles.h"
#include "tests/TemporaryFolder.h"
#include "tests/ui/data/UpdateBusRace.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>

namespace runa
{
namespace
{

using SampleReference = MultiChannelAudioBuffer::SampleReference;
using Range = juce::Range<int>;

/** "stereo:<n>" gives two channels of n samples (channel 0 counts up, channel
    1 down), "loop:<n>" the same with the loop range (10, 20); "missing" gives
    nothing and "broken" a failed reference. */
struct MemoryProvider : public MultiChannelAudioBuffer::DataProvider
{
    SampleReference::Ptr loadFile(const juce::String& ref) override
    {
        // Counted before the outcome is known, so that failed attempts show up as well.
        ++loads[ref];

        if (ref == "missing")
            return nullptr;

        if (ref == "broken")
            return new SampleReference(false, ref);

        // The number after the colon is the length: "stereo:1000" gives 1000.
        const auto n = ref.fromFirstOccurrenceOf(":", false, false).getIntValue();
        SampleReference::Ptr s = new SampleReference(true, ref);
        s->buffer.setSize(2, n);

        for (int i = 0; i < n; ++i)
        {
            s->buffer.setSample(0, i, static_cast<float>(i));
            s->buffer.setSample(1, i, -static_cast<float>(i));
        }

        s->sampleRate = 48000.0;

        // The range is set whatever the length, so "loop:15" hands over a loop that ends behind
        // its audio.
        if (ref.startsWith("loop"))
            s->loopRange = {10, 20};

        return s;
    }

    juce::File parseFileReference(const juce::String&) const override { return {}; }

    std::map<juce::String, int> loads;
};

/** "{XYZ::TestList}" followed by comma-separated sample names; a "!" throws
    while parsing. */
struct ListProvider : public MultiChannelAudioBuffer::XYZProviderBase
{
    ListProvider(MultiChannelAudioBuffer::XYZPool::Ptr pool, MultiChannelAudioBuffer::DataProvider::Ptr l)
        : XYZProviderBase(pool), loader(l)
    {
    }

    juce::Identifier getId() const override { return "TestList"; }

    // Items are added one by one while parsing, so the ones before a "!" are already in the
    // caller's array when the exception leaves this method.
    bool parse(const juce::String& ref, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override
    {
        // Cuts off the "{XYZ::TestList}" prefix so that only the names are split.
        const auto names = juce::StringArray::fromTokens(ref.substring(getWildcard().length()), ",", "");

        for (const auto& n : names)
        {
            if (n == "!")
                throw juce::String("! not found");

            MultiChannelAudioBuffer::XYZItem item;
            // Goes through the base class, which looks in the shared pool before it asks the
            // loader; the load counts in the tests rely on that.
            item.data = loadSample(n);
            items.add(item);
        }

        return !names.isEmpty();
    }

    MultiChannelAudioBuffer::DataProvider::Ptr getDataProvider() override { return loader; }

    MultiChannelAudioBuffer::DataProvider::Ptr loader;
};

// Counts both kinds of notification separately: a load or a new used range counts as loaded, a
// changed loop as modified.
struct BufferRecorder : public MultiChannelAudioBuffer::Listener
{
    void bufferWasLoaded() override { ++loaded; }
    void bufferWasModified() override { ++modified; }

    int loaded = 0;
    int modified = 0;
};

struct AudioBufferFixture : public ::testing::Test
{
    AudioBufferFixture()
    {
        provider = new MemoryProvider();
        b = new MultiChannelAudioBuffer();
        b->setProvider(provider.get());
        b->addListener(&recorder);
    }

    // The recorder is declared after the buffer and so destroyed before it; it has to be
    // unregistered while both still exist.
    ~AudioBufferFixture() override { b->removeListener(&recorder); }

    void registerListProvider()
    {
        // The local copies let the creator capture counted references by value, so the pool and
        // the loader live as long as the registration does.
        auto pool = xyzPool;
        auto loader = provider;
        b->registerXYZProvider("TestList", [pool, loader]() { return new ListProvider(pool, loader.get()); });
    }

    juce::ReferenceCountedObjectPtr<MemoryProvider> provider;
    MultiChannelAudioBuffer::XYZPool::Ptr xyzPool = new MultiChannelAudioBuffer::XYZPool();
    MultiChannelAudioBuffer::Ptr b;
    BufferRecorder recorder;
};

TEST_F(AudioBufferFixture, LoadingTheSameTextTwiceLoadsOnce)
{
    EXPECT_TRUE(b->fromBase64String("stereo:1000"));
    // False here means that nothing had to be loaded, not that something failed.
    EXPECT_FALSE(b->fromBase64String("stereo:1000"));
    EXPECT_EQ(provider->loads["stereo:1000"], 1);
    EXPECT_EQ(recorder.loaded, 1);

    EXPECT_EQ(b->toBase64String(), "stereo:1000");
    EXPECT_EQ(b->getCurrentRange(), Range(0, 1000));
    EXPECT_EQ(b->getTotalRange(), Range(0, 1000));
    EXPECT_EQ(b->getBuffer().getNumChannels(), 2);
    EXPECT_EQ(b->getBuffer().getNumSamples(), 1000);
    EXPECT_DOUBLE_EQ(b->getSampleRate(), 48000.0);
    EXPECT_TRUE(b->hasContent());
    EXPECT_FALSE(b->isEmpty());
}

TEST_F(AudioBufferFixture, RangesAreClampedIntoTheLoadedAudio)
{
    struct Case
    {
        Range requested;
        Range expected;
    };

    // A juce::Range never ends before it starts, so {200, 100} is already the empty range at 200
    // when it arrives. The second case is cut to the audio on both sides; the others fit and stay
    // as they are.
    const Case cases[] = {
        {{200, 100}, {200, 200}},
        {{-50, 5000}, {0, 1000}},
        {{100, 900}, {100, 900}},
        {{990, 995}, {990, 995}},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(b->fromBase64String("stereo:1000"));
        // Starts from a range none of the cases ends up with, so that each request is a real
        // change and sends exactly one notification.
        b->setRange({0, 10});
        recorder.loaded = 0;

        b->setRange(c.requested);
        EXPECT_EQ(b->getCurrentRange(), c.expected);
        EXPECT_EQ(recorder.loaded, 1);

        const auto& ranged = b->getBuffer();
        EXPECT_EQ(ranged.getNumSamples(), c.expected.getLength());

        if (ranged.getNumSamples() > 0)
        {
            EXPECT_FLOAT_EQ(ranged.getSample(0, 0), static_cast<float>(c.expected.getStart()));
            // Channel 1 holds the negated position, so its last sample is -(end - 1): for 100..900
            // that is -899.
            EXPECT_FLOAT_EQ(ranged.getSample(1, ranged.getNumSamples() - 1), 1.0f - c.expected.getEnd());
        }

        // the same range again changes nothing
        b->setRange(c.requested);
        EXPECT_EQ(recorder.loaded, 1);
        // Empties the buffer, or the next round's identical text would be skipped and return
        // false.
        b->fromBase64String({});
    }
}

TEST_F(AudioBufferFixture, LoopRangeIsKeptInsideTheUsedRange)
{
    ASSERT_TRUE(b->fromBase64String("stereo:1000"));
    b->setRange({100, 900});

    // Cut to the used range, 50..2000 becomes 100..900. With true, the loop is read relative to
    // the start of the used range, so 100 is subtracted from both ends.
    b->setLoopRange({50, 2000}, true);
    EXPECT_EQ(b->getLoopRange(false), Range(100, 900));
    EXPECT_EQ(b->getLoopRange(true), Range(0, 800));
    EXPECT_EQ(recorder.modified, 1);

    // An empty loop leaves the whole used range as the loop and sends no further modification.
    b->setLoopRange({300, 300}, false);
    EXPECT_EQ(b->getLoopRange(false), Range(100, 900));
    EXPECT_EQ(recorder.modified, 1);

    b->setLoopRange({200, 400}, false);
    EXPECT_EQ(b->getLoopRange(true), Range(100, 300));

    // a smaller used range clamps the loop when it is read
    b->setRange({100, 300});
    // The stored loop is still 200..400; its part inside 100..300 is 200..300. Inside 100..150
    // nothing of it is left, so the whole used range is returned instead.
    EXPECT_EQ(b->getLoopRange(false), Range(200, 300));
    b->setRange({100, 150});
    EXPECT_EQ(b->getLoopRange(false), Range(100, 150));
}

TEST_F(AudioBufferFixture, LoadedLoopRangeIsClampedToTheAudio)
{
    ASSERT_TRUE(b->fromBase64String("loop:15"));
    EXPECT_EQ(b->getLoopRange(false), Range(10, 15));
}

TEST_F(AudioBufferFixture, FailedLoadsEmptyTheBufferButKeepTheReference)
{
    // A null reference and a reference with a failed result have to end in the same state.
    for (const char* text : {"missing", "broken"})
    {
        ASSERT_TRUE(b->fromBase64String("stereo:100"));
        recorder.loaded = 0;

        EXPECT_FALSE(b->fromBase64String(text)) << text;
        EXPECT_EQ(b->toBase64String(), text);
        EXPECT_TRUE(b->isEmpty()) << text;
        EXPECT_EQ(b->getBuffer().getNumSamples(), 0) << text;
        EXPECT_EQ(b->getCurrentRange(), Range()) << text;
        // The rate of the audio loaded before survives the failure.
        EXPECT_DOUBLE_EQ(b->getSampleRate(), 48000.0) << text;
        // Listeners are told although the call returns false, because the content did change: it's
        // empty now.
        EXPECT_EQ(recorder.loaded, 1) << text;
    }

    // Without a provider the text can't be resolved, yet it is stored like any other failed
    // reference.
    MultiChannelAudioBuffer withoutProvider;
    EXPECT_FALSE(withoutProvider.fromBase64String("stereo:100"));
    EXPECT_EQ(withoutProvider.toBase64String(), "stereo:100");
}

// files read outside the pool get the pool's checks: before, the WAV asked
// for 8.6 GB and the AIFF stopped the process dividing by its frame size
TEST(MultiChannelAudioBuffer, AbsoluteFilesOnlyLoadWhatTheirBytesHold)
{
    struct FileProvider : public MultiChannelAudioBuffer::DataProvider
    {
        FileProvider() { formatManager.registerBasicFormats(); }
        SampleReference::Ptr loadFile(const juce::String&) override { return nullptr; }
        juce::File parseFileReference(const juce::String&) const override { return {}; }
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool loads;
    };

    // The second file's header claims far more audio than the file holds. It still loads, but only
    // with the samples that are there; the AIFF without a sample size has to be refused.
    const Case cases[] = {
        {"x.wav", test::crafted_audio::wav(2, 100), true},
        {"huge.wav", test::crafted_audio::wavClaimingGigabytes(), true},
        {"zero-bits.aiff", test::crafted_audio::aiffWithoutSampleSize(), false},
    };

    const auto folder = test::uniqueTempFolder("absolute-audio");
    folder.createDirectory();
    const juce::ReferenceCountedObjectPtr<FileProvider> provider(new FileProvider());

    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile(c.name);
        f.replaceWithData(c.bytes.getData(), c.bytes.getSize());
        const auto s = provider->loadAbsoluteFile(f, c.name);

        EXPECT_EQ(s->result.wasOk(), c.loads) << c.name;
        // Counts two bytes for each decoded sample, so a buffer sized after the header instead of
        // the actual bytes would break the limit.
        EXPECT_LE(static_cast<size_t>(s->buffer.getNumSamples() * s->buffer.getNumChannels() * 2), c.bytes.getSize())
            << c.name;
    }

    folder.deleteRecursively();
}

TEST_F(AudioBufferFixture, XYZTextsGoToTheirProvider)
{
    registerListProvider();

    // The XYZ audio is read through its items, and the first sample belongs to the first name in
    // the list.
    EXPECT_TRUE(b->fromBase64String("{XYZ::TestList}stereo:10,stereo:20"));
    EXPECT_TRUE(b->isXYZ());
    EXPECT_EQ(b->getCurrentXYZId(), juce::Identifier("TestList"));
    ASSERT_EQ(b->getXYZItems().size(), 2);
    EXPECT_EQ(b->getFirstXYZSample()->buffer.getNumSamples(), 10);
    EXPECT_EQ(recorder.loaded, 1);

    // the second list finds its samples in the pool
    EXPECT_TRUE(b->fromBase64String("{XYZ::TestList}stereo:20,stereo:10"));
    // Still one load each, although both names were used twice.
    EXPECT_EQ(provider->loads["stereo:10"], 1);
    EXPECT_EQ(provider->loads["stereo:20"], 1);
    EXPECT_EQ(xyzPool->getNumSamples(), 2);

    // an empty text clears the items but keeps the provider
    recorder.loaded = 0;
    // With a provider chosen, an empty text counts as a successful load of no items and is
    // announced as one.
    EXPECT_TRUE(b->fromBase64String(""));
    EXPECT_TRUE(b->getXYZItems().isEmpty());
    EXPECT_TRUE(b->isXYZ());
    EXPECT_EQ(recorder.loaded, 1);

    // a failing parse keeps what came before the error and sends nothing
    recorder.loaded = 0;
    EXPECT_FALSE(b->fromBase64String("{XYZ::TestList}stereo:10,!,stereo:20"));
    // Only "stereo:10" stands before the error; the name after it is never reached.
    EXPECT_EQ(b->getXYZItems().size(), 1);
    EXPECT_EQ(recorder.loaded, 0);

    // An unknown id fails and also ends the XYZ mode, so the earlier provider doesn't stay active.
    EXPECT_FALSE(b->fromBase64String("{XYZ::Nobody}stereo:10"));
    EXPECT_FALSE(b->isXYZ());

    // a plain text drops the provider
    EXPECT_TRUE(b->fromBase64String("{XYZ::TestList}stereo:10"));
    EXPECT_TRUE(b->fromBase64String("stereo:30"));
    EXPECT_FALSE(b->isXYZ());
    EXPECT_EQ(b->getBuffer().getNumSamples(), 30);
}

// Sample maps restored on one thread while the bus delivers on another to a
// host that takes the data lock: the content change goes out after the lock
// is released, a failed parse still sends nothing.
TEST_F(AudioBufferFixture, XYZItemsRestoredWhileTheUpdateBusDelivers)
{
    registerListProvider();
    // Stands for a host that takes the data lock when it is notified; a change sent while that
    // lock is still held could block both threads.
    test::WriteLockingListener host(*b);

    // Each text differs from the one before it, also when the list starts over, so none of the
    // calls is skipped as already loaded.
    const juce::String texts[] = {"{XYZ::TestList}stereo:10", "{XYZ::TestList}stereo:20,stereo:30", "",
                                  "{XYZ::TestList}stereo:10,!"};
    const int numTexts = static_cast<int>(std::size(texts));
    const int numChanges = 2000;

    const auto numDeliveries = test::runWhileTheBusDelivers(
        numChanges, [&](int i) { b->fromBase64String(texts[i % numTexts]); }, test::indexChangeDelivery(*b));

    EXPECT_GT(numDeliveries, 0);
    // One text in four fails and sends nothing: 2000 changes less 500 failures leave 1500
    // notifications.
    EXPECT_EQ(host.numContentChanges.load(), numChanges - numChanges / numTexts);

    // the last text failed after its first sample
    ASSERT_EQ(b->getXYZItems().size(), 1);
    EXPECT_EQ(b->getFirstXYZSample()->buffer.getNumSamples(), 10);
}

TEST_F(AudioBufferFixture, DisabledProvidersAreNotOffered)
{
    registerListProvider();
    b->registerXYZProvider("Other", []() { return nullptr; });
    // Registering an id a second time doesn't list it twice, and the order of first registration
    // is kept.
    b->registerXYZProvider("TestList", []() { return nullptr; });

    EXPECT_EQ(b->getAvailableXYZProviders(), (juce::Array<juce::Identifier>{"TestList", "Other"}));

    b->setDisabledXYZProviders({"TestList"});
    EXPECT_EQ(b->getAvailableXYZProviders(), juce::Array<juce::Identifier>{"Other"});
    // Disabling hides the id and also makes texts that name it fail, just like an unknown id.
    EXPECT_FALSE(b->fromBase64String("{XYZ::TestList}stereo:10"));
    EXPECT_FALSE(b->isXYZ());
    EXPECT_TRUE(b->getXYZItems().isEmpty());

    // "Single Sample" means no provider
    b->setXYZProvider("Single Sample");
    EXPECT_FALSE(b->isXYZ());
}

TEST(MultiChannelAudioBuffer, ProviderIdsComeFromThePrefix)
{
    // The id is what stands between "{XYZ::" and the next closing brace. Later colons, backslashes
    // or wildcards don't matter; a missing brace or another prefix gives an empty id.
    const std::pair<const char*, const char*> cases[] = {
        {"{XYZ::SampleMap}{PROJECT_FOLDER}map", "SampleMap"},
        {"{XYZ::SFZ}C:\\Samples\\piano.sfz", "SFZ"},
        {"{XYZ::SFZ}/home/user/a:b.sfz", "SFZ"},
        {"{XYZ::}", ""},
        {"{XYZ::SampleMap", ""},
        {"{PROJECT_FOLDER}file.wav", ""},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(MultiChannelAudioBuffer::XYZProviderBase::getIdFromReference(c.first).toString(),
                  juce::String(c.second))
            << c.first;
    }
}

TEST_F(AudioBufferFixture, UndoReloadsThePreviousReference)
{
    juce::UndoManager um;
    b->setUndoManager(&um);
    b->setLoadWithUndo(true);

    // Each load gets its own transaction; without it the undo manager would put both into one
    // step.
    um.beginNewTransaction();
    EXPECT_TRUE(b->fromBase64String("stereo:100"));
    um.beginNewTransaction();
    EXPECT_TRUE(b->fromBase64String("stereo:200"));
    EXPECT_EQ(b->getBuffer().getNumSamples(), 200);

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(b->toBase64String(), "stereo:100");
    EXPECT_EQ(b->getBuffer().getNumSamples(), 100);
    // Undoing must not leave the option switched off, or later loads would no longer be recorded.
    EXPECT_TRUE(b->isLoadWithUndo());

    ASSERT_TRUE(um.redo());
    EXPECT_EQ(b->toBase64String(), "stereo:200");
    EXPECT_EQ(b->getBuffer().getNumSamples(), 200);

    // undoing reloads without recording a new step
    ASSERT_TRUE(um.undo());
    // From "stereo:200" the two undos lead over "stereo:100" to the empty start. If the reloads
    // recorded steps of their own, there would still be something to undo.
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(b->toBase64String(), "");
    EXPECT_FALSE(um.canUndo());
}

TEST_F(AudioBufferFixture, UndoAcrossAudioInMemoryKeepsThatAudio)
{
    juce::UndoManager um;
    b->setUndoManager(&um);
    b->setLoadWithUndo(true);

    // This audio has no file behind it and the provider can't load it again, so undo has to bring
    // back the samples themselves, along with their rate.
    juce::AudioSampleBuffer audio(1, 64);
    audio.clear();
    audio.setSample(0, 5, 0.5f);
    b->loadBuffer(audio, 22050.0);

    um.beginNewTransaction();
    ASSERT_TRUE(b->fromBase64String("stereo:100"));
    ASSERT_TRUE(um.undo());

    EXPECT_EQ(b->toBase64String(), MultiChannelAudioBuffer::InternalReference);
    ASSERT_EQ(b->getBuffer().getNumSamples(), 64);
    EXPECT_FLOAT_EQ(b->getBuffer().getSample(0, 5), 0.5f);
    EXPECT_DOUBLE_EQ(b->getSampleRate(), 22050.0);

    ASSERT_TRUE(um.redo());
    EXPECT_EQ(b->getBuffer().getNumSamples(), 100);
}

TEST_F(AudioBufferFixture, FailedLoadsAreRetriedAndReportedWithUndo)
{
    for (const auto* ref : {"broken", "missing"})
    {
        EXPECT_FALSE(b->fromBase64String(ref));
        EXPECT_FALSE(b->fromBase64String(ref));
        // Two calls with the same text load twice: a failed text isn't taken as already loaded, so
        // a file that turns up later can still be found.
        EXPECT_EQ(provider->loads[ref], 2) << ref;
        EXPECT_EQ(b->toBase64String(), ref) << "the reference is kept";
    }

    // once it loads, the same text is not loaded again
    EXPECT_TRUE(b->fromBase64String("stereo:10"));
    EXPECT_FALSE(b->fromBase64String("stereo:10"));
    EXPECT_EQ(provider->loads["stereo:10"], 1);

    juce::UndoManager um;
    b->setUndoManager(&um);
    b->setLoadWithUndo(true);
    um.beginNewTransaction();
    EXPECT_FALSE(b->fromBase64String("broken")) << "the load's own result";
    // The failed load is a step of its own, since the reference text did change.
    EXPECT_TRUE(um.canUndo());
    um.beginNewTransaction();
    EXPECT_TRUE(b->fromBase64String("stereo:20"));

    ASSERT_TRUE(um.undo());
    // The first undo returns to "broken" and fails to load again; the second must still get past
    // it to the working sample.
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(b->toBase64String(), "stereo:10");
    EXPECT_EQ(b->getBuffer().getNumSamples(), 10);
}

TEST_F(AudioBufferFixture, AudioHandedOverInMemory)
{
    juce::AudioSampleBuffer audio(1, 64);
    audio.clear();
    audio.setSample(0, 5, 0.5f);

    b->loadBuffer(audio, 22050.0);
    EXPECT_EQ(b->toBase64String(), MultiChannelAudioBuffer::InternalReference);
    EXPECT_EQ(b->getCurrentRange(), Range(0, 64));
    EXPECT_FLOAT_EQ(b->getBuffer().getSample(0, 5), 0.5f);
    EXPECT_DOUBLE_EQ(b->getSampleRate(), 22050.0);
    EXPECT_EQ(recorder.loaded, 1);

    SampleReference::Ptr s = new SampleReference(true, "memory");
    s->buffer.setSize(2, 10);
    s->buffer.clear();
    // Ends far behind the 10 samples on purpose.
    s->loopRange = {2, 50};
    s->sampleRate = 96000.0;

    b->loadFromSampleReference(s);
    EXPECT_EQ(b->getCurrentRange(), Range(0, 10));
    EXPECT_DOUBLE_EQ(b->getSampleRate(), 96000.0);

    // taken as it is, clamped only when read
    EXPECT_EQ(b->getLoopRange(false), Range(2, 10));
}

// Listeners of the content change see the whole load, loop range included.
TEST_F(AudioBufferFixture, ContentChangeFollowsTheWholeLoad)
{
    // Reads the buffer from inside the callback. If the notification went out before the loop
    // range or the rate was set, it would see the values of the load before.
    struct LoadWatcher : public MultiChannelAudioBuffer::Listener
    {
        explicit LoadWatcher(MultiChannelAudioBuffer& b) : buffer(b) {}

        void bufferWasLoaded() override
        {
            seenLoop = buffer.getLoopRange(false);
            seenRange = buffer.getCurrentRange();
            seenRate = buffer.getSampleRate();
        }

        void bufferWasModified() override {}

        MultiChannelAudioBuffer& buffer;
        Range seenLoop, seenRange;
        double seenRate = 0.0;
    } watcher(*b);

    b->addListener(&watcher);

    SampleReference::Ptr s = new SampleReference(true, "memory");
    s->buffer.setSize(1, 100);
    s->buffer.clear();
    s->loopRange = {20, 60};
    s->sampleRate = 96000.0;

    b->loadFromSampleReference(s);
    EXPECT_EQ(watcher.seenLoop, Range(20, 60));
    EXPECT_EQ(watcher.seenRange, Range(0, 100));
    EXPECT_DOUBLE_EQ(watcher.seenRate, 96000.0);

    ASSERT_TRUE(b->fromBase64String("loop:50"));
    EXPECT_EQ(watcher.seenLoop, Range(10, 20));
    EXPECT_EQ(watcher.seenRange, Range(0, 50));
    EXPECT_DOUBLE_EQ(watcher.seenRate, 48000.0);

    // The watcher is local and ends before the fixture's buffer, so it must not stay registered.
    b->removeListener(&watcher);
}

TEST_F(AudioBufferFixture, ChannelBuffersAreViewsOfTheAudio)
{
    // Before anything is loaded there is no channel to look at.
    EXPECT_TRUE(b->getChannelBuffer(0, true).isUndefined());

    juce::AudioSampleBuffer audio(2, 64);

    for (int i = 0; i < 64; ++i)
    {
        audio.setSample(0, i, static_cast<float>(i));
        audio.setSample(1, i, static_cast<float>(-i));
    }

    b->loadBuffer(audio, 44100.0);
    b->setRange({10, 20});

    struct Case
    {
        int channel;
        bool whole;
        int expectedSize;
        float expectedFirst;
    };

    // Whole views ignore the used range and have all 64 samples; the others cover 10..20, so they
    // have 10 samples and start with 10 or -10. A size of -1 marks channels that don't exist,
    // which give an undefined value.
    for (const auto& c : {Case{0, true, 64, 0.0f}, Case{1, true, 64, 0.0f}, Case{0, false, 10, 10.0f},
                          Case{1, false, 10, -10.0f}, Case{2, false, -1, 0.0f}, Case{-1, true, -1, 0.0f}})
    {
        const auto v = b->getChannelBuffer(c.channel, c.whole);
        auto* vb = dynamic_cast<juce::VariantBuffer*>(v.getObject());

        if (c.expectedSize < 0)
        {
            EXPECT_TRUE(v.isUndefined()) << c.channel;
            continue;
        }

        ASSERT_NE(vb, nullptr) << c.channel;
        ASSERT_EQ(vb->getNumSamples(), c.expectedSize);
        EXPECT_FLOAT_EQ(vb->getReadPointer()[0], c.expectedFirst);
    }

    // writes reach the ranged audio that DSP reads
    const auto view = b->getChannelBuffer(1, false);
    // The view shares its memory with the ranged buffer instead of copying it, so index 3 is the
    // same sample in both.
    dynamic_cast<juce::VariantBuffer*>(view.getObject())->setSample(3, 0.5f);
    EXPECT_FLOAT_EQ(b->getBuffer().getSample(1, 3), 0.5f);

    // An empty range has no samples to refer to, so the result is undefined here too.
    b->setRange({5, 5});
    const auto empty = b->getChannelBuffer(0, false);
    EXPECT_TRUE(empty.isUndefined());
}

TEST_F(AudioBufferFixture, ChannelViewsKeepTheirSamplesAcrossChanges)
{
    struct Case
    {
        const char* name;
        std::function<void(MultiChannelAudioBuffer&)> change;
    };

    // Each change replaces or drops the audio behind the views in another way.
    const Case cases[] = {
        {"file change", [](MultiChannelAudioBuffer& m) { m.fromBase64String("stereo:20"); }},
        {"failed load", [](MultiChannelAudioBuffer& m) { m.fromBase64String("missing"); }},
        {"range change",
         [](MultiChannelAudioBuffer& m) {
             m.setRange({0, 3});
         }},
        {"audio in memory", [](MultiChannelAudioBuffer& m) { m.loadBuffer(juce::AudioSampleBuffer(1, 4), 44100.0); }},
        {"replaced buffer",
         [](MultiChannelAudioBuffer& m)
         {
             // The buffers are swapped: the caller gets back the 900 samples of 100..1000, whose
             // first value in channel 1 is -100.
             juce::AudioSampleBuffer other(2, 5);
             m.replaceBuffer(other);
             EXPECT_EQ(other.getNumSamples(), 900) << "the old samples come back";
             EXPECT_FLOAT_EQ(other.getSample(1, 0), -100.0f);
         }},
    };

    for (const auto& c : cases)
    {
        // Needed because the range change, for one, leaves the text as it was; loading it again
        // would then be skipped and the assertion would fail.
        b->fromBase64String("");
        ASSERT_TRUE(b->fromBase64String("stereo:1000"));
        b->setRange({100, 1000});

        // Both views are taken before the change and held across it. Scripts may keep such a view,
        // so it has to keep its samples alive on its own.
        const auto whole = b->getChannelBuffer(0, true);
        const auto ranged = b->getChannelBuffer(1, false);
        c.change(*b);

        // the views still read the samples they were made for
        auto* w = dynamic_cast<juce::VariantBuffer*>(whole.getObject());
        auto* r = dynamic_cast<juce::VariantBuffer*>(ranged.getObject());
        ASSERT_TRUE(w != nullptr && r != nullptr) << c.name;
        ASSERT_EQ(w->getNumSamples(), 1000) << c.name;
        ASSERT_EQ(r->getNumSamples(), 900) << c.name;
        EXPECT_FLOAT_EQ(w->getReadPointer()[999], 999.0f) << c.name;
        EXPECT_FLOAT_EQ(r->getReadPointer()[0], -100.0f) << c.name;
        EXPECT_FLOAT_EQ(r->getReadPointer()[899], -999.0f) << c.name;
    }
}

// A creator is bound to one controller, so another buffer must not use it.
TEST(MultiChannelAudioBuffer, ProviderRegistrationsBelongToTheirBuffer)
{
    MultiChannelAudioBuffer first;
    first.registerXYZProvider("Own", []() { return nullptr; });
    EXPECT_TRUE(first.getAvailableXYZProviders().contains("Own"));

    // The first buffer still exists here, so a registration list shared by all buffers would show
    // up.
    MultiChannelAudioBuffer second;
    EXPECT_FALSE(second.getAvailableXYZProviders().contains("Own"));
}

struct FileProvider : public MultiChannelAudioBuffer::DataProvider
{
    // Without the registered formats no reader could be found for any file.
    FileProvider() { formatManager.registerBasicFormats(); }

    SampleReference::Ptr loadFile(const juce::String& ref) override { return loadAbsoluteFile(juce::File(ref), ref); }
    juce::File parseFileReference(const juce::String& ref) const override { return juce::File(ref); }
};

TEST(MultiChannelAudioBuffer, AbsoluteFilesLoadThroughTheFormats)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("runa-audio-buffer-" + juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());

    const auto wav = folder.getChildFile("tone.wav");
    {
        // The inner block ends the writer's life before the file is read, which completes the
        // header and closes the stream.
        juce::AudioSampleBuffer audio(2, 300);
        audio.clear();
        audio.setSample(1, 7, 0.25f);

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::FileOutputStream(wav), 44100.0, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(audio, 0, 300);
    }

    const auto text = folder.getChildFile("notes.txt");
    text.replaceWithText("not audio");

    MultiChannelAudioBuffer::DataProvider::Ptr provider = new FileProvider();

    auto loaded = provider->loadFile(wav.getFullPathName());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->result.wasOk());
    EXPECT_EQ(loaded->buffer.getNumChannels(), 2);
    EXPECT_EQ(loaded->buffer.getNumSamples(), 300);
    // A 24-bit file stores the value in steps of about 1.2e-7, so the tolerance leaves ample room
    // for rounding.
    EXPECT_NEAR(loaded->buffer.getSample(1, 7), 0.25f, 1e-5f);
    EXPECT_DOUBLE_EQ(loaded->sampleRate, 44100.0);

    auto refused = provider->loadFile(text.getFullPathName());
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->result.failed());
    // The failed reference carries the extended text as its name, and the error message is that
    // name with " not found" added.
    EXPECT_EQ(refused->reference, text.getFullPathName() + " can't be loaded");
    EXPECT_EQ(refused->result.getErrorMessage(), text.getFullPathName() + " can't be loaded not found");

    MultiChannelAudioBuffer b;
    b.setProvider(provider);
    EXPECT_TRUE(b.fromBase64String(wav.getFullPathName()));
    EXPECT_EQ(b.getCurrentRange(), Range(0, 300));
    EXPECT_FALSE(b.fromBase64String(text.getFullPathName()));
    // The buffer keeps the text it was given, not the name of the failed reference.
    EXPECT_EQ(b.toBase64String(), text.getFullPathName());

    folder.deleteRecursively();
}

TEST(MultiChannelAudioBuffer, XYZPoolFindsSamplesByReference)
{
    MultiChannelAudioBuffer::XYZPool pool;
    pool.addSample(new SampleReference(true, "a"));
    pool.addSample(new SampleReference(true, "b"));

    // Samples are numbered in the order they were added, and -1 means not found.
    EXPECT_EQ(pool.indexOf("b"), 1);
    EXPECT_EQ(pool.indexOf("c"), -1);
    EXPECT_TRUE(pool.loadFile("a")->result.wasOk());

    auto missing = pool.loadFile("c");
    // A miss gives a failed reference rather than null, so the caller can read the message.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->result.getErrorMessage(), "c not found");

    // Only absolute paths become a file; a relative one gives an empty File.
    EXPECT_EQ(pool.parseFileReference("relative/file.wav"), juce::File());
    EXPECT_EQ(pool.parseFileReference("/abs/file.wav"), juce::File("/abs/file.wav"));
}

} // namespace
} // namespace runa
