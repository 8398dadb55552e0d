// A script's presets file of about 1 MB both ways: the file object's
// writeObject and loadAsObject against Debian's nlohmann json writing and
// reading the same data through the same temporary-file replacement. Also a
// shader file of 1, 2 and 4 MB of include lines expanded.

#include "scripting/api/ScriptFile.h"
#include "scripting/graphics/ScriptShader.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

namespace
{

constexpr int numPresets = 3000;

/** An array of presets: a name, a few numbers and a tag list each. */
juce::var makePresets()
{
    juce::Array<juce::var> list;

    for (int i = 0; i < numPresets; ++i)
    {
        // The object is reference counted and belongs to nobody until it is wrapped in a var at
        // the end of the loop body.
        auto* o = new juce::DynamicObject();
        o->setProperty("name", "Preset number " + juce::String(i));
        o->setProperty("gain", i * 0.125);
        o->setProperty("bow", i % 17);
        o->setProperty("room", 0.5 + i * 1.0e-4);

        juce::Array<juce::var> values;

        for (int k = 0; k < 12; ++k)
            values.add(k * 0.25 + i);

        o->setProperty("values", values);
        o->setProperty("tags", juce::Array<juce::var>{"warm", "dark", i % 3});
        list.add(juce::var(o));
    }

    return list;
}

// Builds the data of makePresets as nlohmann json, so a field changed in one has to be changed in
// the other. Preset 20 has gain 2.5, bow 20 % 17 = 3, room 0.502, values from 20 to 22.75 and 2 as
// its last tag.
nlohmann::json makePresetsJson()
{
    auto list = nlohmann::json::array();

    for (int i = 0; i < numPresets; ++i)
    {
        nlohmann::json o;
        o["name"] = "Preset number " + std::to_string(i);
        o["gain"] = i * 0.125;
        o["bow"] = i % 17;
        o["room"] = 0.5 + i * 1.0e-4;

        auto values = nlohmann::json::array();

        for (int k = 0; k < 12; ++k)
            values.push_back(k * 0.25 + i);

        o["values"] = values;
        o["tags"] = nlohmann::json::array({"warm", "dark", i % 3});
        list.push_back(o);
    }

    return list;
}

// The read and write benchmarks share this one file and overwrite each other's content, so those
// that read it write it first.
juce::File benchFile()
{
    static const auto f =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("runa_script_file_bench.json");
    return f;
}

void writeObject(benchmark::State& state)
{
    // Built before the loop, so only turning the presets into text and writing the file is timed.
    const auto presets = makePresets();
    juce::ReferenceCountedObjectPtr<runa::ScriptingObjects::ScriptFile> file(
        new runa::ScriptingObjects::ScriptFile(nullptr, benchFile()));

    for (auto _ : state)
        benchmark::DoNotOptimize(file->writeObject(presets));

    // Reads the size of the file that the last iteration left behind.
    state.SetLabel(juce::String(benchFile().getSize()).toStdString() + " bytes");
}

void loadAsObject(benchmark::State& state)
{
    juce::ReferenceCountedObjectPtr<runa::ScriptingObjects::ScriptFile> file(
        new runa::ScriptingObjects::ScriptFile(nullptr, benchFile()));
    // Writes the file through the same class, so the benchmark can also run alone.
    file->writeObject(makePresets());

    for (auto _ : state)
    {
        auto v = file->loadAsObject();
        benchmark::DoNotOptimize(v);
    }
}

void nlohmannWrite(benchmark::State& state)
{
    const auto presets = makePresetsJson();

    for (auto _ : state)
    {
        // Indents by two spaces. Converting the text to a JUCE string is timed too, because
        // replaceWithText takes one.
        const auto text = presets.dump(2);
        benchmark::DoNotOptimize(runa::ScriptingObjects::ScriptFile::replaceWithText(
            benchFile(), juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))));
    }
}

void nlohmannRead(benchmark::State& state)
{
    const auto text = makePresetsJson().dump(2);
    benchFile().replaceWithData(text.data(), text.size());

    for (auto _ : state)
    {
        // A fresh block for each pass, so its allocation counts as part of the read. The parser
        // gets the bytes as a range from begin to end and needs no terminating zero.
        juce::MemoryBlock mb;
        benchFile().loadFileAsData(mb);
        auto parsed = nlohmann::json::parse(static_cast<const char*>(mb.getData()),
                                            static_cast<const char*>(mb.getData()) + mb.getSize());
        benchmark::DoNotOptimize(parsed);
    }
}

} // namespace

/** A shader of 1, 2 or 4 MB of include lines, each naming one of three
    small files. */
void shaderIncludes(benchmark::State& state)
{
    juce::String main;
    {
        juce::MemoryOutputStream text;

        // A line has 13 bytes, so 1 MB takes 76924 lines and ends at 1000012 bytes. The names
        // cycle through 0, 1 and 2.
        for (int i = 0; text.getDataSize() < static_cast<size_t>(state.range(0)) * 1000000; ++i)
            text << "#include \"" << (i % 3) << "\"\n";

        main = text.toString();
    }

    // The third file includes the first, so a third of the lines need a second level of expansion.
    const juce::String files[] = {"void a() {}", "void b() {}", "#include \"0\""};
    // Stands in for the disk, so no file access is timed. The names arrive with the .glsl ending,
    // and an unknown name gives an empty text.
    const auto read = [&](const juce::String& name)
    {
        if (name == "main.glsl")
            return main;

        for (int i = 0; i < 3; ++i)
            if (name == juce::String(i) + ".glsl")
                return files[i];

        return juce::String();
    };

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::ScriptingObjects::ScriptShader::FileParser::expand("main", read).size());
}

// The count is fixed at three iterations, so the library does not choose one by itself. Sizes of
// 1, 2 and 4 MB show how the time grows with the input.
BENCHMARK(shaderIncludes)->ArgName("MB")->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(writeObject)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmannWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(loadAsObject)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmannRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
