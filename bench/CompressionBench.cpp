// Round trips through the compressor against the plain libzstd calls on the same bytes, with and without a
// dictionary. The difference is the wrapper's own cost: writing and creating the kinds and copying blocks.

#include "core/compression/ZCompressor.h"

#include <benchmark/benchmark.h>
#include <juce_data_structures/juce_data_structures.h>

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <vector>

namespace
{

// Builds the script-like text behind the string and memory block kinds. The fixed seed makes
// repeated calls return the same text, so the wrapper and the plain calls work on equal content
// and a size taken from a second call still fits the first.
juce::String makeText()
{
    static const char* const words[] = {"function ",
                                        "var ",
                                        "return ",
                                        "Synth.addNoteOn(",
                                        "Message.getNoteNumber()",
                                        "{ ",
                                        "} ",
                                        "if (",
                                        "else ",
                                        "Content.getComponent(\"",
                                        "\");\n"};
    juce::Random random(1);
    juce::MemoryOutputStream text;

    // The size is checked before a whole word, number and space are added, so the text ends a few
    // bytes past 32768 and not in the middle of a token.
    while (text.getDataSize() < 32768)
        text << words[random.nextInt(juce::numElementsInArray(words))] << random.nextInt(100) << " ";

    return text.toString();
}

// Builds a flat tree of 200 children whose property names repeat while some values vary. The seed
// is fixed here too, so separate calls yield equal trees.
juce::ValueTree makeTree()
{
    juce::Random random(2);
    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings", nullptr);

    for (int i = 0; i < 200; ++i)
    {
        juce::ValueTree sample("sample");
        sample.setProperty("FileName", "{PROJECT_FOLDER}Strings/Violin_" + juce::String(i) + ".wav", nullptr);
        // The root climbs from 36 to 95 and starts again after 60 samples: i = 61 gives root 37
        // and the keys 37 to 38.
        sample.setProperty("Root", 36 + i % 60, nullptr);
        sample.setProperty("LoKey", 36 + i % 60, nullptr);
        sample.setProperty("HiKey", 37 + i % 60, nullptr);
        // A new velocity layer starts after 60 samples: i = 61 gives 32 to 63, and the last
        // sample, i = 199, gives 96 to 127, so the values stay within 0 to 127.
        sample.setProperty("LoVel", (i / 60) * 32, nullptr);
        sample.setProperty("HiVel", (i / 60) * 32 + 31, nullptr);
        sample.setProperty("Volume", random.nextDouble() * -6.0, nullptr);
        sample.setProperty("LoopEnabled", i % 2 == 0, nullptr);
        sample.setProperty("SampleEnd", juce::int64(random.nextInt(1 << 20)), nullptr);
        map.appendChild(sample, nullptr);
    }

    return map;
}

// Declared without a body, so a kind that has no specialisation below does not build.
template <typename Kind>
Kind makeData();

template <>
juce::String makeData<juce::String>()
{
    return makeText();
}

template <>
juce::ValueTree makeData<juce::ValueTree>()
{
    return makeTree();
}

template <>
juce::MemoryBlock makeData<juce::MemoryBlock>()
{
    auto text = makeText();
    // The terminating zero is left out here, so this block is one byte shorter than what bytesOf
    // gives for the same text as a string.
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

// The bytes the compressor compresses for a kind.
juce::MemoryBlock bytesOf(const juce::String& text)
{
    // getNumBytesAsUTF8 does not count the terminating zero, and the + 1 takes it in.
    return {text.toRawUTF8(), text.getNumBytesAsUTF8() + 1};
}

juce::MemoryBlock bytesOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    // The binary form that juce::ValueTree::readFromData can read back, which
    // plainExpandAndReadTree relies on.
    tree.writeToStream(stream);
    return stream.getMemoryBlock();
}

juce::MemoryBlock bytesOf(const juce::MemoryBlock& block)
{
    return block;
}

// Times compressing and expanding together. Frame and output are made anew in each iteration, so
// their allocation is part of the time, whereas plainRoundTrip keeps its buffers.
template <typename Provider, typename Kind>
void wrapperRoundTrip(benchmark::State& state)
{
    zstd::ZCompressor<Provider> compressor(2, 19);
    auto input = makeData<Kind>();

    for (auto _ : state)
    {
        juce::MemoryBlock frame;
        Kind output;
        compressor.compress(input, frame);
        compressor.expand(frame, output);
        benchmark::DoNotOptimize(output);
    }
}

// Times expanding alone: the frame is compressed once before the loop, and only the output is made
// anew.
template <typename Provider, typename Kind>
void wrapperExpand(benchmark::State& state)
{
    zstd::ZCompressor<Provider> compressor(2, 19);
    juce::MemoryBlock frame;
    compressor.compress(makeData<Kind>(), frame);

    for (auto _ : state)
    {
        Kind output;
        compressor.expand(frame, output);
        benchmark::DoNotOptimize(output);
    }

    // Counts the uncompressed bytes, so the rate can be set against plainExpand's. The data is
    // built again here, after the loop, and does not add to the measured time.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytesOf(makeData<Kind>()).getSize()));
}

// libzstd on the same bytes, into buffers made once.
struct PlainZstd
{
    // Digests the dictionary once, outside the timed loops. zstd copies the bytes, so the block
    // passed in need not outlive the constructor. With an empty block both pointers stay null,
    // which compress and expand take to mean no dictionary.
    explicit PlainZstd(const juce::MemoryBlock& dictionary)
    {
        if (!dictionary.isEmpty())
        {
            // The level is fixed in the digested dictionary, since ZSTD_compress_usingCDict takes
            // none. It has to equal the level in compress for the runs with and without a
            // dictionary to be comparable.
            cdict = ZSTD_createCDict(dictionary.getData(), dictionary.getSize(), 19);
            ddict = ZSTD_createDDict(dictionary.getData(), dictionary.getSize());
        }
    }

