// The work a keystroke and a rebuild ask of a token collection, against the
// 16 ms of one frame at 60 Hz: hasEntries plus the popup's setInput over
// 8,192 matching tokens (the snapshot kept and ordered for the input, one
// row component each), and a rebuild that gathers and sorts 50,000 tokens. No Debian
// program offers these completions, so the frame is the measure.

#include "bench/BenchMain.h"
#include "editors/code/TextEditor.h"
#include "editors/code/TokenCollection.h"

#include <chrono>

namespace
{

constexpr double frameMs = 16.0;

using Clock = std::chrono::steady_clock;

/** The mean time of one iteration as a percentage of the frame. */
void reportFrameShare(benchmark::State& state, Clock::time_point start)
{
    const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters["percent_of_16ms_frame"] =
        benchmark::Counter(100.0 * ms / frameMs, benchmark::Counter::kAvgIterations);
}

/** Tokens named after a counter, in random order and priorities. */
struct CountingProvider : public mcl::TokenCollection::Provider
{
    explicit CountingProvider(int n) : numTokens(n) {}

    void addTokens(mcl::TokenCollection::List& tokens) override
    {
        juce::Random r(42);

        for (int i = 0; i < numTokens; ++i)
        {
            auto* t =
                new mcl::TokenCollection::Token("value" + juce::String(r.nextInt(1 << 20)) + "_" + juce::String(i));
            t->priority = r.nextInt(4) * 10;
            tokens.add(t);
        }
    }

    const int numTokens;
};

mcl::TokenCollection::Ptr makeCollection(int n)
{
    mcl::TokenCollection::Ptr c = new mcl::TokenCollection("Bench");
    c->useBackgroundThread = false;
    c->addTokenProvider(new CountingProvider(n));
    c->rebuild();
    return c;
}

void KeystrokeOver8192Matches(benchmark::State& state)
{
    auto c = makeCollection(8192);
    mcl::Autocomplete popup(c, "val", {}, 0, nullptr);
    const char* inputs[] = {"valu", "val"};
    int i = 0;
    const auto start = Clock::now();

    for (auto _ : state)
    {
        const auto* input = inputs[i++ % 2];
        benchmark::DoNotOptimize(c->hasEntries(input, {}, 0));
        popup.setInput(input, {}, 0);
        benchmark::DoNotOptimize(popup.getNumRows());
    }

    reportFrameShare(state, start);
}

void RebuildOf50000Tokens(benchmark::State& state)
{
    auto c = makeCollection(50000);

    const auto start = Clock::now();

    for (auto _ : state)
    {
        c->setDirty();
        c->rebuild();
    }

    reportFrameShare(state, start);
}

} // namespace

BENCHMARK(KeystrokeOver8192Matches)->Unit(benchmark::kMillisecond);
BENCHMARK(RebuildOf50000Tokens)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
