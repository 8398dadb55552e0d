// A web view of n stored resources (an exported interface's files) asked for
// each of them once, as its page loads them.

#include "bench/BenchMain.h"
#include "ui/data/WebViewData.h"

namespace
{

void BM_FetchEveryStoredResource(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    runa::WebViewData::Ptr data = new runa::WebViewData(juce::File::getSpecialLocation(juce::File::tempDirectory));

    for (int i = 0; i < n; ++i)
        data->addResource("/scripts/module" + juce::String(i) + ".js", "text/javascript", "let a = 1;");

    for (auto _ : state)
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(data->fetchResource("/scripts/module" + juce::String(i) + ".js"));
}

} // namespace

BENCHMARK(BM_FetchEveryStoredResource)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
