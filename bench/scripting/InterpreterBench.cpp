// The RunaScript interpreter against JUCE's JavaScript engine and duktape on
// the same source texts: each iteration compiles and runs the whole program.
// The programs use only what all three languages share (no built-in methods:
// the array is sorted with indexing and loops), but for the array programs,
// where each engine has its own method (insert and removeElement in
// RunaScript, splice in the others); two programs of many function
// definitions show how the cost grows with their number, two of an object
// used as a map how a property lookup grows with the object's size,
// programs of many new names what a declaration costs, one of new computed
// property names what such a name costs, and one of names let go of at once
// what they cost whatever the pool holds, one of many distinct names read
// once each what a name new to the text costs. Parse-only cases measure the
// parser on a large generated script, on those programs, on many namespaces
// and on many distinct names, another what making the identifiers of names
// costs.

#include "bench/scripting/ScriptPeers.h"
#include "core/util/IdentifierCache.h"
#include "core/util/NamePool.h"
#include "scripting/interpreter/BlockStatement.h"
#include "scripting/parser/Parser.h"

#include <string>
#include <vector>

namespace
{

using scriptpeers::BM_Duktape;
using scriptpeers::BM_JuceJavascript;
using scriptpeers::BM_RunaScript;
using scriptpeers::Program;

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

/** An object used as a map: keys made at run time, written and then read
    once each; a property lookup should cost the same however many keys the
    object holds. */
std::string makeObjectAsMap(int count)
{
    const auto n = std::to_string(count);
    return "var o = {};\n"
           "for (var i = 0; i < " +
           n +
           "; i++)\n"
           "    o[\"k\" + i] = i;\n"
           "var result = 0;\n"
           "for (var i = 0; i < " +
           n +
           "; i++)\n"
           "    result = (result + o[\"k\" + i]) % 1000003;\n";
}

const std::string objectAsMapText10k = makeObjectAsMap(10000);
const std::string objectAsMapText40k = makeObjectAsMap(40000);
const Program objectAsMap10k{objectAsMapText10k.c_str(), "result"};
const Program objectAsMap40k{objectAsMapText40k.c_str(), "result"};

/** A program of one-line function definitions that begins with the first
    of them: its parse time grows with the number of definitions alone. */
std::string makeFunctionDefinitions(int count)
{
    std::string code;

    for (int i = 0; i < count; ++i)
        code += "function f" + std::to_string(i) + "(a) { return a + " + std::to_string(i) + "; }\n";

    return code + "var result = f" + std::to_string(count - 1) + "(1);\n";
}

const std::string functionDefinitionsText10k = makeFunctionDefinitions(10000);
const std::string functionDefinitionsText20k = makeFunctionDefinitions(20000);
const Program functionDefinitions10k{functionDefinitionsText10k.c_str(), "result"};
const Program functionDefinitions20k{functionDefinitionsText20k.c_str(), "result"};

RUNA_SCRIPT_PEERS_BENCH(fib)
RUNA_SCRIPT_PEERS_BENCH(nestedLoops)
RUNA_SCRIPT_PEERS_BENCH(stringBuilding)
RUNA_SCRIPT_PEERS_BENCH(arraySort)
RUNA_SCRIPT_PEERS_BENCH(propertyReads)
RUNA_SCRIPT_PEERS_BENCH(functionDefinitions10k)
RUNA_SCRIPT_PEERS_BENCH(functionDefinitions20k)
RUNA_SCRIPT_PEERS_BENCH(objectAsMap10k)
RUNA_SCRIPT_PEERS_BENCH(objectAsMap40k)

/** Array shapes whose cost lies in the array methods: 100,000 inserts at the
    front and removes from the front (insert and removeElement in RunaScript,
    splice in JUCE's engine; duktape's splice takes minutes), indexOf on a
    growing array. */
const Program frontInserts{R"(
var a = [];
for (var i = 0; i < 100000; i++)
    a.insert(0, i);
var result = a[0] + a[99999];
)",
                           "result"};

const Program frontInsertsBySplice{R"(
var a = [];
for (var i = 0; i < 100000; i++)
    a.splice(0, 0, i);
var result = a[0] + a[99999];
)",
                                   "result"};

