// Cost per 512-sample stereo block of the curve equaliser with eight bands
// against eight bare biquads in series, and of the filter effect on its
// shared path (one filter over the sum) and on its per-voice path (8 and 16
// voices, each with its own filter) against a JUCE biquad per voice.

#include "frontend/MainController.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/modulators/VelocityModulator.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;
constexpr int NumVoices = 8;

juce::AudioSampleBuffer noiseBuffer()
{
    juce::AudioSampleBuffer b(2, BlockSize);
    juce::Random r(1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < BlockSize; ++i)
            b.setSample(c, i, r.nextFloat() * 0.5f - 0.25f);

    return b;
}

void BM_CurveEqEightBands(benchmark::State& state)
{
    MainController mc;
    CurveEq eq(&mc, "EQ");
    eq.prepareToPlay(44100.0, BlockSize);

    for (int i = 0; i < 8; ++i)
        eq.addFilterBand(100.0 * (i + 1), 1.5);

    auto b = noiseBuffer();

    for (auto _ : state)
    {
        eq.applyEffect(b, 0, BlockSize);
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }
}

void BM_EightBareBiquads(benchmark::State& state)
{
    std::array<MultiChannelFilter<StaticBiquadSubType>, 8> filters;

    for (size_t i = 0; i < filters.size(); ++i)
    {
        filters[i].setSampleRate(44100.0);
        filters[i].setType(CurveEq::Peak);
        filters[i].setGain(1.5);
        filters[i].setFrequency(100.0 * static_cast<double>(i + 1));
    }

    auto b = noiseBuffer();

    for (auto _ : state)
    {
        for (int pos = 0; pos < BlockSize; pos += 64)
            for (auto& f : filters)
                f.render(FilterRenderSpec(b, -1, pos, 64));

        benchmark::DoNotOptimize(b.getReadPointer(0));
    }
}

void BM_PolyFilterShared(benchmark::State& state)
{
    MainController mc;
    PolyFilterEffect fx(&mc, "Filter", NumVoices);
    fx.prepareToPlay(44100.0, BlockSize);
    fx.setAttribute(PolyFilterEffect::Mode, FilterBank::LowPass, dispatch::DispatchType::dontSendNotification);
    fx.setAttribute(PolyFilterEffect::Frequency, 2000.0f, dispatch::DispatchType::dontSendNotification);
    fx.startVoice(0, RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));

    auto voice = noiseBuffer();
    auto sum = noiseBuffer();

    for (auto _ : state)
    {
        fx.preRenderCallback(0, BlockSize);
        fx.renderVoice(0, voice, 0, BlockSize);
        fx.renderBlock(sum, 0, BlockSize);
        benchmark::DoNotOptimize(sum.getReadPointer(0));
    }
}

void BM_PolyFilterPerVoice(benchmark::State& state)
{
    const auto numVoices = static_cast<int>(state.range(0));
    MainController mc;
    PolyFilterEffect fx(&mc, "Filter", numVoices);
    fx.getModulationChain(PolyFilterEffect::FrequencyChain)
        ->getHandler()
        ->add(new VelocityModulator(&mc, "Velocity", numVoices, Modulation::GainMode), nullptr);
    fx.prepareToPlay(44100.0, BlockSize);
    fx.setAttribute(PolyFilterEffect::Mode, FilterBank::LowPass, dispatch::DispatchType::dontSendNotification);
    fx.setAttribute(PolyFilterEffect::Frequency, 2000.0f, dispatch::DispatchType::dontSendNotification);

    for (int v = 0; v < numVoices; ++v)
        fx.startVoice(v, RunaEvent(RunaEvent::Type::NoteOn, 60 + v, 100, 1));

    auto voice = noiseBuffer();
    auto sum = noiseBuffer();

    for (auto _ : state)
    {
        fx.preRenderCallback(0, BlockSize);

        for (int v = 0; v < numVoices; ++v)
            fx.renderVoice(v, voice, 0, BlockSize);

        fx.renderBlock(sum, 0, BlockSize);
        benchmark::DoNotOptimize(voice.getReadPointer(0));
    }

    state.counters["polyphonic"] = fx.isPolyphonic() ? 1.0 : 0.0;
}

/** The reference of the per-voice path: one JUCE low-pass per voice and
    channel over the same voice buffer. */
void BM_JuceIirPerVoice(benchmark::State& state)
{
    const auto numVoices = static_cast<size_t>(state.range(0));
    std::vector<std::array<juce::dsp::IIR::Filter<float>, 2>> filters(numVoices);
    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass(44100.0, 2000.0f);

    for (auto& voiceFilters : filters)
        for (auto& f : voiceFilters)
            f.coefficients = coefficients;

    auto voice = noiseBuffer();

    for (auto _ : state)
    {
        for (auto& voiceFilters : filters)
            for (int c = 0; c < 2; ++c)
            {
                float* d = voice.getWritePointer(c);

                for (int i = 0; i < BlockSize; ++i)
                    d[i] = voiceFilters[static_cast<size_t>(c)].processSample(d[i]);
            }

        benchmark::DoNotOptimize(voice.getReadPointer(0));
    }
}

} // namespace

BENCHMARK(BM_CurveEqEightBands);
BENCHMARK(BM_EightBareBiquads);
BENCHMARK(BM_PolyFilterShared);
BENCHMARK(BM_PolyFilterPerVoice)->Arg(8)->Arg(16);
BENCHMARK(BM_JuceIirPerVoice)->Arg(16);
