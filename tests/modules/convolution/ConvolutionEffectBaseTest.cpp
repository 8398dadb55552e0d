/*
 * Drives ConvolutionEffectBase through a small engine that owns the impulse buffer, and compares
 * the output with values computed by hand or by direct convolution. A test loads an impulse,
 * prepares the engine for a rate and block size, usually resets it, and then passes a signal
 * through in blocks. The wet signal is expected at half level, which is where the recurring factor
 * 0.5 comes from. Later tests reload the impulse to watch the crossfade, the retired convolvers,
 * the allocations during processing and the work across threads.
 */
#include "modules/convolution/ConvolutionEffectBase.h"

#include "tests/AllocationCounting.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

constexpr double rate = 48000.0;

// Supplies the base class with its impulse buffer and adds helpers to fill that buffer and to
// process whole signals.
struct Engine : public ConvolutionEffectBase
{
    Engine() : impulse(new MultiChannelAudioBuffer()) {}
    ~Engine() override = default;

    MultiChannelAudioBuffer& getImpulseBufferBase() override { return *impulse; }
    const MultiChannelAudioBuffer& getImpulseBufferBase() const override { return *impulse; }

    // An empty right channel makes a mono impulse. The left channel sets the buffer length, so
    // right must not be longer than left.
    void load(const std::vector<float>& left, const std::vector<float>& right = {})
    {
        juce::AudioSampleBuffer b(right.empty() ? 1 : 2, (int)left.size());
        b.copyFrom(0, 0, left.data(), (int)left.size());

        if (!right.empty())
            b.copyFrom(1, 0, right.data(), (int)right.size());

        impulse->loadBuffer(b, rate);
    }

    /** Runs the signal through in blocks; both channels get it. */
    std::vector<float> run(const std::vector<float>& input, int block, std::vector<float>* right = nullptr)
    {
        std::vector<float> l(input), r(input);

        // The block size must be positive or the offset doesn't advance. The last block is cut to
        // what is left: 104000 samples in blocks of 512 end with one of 64.
        for (size_t offset = 0; offset < input.size(); offset += (size_t)block)
        {
            // Processing is in place, so l and r hold the input before the call and the output
            // after it.
            float* channels[2] = {l.data() + offset, r.data() + offset};
            processBase(channels, 2, (int)std::min<size_t>((size_t)block, input.size() - offset));
        }

        if (right != nullptr)
            *right = r;

        return l;
    }

    MultiChannelAudioBuffer::Ptr impulse;
};

// A fixed seed gives the same signal on each run; different seeds keep the impulse and the input
// unrelated.
std::vector<float> noise(int length, unsigned seed, float gain = 1.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-gain, gain);
    std::vector<float> v((size_t)length);

    for (auto& x : v)
        x = d(rng);

    return v;
}

// Sums in double precision, so that the reference's own rounding stays far below the tolerance,
// and drops what falls beyond the given length.
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h, size_t length)
{
    std::vector<double> y(length, 0.0);

    for (size_t i = 0; i < x.size(); i++)
        for (size_t k = 0; k < h.size() && i + k < length; k++)
            y[i + k] += (double)x[i] * (double)h[k];

    return y;
}

// Returns the largest deviation as a fraction of the scaled reference's peak. The reference must
// not be silent, since the peak is the divisor, and actual must be at least as long as it.
double relativeError(const std::vector<float>& actual, const std::vector<double>& reference, double scale)
{
    double maxError = 0.0, peak = 0.0;

    for (size_t i = 0; i < reference.size(); i++)
    {
        maxError = std::max(maxError, std::abs(actual[i] - scale * reference[i]));
        peak = std::max(peak, std::abs(scale * reference[i]));
    }

    return maxError / peak;
}

TEST(ConvolutionEffectBase, MatchesDirectConvolutionAtHalfLevel)
{
    const auto ir = noise((int)(2 * rate), 1, 0.5f);
    const auto input = noise(6000, 2);
    auto signal = input;
    // The zeros let the whole tail come out: 6000 input samples and 96000 impulse samples give
    // 101999 output samples, and the signal has 104000.
    signal.resize(ir.size() + input.size() + 2000, 0.0f);
    // This costs one multiplication per pair of samples, 576 million here, so it is done once for
    // all combinations below.
    const auto reference = directConvolution(input, ir, signal.size());

    for (bool background : {false, true})
    {
        for (int block : {64, 512, 1000})
        {
            Engine e;
            e.load(ir);
            e.setUseBackgroundThread(background);
            e.prepareBase(rate, block);
            e.resetBase();

            std::vector<float> right;
            const auto left = e.run(signal, block, &right);
            EXPECT_LT(relativeError(left, reference, 0.5), 1e-4) << "block " << block << " background " << background;
            EXPECT_EQ(left, right) << "a mono impulse convolves both channels";
        }
    }
}