const Program frontRemoves{R"(
var a = [];
for (var i = 0; i < 100000; i++)
    a.push(i);
var result = 0;
for (var i = 0; i < 99999; i++)
    a.removeElement(0);
result = a[0];
)",
                           "result"};

const Program frontRemovesBySplice{R"(
var a = [];
for (var i = 0; i < 100000; i++)
    a.push(i);
var result = 0;
for (var i = 0; i < 99999; i++)
    a.splice(0, 1);
result = a[0];
)",
                                   "result"};

const Program indexOfGrowing{R"(
var a = [];
var result = 0;
for (var i = 0; i < 20000; i++)
{
    a.push(i);
    result = result + a.indexOf(i);
}
)",
                             "result"};

/** A function that declares 100,000 variables: each should cost the same
    however many the call holds. */
std::string makeManyVariables(int count)
{
    std::string code = "function many()\n{\n";

    for (int i = 0; i < count; ++i)
        code += "    var v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";

    return code + "    return v0 + v" + std::to_string(count - 1) + ";\n}\nvar result = many();\n";
}

const std::string manyVariablesText = makeManyVariables(100000);
const Program manyVariables{manyVariablesText.c_str(), "result"};

BENCHMARK_CAPTURE(BM_RunaScript, frontInserts, frontInserts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JuceJavascript, frontInserts, frontInsertsBySplice)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunaScript, frontRemoves, frontRemoves)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JuceJavascript, frontRemoves, frontRemovesBySplice)->Unit(benchmark::kMillisecond);
RUNA_SCRIPT_PEERS_BENCH(indexOfGrowing)
RUNA_SCRIPT_PEERS_BENCH(manyVariables)

/** Runs the code in a new engine of either kind; a failure ends the case. */
void runInNewEngine(benchmark::State& state, const juce::String& code, bool inJuce)
{
    if (inJuce)
    {
        juce::JavascriptEngine engine;
        engine.maximumExecutionTime = juce::RelativeTime::seconds(1000.0);

        if (const auto r = engine.execute(code); r.failed())
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
    }
    else
    {
        runa::RunaJavascriptEngine engine;

        if (const auto r = engine.runCode(code); r.failed())
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
    }
}

/** 800,000 keys made at run time and let go of at once (reads of a
    property no object has), alone and after 65,536 and 262,144 names that
    stay held, all sorting before them, as the identifier cache keeps names
    for the process: each new name should cost the same whatever the pool
    holds. */
void BM_ShortLivedNames(benchmark::State& state)
{
    const int numHeld = static_cast<int>(state.range(0));
    const bool inJuce = state.range(1) != 0;
    const auto held =
        "var held = {}; for (var i = 0; i < " + juce::String(numHeld) + "; i++) held['a' + (1000000 + i)] = i;";
    const juce::String code("var p = {}; for (var i = 0; i < 800000; i++) { var v = p['k' + (1000000 + i)]; }");

    auto run = [&](auto& engine, auto&& execute)
    {
        execute(engine, held);

        for (auto _ : state)
        {
            // the names of the last iteration let go of first (a pass also
            // holds the toolkit's own collection back for half a minute)
            state.PauseTiming();
            runa::NamePool::collectGarbage();
            state.ResumeTiming();

            if (const auto r = execute(engine, code); r.failed())
            {
                state.SkipWithError(r.getErrorMessage().toRawUTF8());
                return;
            }
        }
    };

    if (inJuce)
    {
        juce::JavascriptEngine engine;
        engine.maximumExecutionTime = juce::RelativeTime::seconds(1000.0);
        run(engine, [](juce::JavascriptEngine& e, const juce::String& c) { return e.execute(c); });
    }
    else
    {
        runa::RunaJavascriptEngine engine;
        run(engine, [](runa::RunaJavascriptEngine& e, const juce::String& c) { return e.runCode(c); });
    }

    state.SetItemsProcessed(state.iterations() * 800000);
}

