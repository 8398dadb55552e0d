// Colouring a 10,000-line script: the script tokeniser (with scoped
// statements on, as the script editor runs it) and JUCE's C++ tokeniser over
// the same text, interleaved in every iteration, so both meet the same
// machine state. Reports tokens per second of each and their ratio.

#include "bench/BenchMain.h"
#include "bench/editors/BenchScript.h"
#include "ui/widgets/JavascriptTokeniser.h"

#include <chrono>

namespace
{

using Clock = std::chrono::steady_clock;

juce::String makeColouringScript()
{
    const auto base = runa::bench::makeBenchScript();
    auto lines = juce::StringArray::fromLines(base);
    lines.removeRange(10000, lines.size());
    lines.set(7, "{ .lock(x):print; }");
    return lines.joinIntoString("\n");
}

/** Tokens read from the document start to its end. */
int tokeniseAll(juce::CodeDocument& doc, juce::CodeTokeniser& tokeniser)
{
    juce::CodeDocument::Iterator it(doc);
    int count = 0;
    const auto total = doc.getNumCharacters();

    while (!it.isEOF() && it.getPosition() < total)
    {
        const auto before = it.getPosition();
        benchmark::DoNotOptimize(tokeniser.readNextToken(it));
        ++count;

        if (it.getPosition() == before)
            break;
    }

    return count;
}

void BM_ColourTenThousandLines(benchmark::State& state)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(makeColouringScript());

    runa::JavascriptTokeniser script;
    script.setEnableScopedStatements(true);
    juce::CPlusPlusCodeTokeniser cpp;

    double scriptSeconds = 0.0, cppSeconds = 0.0;
    double scriptTokens = 0.0, cppTokens = 0.0;

    for (auto _ : state)
    {
        auto t0 = Clock::now();
        scriptTokens += tokeniseAll(doc, script);
        auto t1 = Clock::now();
        cppTokens += tokeniseAll(doc, cpp);
        auto t2 = Clock::now();

        scriptSeconds += std::chrono::duration<double>(t1 - t0).count();
        cppSeconds += std::chrono::duration<double>(t2 - t1).count();
    }

    state.counters["script_tokens_per_s"] = scriptTokens / scriptSeconds;
    state.counters["cpp_tokens_per_s"] = cppTokens / cppSeconds;
    state.counters["script_time_ratio"] = scriptSeconds / cppSeconds;
}

BENCHMARK(BM_ColourTenThousandLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
