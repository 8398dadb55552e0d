// JSON text both ways on an object of about 100 kB: RunaScript's
// JSON.stringify and String.parseAsJSON against JSON.stringify of JUCE's
// JavaScript engine and of duktape, JSON.parse of duktape and, in JUCE's
// engine (which cannot read JSON), JUCE's JSON reader as a native function.
// Each iteration runs one statement over the same data; the label gives the
// length of the text made or read. Last, large outside inputs of several
// shapes through the product's JSON reader alone.

#include "scripting/interpreter/JsonReader.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarGraph.h"

#include <benchmark/benchmark.h>
#include <duktape.h>
#include <juce_core/juce_core.h>

#include <string>

namespace
{

/** About 100 kB of compact JSON: an object holding a list of records with
    numbers, texts, a small array and a nested object each. */
juce::String makeJsonText()
{
    juce::String text;
    text << "{\"name\": \"bench\", \"items\": [";

    for (int i = 0; i < 900; ++i)
    {
        if (i > 0)
            text << ", ";

        text << "{\"id\": " << i << ", \"label\": \"item number " << i << "\", \"value\": " << (i * 0.25)
             << ", \"tags\": [\"a\", \"b\", " << (i % 7) << "], \"inner\": {\"x\": " << i
             << ", \"on\": " << ((i % 2) == 0 ? "true" : "false") << "}}";
    }

    text << "]}";
    return text;
}

const juce::String& jsonText()
{
    static const juce::String text = makeJsonText();
    return text;
}

const char* const stringifyStatement = "var result = JSON.stringify(data);";
const char* const parseStatement = "var result = text.parseAsJSON();";
const char* const duktapeParseStatement = "var result = JSON.parse(text);";

// JUCE's engine has no JSON reading of its own: it gets JUCE's JSON reader
// as a native function, the reader a native method of ours would use.
const char* const juceParseStatement = "var result = Native.parseJSON(text);";

//==============================================================================
void BM_RunaScript(benchmark::State& state, const char* statement)
{
    runa::RunaJavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime();
    engine.getRoot()->setProperty("data", juce::JSON::parse(jsonText()));
    engine.getRoot()->setProperty("text", jsonText());

    for (auto _ : state)
    {
        auto r = engine.runCode(statement);

        if (r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }

    const auto result = engine.evaluateExpression("result");
    state.SetLabel(juce::String(result.isString() ? result.toString().length() : jsonText().length()).toStdString() +
                   " chars");
}

void BM_JuceJavascript(benchmark::State& state, const char* statement)
{
    juce::JavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime::seconds(1000.0);
    engine.registerNativeObject("data", juce::JSON::parse(jsonText()).getDynamicObject());
    engine.execute("var text = " + jsonText().quoted('\'') + ";");

    auto* native = new juce::DynamicObject();
    native->setMethod("parseJSON", [](const juce::var::NativeFunctionArgs& a)
                      { return a.numArguments > 0 ? juce::JSON::parse(a.arguments[0].toString()) : juce::var(); });
    engine.registerNativeObject("Native", native);

    for (auto _ : state)
    {
        auto r = engine.execute(statement);

        if (r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }

    const auto result = engine.evaluate("result");
    state.SetLabel(juce::String(result.isString() ? result.toString().length() : jsonText().length()).toStdString() +
                   " chars");
}

void BM_Duktape(benchmark::State& state, const char* statement)
{
    auto* ctx = duk_create_heap_default();
    const auto text = jsonText().toStdString();

    duk_push_string(ctx, text.c_str());
    duk_put_global_string(ctx, "text");
    duk_peval_string_noresult(ctx, "var data = JSON.parse(text);");

    for (auto _ : state)
    {
        if (duk_peval_string(ctx, statement) != 0)
        {
            state.SkipWithError(duk_safe_to_string(ctx, -1));
            duk_destroy_heap(ctx);
            return;
        }

        duk_pop(ctx);
    }

    duk_peval_string(ctx, "typeof result === 'string' ? result.length : text.length");
    state.SetLabel(std::string(duk_safe_to_string(ctx, -1)) + " chars");
    duk_pop(ctx);
    duk_destroy_heap(ctx);
}

BENCHMARK_CAPTURE(BM_RunaScript, stringify, stringifyStatement)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JuceJavascript, stringify, stringifyStatement)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Duktape, stringify, stringifyStatement)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_RunaScript, parse, parseStatement)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JuceJavascript, parse, juceParseStatement)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Duktape, parse, duktapeParseStatement)->Unit(benchmark::kMillisecond);

