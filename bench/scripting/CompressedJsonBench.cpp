// Engine.compressJSON and Engine.uncompressJSON of a 100 kB object against
// Debian's nlohmann json with libzstd at level 19 on the same data.

#include "scripting/api/Engine.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>
#include <zstd.h>

#include <string>

namespace
{

constexpr int numEntries = 1250;

// Builds one root object whose keys key0 to key1249 hold small objects with a name, a gain and a
// mixed array. For i = 9 the gain is 1.125 and the array is 9, 4.5, 2 and "tag".
juce::var makeObject()
{
    auto* root = new juce::DynamicObject();
    // The var takes a counted reference at once, so the root lives as long as the result.
    juce::var result(root);

    for (int i = 0; i < numEntries; ++i)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("name", "Entry " + juce::String(i));
        o->setProperty("gain", i * 0.125);
        o->setProperty("values", juce::Array<juce::var>{i, i * 0.5, i % 7, "tag"});
        root->setProperty("key" + juce::String(i), juce::var(o));
    }

    return result;
}

// Holds the same entries as makeObject, and the two must change together to stay comparable.
// nlohmann sorts object keys, so key10 comes before key2 in the dumped text.
nlohmann::json makeJson()
{
    nlohmann::json root = nlohmann::json::object();

    for (int i = 0; i < numEntries; ++i)
        root["key" + std::to_string(i)] = {
            {"name", "Entry " + std::to_string(i)}, {"gain", i * 0.125}, {"values", {i, i * 0.5, i % 7, "tag"}}};

    return root;
}

void compressJSON(benchmark::State& state)
{
    const auto object = makeObject();
    state.counters["json_bytes"] = static_cast<double>(juce::JSON::toString(object, true).getNumBytesAsUTF8());

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::ScriptingApi::Engine::compressJSON(object));
}

void uncompressJSON(benchmark::State& state)
{
    const auto text = runa::ScriptingApi::Engine::compressJSON(makeObject());

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::ScriptingApi::Engine::uncompressJSON(text));
}

std::string compressWithNlohmann(const nlohmann::json& j)
{
    const auto text = j.dump();
    // The bound is the largest frame this input can need, so the buffer has room for it; the
    // resize then cuts it to the bytes written.
    std::string frame(ZSTD_compressBound(text.size()), '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), text.data(), text.size(), 19));
    return frame;
}

void compressNlohmannZstd(benchmark::State& state)
{
    const auto j = makeJson();
    state.counters["json_bytes"] = static_cast<double>(j.dump().size());

    for (auto _ : state)
        benchmark::DoNotOptimize(compressWithNlohmann(j));
}

void uncompressNlohmannZstd(benchmark::State& state)
{
    const auto frame = compressWithNlohmann(makeJson());

    for (auto _ : state)
    {
        // One-shot compression stores the content size in the frame header, so the text buffer
        // gets its exact length before decompression.
        std::string text(ZSTD_getFrameContentSize(frame.data(), frame.size()), '\0');
        text.resize(ZSTD_decompress(text.data(), text.size(), frame.data(), frame.size()));
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}

BENCHMARK(compressJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(compressNlohmannZstd)->Unit(benchmark::kMillisecond);
BENCHMARK(uncompressJSON)->Unit(benchmark::kMicrosecond);
BENCHMARK(uncompressNlohmannZstd)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
