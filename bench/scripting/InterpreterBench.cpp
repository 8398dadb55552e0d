// The RunaScript interpreter against JUCE's JavaScript engine and duktape on
// the same source texts: each iteration compiles and runs the whole program.
// The programs use only what all three languages share (no built-in methods:
// the array is sorted with indexing and loops). A parse-only case measures
// the parser on a large generated script.

#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/parser/Parser.h"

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

const Program fib{R"(
function fib(n)
{
    if (n < 2)
        return n;
    return fib(n - 1) + fib(n - 2);
}
var result = fib(25);
)",
                  "result"};

const Program nestedLoops{R"(
var result = 0;
for (var i = 0; i < 300; i++)
    for (var j = 0; j < 300; j++)
        result = (result + i * j) % 1000003;
)",
                          "result"};

const Program stringBuilding{R"(
var s = "";
for (var i = 0; i < 2000; i++)
    s = s + "x" + i;
var result = s.length;
)",
                             "result"};

const Program arraySort{R"(
var a = [];
for (var i = 0; i < 400; i++)
    a[i] = (i * 7919) % 1000;
for (var i = 1; i < a.length; i++)
{
    var v = a[i];
    var j = i - 1;
    while (j >= 0 && a[j] > v)
    {
        a[j + 1] = a[j];
        j--;
    }
    a[j + 1] = v;
}
var result = a[0] * 1000000 + a[200] * 1000 + a[399];
)",
                        "result"};

const Program propertyReads{R"(
var o = {x: 1, y: 2, z: 3, inner: {w: 4}};
var result = 0;
for (var i = 0; i < 20000; i++)
    result = result + o.x + o.y + o.z + o.inner.w;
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

#define RUNA_INTERPRETER_BENCH(name)                                                                                   \
    BENCHMARK_CAPTURE(BM_RunaScript, name, name)->Unit(benchmark::kMicrosecond);                                       \
    BENCHMARK_CAPTURE(BM_JuceJavascript, name, name)->Unit(benchmark::kMicrosecond);                                   \
    BENCHMARK_CAPTURE(BM_Duktape, name, name)->Unit(benchmark::kMicrosecond);

RUNA_INTERPRETER_BENCH(fib)
RUNA_INTERPRETER_BENCH(nestedLoops)
RUNA_INTERPRETER_BENCH(stringBuilding)
RUNA_INTERPRETER_BENCH(arraySort)
RUNA_INTERPRETER_BENCH(propertyReads)

//==============================================================================
// Parsing alone: a script of many functions, namespaces and declarations.

juce::String makeLargeScript(int numBlocks)
{
    juce::String code;

    for (int i = 0; i < numBlocks; ++i)
    {
        code << "namespace N" << i << "\n{\n"
             << "    const var limit = " << i << ";\n"
             << "    reg counter = 0;\n"
             << "    inline function step(a, b) { local t = a * b + limit; return t; }\n"
             << "}\n\n"
             << "/** Function number " << i << ". */\n"
             << "function f" << i << "(x, y)\n{\n"
             << "    var list = [1, 2.5, \"three\", {key: x, other: 'text'}];\n"
             << "    for (i = 0; i < x; i++)\n"
             << "    {\n"
             << "        if (i % 2 == 0 && y > 1)\n"
             << "            list[i] = N" << i << ".step(i, y) + (x << 2) - -y;\n"
             << "        else\n"
             << "            continue;\n"
             << "    }\n"
             << "    switch (x) { case 1: case 2: return list; default: return x ? y : x; }\n"
             << "}\n\n";
    }

    return code;
}

void BM_ParseLargeScript(benchmark::State& state)
{
    const auto code = makeLargeScript(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        runa::RunaJavascriptEngine::RootObject::Ptr root(new runa::RunaJavascriptEngine::RootObject());
        auto block = runa::RunaJavascriptEngine::RootObject::Parser::parseProgram(*root, code, {}, true);
        benchmark::DoNotOptimize(block.get());
    }

    state.SetBytesProcessed(state.iterations() * code.getNumBytesAsUTF8());
}

BENCHMARK(BM_ParseLargeScript)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_UglifyLargeScript(benchmark::State& state)
{
    const auto code = makeLargeScript(static_cast<int>(state.range(0)));

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::RunaJavascriptEngine::RootObject::Parser::uglify(code));

    state.SetBytesProcessed(state.iterations() * code.getNumBytesAsUTF8());
}

BENCHMARK(BM_UglifyLargeScript)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
