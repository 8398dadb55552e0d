// Listing and searching 10,000 presets in 100 folders as the preset browser
// does, against a plain std::filesystem walk with the same filters; and the
// root-attribute tag reader against libxml2 reading the same attribute.
// Then lists where every preset has a hidden companion: n files of a column
// filtered in memory, and the tag cache of a folder of n presets and their
// companions (which lists them with the preset handler's filter).

#include "bench/BenchMain.h"
#include "frontend/UserPresetHandler.h"
#include "resources/presets/PresetRootAttributeReader.h"
#include "ui/frontend/PresetMetadata.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Creates 10 x 10 x 100 = 10,000 files on the first call and returns the same folder afterwards.
// Benchmarks call it before their loops, which keeps the creation out of the measured time.
const juce::File& presetTree()
{
    static const auto root = []
    {
        auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("runa-preset-bench");
        // Files left by an interrupted run would change the number of entries found.
        folder.deleteRecursively();

        // create() also makes the missing parent folders. The files stay empty, since the searches
        // here look at paths only.
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c)
                for (int p = 0; p < 100; ++p)
                    folder
                        .getChildFile("Bank " + juce::String(b) + "/Cat " + juce::String(c) + "/Preset " +
                                      juce::String(p) + ".preset")
                        .create();

        // The one preset with content, read by both tag benchmarks. Its escaped ampersand gives
        // the attribute value an entity.
        folder.getChildFile("Bank 0/Cat 0/Preset 0.preset")
            .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset Version=\"1.0.0\" "
                             "Tags=\"Bass;Warm &amp; Soft\" Notes=\"n\">\n  <Modules/>\n</Preset>\n");
        return folder;
    }();

    return root;
}

// Only text is folded to lower case, so lowerNeedle must be lower case already or it can't match.
bool containsIgnoreCase(const std::string& text, const std::string& lowerNeedle)
{
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 would be with a signed char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find(lowerNeedle) != std::string::npos;
}

void browserSearch(benchmark::State& state)
{
    const auto& root = presetTree();

    for (auto _ : state)
    {
        int n = 0;

        // The whole path is compared, so the folder name decides: "Cat 3" occurs in 10 banks with
        // 100 presets each, 1,000 files in all.
        for (const auto& f : runa::PresetMetadata::findPresetFiles(root))
            n += f.getFullPathName().containsIgnoreCase("cat 3") ? 1 : 0;

        benchmark::DoNotOptimize(n);
    }
}

void filesystemSearch(benchmark::State& state)
{
    const auto root = presetTree().getFullPathName().toStdString();

    for (auto _ : state)
    {
        int n = 0;

        for (const auto& e : fs::recursive_directory_iterator(root))
        {
            const auto name = e.path().filename().string();

            // The folders named "Cat 3" contain the needle too; the regular-file test keeps them
            // out of the count.
            if (e.is_regular_file() && name[0] != '.' && e.path().extension() == ".preset" &&
                containsIgnoreCase(e.path().string(), "cat 3"))
                ++n;
        }

        benchmark::DoNotOptimize(n);
    }
}

std::string presetText()
{
    return presetTree().getChildFile("Bank 0/Cat 0/Preset 0.preset").loadFileAsString().toStdString();
}

// The text is loaded once before the loop, so neither tag benchmark measures file access.
void rootAttributeTags(benchmark::State& state)
{
    const auto text = presetText();

    for (auto _ : state)
    {
        juce::String value;
        benchmark::DoNotOptimize(runa::PresetRootAttributeReader::read(text, "Tags", value));
    }
}

void libxml2Tags(benchmark::State& state)
{
    const auto text = presetText();

    for (auto _ : state)
    {
        // Builds a tree of the complete document before the attribute can be asked for;
        // XML_PARSE_NONET forbids network access while parsing.
        auto* doc = xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        // xmlGetProp() returns a newly allocated string, which has to be released with xmlFree()
        // separately from the document.
        auto* value = xmlGetProp(xmlDocGetRootElement(doc), reinterpret_cast<const xmlChar*>("Tags"));
        benchmark::DoNotOptimize(value);
        xmlFree(value);
        xmlFreeDoc(doc);
    }
}

// The argument is the total number of files: 200000 gives 100,000 presets and 100,000 dot-prefixed
// companions. The paths are only put together, not created on disk.
void hiddenCompanionsInMemory(benchmark::State& state)
{
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("runa-absent-presets");
    juce::Array<juce::File> files;

    for (int i = 0; i < state.range(0) / 2; ++i)
    {
        files.add(root.getChildFile("p" + juce::String(i) + ".preset"));
        files.add(root.getChildFile(".p" + juce::String(i) + ".preset"));
    }

    for (auto _ : state)
    {
        // Every iteration filters a fresh copy, so that it starts from the full list; the copy is
        // part of the measured time.
        auto list = files;
        runa::PresetMetadata::filterPresetFiles(nullptr, list);
        benchmark::DoNotOptimize(list.size());
    }
}

// Here the argument counts the visible presets, so 25000 puts 50,000 files on disk.
void hiddenCompanionsTagCache(benchmark::State& state)
{
    // The count in the name gives each argument a folder of its own.
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("runa-companion-presets-" + juce::String(state.range(0)));
    folder.deleteRecursively();
    folder.createDirectory();

    for (int i = 0; i < state.range(0); ++i)
    {
        folder.getChildFile("p" + juce::String(i) + ".preset").create();
        folder.getChildFile(".p" + juce::String(i) + ".preset").create();
    }

    for (auto _ : state)
    {
        // A new cache per iteration, so that rebuild() can't profit from entries of an earlier
        // one.
        runa::PresetTagCache cache;
        cache.setRootDirectory(folder);
        cache.rebuild();
        benchmark::DoNotOptimize(cache.getEntries().size());
    }

    folder.deleteRecursively();
}

} // namespace

// Each argument doubles the one before: linear work takes about twice as long per step, quadratic
// work about four times.
BENCHMARK(hiddenCompanionsInMemory)->Arg(200000)->Arg(400000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(hiddenCompanionsTagCache)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(browserSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(filesystemSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(rootAttributeTags);
BENCHMARK(libxml2Tags);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The result is kept because the preset folder can only be removed once the benchmarks have
    // finished with it.
    const int result = runa::BenchMain::run(argc, argv);
    // presetTree() goes on returning this path without creating the files again, so nothing may
    // use the tree after this line.
    presetTree().deleteRecursively();
    return result;
}