    // The zstd free functions accept null, so the dictionaries need no check when none was loaded.
    ~PlainZstd()
    {
        ZSTD_freeCCtx(cctx);
        ZSTD_freeDCtx(dctx);
        ZSTD_freeCDict(cdict);
        ZSTD_freeDDict(ddict);
    }

    // The object owns raw contexts, and a copy would free them a second time.
    PlainZstd(const PlainZstd&) = delete;
    PlainZstd& operator=(const PlainZstd&) = delete;

    // Returns the length of the frame. The vector itself stays at the larger bound, so callers
    // must hand this length, not frame.size(), to expand.
    size_t compress(const juce::MemoryBlock& source, std::vector<char>& frame) const
    {
        // The bound is zstd's worst case for this source size. With the same source, later calls
        // find the vector already that long and allocate nothing.
        frame.resize(ZSTD_compressBound(source.getSize()));
        return cdict != nullptr
                   ? ZSTD_compress_usingCDict(cctx, frame.data(), frame.size(), source.getData(), source.getSize(),
                                              cdict)
                   : ZSTD_compressCCtx(cctx, frame.data(), frame.size(), source.getData(), source.getSize(), 19);
    }

    size_t expand(const std::vector<char>& frame, size_t frameSize, std::vector<char>& content) const
    {
        // The length comes from the frame's header, where zstd's one-shot compression calls record
        // it, so the caller need not know the source size.
        content.resize(ZSTD_getFrameContentSize(frame.data(), frameSize));
        return ddict != nullptr
                   ? ZSTD_decompress_usingDDict(dctx, content.data(), content.size(), frame.data(), frameSize, ddict)
                   : ZSTD_decompressDCtx(dctx, content.data(), content.size(), frame.data(), frameSize);
    }

    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    ZSTD_CDict* cdict = nullptr;
    ZSTD_DDict* ddict = nullptr;
};

template <typename Provider, typename Kind>
void plainRoundTrip(benchmark::State& state)
{
    PlainZstd zstd(Provider().loadDictionary());
    auto source = bytesOf(makeData<Kind>());
    // Both buffers live outside the loop and grow in the first iteration only, which keeps
    // allocation out of nearly the whole measurement.
    std::vector<char> frame, content;

    for (auto _ : state)
    {
        auto frameSize = zstd.compress(source, frame);
        benchmark::DoNotOptimize(zstd.expand(frame, frameSize, content));
    }
}

template <typename Provider, typename Kind>
void plainExpand(benchmark::State& state)
{
    PlainZstd zstd(Provider().loadDictionary());
    auto source = bytesOf(makeData<Kind>());
    std::vector<char> frame, content;
    auto frameSize = zstd.compress(source, frame);

    for (auto _ : state)
        benchmark::DoNotOptimize(zstd.expand(frame, frameSize, content));

    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.getSize()));
}

// The tree kind's own cost, for comparison: libzstd, then JUCE's reader of the binary form.
template <typename Provider>
void plainExpandAndReadTree(benchmark::State& state)
{
    PlainZstd zstd(Provider().loadDictionary());
    auto source = bytesOf(makeTree());
    std::vector<char> frame, content;
    auto frameSize = zstd.compress(source, frame);

    for (auto _ : state)
    {
        zstd.expand(frame, frameSize, content);
        // The tree is a temporary, so freeing its nodes is timed together with reading them.
        benchmark::DoNotOptimize(juce::ValueTree::readFromData(content.data(), content.size()));
    }

    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.getSize()));
}

using None = zstd::NoDictionaryProvider<void>;
using SampleMap = runa::SampleMapDictionaryProvider;

} // namespace

// Registers the wrapper next to the plain calls for one provider and kind, so that the two appear
// in neighbouring rows of the report. The last line brings its own semicolon, so uses of the macro
// need none.
#define RUNA_COMPRESSION_BENCH(Provider, Kind)                                                                         \
    BENCHMARK_TEMPLATE(wrapperRoundTrip, Provider, Kind)->Unit(benchmark::kMicrosecond);                               \
    BENCHMARK_TEMPLATE(plainRoundTrip, Provider, Kind)->Unit(benchmark::kMicrosecond);                                 \
    BENCHMARK_TEMPLATE(wrapperExpand, Provider, Kind)->Unit(benchmark::kMicrosecond);                                  \
    BENCHMARK_TEMPLATE(plainExpand, Provider, Kind)->Unit(benchmark::kMicrosecond);

RUNA_COMPRESSION_BENCH(None, juce::String)
RUNA_COMPRESSION_BENCH(SampleMap, juce::String)
RUNA_COMPRESSION_BENCH(None, juce::ValueTree)
RUNA_COMPRESSION_BENCH(SampleMap, juce::ValueTree)
BENCHMARK_TEMPLATE(plainExpandAndReadTree, None)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(plainExpandAndReadTree, SampleMap)->Unit(benchmark::kMicrosecond);
RUNA_COMPRESSION_BENCH(None, juce::MemoryBlock)
RUNA_COMPRESSION_BENCH(SampleMap, juce::MemoryBlock)

BENCHMARK_MAIN();
