#pragma once

// Runs one source text per iteration in RunaScript, JUCE's JavaScript engine
// and duktape, and labels each run with the value of the program's check
// expression, so that the three results can be compared. Source texts are
// UTF-8.

#include "scripting/interpreter/RunaJavascriptEngine.h"

#include <benchmark/benchmark.h>
#include <duktape.h>
#include <juce_core/juce_core.h>

namespace scriptpeers
{

struct Program
{
    const char* code;
    /** Expression whose value every engine must agree on. */
    const char* check;
};

inline void BM_RunaScript(benchmark::State& state, const Program& program)
{
    runa::RunaJavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime();

    for (auto _ : state)
    {
        auto r = engine.runCode(juce::String::fromUTF8(program.code));

        if (r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }

    state.SetLabel(engine.evaluateExpression(program.check).toString().toStdString());
}

inline void BM_JuceJavascript(benchmark::State& state, const Program& program)
{
    juce::JavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime::seconds(1000.0);

    for (auto _ : state)
    {
        auto r = engine.execute(juce::String::fromUTF8(program.code));

        if (r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }

    state.SetLabel(engine.evaluate(program.check).toString().toStdString());
}

inline void BM_Duktape(benchmark::State& state, const Program& program)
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

} // namespace scriptpeers

// Needs the three runners in scope by their plain names (BENCHMARK_CAPTURE
// pastes the name into an identifier).
#define RUNA_SCRIPT_PEERS_BENCH(name)                                                                                  \
    BENCHMARK_CAPTURE(BM_RunaScript, name, name)->Unit(benchmark::kMicrosecond);                                       \
    BENCHMARK_CAPTURE(BM_JuceJavascript, name, name)->Unit(benchmark::kMicrosecond);                                   \
    BENCHMARK_CAPTURE(BM_Duktape, name, name)->Unit(benchmark::kMicrosecond);