BENCHMARK(BM_ShortLivedNames)
    ->ArgsProduct({{0, 65536, 262144}, {0, 1}})
    ->ArgNames({"held", "juce"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

/** Parsing alone of a script of many distinct names in rising order (an
    object literal's keys), at 1x and 2x: the time should grow with the
    count, past the identifier cache's 262,144 names too. */
void BM_ParseManyDistinctNames(benchmark::State& state)
{
    static int round = 0;
    const int count = static_cast<int>(state.range(0));

    for (auto _ : state)
    {
        state.PauseTiming();
        runa::NamePool::collectGarbage();
        juce::MemoryOutputStream text;
        text << "var o = {";

        // names no iteration used before
        const auto prefix = "m" + juce::String(++round) + "_";

        for (int i = 0; i < count; ++i)
            text << (i > 0 ? ", " : "") << prefix << (1000000 + i) << ": " << i;

        text << "};\n";
        const auto code = text.toString();
        state.ResumeTiming();

        runa::RunaJavascriptEngine::RootObject::Ptr root(new runa::RunaJavascriptEngine::RootObject());
        auto block = runa::RunaJavascriptEngine::RootObject::Parser::parseProgram(*root, code, {}, true);
        benchmark::DoNotOptimize(block.get());
    }
}

BENCHMARK(BM_ParseManyDistinctNames)->Arg(250000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(2);

/** The same number of distinct names in rising order, each read once as a
    property of an empty object, run whole in each engine (JUCE's engine has
    no parse alone, and an object of that many properties is quadratic in
    it). */
void BM_RunManyDistinctNames(benchmark::State& state)
{
    static int round = 0;
    const int count = static_cast<int>(state.range(0));
    const bool inJuce = state.range(1) != 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        runa::NamePool::collectGarbage();
        juce::StringPool::getGlobalPool().garbageCollect();
        juce::MemoryOutputStream text;
        text << "var o = {};\nvar r = 0;\n";
        const auto prefix = "d" + juce::String(++round) + "_";

        for (int i = 0; i < count; ++i)
            text << "r = o." << prefix << (1000000 + i) << ";\n";

        const auto code = text.toString();
        state.ResumeTiming();

        runInNewEngine(state, code, inJuce);
    }
}

BENCHMARK(BM_RunManyDistinctNames)
    ->ArgsProduct({{250000, 500000}, {0, 1}})
    ->ArgNames({"names", "juce"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

/** Programs that declare many names no program made before, each run in a
    new engine: each declaration should cost the same however many came
    before it. Forms: var, function (both engines), const var and inline
    function (RunaScript alone). Every iteration's names are new to the
    process, and the toolkit's pool of identifier texts drops the names of
    the last one first, as a plug-in's pool does over time. */
void BM_DeclareNewNames(benchmark::State& state)
{
    static int round = 0;
    const int count = static_cast<int>(state.range(0));
    const bool inJuce = state.range(2) != 0;
    static const char* const forms[] = {"var # = 1;\n", "function #(a) { return a; }\n", "const var # = 1;\n",
                                        "inline function #(a) { return a; }\n"};
    const std::string form(forms[state.range(1)]);
    const auto at = form.find('#');

    for (auto _ : state)
    {
        state.PauseTiming();
        runa::NamePool::collectGarbage();
        juce::StringPool::getGlobalPool().garbageCollect();
        std::string text;
        const auto prefix = "n" + std::to_string(++round) + "_";

        for (int i = 0; i < count; ++i)
            text += form.substr(0, at) + prefix + std::to_string(i) + form.substr(at + 1);

        const auto code = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
        state.ResumeTiming();

        runInNewEngine(state, code, inJuce);
    }
}

BENCHMARK(BM_DeclareNewNames)
    ->ArgsProduct({{25000, 100000}, {0, 1}, {0, 1}})
    ->ArgsProduct({{25000, 100000}, {2, 3}, {0}})
    ->ArgNames({"names", "form", "juce"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

/** A program whose object gets property names computed at run time that no
    program made before (o[p + i] = i, as for keys of a list of entries), at
    1x, 2x and 4x: each new name should cost the same however many came
    before it. The names of the last iteration are let go of first. */
void BM_ComputedNewNames(benchmark::State& state)
{
    static int round = 0;
    const int count = static_cast<int>(state.range(0));

    for (auto _ : state)
    {
        state.PauseTiming();
        runa::NamePool::collectGarbage();
        const auto code = "var p = 'c" + juce::String(++round) + "_'; var o = {};\nfor (var i = 0; i < " +
                          juce::String(count) + "; i++)\n    o[p + i] = i;\n";
        state.ResumeTiming();

        runa::RunaJavascriptEngine engine;

        if (const auto r = engine.runCode(code); r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }

    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_ComputedNewNames)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(2);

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

/** Parsing alone of the programs of one-line function definitions. */
void BM_ParseFunctionDefinitions(benchmark::State& state)
{
    const auto code = juce::String(makeFunctionDefinitions(static_cast<int>(state.range(0))));

    for (auto _ : state)
    {
        runa::RunaJavascriptEngine::RootObject::Ptr root(new runa::RunaJavascriptEngine::RootObject());
        auto block = runa::RunaJavascriptEngine::RootObject::Parser::parseProgram(*root, code, {}, true);
        benchmark::DoNotOptimize(block.get());
    }

    state.SetBytesProcessed(state.iterations() * code.getNumBytesAsUTF8());
}

BENCHMARK(BM_ParseFunctionDefinitions)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_UglifyLargeScript(benchmark::State& state)
{
    const auto code = makeLargeScript(static_cast<int>(state.range(0)));

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::RunaJavascriptEngine::RootObject::Parser::uglify(code));

    state.SetBytesProcessed(state.iterations() * code.getNumBytesAsUTF8());
}

BENCHMARK(BM_UglifyLargeScript)->Arg(200)->Unit(benchmark::kMillisecond);

/** Unreferenced namespaces removed from a script of many, every other one
    named by the code after them, at 1x, 2x and 4x: the time should grow no
    faster than the script. */
void BM_RemoveUnreferencedNamespaces(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    juce::String code;

    for (int i = 0; i < count; ++i)
        code << "namespace N" << i << "\n{\n    const var x = " << i << ";\n}\n";

    code << "var r = 0";

    for (int i = 0; i < count; i += 2)
        code << " + N" << i << ".x";

    code << ";\n";
    int removed = 0;

    for (auto _ : state)
    {
        removed = 0;
        benchmark::DoNotOptimize(
            runa::RunaJavascriptEngine::RootObject::Parser::removeUnreferencedNamespaces(code, removed));
    }

    state.SetLabel(std::to_string(removed) + " removed");
}

BENCHMARK(BM_RemoveUnreferencedNamespaces)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

/** Parsing alone of a script of many namespaces, each with a constant and
    an inline function, at 1x, 2x and 4x. */
void BM_ParseManyNamespaces(benchmark::State& state)
{
    juce::MemoryOutputStream text;

    for (int i = 0; i < static_cast<int>(state.range(0)); ++i)
        text << "namespace N" << i << " { const var x = " << i << "; inline function f() { return x; } }\n";

    const auto code = text.toString();

    for (auto _ : state)
    {
        runa::RunaJavascriptEngine::RootObject::Ptr root(new runa::RunaJavascriptEngine::RootObject());
        auto block = runa::RunaJavascriptEngine::RootObject::Parser::parseProgram(*root, code, {}, true);
        benchmark::DoNotOptimize(block.get());
    }
}

BENCHMARK(BM_ParseManyNamespaces)->Arg(15000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(2);

/** One var statement of many names, parsed and run, at 1x, 2x and 4x. */
void BM_VarStatementOfManyNames(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    juce::String code("var ");

    for (int i = 0; i < count; ++i)
        code << (i > 0 ? ", v" : "v") << i << " = " << i;

    code << ";\n";

    for (auto _ : state)
    {
        runa::RunaJavascriptEngine engine;

        if (const auto r = engine.runCode(code); r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }
}

BENCHMARK(BM_VarStatementOfManyNames)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

/** Identifiers of the names a script reads, made directly through JUCE's
    pool (0) or through the cache (1), with the pool holding as many texts as
    in a plug-in's process. */
void BM_IdentifierFromText(benchmark::State& state)
{
    static const auto held = []
    {
        std::vector<juce::Identifier> ids;

        for (int i = 0; i < 20000; ++i)
            ids.emplace_back("heldPoolText" + juce::String(i));

        return ids;
    }();

    benchmark::DoNotOptimize(held.data());

    juce::StringArray names;

    for (int i = 0; i < 500; ++i)
        names.add("scriptName" + juce::String(i * 7919 % 500));

    const bool cached = state.range(0) != 0;

    for (auto _ : state)
        for (const auto& name : names)
            benchmark::DoNotOptimize(cached ? runa::IdentifierCache::get(name) : juce::Identifier(name));

    state.SetItemsProcessed(state.iterations() * names.size());
}

BENCHMARK(BM_IdentifierFromText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
