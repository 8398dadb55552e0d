// A stored documentation tree 200 pages deep whose last page holds n
// headlines, at about 1, 2 and 4 MB: written as "content.dat", loaded from
// it and listed flat, as a cached documentation folder is opened.

#include "bench/BenchMain.h"
#include "core/compression/ZCompressor.h"
#include "markdown/MarkdownDataBase.h"

namespace
{

juce::ValueTree deepThenWide(int numLeaves)
{
    juce::ValueTree root("Item");
    root.setProperty("URL", "/", nullptr);
    auto node = root;

    for (int d = 0; d < 200; ++d)
    {
        juce::ValueTree c("Item");
        c.setProperty("URL", juce::String::repeatedString("/d", d + 1), nullptr);
        c.setProperty("Description", "x", nullptr);
        node.appendChild(c, nullptr);
        node = c;
    }

    for (int i = 0; i < numLeaves; ++i)
    {
        juce::ValueTree leaf("Item");
        leaf.setProperty("URL", "/leaf/" + juce::String(i), nullptr);
        node.appendChild(leaf, nullptr);
    }

    return root;
}

void loadDeepThenWide(benchmark::State& state)
{
    const auto folder = juce::File::createTempFile("doc_cache_bench");
    folder.createDirectory();
    const auto file = folder.getChildFile("content.dat");
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    auto target = file;
    compressor.compress(deepThenWide((int)state.range(0)), target);

    for (auto _ : state)
    {
        runa::MarkdownDataBase db;
        db.setRootDirectory(folder);
        db.build(true);
        benchmark::DoNotOptimize(db.getFlatItemList().size());
    }

    state.counters["bytes"] = (double)file.getSize();
    folder.deleteRecursively();
}

} // namespace

// about 1, 2 and 4 MB of stored tree before compression
BENCHMARK(loadDeepThenWide)->Arg(30000)->Arg(60000)->Arg(120000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
