// Array and string methods of RunaScript against JUCE's JavaScript engine and
// duktape on the same source texts: each iteration runs the whole program.
// The programs keep to what the three languages do alike: replace is given
// texts with one occurrence, since JavaScript replaces only the first, and
// the sorts are checked by their keys alone, since duktape's sort is not
// stable. An engine that lacks a method reports the error instead of a time.

#include "scripting/interpreter/RunaJavascriptEngine.h"

#include <benchmark/benchmark.h>
#include <duktape.h>
#include <juce_core/juce_core.h>

namespace
{

struct Program
{
    const char* code;
    /** Expression whose value every engine must agree on. */
    const char* check;
};

const Program sortWithComparator{R"(
var a = [];
for (var i = 0; i < 2000; i++)
    a.push((i * 7919) % 1000);
a.sort(function(x, y) { return x - y; });
var result = a[0] * 1000000 + a[1000] * 1000 + a[1999];
)",
                                 "result"};

const Program sortPairsByKey{R"(
var a = [];
for (var i = 0; i < 1000; i++)
    a.push([(i * 31) % 50, i]);
a.sort(function(p, q) { return p[0] - q[0]; });
var result = a[0][0] * 1000000 + a[500][0] * 1000 + a[999][0];
)",
                             "result"};

const Program splitJoin{R"(
var text = "";
for (var i = 0; i < 500; i++)
    text = text + "word" + i + ",";
var result = 0;
for (var r = 0; r < 20; r++)
{
    var parts = text.split(",");
    result = result + parts.length + parts.join("; ").length;
}
)",
                        "result"};

const Program replaceInTexts{R"(
var result = 0;
for (var i = 0; i < 3000; i++)
{
    var s = "item " + i + " of the list";
    result = result + s.replace("of", "in the middle of").length;
}
)",
                             "result"};

//==============================================================================
void BM_RunaScript(benchmark::State& state, const Program& program)
{
    runa::RunaJavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime();

    for (auto _ : state)
    {
        auto r = engine.runCode(program.code);

        if (r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }

    state.SetLabel(engine.evaluateExpression(program.check).toString().toStdString());
}

void BM_JuceJavascript(benchmark::State& state, const Program& program)
{
    juce::JavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime::seconds(1000.0);

    for (auto _ : state)
    {
        auto r = engine.execute(program.code);

        if (r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }

    state.SetLabel(engine.evaluate(program.check).toString().toStdString());
}

void BM_Duktape(benchmark::State& state, const Program& program)
{
    auto* ctx = duk_create_heap_default();

    for (auto _ : state)
    {
        if (duk_peval_string(ctx, program.code) != 0)
        {
            state.SkipWithError(duk_safe_to_string(ctx, -1));
            duk_destroy_heap(ctx);
            return;
        }

        duk_pop(ctx);
    }

    duk_peval_string(ctx, program.check);
    state.SetLabel(duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
    duk_destroy_heap(ctx);
}

#define RUNA_ARRAY_STRING_BENCH(name)                                                                                  \
    BENCHMARK_CAPTURE(BM_RunaScript, name, name)->Unit(benchmark::kMicrosecond);                                       \
    BENCHMARK_CAPTURE(BM_JuceJavascript, name, name)->Unit(benchmark::kMicrosecond);                                   \
    BENCHMARK_CAPTURE(BM_Duktape, name, name)->Unit(benchmark::kMicrosecond);

RUNA_ARRAY_STRING_BENCH(sortWithComparator)
RUNA_ARRAY_STRING_BENCH(sortPairsByKey)
RUNA_ARRAY_STRING_BENCH(splitJoin)
RUNA_ARRAY_STRING_BENCH(replaceInTexts)

} // namespace

BENCHMARK_MAIN();
