// The descriptions of a network's parameters, read in turn as its host reads
// them, at 1x, 2x and 4x the parameters: each given its place, and each
// searching for its place among the others as before.

#include "bench/BenchMain.h"
#include "weavenet/hosting/ParameterDescription.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{

juce::ValueTree parameterList(int count)
{
    juce::ValueTree parameters("Parameters");

    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree p("Parameter");
        p.setProperty("ID", "p" + juce::String(i), nullptr);
        p.setProperty("MinValue", 0.0, nullptr);
        p.setProperty("MaxValue", i + 1.0, nullptr);
        parameters.appendChild(p, nullptr);
    }

    return parameters;
}

void BM_ParametersReadInTurn(benchmark::State& state)
{
    const auto parameters = parameterList(static_cast<int>(state.range(0)));
    const bool searched = state.range(1) != 0;

    for (auto _ : state)
    {
        for (int i = 0; i < parameters.getNumChildren(); ++i)
        {
            const auto child = parameters.getChild(i);
            benchmark::DoNotOptimize(searched ? weavenet::ParameterDescription::fromValueTree(child)
                                              : weavenet::ParameterDescription::fromValueTree(child, i));
        }
    }
}

} // namespace

BENCHMARK(BM_ParametersReadInTurn)
    ->ArgsProduct({{20000, 40000, 80000}, {0, 1}})
    ->ArgNames({"parameters", "searched"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
