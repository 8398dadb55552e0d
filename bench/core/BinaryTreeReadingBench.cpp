// Reading binary value trees of many properties and names, and of the
// deepest nesting: chains 256 levels deep filling 1, 2 and 4 MB; one tree of n
// properties (refused past the most a tree may have; the toolkit's reader
// alone walks the properties so far for each), trees of the most properties
// each filling 1, 2 and 4 MB, and documents of n distinct type names in
// descending order, each a new name of the pool (at the front of the
// toolkit's sorted array), up to the most a document may hold; arrays of
// 1, 2 and 4 million void elements, whole or inside 254 arrays that claim
// the bytes left but hold one (nothing is reserved for a claimed count).

#include "bench/BenchMain.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "tests/core/valuetree/ClaimingTree.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace
{

void writeName(juce::MemoryOutputStream& out, const juce::String& name)
{
    out.writeString(name);
}

void writeTree(juce::MemoryOutputStream& out, const juce::String& type, int numProperties, int firstName)
{
    writeName(out, type);
    out.writeCompressedInt(numProperties);

    for (int i = 0; i < numProperties; ++i)
    {
        writeName(out, "p" + juce::String(firstName + i));
        juce::var(i).writeToStream(out);
    }
}

juce::MemoryBlock oneTreeOfManyProperties(int numProperties)
{
    juce::MemoryOutputStream out;
    writeTree(out, "T", numProperties, 1000000);
    out.writeCompressedInt(0);
    return out.getMemoryBlock();
}

juce::MemoryBlock treesOfTheMostProperties(int megabytes)
{
    juce::MemoryOutputStream out;
    juce::MemoryOutputStream one;
    writeTree(one, "T", runa::valuetree::BinaryTreeReader::maxPropertiesPerTree, 1000000);
    one.writeCompressedInt(0);
    const auto numTrees = static_cast<int>(megabytes * 1000000 / one.getDataSize());

    writeName(out, "R");
    out.writeCompressedInt(0);
    out.writeCompressedInt(numTrees);

    for (int t = 0; t < numTrees; ++t)
        out.write(one.getData(), one.getDataSize());

    return out.getMemoryBlock();
}

/** Chains of the deepest nesting a document may have, filling the megabytes. */
juce::MemoryBlock chainsOfTheGreatestDepth(int megabytes)
{
    juce::MemoryOutputStream chain;

    for (int d = 1; d < runa::valuetree::BinaryTreeReader::maxDepth; ++d)
    {
        writeTree(chain, "Level", 1, d);
        chain.writeCompressedInt(d + 1 < runa::valuetree::BinaryTreeReader::maxDepth ? 1 : 0);
    }

    const auto numChains = static_cast<int>(megabytes * 1000000 / chain.getDataSize());
    juce::MemoryOutputStream out;
    writeName(out, "R");
    out.writeCompressedInt(0);
    out.writeCompressedInt(numChains);

    for (int c = 0; c < numChains; ++c)
        out.write(chain.getData(), chain.getDataSize());

    return out.getMemoryBlock();
}

juce::MemoryBlock descendingTypeNames(int numNames, int kind)
{
    // names of their own for each size, so that none is pooled already
    const auto prefix = "d" + juce::String(numNames) + "k" + juce::String(kind) + "_";
    juce::MemoryOutputStream out;
    writeName(out, prefix + juce::String(9999999));
    out.writeCompressedInt(0);
    out.writeCompressedInt(numNames - 1);

    for (int i = numNames - 1; i > 0; --i)
    {
        writeName(out, prefix + juce::String(1000000 + i));
        out.writeCompressedInt(0);
        out.writeCompressedInt(0);
    }

    return out.getMemoryBlock();
}

void BM_OneTreeOfManyProperties(benchmark::State& state)
{
    const auto bytes = oneTreeOfManyProperties(static_cast<int>(state.range(0)));

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize()));

    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.getSize()));
}

void BM_OneTreeOfManyPropertiesToolkitAlone(benchmark::State& state)
{
    const auto bytes = oneTreeOfManyProperties(static_cast<int>(state.range(0)));

    for (auto _ : state)
        benchmark::DoNotOptimize(juce::ValueTree::readFromData(bytes.getData(), bytes.getSize()));
}

void BM_TreesOfTheMostProperties(benchmark::State& state)
{
    const auto bytes = treesOfTheMostProperties(static_cast<int>(state.range(0)));

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize()));

    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.getSize()));
}

// the reading alone: the toolkit's freeing of a deep tree costs the sum of its depths
void BM_ChainsOfTheGreatestDepth(benchmark::State& state)
{
    const auto bytes = chainsOfTheGreatestDepth(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        auto tree = runa::valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize());
        benchmark::DoNotOptimize(tree.isValid());
        state.PauseTiming();
        tree = {};
        state.ResumeTiming();
    }

    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.getSize()));
}

void BM_DescendingTypeNames(benchmark::State& state)
{
    int kind = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto bytes = descendingTypeNames(static_cast<int>(state.range(0)), kind++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(runa::valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize()));
    }
}

void readArrays(benchmark::State& state, const juce::MemoryBlock& bytes, bool valid)
{
    for (auto _ : state)
    {
        auto tree = runa::valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize());

        if (tree.isValid() != valid)
            state.SkipWithError("read as it should not be");
    }

    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.getSize()));
}

void BM_OneLongArray(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0)) << 20;
    readArrays(state, runa::test::treeWithValue(runa::test::arrayValue(count, juce::MemoryBlock(size_t(count), true))),
               true);
}

void BM_ArraysClaimingTheBytesLeft(benchmark::State& state)
{
    readArrays(state, runa::test::nestedArraysClaimingTheBytesLeft(static_cast<int>(state.range(0)) << 20), false);
}

} // namespace

BENCHMARK(BM_ChainsOfTheGreatestDepth)->Arg(1)->Arg(2)->Arg(4)->ArgName("MB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneTreeOfManyProperties)->Arg(80000)->Arg(160000)->Arg(320000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneTreeOfManyPropertiesToolkitAlone)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreesOfTheMostProperties)->Arg(1)->Arg(2)->Arg(4)->ArgName("MB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLongArray)->Arg(1)->Arg(2)->Arg(4)->ArgName("M")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraysClaimingTheBytesLeft)->Arg(1)->Arg(2)->Arg(4)->ArgName("M")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescendingTypeNames)->Arg(16384)->Arg(32768)->Arg(65536)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