//==============================================================================
// Outside JSON of up to 4 MB through the product's reader, as a file or a
// pasted text reaches it: every shape must read in well under a second.

/** About the given number of bytes of JSON of one shape. */
std::string makeLargeJson(int shape, size_t bytes)
{
    std::string text;
    text.reserve(bytes + 64);

    auto keys = [&](const char* prefix)
    {
        text += "{";

        for (int i = 0; text.size() < bytes; ++i)
            text += (i > 0 ? ", \"" : "\"") + std::string(prefix) + std::to_string(i) + "\": " + std::to_string(i);

        text += "}";
    };

    switch (shape)
    {
    case 0: // one object of many keys
        keys("key");
        break;
    case 1: // a preset list whose one preset has many values
        text += "[{\"name\": \"huge\", \"values\": ";
        keys("setting_");
        text += "}]";
        break;
    case 2: // arrays nested as deep as the size goes
        text.append(bytes / 2, '[');
        text.append(bytes / 2, ']');
        break;
    case 3: // objects nested as deep as the size goes
        for (size_t i = 0; i < bytes / 8; ++i)
            text += "{\"a\": ";

        text += "0";
        text.append(bytes / 8, '}');
        break;
    case 4: // one long text without escapes
        text = "[\"" + std::string(bytes, 'x') + "\"]";
        break;
    case 5: // one long text of escapes
        text = "[\"";

        while (text.size() < bytes)
            text += "\\u00e9\\n";

        text += "\"]";
        break;
    default: // many small records
        text += "[";

        for (int i = 0; text.size() < bytes; ++i)
            text += (i > 0 ? ", " : "") + std::string("{\"id\": ") + std::to_string(i) + ", \"name\": \"n" +
                    std::to_string(i) + "\", \"on\": true}";

        text += "]";
        break;
    }

    return text;
}

void BM_JsonReaderLargeInput(benchmark::State& state)
{
    const auto bytes = makeLargeJson(static_cast<int>(state.range(0)), 4u << 20);
    const auto text = juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));

    std::string outcome = "read";

    for (auto _ : state)
    {
        juce::var result;

        // a document of too many names is refused: that takes its time too
        if (const auto r = runa::JsonReader::parse(text, result, runa::JsonReader::Nesting::unbounded); r.failed())
            outcome = "refused: " + r.getErrorMessage().toStdString();

        runa::VarGraph::release(result);
    }

    static const char* const shapes[] = {"many keys", "one preset of many keys", "deep arrays", "deep objects",
                                         "long text", "long escaped text",       "many records"};
    state.SetLabel(std::string(shapes[state.range(0)]) + ", " + std::to_string(bytes.size()) + " bytes, " + outcome);
}

BENCHMARK(BM_JsonReaderLargeInput)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);

/** One object of distinct keys no document used before, read as scripts
    read it, at 1x, 2x and 4x: the time should grow no faster than the
    count. */
void BM_JsonReaderDistinctKeys(benchmark::State& state)
{
    static int round = 0;
    const int count = static_cast<int>(state.range(0));

    for (auto _ : state)
    {
        state.PauseTiming();
        juce::StringPool::getGlobalPool().garbageCollect();
        std::string bytes = "{";
        const auto prefix = "\"r" + std::to_string(++round) + "_";

        // each key sorts before those made before it, as far from the end of
        // the toolkit's sorted pool of names as it can be
        for (int i = 0; i < count; ++i)
        {
            auto number = std::to_string(count - i);
            bytes += (i > 0 ? ", " : "") + prefix + std::string(8 - number.size(), '0') + number + "\": 0";
        }

        bytes += "}";
        const auto text = juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
        state.ResumeTiming();

        juce::var result;
        const auto r = runa::JsonReader::parse(text, result, runa::JsonReader::Nesting::unbounded,
                                               runa::JsonReader::Names::unbounded);
        state.SetLabel(r.wasOk() ? "read" : r.getErrorMessage().toStdString());
        runa::VarGraph::release(result);
    }
}

BENCHMARK(BM_JsonReaderDistinctKeys)
    ->Arg(200000)
    ->Arg(400000)
    ->Arg(800000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
