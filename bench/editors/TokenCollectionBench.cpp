// The work a keystroke and a rebuild ask of a token collection, against the
// 16 ms of one frame at 60 Hz: hasEntries plus the popup's setInput over
// 8,192 matching tokens (the snapshot kept and ordered for the input, one
// row component each), and a rebuild that gathers and sorts 50,000 tokens. No Debian
// program offers these completions, so the frame is the measure. Also a
// snippet file of 1, 2 and 4 MB of placeholders read into its token.

#include "bench/BenchMain.h"
#include "editors/code/CodeSnippetProvider.h"
#include "editors/code/TextEditor.h"
#include "editors/code/TokenCollection.h"

#include <chrono>
#include <string>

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

/** A snippet file of one snippet whose code is 1, 2 or 4 MB of
    placeholders ("$p0$ $p1$ ..."), read and made into its token. */
void SnippetOfManyPlaceholders(benchmark::State& state)
{
    std::string code;

    for (int i = 0; code.size() < static_cast<size_t>(state.range(0)) * 1000000; ++i)
        code += "$p" + std::to_string(i) + "$ ";

    const auto file = "[{\"name\": \"p\", \"code\": \"" + code + "\"}]";

    for (auto _ : state)
    {
        juce::var json;
        juce::String error;
        mcl::TokenCollection::List tokens;
        mcl::CodeSnippetProvider::readBytes(file.data(), file.size(), json, error);
        mcl::CodeSnippetProvider::addTokensFromJson(json, "Script", tokens, {});
        benchmark::DoNotOptimize(tokens.size());
    }
}

} // namespace

BENCHMARK(KeystrokeOver8192Matches)->Unit(benchmark::kMillisecond);
BENCHMARK(RebuildOf50000Tokens)->Unit(benchmark::kMillisecond);
BENCHMARK(SnippetOfManyPlaceholders)
    ->ArgName("MB")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
