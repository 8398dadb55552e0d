// findRegexRanges over a 200 kB script, against a plain PCRE2 loop over the
// same bytes (no character counting, no ranges) and against libstdc++'s
// std::regex iterator, which the searches no longer use.

#include "core/util/RegexSearch.h"

#include <benchmark/benchmark.h>

// Must stand before pcre2.h is included: the header uses it to map the plain names such as
// pcre2_compile to the functions for 8-bit code units, which fit UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <regex>
#include <string>

namespace
{

// In the chunk of makeScript this matches twice, at "var knobValue =" and "var other ="; "local
// scaled =" is passed over.
const char* const benchPattern = "\\bvar\\s+(\\w+)\\s*=";

juce::String makeScript()
{
    const juce::String chunk = "// the knob's callback\n"
                               "var knobValue = Content.getComponent(\"Knob1\").getValue();\n"
                               "inline function onKnob(component, value)\n"
                               "{\n"
                               "    local scaled = value * 0.5;\n"
                               "    var other = Synth.getEffect(\"QO Engine\");\n"
                               "    other.setAttribute(0, scaled);\n"
                               "}\n";

    juce::String s;

    // The size is checked before a whole chunk is added, so the script has at least 204,800 bytes
    // and passes that by less than one chunk.
    while (s.getNumBytesAsUTF8() < 200 * 1024)
        s += chunk;

    return s;
}

void BM_FindRegexRanges(benchmark::State& state)
{
    const auto script = makeScript();

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::RegexSearch::findRegexRanges(benchPattern, script));
}

void BM_PlainPcre2Loop(benchmark::State& state)
{
    const auto script = makeScript().toStdString();
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    // Compiled once outside the timed loop, so the loop measures matching alone, while
    // findRegexRanges is handed the pattern as text at each call.
    auto* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(benchPattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error,
                               &errorOffset, nullptr);
    auto* data = pcre2_match_data_create_from_pattern(code, nullptr);

    for (auto _ : state)
    {
        size_t offset = 0;
        int n = 0;

        // A positive result is a match; no match and errors are negative and end the loop. The
        // first call checks that the script is valid UTF-8, and later ones skip this because the
        // text has not changed.
        while (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(script.data()), script.size(), offset,
                           n > 0 ? PCRE2_NO_UTF_CHECK : 0u, data, nullptr) > 0)
        {
            // Entry 1 is the end of the whole match, where the next search begins. The pattern
            // cannot match empty text, so the offset moves on each time and the loop ends.
            offset = pcre2_get_ovector_pointer(data)[1];
            ++n;
        }

        benchmark::DoNotOptimize(n);
    }

    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

void BM_StdRegexIterator(benchmark::State& state)
{
    const auto script = makeScript().toStdString();
    const std::regex re(benchPattern, std::regex::ECMAScript);

    for (auto _ : state)
    {
        int n = 0;

        for (std::sregex_iterator it(script.begin(), script.end(), re), end; it != end; ++it)
            ++n;

        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_FindRegexRanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPcre2Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdRegexIterator)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