TEST(ConvolutionEffectBase, ANewImpulseCrossfadesWithSquaredGains)
{
    // Impulses of a single tap make the crossfade visible sample by sample.
    std::vector<float> first(16, 0.0f), second(16, 0.0f);
    first[0] = 1.0f;
    second[0] = -1.0f;

    Engine e;
    e.load(first);
    e.prepareBase(rate, 256);
    e.resetBase();

    const std::vector<float> ones(512, 1.0f);
    auto before = e.run(ones, 256);
    EXPECT_NEAR(before.back(), 0.5f, 1e-5);

    e.load(second);
    // The reload starts the crossfade, which then advances as blocks are processed.
    e.triggerReload(ConvolutionEffectBase::ReloadReason::FFTType);
    ASSERT_TRUE(e.isCrossfading());

    const auto fade = e.run(std::vector<float>(2048, 1.0f), 256);
    // The fade lasts 20 ms, 960 samples at 48 kHz, and delta is the step per sample.
    const auto delta = 1.0f / (float)(rate * 0.02);

    for (int i : {0, 100, 480, 959, 1200})
    {
        // The new impulse gets the gain r squared and the old one (1 - r) squared. With taps of -1
        // and 1, sample 0 gives 0.5, sample 480 gives 0 because both gains are 0.25, and from
        // sample 960 on r stays at 1 and the output at -0.5.
        const auto r = std::min(1.0f, delta * (float)i);
        const auto expected = 0.5f * (-(r * r) + (1.0f - r) * (1.0f - r));
        EXPECT_NEAR(fade[(size_t)i], expected, 1e-4) << i;
    }

    EXPECT_FALSE(e.isCrossfading());
}

TEST(ConvolutionEffectBase, SwitchingTheInputFadesTheWetPath)
{
    std::vector<float> tap(8, 0.0f);
    tap[0] = 1.0f;

    Engine e;
    e.load(tap);
    e.prepareBase(rate, 512);
    e.resetBase();
    e.run(std::vector<float>(512, 1.0f), 512);

    // 60 ms at 48 kHz are 2880 samples. The extra 1024 samples in the runs below reach past the
    // end of the fade.
    const int fadeLength = (int)rate * 60 / 1000;
    e.setProcessInput(false);
    auto out = e.run(std::vector<float>((size_t)fadeLength + 1024, 1.0f), 512);
    EXPECT_NEAR(out[0], 0.5f, 1e-4);
    // Halfway through the fade-out the gain is 0.75, which is 1 minus 0.5 squared, so the curve
    // falls slowly at first.
    EXPECT_NEAR(out[(size_t)fadeLength / 2], 0.5f * 0.75f, 1e-3);
    EXPECT_EQ(out.back(), 0.0f) << "the dry path is silent by default";

    e.setProcessInput(true);
    out = e.run(std::vector<float>((size_t)fadeLength + 1024, 1.0f), 512);
    // Sample 256 is halfway through the first block of 512, so the input ramp stands at 0.5. The
    // wet gain is (256 / 2880) squared, about 0.0079, which makes the expected output about 0.002.
    EXPECT_NEAR(out[256], 0.5f * 0.5f * std::pow(256.0f / (float)fadeLength, 2.0f), 1e-4)
        << "the input ramps in over the first block while the wet path fades in";
    EXPECT_NEAR(out.back(), 0.5f, 1e-4);
}

TEST(ConvolutionEffectBase, PredelayShiftsTheWetSignal)
{
    std::vector<float> tap(8, 0.0f);
    tap[0] = 1.0f;

    struct Case
    {
        float ms;
        int expectedDelay;
    };

    // 10 ms at 48 kHz; a delay past the line's length stops at its end, one
    // without end is none
    for (const auto& c : {Case{0.0f, 0}, Case{10.0f, 480}, Case{1000.0f, 4095}, Case{1.0e9f, 4095},
                          Case{std::numeric_limits<float>::infinity(), 0}})
    {
        Engine e;
        e.load(tap);
        e.prepareBase(rate, 512);
        e.setPredelay(c.ms);

        // let the line's crossfade finish, then start from silence
        e.run(std::vector<float>(2048, 0.0f), 512);
        // Without this, what the warm-up run left behind could reach the measurement.
        e.resetBase();

        std::vector<float> input(8192, 0.0f);
        input[0] = 1.0f;
        const auto out = e.run(input, 512);

        // The input is a single 1 and the impulse a single tap, so the position of the output's
        // peak is the delay itself.
        const auto peak = std::max_element(out.begin(), out.end());
        EXPECT_EQ((int)(peak - out.begin()), c.expectedDelay) << c.ms;
        EXPECT_NEAR(*peak, 0.5f, 1e-4) << c.ms;
    }
}

