// 16 channels of 512 samples through the multi-channel filter's biquad and
// state-variable sub-types, against JUCE's dsp::IIR::Filter and
// dsp::StateVariableTPTFilter doing the same low-pass work.

#include "bench/BenchMain.h"
#include "modules/dsp/MultiChannelFilter.h"
#include "modules/dsp/StateVariableFilterSubType.h"
#include "modules/dsp/StaticBiquadSubType.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

namespace
{

constexpr double Rate = 48000.0;
constexpr int Channels = 16;
constexpr int Samples = 512;

juce::AudioBuffer<float> noiseBuffer()
{
    juce::AudioBuffer<float> b(Channels, Samples);
    juce::Random r(1);

    for (int c = 0; c < Channels; ++c)
        for (int i = 0; i < Samples; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    return b;
}

template <class SubType>
void multiChannelFilter(benchmark::State& state)
{
    runa::MultiChannelFilter<SubType> filter;
    filter.setSampleRate(Rate);
    filter.setFrequency(1000.0);
    filter.setQ(1.0);
    auto b = noiseBuffer();

    for (auto _ : state)
    {
        filter.render(runa::FilterRenderSpec(b, -1, 0, Samples));
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * Channels * Samples);
}

void juceIirFilter(benchmark::State& state)
{
    std::array<juce::dsp::IIR::Filter<float>, Channels> filters;
    const auto c = juce::dsp::IIR::Coefficients<float>::makeLowPass(Rate, 1000.0);

    for (auto& f : filters)
        f.coefficients = c;

    auto b = noiseBuffer();

    for (auto _ : state)
    {
        for (int ch = 0; ch < Channels; ++ch)
        {
            auto* d = b.getWritePointer(ch);
            juce::dsp::AudioBlock<float> block(&d, 1, Samples);
            filters[static_cast<size_t>(ch)].process(juce::dsp::ProcessContextReplacing<float>(block));
        }

        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * Channels * Samples);
}

void juceStateVariableTpt(benchmark::State& state)
{
    juce::dsp::StateVariableTPTFilter<float> filter;
    filter.prepare({Rate, static_cast<juce::uint32>(Samples), static_cast<juce::uint32>(Channels)});
    filter.setCutoffFrequency(1000.0f);
    filter.setResonance(1.0f);
    auto b = noiseBuffer();

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block(b);
        filter.process(juce::dsp::ProcessContextReplacing<float>(block));
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * Channels * Samples);
}

} // namespace

BENCHMARK(multiChannelFilter<runa::StaticBiquadSubType>);
BENCHMARK(juceIirFilter);
BENCHMARK(multiChannelFilter<runa::StateVariableFilterSubType>);
BENCHMARK(juceStateVariableTpt);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
