#include "modules/sampler/TimestretchHost.h"
#include "modules/sampler/SignalSmithStretcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** An engine that records what the host asks of it and writes a ramp. */
struct CountingEngine : public timestretch_engine_base
{
    static juce::Identifier getStaticId() { return "counting"; }

    static timestretch_engine_base* create(const juce::Identifier& id)
    {
        return id == getStaticId() ? new CountingEngine() : nullptr;
    }

    juce::Identifier getEngineId() const override { return getStaticId(); }

    void process(float**, int numInput, float** output, int numOutput) override
    {
        if (slow != nullptr)
        {
            entered = true;

            while (slow->load())
                juce::Thread::sleep(1);
        }

        inputs.push_back(numInput);
        outputOn.push_back(enabled);

        if (enabled)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < numOutput; ++i)
                    output[c][i] = static_cast<float>(i);
    }

    void reset() override { ++resets; }
    void configure(int, double) override { ++configures; }
    void setBlockSize(int, int) override {}
    void setTransposeSemitones(double, double) override {}
    void setTransposeFactor(double, double) override {}
    void setEnableOutput(bool e) override { enabled = e; }
    double getLatency(double ratio) const override { return latency * (0.5 + 0.5 * ratio); }

    static inline double latency = 4096.0;
    static inline std::atomic<bool>* slow = nullptr;
    static inline std::atomic<bool> entered{false};
    std::vector<int> inputs;
    std::vector<bool> outputOn;
    bool enabled = true;
    int resets = 0, configures = 0;
};

CountingEngine& counting(timestretch_host& h)
{
    return dynamic_cast<CountingEngine&>(*h.getEngine());
}

// Engines by id, with "signalsmith" for unknown ids; the same id keeps the
// engine; prepare with the stored values does not reset it.
TEST(TimestretchHost, ChoosesEnginesAndPreparesOnce)
{
    timestretch_host host;
    EXPECT_FALSE(host.isEnabled());
    EXPECT_EQ(host.getDefaultEngineId().toString(), "signalsmith");

    host.enable(true, "unknown");
    EXPECT_EQ(host.getEngineId().toString(), "signalsmith");
    auto* engine = host.getEngine();
    host.enable(true, "signalsmith");
    EXPECT_EQ(host.getEngine(), engine);
    host.enable(false, "anything");
    EXPECT_FALSE(host.isEnabled());

    host.registerEngine(&CountingEngine::create);
    host.enable(true, "counting");
    ASSERT_EQ(host.getEngineId().toString(), "counting");
    const int resets = counting(host).resets;

    host.prepare(2, 44100.0);
    EXPECT_EQ(counting(host).configures, 1);
    EXPECT_EQ(counting(host).resets, resets + 1);
    host.prepare(2, 44100.0);
    EXPECT_EQ(counting(host).resets, resets + 1) << "the stored values change nothing";
    host.prepare(2, 48000.0);
    EXPECT_EQ(counting(host).resets, resets + 2);
}

// The pre-roll feeds the latency in chunks of 512 with the output on after
// 1536 samples (for the default block: 8 chunks, on after the third), and a
// latency below 1536 still ends with the output on.
TEST(TimestretchHost, FeedsTheLatencyInChunks)
{
    timestretch_host host;
    host.registerEngine(&CountingEngine::create);
    host.enable(true, "counting");

    std::vector<float> l(8192, 0.1f), r(8192, 0.1f);
    float* in[2] = {l.data(), r.data()};

    CountingEngine::latency = 4096.0;
    EXPECT_EQ(host.feedLatency(in, 1.0), 4096.0);
    EXPECT_EQ(counting(host).inputs, std::vector<int>(8, 512));
    EXPECT_EQ(counting(host).outputOn, (std::vector<bool>{false, false, false, true, true, true, true, true}));

    counting(host).inputs.clear();
    counting(host).outputOn.clear();
    CountingEngine::latency = 1000.0;
    EXPECT_EQ(host.feedLatency(in, 1.0), 1000.0);
    EXPECT_EQ(counting(host).inputs, (std::vector<int>{512, 488}));
    EXPECT_TRUE(counting(host).enabled) << "on at the end";
    CountingEngine::latency = 4096.0;

    // the built-in engine's latency: 2048 + 2048 * ratio
    timestretch_host builtIn(true);
    EXPECT_EQ(builtIn.getLatency(1.0), 4096.0);
    EXPECT_EQ(builtIn.getLatency(0.5), 3072.0);
}

