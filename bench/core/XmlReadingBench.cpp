// Reading a document whose one attribute holds n "&quot;" references (a
// preset's JSON panel value as the writer stores it) through the checked
// reader, against the toolkit's parser alone, which copies the value so far
// for each reference.

#include "bench/BenchMain.h"
#include "resources/support/XmlFileReader.h"

#include <juce_core/juce_core.h>

namespace
{

juce::String entityHeavyDocument(int numReferences)
{
    juce::MemoryOutputStream out;
    out << "<Preset><Control id=\"Panel\" value=\"";

    for (int i = 0; i < numReferences; ++i)
        out << "&quot;";

    out << "\"/></Preset>";
    return out.toUTF8();
}

void BM_CheckedReader(benchmark::State& state)
{
    const auto text = entityHeavyDocument((int)state.range(0));

    for (auto _ : state)
    {
        juce::String error;
        benchmark::DoNotOptimize(runa::XmlFileReader::parse(text, error));
    }
}

void BM_ToolkitParserAlone(benchmark::State& state)
{
    const auto text = entityHeavyDocument((int)state.range(0));

    for (auto _ : state)
        benchmark::DoNotOptimize(juce::parseXML(text));
}

} // namespace

BENCHMARK(BM_CheckedReader)->Arg(50000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolkitParserAlone)->Arg(50000)->Arg(400000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
