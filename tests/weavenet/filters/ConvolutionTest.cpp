/*
 * These tests drive the convolution node directly, without a network, and compare it with a
 * convolution computed by hand. ConvolutionFixture writes impulses as WAV files, loads them
 * through a MultiChannelAudioBuffer into the node's slot, and then prepares and runs the node.
 * Reloads caused by parameter changes are delivered through the message loop, so tests call
 * dispatchMessages() before counting them. The later tests cover the background thread that
 * computes tails: when it is attached, how queued work is released, and changes made while audio
 * is running.
 */
#include "weavenet/filters/Convolution.h"

#include "tests/TemporaryFolder.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "weavenet/core/Error.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace weavenet
{
namespace filters
{
namespace
{

constexpr double rate = 44100.0;
constexpr int blockSize = 512;

struct WavProvider : public runa::MultiChannelAudioBuffer::DataProvider
{
    // The formats must be registered before a file is loaded, as the format manager starts out
    // knowing none.
    WavProvider() { formatManager.registerBasicFormats(); }

    // References here are plain absolute paths, so the same string serves as file name and as
    // reference.
    runa::MultiChannelAudioBuffer::SampleReference::Ptr loadFile(const juce::String& ref) override
    {
        return loadAbsoluteFile(juce::File(ref), ref);
    }

    juce::File parseFileReference(const juce::String& ref) const override { return juce::File(ref); }
};

// White noise from a fixed seed, the same on each run. With a positive decaySamples it fades as
// exp(-i / decaySamples): at 500, sample 500 is scaled by about 0.37. Zero leaves it unfaded.
std::vector<float> noise(int length, unsigned seed, double decaySamples = 0.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(length));

    for (size_t i = 0; i < v.size(); ++i)
        v[i] =
            d(rng) * (decaySamples > 0.0 ? static_cast<float>(std::exp(-static_cast<double>(i) / decaySamples)) : 1.0f);

    return v;
}

/** A convolution node whose slot holds an audio file, counting the reloads
    that arrive through the async updater. */
struct ConvolutionFixture
{
    struct CountingNode : public convolution
    {
        // Counts and then forwards, so the node behaves as usual while the test sees each call of
        // the handler, whether it comes from the updater or directly.
        void handleAsyncUpdate() override
        {
            ++asyncReloads;
            convolution::handleAsyncUpdate();
        }

        int asyncReloads = 0;
    };

    ConvolutionFixture() : folder(runa::test::uniqueTempFolder("convolution-node"))
    {
        folder.createDirectory();
        buffer->setProvider(new WavProvider());
    }

    ~ConvolutionFixture() { folder.deleteRecursively(); }

    /** Writes the impulse as a 32-bit float WAV and loads it into the slot. */
    void loadImpulse(const std::vector<float>& h)
    {
        // Each impulse gets a new file name, so a second load cannot be mistaken for the reference
        // already held.
        const auto wav = folder.getChildFile("impulse" + juce::String(++numImpulses) + ".wav");
        {
            juce::AudioSampleBuffer audio(1, static_cast<int>(h.size()));
            audio.copyFrom(0, 0, h.data(), static_cast<int>(h.size()));
            juce::WavAudioFormat format;
            // The writer takes ownership of the stream. Leaving this scope destroys it, which
            // completes the file on disk before it is loaded below.
            std::unique_ptr<juce::AudioFormatWriter> writer(
                format.createWriterFor(new juce::FileOutputStream(wav), rate, 1, 32, {}, 0));
            ASSERT_NE(writer, nullptr);
            writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        }

        // The buffer must hold the audio before the slot is handed over, because a slot without
        // audio gives the node nothing to convolve with. A failed assertion leaves only this
        // helper, not the calling test.
        ASSERT_TRUE(buffer->fromBase64String(wav.getFullPathName()));
        node.setExternalData(kolt::ExternalData(buffer.get(), 0), 0);
    }

    // A block size of 1 stands for frame processing, which the node refuses by throwing; reset()
    // is then not reached.
    void prepare(int block = blockSize)
    {
        PrepareSpecs ps;
        ps.sampleRate = rate;
        ps.blockSize = block;
        ps.numChannels = 2;
        node.prepare(ps);
        node.reset();
    }

    /** The signal through both channels in blocks; the left channel back. */
    std::vector<float> run(std::vector<float> l)
    {
        auto r = l;

        for (size_t offset = 0; offset < l.size(); offset += blockSize)
        {
            // The pointers lead into l and r themselves, so the node overwrites the signal and l
            // ends up as the output.
            float* channels[2] = {l.data() + offset, r.data() + offset};
            ProcessData d;
            d.data = channels;
            d.numChannels = 2;
            // The remainder forms a shorter last block: 96000 samples leave 256 after 187 full
            // ones.
            d.numSamples = static_cast<int>(std::min<size_t>(blockSize, l.size() - offset));
            node.process(d);
        }

        return l;
    }

    juce::File folder;
    int numImpulses = 0;
    runa::MultiChannelAudioBuffer::Ptr buffer = new runa::MultiChannelAudioBuffer();
    CountingNode node;
};

// Runs the message loop for 30 ms so that pending async updates are delivered on this thread.
void dispatchMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

TEST(ConvolutionNode, ParametersInOrder)
{
    convolution node;
    ParameterDescriptionList list;
    node.createParameters(list);
    ASSERT_EQ(list.size(), 5);

    struct Row
    {
        const char* name;
        double start, end, defaultValue, centre;
    };

    const Row rows[] = {{"Gate", 0, 1, 1, 0.5},
                        {"Predelay", 0, 1000, 0, 500},
                        {"Damping", -100, 0, 0, -12},
                        {"HiCut", 20, 20000, 20000, 1000},
                        {"Multithread", 0, 1, 0, 0.5}};

    for (int i = 0; i < 5; ++i)
    {
        const auto& r = rows[i];
        const auto range = list[i].toRange();
        EXPECT_EQ(list[i].getId(), juce::String(r.name));
        EXPECT_EQ(range.start, r.start) << r.name;
        EXPECT_EQ(range.end, r.end) << r.name;
        // The default is held as a float, so the expected value is narrowed before the exact
        // comparison.
        EXPECT_EQ(list[i].defaultValue, static_cast<float>(r.defaultValue)) << r.name;
        EXPECT_NEAR(range.convertFrom0to1(0.5, false), r.centre, 1.0) << r.name;
    }
}

TEST(ConvolutionNode, TwoSecondImpulseFromAFileMatchesDirectConvolution)
{
    const auto h = noise(static_cast<int>(2.0 * rate), 11, 0.4 * rate);
    const auto x = noise(blockSize, 12);
    constexpr int length = 96000;

    // The reference is summed in double precision, so the error measured below is essentially the
    // node's own. The full result has 88200 + 512 - 1 = 88711 samples and fits into the length.
    std::vector<double> expected(length, 0.0);

    for (size_t i = 0; i < x.size(); ++i)
        for (size_t k = 0; k < h.size() && i + k < expected.size(); ++k)
            expected[i + k] += static_cast<double>(x[i]) * h[k];

    for (const bool multithread : {false, true})
    {
        ConvolutionFixture f;
        f.loadImpulse(h);
        f.node.setMultithread(multithread ? 1.0 : 0.0);
        f.prepare();
        EXPECT_EQ(f.node.getBackgroundThread().isThreadRunning(), multithread);

        auto input = x;
        // Padding with zeros keeps the node running after the 512 input samples, so the whole tail
        // comes out.
        input.resize(length, 0.0f);
        const auto out = f.run(input);

        double maxError = 0.0;

        // The node's output is expected at half the level of the direct sum, hence the factor of
        // 0.5.
        for (int i = 0; i < length; ++i)
            maxError =
                std::max(maxError, std::abs(out[static_cast<size_t>(i)] - 0.5 * expected[static_cast<size_t>(i)]));

        EXPECT_LT(maxError, 1e-4) << (multithread ? "multithreaded" : "in the audio thread");
    }
}

TEST(ConvolutionNode, SlotsRefuseSampleMapsAndFramesAreRefused)
{
    ConvolutionFixture f;
    // The providers return null because only the registered names matter here.
    for (const char* id : {"SampleMap", "SFZ", "Other"})
        f.buffer->registerXYZProvider(
            id, [] { return static_cast<runa::MultiChannelAudioBuffer::XYZProviderBase*>(nullptr); });

    // a slot without audio leaves the audio file as it is
    f.node.setExternalData(kolt::ExternalData(f.buffer.get(), 0), 0);
    EXPECT_TRUE(f.buffer->getAvailableXYZProviders().contains("SampleMap"));

    f.loadImpulse(noise(256, 3));
    const auto available = f.buffer->getAvailableXYZProviders();
    EXPECT_FALSE(available.contains("SampleMap"));
    EXPECT_FALSE(available.contains("SFZ"));
    EXPECT_TRUE(available.contains("Other"));

    try
    {
        // The call has to throw; reaching FAIL() means that the block size was accepted.
        f.prepare(1);
        FAIL() << "frame processing was accepted";
    }
    catch (const Error& e)
    {
        EXPECT_EQ(e.error, Error::IllegalFrameCall);
    }

    EXPECT_FALSE(f.node.isReady());
}

TEST(ConvolutionNode, ReloadsAreCoalescedAndRepeatedValuesReloadNothing)
{
    ConvolutionFixture f;
    f.loadImpulse(noise(2048, 5, 500.0));

    // unprepared: nothing reloads
    f.node.setDampingDb(-6.0);
    dispatchMessages();
    EXPECT_EQ(f.node.asyncReloads, 0);

    f.node.setDampingDb(0.0);
    f.prepare();
    // Counting starts afresh, so that only changes made after preparing are measured.
    f.node.asyncReloads = 0;

    // 0 dB again is no change; two changes before the message thread runs reload once
    f.node.setDampingDb(0.0);
    dispatchMessages();
    EXPECT_EQ(f.node.asyncReloads, 0);

    f.node.setDampingDb(-6.0);
    f.node.setDampingDb(-12.0);
    dispatchMessages();
    EXPECT_EQ(f.node.asyncReloads, 1);
    // The last value wins: -12 dB is a gain of 10^(-12/20), about 0.251.
    EXPECT_NEAR(f.node.getDamping(), std::pow(10.0, -0.6), 1e-6);

    f.node.setDampingDb(-12.0);
    // 20000 Hz is the default of HiCut, so this call repeats the current value too.
    f.node.setHiCutHz(20000.0);
    dispatchMessages();
    EXPECT_EQ(f.node.asyncReloads, 1) << "the same values reload nothing";

    f.node.setHiCutHz(5000.0);
    dispatchMessages();
    EXPECT_EQ(f.node.asyncReloads, 2);

    // The bottom of the range means silence: the gain is exactly 0 and not the 0.00001 that the
    // formula would give.
    f.node.setDampingDb(-100.0);
    EXPECT_EQ(f.node.getDamping(), 0.0f);

    // a new slot reloads at once, not through the updater
    f.node.asyncReloads = 0;
    // The count rises before the message loop runs. The damping change above was not dispatched
    // either, and the count staying at 1 afterwards shows that this reload covers it.
    f.loadImpulse(noise(1024, 6, 300.0));
    EXPECT_EQ(f.node.asyncReloads, 1);
    dispatchMessages();
    EXPECT_EQ(f.node.asyncReloads, 1);

    // predelay: the same value twice changes nothing
    f.node.setPredelayMs(10.0);
    EXPECT_EQ(f.node.getPredelay(), 10.0f);
    f.node.setPredelayMs(10.0);
    EXPECT_EQ(f.node.getPredelay(), 10.0f);
    dispatchMessages();
}

TEST(ConvolutionNode, OfflineRenderingAttachesNoThread)
{
    ConvolutionFixture f;
    f.loadImpulse(noise(20000, 7, 4000.0));
    f.prepare();

    f.node.nonRealtimeModeChanged(true);
    // The request for a thread is remembered while offline, though none is started; the next mode
    // change acts on it.
    f.node.setMultithread(1.0);
    EXPECT_FALSE(f.node.getBackgroundThread().isThreadRunning());

    // leaving offline rendering attaches it
    f.node.nonRealtimeModeChanged(false);
    EXPECT_TRUE(f.node.getBackgroundThread().isThreadRunning());

    // off again: tails run in the caller and the output stays the same
    f.node.setMultithread(0.0);
    const auto out = f.run(noise(20000, 8));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
}

/** A convolver whose tail hooks the test calls itself. */
struct HookedConvolver : public runa::MultithreadedConvolver
{
    void request() { startBackgroundProcessing(); }
    void wait() { waitForBackgroundProcessing(); }
};

TEST(ConvolutionNode, QueuedTailsNeverHangTheirWaiter)
{
    // the thread stops while (or just before) it holds the request: the
    // request is computed, dropped or taken over by the waiter, never lost
    for (int round = 0; round < 40; ++round)
    {
        auto thread = std::make_unique<runa::MultithreadedConvolver::BackgroundThread>();
        juce::ReferenceCountedObjectPtr<HookedConvolver> c = new HookedConvolver();
        const auto h = noise(4096, 9);
        ASSERT_TRUE(c->init(256, 1024, h.data(), static_cast<int>(h.size())));
        c->setBackgroundThread(thread.get());

        c->request();

        // Even rounds stop the thread between request and wait; odd rounds leave it running, so
        // both orders are exercised.
        if (round % 2 == 0)
            thread->stopThread(1000);

        // Waiting on another thread lets the test bound it to five seconds. The lambda copies the
        // pointer and so keeps the convolver alive while it waits.
        auto waiter = std::async(std::launch::async, [c] { c->wait(); });
        ASSERT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready) << round;
        EXPECT_FALSE(c->isBusy());

        // a request queued on a stopped thread is released with it
        thread->stopThread(1000);
        c->setBackgroundThread(nullptr);
        // The queue holds a reference of its own: the count goes up by one on queueing and returns
        // to the old value when the thread object is destroyed with the entry still queued.
        const auto held = c->getReferenceCount();
        thread->addToQueue(c.get());
        EXPECT_EQ(c->getReferenceCount(), held + 1);
        thread.reset();
        EXPECT_EQ(c->getReferenceCount(), held);
    }
}

TEST(ConvolutionNode, ReloadsAndThreadSwitchesWhileProcessing)
{
    ConvolutionFixture f;
    f.loadImpulse(noise(30000, 10, 6000.0));
    f.prepare();

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            std::vector<float> l(blockSize), r(blockSize);
            auto source = noise(blockSize, 13);

            while (!stop.load())
            {
                // Processing is in place, so the input is restored for each block; otherwise the
                // output would be fed back in.
                l = source;
                r = source;
                float* channels[2] = {l.data(), r.data()};
                ProcessData d;
                d.data = channels;
                d.numChannels = 2;
                d.numSamples = blockSize;
                f.node.process(d);
            }
        });

    for (int i = 0; i < 30; ++i)
    {
        // The periods 3, 7, 5 and 10 differ so that the settings change in varying combinations.
        // Offline mode is switched on at i = 5 and 25 and off at 15.
        f.node.setMultithread(i % 3 == 0 ? 1.0 : 0.0);
        f.node.setDampingDb(-static_cast<double>(i % 7));
        f.node.setPredelayMs(static_cast<double>(i % 5));

        if (i % 10 == 5)
            f.node.nonRealtimeModeChanged(i % 20 == 5);

        dispatchMessages();
    }

    // The flag has to be set before joining, since the audio loop ends on nothing else.
    stop = true;
    audio.join();
    // No output is compared; the test passes by getting here without a crash or a hang.
    SUCCEED();
}

} // namespace
} // namespace filters
} // namespace weavenet
