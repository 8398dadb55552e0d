// One value sent synchronously to N listeners through a LambdaBroadcaster,
// against a plain loop over N std::function objects doing the same work.
// The ratio of the two times is the broadcaster's overhead per delivery
// (weak-reference checks, the try-read of the list lock, the dangling scan).

#include "core/broadcasters/LambdaBroadcaster.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

struct Sink
{
    void receive(int v) noexcept { sum += v; }

    long long sum = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Sink)
};

void BM_LambdaBroadcasterSend(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<std::unique_ptr<Sink>> sinks;
    runa::LambdaBroadcaster<int> broadcaster;

    for (size_t i = 0; i < n; ++i)
    {
        sinks.push_back(std::make_unique<Sink>());
        broadcaster.addListener(
            *sinks.back(), [](Sink& s, int v) { s.receive(v); }, false);
    }

    int value = 0;

    for (auto _ : state)
    {
        broadcaster.sendMessage(juce::sendNotificationSync, ++value);
        benchmark::ClobberMemory();
    }

    benchmark::DoNotOptimize(sinks.front()->sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_StdFunctionLoop(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<std::unique_ptr<Sink>> sinks;
    std::vector<std::function<void(int)>> functions;

    for (size_t i = 0; i < n; ++i)
    {
        sinks.push_back(std::make_unique<Sink>());
        auto* s = sinks.back().get();
        functions.emplace_back([s](int v) { s->receive(v); });
    }

    int value = 0;

    for (auto _ : state)
    {
        ++value;

        for (auto& f : functions)
            f(value);

        benchmark::ClobberMemory();
    }

    benchmark::DoNotOptimize(sinks.front()->sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

} // namespace

BENCHMARK(BM_LambdaBroadcasterSend)->Arg(1)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_StdFunctionLoop)->Arg(1)->Arg(8)->Arg(64)->Arg(512);

BENCHMARK_MAIN();