TEST(ConvolutionEffectBase, HighCutFallsAlongTheImpulse)
{
    // an impulse at the Nyquist frequency shows the filter's gain at each point
    std::vector<float> nyquist(24000);

    for (size_t i = 0; i < nyquist.size(); i++)
        nyquist[i] = (i % 2 == 0) ? 1.0f : -1.0f;

    Engine e;
    e.load(nyquist);
    e.setHiCut(100.0);
    e.prepareBase(rate, 512);
    e.resetBase();

    // A unit impulse as input makes the output at sample n the filtered impulse response at n.
    std::vector<float> input(nyquist.size(), 0.0f);
    input[0] = 1.0f;
    const auto out = e.run(input, 512);

    // Dividing by 0.5 takes out the half level and leaves the filter's gain near the start and
    // near the end of the impulse.
    const auto early = std::abs(out[64]) / 0.5f, late = std::abs(out[20000]) / 0.5f;
    EXPECT_GT(early, 0.5f);
    EXPECT_LT(late, 0.05f);
    EXPECT_GT(late, 0.0f);
}

TEST(ConvolutionEffectBase, ProcessingAllocatesAndFreesNothing)
{
    Engine e;
    e.load(noise(30000, 4, 0.1f));
    e.prepareBase(rate, 512);
    e.resetBase();

    e.load(noise(30000, 5, 0.1f));
    e.triggerReload(ConvolutionEffectBase::ReloadReason::FFTType);

    // The buffers are not refilled, so each block processes the previous block's output. That is
    // fine here because the sample values are not checked.
    std::vector<float> l(512, 0.25f), r(512, 0.25f);
    float* channels[2] = {l.data(), r.data()};
    // Created after the buffers and after the reload, so that their allocations are not counted.
    test::ScopedAllocationCounter counter;

    // 200 blocks of 512 samples are far more than the 960 of the crossfade, so retiring the old
    // pair falls within the counted stretch.
    for (int i = 0; i < 200; i++)
        e.processBase(channels, 2, 512);

    EXPECT_EQ(counter.getNumAllocations(), 0);
    EXPECT_EQ(counter.getNumDeallocations(), 0);
    EXPECT_FALSE(e.isCrossfading());
    EXPECT_EQ(e.getNumRetiredConvolvers(), 2) << "the old pair waits in the keep-alive list";
}

TEST(ConvolutionEffectBase, RetiredConvolversAreReleasedWithoutTheBackgroundThread)
{
    Engine e;
    e.load(noise(4000, 6, 0.1f));
    e.prepareBase(rate, 512);
    e.load(noise(4000, 7, 0.1f));
    e.triggerReload(ConvolutionEffectBase::ReloadReason::FFTType);

    e.run(std::vector<float>(4096, 0.1f), 512);
    // This sequence has no resetBase call and expects four retired convolvers, where the test
    // above, which has one, expects two.
    ASSERT_EQ(e.getNumRetiredConvolvers(), 4);

    // The reload on the message thread started the timer that drains them.
    for (int i = 0; i < 100 && e.getNumRetiredConvolvers() > 0; i++)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    EXPECT_EQ(e.getNumRetiredConvolvers(), 0);
    EXPECT_FALSE(e.getBackgroundThread().isThreadRunning());
}

// Has no expectations of its own: it passes if processing and reloading on two threads run to the
// end together.
TEST(ConvolutionEffectBase, ReloadsWhileProcessing)
{
    Engine e;
    e.load(noise(40000, 8, 0.1f));
    e.setUseBackgroundThread(true);
    e.prepareBase(rate, 256);
    e.resetBase();

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            std::vector<float> l(256), r(256);
            float* channels[2] = {l.data(), r.data()};

            while (running)
            {
                // Refilled for each block because processBase overwrites the buffers with its
                // output.
                std::fill(l.begin(), l.end(), 0.1f);
                std::fill(r.begin(), r.end(), -0.1f);
                e.processBase(channels, 2, 256);
            }
        });

    for (int i = 0; i < 12; i++)
    {
        e.load(noise(20000 + 5000 * i, (unsigned)(9 + i), 0.1f), noise(20000, (unsigned)(30 + i), 0.1f));
        e.triggerReload(ConvolutionEffectBase::ReloadReason::FFTType);

        // Switches the background thread off halfway, while audio is still being processed.
        if (i == 6)
            e.setUseBackgroundThread(false);

        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The audio thread uses the engine and the flag by reference, so it must be joined before they
    // go out of scope.
    running = false;
    audio.join();
}

} // namespace
} // namespace runa
