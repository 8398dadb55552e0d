// The convolution reverb engine against JUCE's dsp::Convolution and
// zita-convolver: a stereo 2 s impulse at 48 kHz, blocks of 512 samples.

#include "modules/convolution/ConvolutionEffectBase.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <zita-convolver.h>

#include <random>

namespace
{
constexpr double benchRate = 48000.0;
// A block of 512 samples lasts 512 / 48000 s, about 10.7 ms, which is the time a real-time engine
// would have for it.
constexpr int benchBlock = 512;
constexpr int benchIrLength = 96000;

// Noise within ±0.1 under an exponential decay from 1 to about 0.018 (e^-4). The fixed seed gives
// every engine the same impulse, and the second channel continues the random sequence, so the two
// channels differ.
juce::AudioSampleBuffer makeImpulse()
{
    juce::AudioSampleBuffer b(2, benchIrLength);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.1f, 0.1f);

    for (int c = 0; c < 2; c++)
        for (int i = 0; i < benchIrLength; i++)
            b.setSample(c, i, d(rng) * std::exp(-4.0f * (float)i / (float)benchIrLength));

    return b;
}

juce::AudioSampleBuffer makeInput()
{
    juce::AudioSampleBuffer b(2, benchBlock);
    juce::Random r(2);

    for (int c = 0; c < 2; c++)
        for (int i = 0; i < benchBlock; i++)
            b.setSample(c, i, r.nextFloat() * 0.5f - 0.25f);

    return b;
}

// The base class reaches its impulse through the two virtual getters, so this class has to own the
// buffer. It is filled in the constructor, before prepareBase is called.
struct BenchEngine : public runa::ConvolutionEffectBase
{
    BenchEngine() : impulse(new runa::MultiChannelAudioBuffer()) { impulse->loadBuffer(makeImpulse(), benchRate); }
    ~BenchEngine() override = default;

    runa::MultiChannelAudioBuffer& getImpulseBufferBase() override { return *impulse; }
    const runa::MultiChannelAudioBuffer& getImpulseBufferBase() const override { return *impulse; }

    runa::MultiChannelAudioBuffer::Ptr impulse;
};

void ConvolutionEngine(benchmark::State& state)
{
    BenchEngine e;
    e.setUseBackgroundThread(state.range(0) != 0);
    e.prepareBase(benchRate, benchBlock);
    e.resetBase();
    auto input = makeInput();
    auto buffer = input;

    for (auto _ : state)
    {
        // Processing works in place, so the input is restored first; otherwise each block would
        // convolve the previous output. Passing true reuses the memory already allocated.
        buffer.makeCopyOf(input, true);
        e.processBase(buffer.getArrayOfWritePointers(), 2, benchBlock);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

void JuceConvolution(benchmark::State& state)
{
    juce::dsp::Convolution conv;
    conv.prepare({benchRate, (juce::uint32)benchBlock, 2});
    // Without trimming the impulse keeps its 96,000 samples, which the wait below relies on, and
    // without normalising its level stays as generated.
    conv.loadImpulseResponse(makeImpulse(), benchRate, juce::dsp::Convolution::Stereo::yes,
                             juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    auto input = makeInput();
    auto buffer = input;

    // The impulse is installed by the processing calls once it is ready.
    for (int i = 0; i < 2000 && conv.getCurrentIRSize() < benchIrLength; i++)
    {
        juce::dsp::AudioBlock<float> block(buffer);
        conv.process(juce::dsp::ProcessContextReplacing<float>(block));
        // Gives the loading thread time to work. The wait ends after 2000 rounds at the latest, at
        // least 2 s of sleeping.
        juce::Thread::sleep(1);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        juce::dsp::AudioBlock<float> block(buffer);
        conv.process(juce::dsp::ProcessContextReplacing<float>(block));
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

void ZitaConvolver(benchmark::State& state)
{
    Convproc conv;
    auto impulse = makeImpulse();

    // The smallest partition equals the block size, and a non-zero result means that the setup was
    // refused.
    if (conv.configure(2, 2, benchIrLength, benchBlock, benchBlock, Convproc::MAXPART, 0.0f) != 0)
    {
        state.SkipWithError("configure failed");
        return;
    }

    // Connects left to left and right to right, with no cross paths. The impulse must be in place
    // before processing starts.
    for (int c = 0; c < 2; c++)
        conv.impdata_create(c, c, 1, impulse.getWritePointer(c), 0, benchIrLength);

    conv.start_process(0, 0);
    auto input = makeInput();

    for (auto _ : state)
    {
        // The input pointer is asked for again in each block because it moves through the
        // convolver's buffer as blocks are processed.
        for (int c = 0; c < 2; c++)
            std::copy(input.getReadPointer(c), input.getReadPointer(c) + benchBlock, conv.inpdata(c));

        // Passing true waits for the worker threads' partitions that are due, instead of carrying
        // on without them.
        conv.process(true);
        benchmark::DoNotOptimize(conv.outdata(0));
    }

    conv.stop_process();
    // The worker threads must have ended before cleanup frees the buffers they work on.
    while (!conv.check_stop())
        juce::Thread::sleep(1);
    conv.cleanup();
}
} // namespace

BENCHMARK(ConvolutionEngine)->Arg(0)->Arg(1)->ArgName("background");
BENCHMARK(JuceConvolution);
BENCHMARK(ZitaConvolver);