// Resampling at 0.5 turns 256 engine samples into 512; a process that meets
// the lock held by a pre-roll leaves the output as it was.
TEST(TimestretchHost, ResamplesAndSkipsABusyBlock)
{
    timestretch_host host;
    host.registerEngine(&CountingEngine::create);
    host.enable(true, "counting");
    host.prepare(2, 44100.0);

    std::vector<float> memory(1024), outL(600, -1.0f), outR(600, -1.0f), in(256, 0.0f);
    host.setResampleRatio(0.5, memory.data(), 1024);
    float* input[2] = {in.data(), in.data()};
    float* output[2] = {outL.data(), outR.data()};
    host.process(input, 256, output, 256);

    EXPECT_EQ(outL[0], 0.0f);
    EXPECT_EQ(outL[1], 0.5f);
    EXPECT_EQ(outL[511], 255.0f);
    EXPECT_EQ(outL[512], -1.0f) << "512 samples written";

    std::atomic<bool> slow{true};
    CountingEngine::slow = &slow;
    std::vector<float> pre(8192, 0.0f);
    float* preroll[2] = {pre.data(), pre.data()};
    std::thread feeder([&] { host.feedLatency(preroll, 1.0); });

    // the feeder holds the lock inside its first chunk
    while (!CountingEngine::entered.load())
        juce::Thread::sleep(1);

    EXPECT_FALSE(host.reset(true));

    std::fill(outL.begin(), outL.end(), -1.0f);
    host.process(input, 256, output, 256);
    EXPECT_EQ(outL[0], -1.0f) << "the busy block keeps its output";
    slow = false;
    feeder.join();
    CountingEngine::slow = nullptr;
}

/** The frequency of the steady middle of a signal, from its interpolated
    upward zero crossings. */
double measureFrequency(const std::vector<float>& x, int from, int to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = from + 1; i < to; ++i)
    {
        if (x[static_cast<size_t>(i - 1)] < 0.0f && x[static_cast<size_t>(i)] >= 0.0f)
        {
            const double t =
                (i - 1) + x[static_cast<size_t>(i - 1)] / (x[static_cast<size_t>(i - 1)] - x[static_cast<size_t>(i)]);

            if (first < 0.0)
                first = t;
            else
                ++crossings;

            last = t;
        }
    }

    return crossings > 0 ? sampleRate * crossings / (last - first) : 0.0;
}

/** Samples above half the largest level: the length of a burst. */
int burstLength(const std::vector<float>& x)
{
    float peak = 0.0f;

    for (float v : x)
        peak = juce::jmax(peak, std::abs(v));

    int first = -1, last = -1;

    for (int i = 0; i < static_cast<int>(x.size()); ++i)
    {
        if (std::abs(x[static_cast<size_t>(i)]) > 0.5f * peak)
        {
            if (first < 0)
                first = i;

            last = i;
        }
    }

    return last - first;
}

// A 1 kHz sine stretched by 0.5, 1.5 and 2 keeps its frequency within a cent
// and its length ratio within 1 %; 12 semitones up doubles it. The engine's
// output is half of its phase vocoder's. The burst's edges smear by about
// a block, so it lasts four seconds.
TEST(SignalSmithStretcher, KeepsThePitchWhileStretching)
{
    constexpr double rate = 44100.0;
    constexpr int burst = 4 * 44100;
    const double cent = std::pow(2.0, 1.0 / 1200.0) - 1.0;

    struct Case
    {
        double stretch, semitones, frequency;
    };

    for (const auto& c :
         {Case{0.5, 0.0, 1000.0}, Case{1.5, 0.0, 1000.0}, Case{2.0, 0.0, 1000.0}, Case{1.0, 12.0, 2000.0}})
    {
        SCOPED_TRACE(juce::String(c.stretch) + " " + juce::String(c.semitones));
        signal_smith_stretcher engine;
        engine.configure(1, rate);
        engine.setTransposeSemitones(c.semitones, 0.0);

        std::vector<float> input(static_cast<size_t>(burst + 20000), 0.0f), output;

        for (int i = 0; i < burst; ++i)
            input[static_cast<size_t>(i)] = 0.5f * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / rate);

        // blocks of 256 output samples, each consuming its share of input
        const int outputLength = static_cast<int>(input.size() * c.stretch);
        std::vector<float> block(256);
        double consumed = 0.0;

        for (int done = 0; done < outputLength; done += 256)
        {
            const int from = juce::roundToInt(consumed);
            consumed += 256.0 / c.stretch;
            const int to = juce::jmin(static_cast<int>(input.size()), juce::roundToInt(consumed));
            float* in[1] = {input.data() + from};
            float* out[1] = {block.data()};
            engine.process(in, to - from, out, 256);
            output.insert(output.end(), block.begin(), block.end());
        }

        const int length = burstLength(output);
        EXPECT_NEAR(static_cast<double>(length) / burst, c.stretch, 0.01 * c.stretch);

        const int mid = static_cast<int>(output.size() / 2);
        const double f = measureFrequency(output, mid - 8000, mid + 8000, rate);
        EXPECT_NEAR(f / c.frequency - 1.0, 0.0, cent) << f;

        float peak = 0.0f;

        for (int i = mid - 2000; i < mid + 2000; ++i)
            peak = juce::jmax(peak, std::abs(output[static_cast<size_t>(i)]));

        EXPECT_NEAR(peak, 0.25f, 0.03f) << "half the input's level";
    }
}

} // namespace
} // namespace runa
