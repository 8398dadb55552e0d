// Reading a document whose one attribute holds n "&quot;" references (a
// preset's JSON panel value as the writer stores it) through the checked
// reader, against the toolkit's parser alone, which copies the value so far
// for each reference. Then one element of n attributes: each holding a
// reference (a settings file of "&amp;" values), each plain, and half plain
// with values of many references behind them (about 15 bytes an attribute,
// so 270,000 make 4 MB; past 65,536 an element is refused). Then documents of
// many distinct names in descending order, each of which joins the toolkit's
// pool of names: one element of as many attributes as one may have, elements
// of an attribute each and empty elements, at the most distinct names a
// document may hold and at 4 MB (refused), read as a value tree.

#include "bench/BenchMain.h"
#include "resources/support/XmlFileReader.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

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

enum class Values
{
    oneReferenceEach,
    plain,
    manyReferencesBehindPlainOnes,
    plainDescending
};

juce::String manyAttributesDocument(int numAttributes, Values values)
{
    // names of their own for each kind: the toolkit pools every attribute
    // name, inserting a new one into a sorted array
    const auto prefix = juce::String::charToString(static_cast<juce::juce_wchar>('a' + static_cast<int>(values)));
    juce::MemoryOutputStream out;
    out << "<GeneralSettings";

    for (int i = 0; i < numAttributes; ++i)
    {
        out << " " << prefix << (values == Values::plainDescending ? 999999 - i : i) << "=\"";

        if (values == Values::oneReferenceEach)
            out << "&amp;";
        else if (values == Values::plain || values == Values::plainDescending || i < numAttributes / 2)
            out << "x";
        else if (i % 16 == 0)
            out << juce::String::repeatedString("&amp;", 48);

        out << "\"";
    }

    out << "/>";
    return out.toUTF8();
}

void BM_ManyAttributes(benchmark::State& state)
{
    const auto text = manyAttributesDocument((int)state.range(0), static_cast<Values>(state.range(1)));

    for (auto _ : state)
    {
        juce::String error;
        benchmark::DoNotOptimize(runa::XmlFileReader::parse(text, error));
    }

    state.SetBytesProcessed(state.iterations() * text.getNumBytesAsUTF8());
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

enum class Names
{
    attributesOfOneElement,
    anAttributeEach,
    elementNames
};

juce::String manyNamesDocument(int numNames, Names names, const juce::String& prefix)
{
    juce::MemoryOutputStream out;
    out << (names == Names::attributesOfOneElement ? "<GeneralSettings" : "<r>");

    // of one width, so that each comes before all the names so far
    jassert(numNames < 1000000);
    for (int i = 1000000 + numNames; i > 1000000; --i)
    {
        if (names == Names::attributesOfOneElement)
            out << " " << prefix << i << "=\"1\"";
        else if (names == Names::anAttributeEach)
            out << "<e " << prefix << i << "=\"1\"/>";
        else
            out << "<" << prefix << i << "/>";
    }

    out << (names == Names::attributesOfOneElement ? "/>" : "</r>");
    return out.toUTF8();
}

void BM_ManyNames(benchmark::State& state)
{
    const auto names = static_cast<Names>(state.range(1));
    auto count = static_cast<int>(state.range(0));

    // the most distinct names a document may hold, with its other names, or 4 MB of them
    if (count == 0)
        count = runa::XmlFileReader::MaxDistinctNames - (names == Names::attributesOfOneElement ? 1 : 2);

    size_t bytes = 0;
    int round = 0;

    for (auto _ : state)
    {
        // names of their own each round: the pool keeps the names it has seen
        state.PauseTiming();
        const auto text = manyNamesDocument(count, names, "n" + juce::String(round++) + "x");
        bytes += text.getNumBytesAsUTF8();
        state.ResumeTiming();

        juce::String error;
        auto xml = runa::XmlFileReader::parse(text, error);

        if (xml != nullptr)
            benchmark::DoNotOptimize(juce::ValueTree::fromXml(*xml));
    }

    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

} // namespace

BENCHMARK(BM_CheckedReader)->Arg(50000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolkitParserAlone)->Arg(50000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyAttributes)
    ->ArgsProduct({{40000, 270000}, {0, 1, 2, 3}})
    ->ArgNames({"attributes", "values"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ManyNames)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({340000, 0})
    ->Args({255000, 1})
    ->Args({410000, 2})
    ->ArgNames({"names", "kind"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
