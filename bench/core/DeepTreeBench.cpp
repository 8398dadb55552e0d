// Documents of chains of elements 250 levels deep at 1, 2 and 4 MB, parsed
// once, then made into a value tree and let go: by the toolkit alone
// (fromXml and the tree's own release, each costing the nodes' depths) and
// through DeepTree.

#include "bench/BenchMain.h"
#include "core/valuetree/DeepTree.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{

std::unique_ptr<juce::XmlElement> deepDocument(int megabytes)
{
    const auto chain = juce::String::repeatedString("<d>", 250) + "x" + juce::String::repeatedString("</d>", 250);
    juce::MemoryOutputStream out;
    out << "<Settings>";

    while (static_cast<int>(out.getDataSize()) < megabytes << 20)
        out << chain;

    out << "</Settings>";
    return juce::parseXML(out.toUTF8());
}

void BM_DeepDocumentAsTree(benchmark::State& state)
{
    const auto xml = deepDocument(static_cast<int>(state.range(0)));
    const bool toolkit = state.range(1) != 0;

    for (auto _ : state)
    {
        if (toolkit)
        {
            auto tree = juce::ValueTree::fromXml(*xml);
            benchmark::DoNotOptimize(tree);
        }
        else
        {
            auto tree = runa::valuetree::DeepTree::fromXml(*xml);
            benchmark::DoNotOptimize(tree);
            runa::valuetree::DeepTree::release(tree);
        }
    }
}

} // namespace

BENCHMARK(BM_DeepDocumentAsTree)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"MB", "toolkit"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
