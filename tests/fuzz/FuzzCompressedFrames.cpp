// Untrusted bytes as a compressed frame: expanded into every kind, without a dictionary and over a built-in one,
// and read directly as a binary value tree.

#include "core/compression/ZCompressor.h"
#include "core/valuetree/BinaryTreeReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

template <typename Provider>
void expandIntoEveryKind(zstd::ZCompressor<Provider>& compressor, const juce::MemoryBlock& frame, juce::File target)
{
    juce::MemoryBlock block;
    juce::String text;
    juce::ValueTree tree;

    compressor.expand(frame, block);
    compressor.expand(frame, text);
    compressor.expand(frame, tree);
    compressor.expand(frame, target);
}

juce::MemoryBlock toBinary(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream(stream);
    return stream.getMemoryBlock();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zstd::ZCompressor<zstd::NoDictionaryProvider<void>> plain(2, 19);
    static zstd::ZCompressor<runa::PresetDictionaryProvider> overDictionary(2, 19);
    static juce::TemporaryFile target(".fuzz");

    juce::MemoryBlock frame(data, size);
    expandIntoEveryKind(plain, frame, target.getFile());
    expandIntoEveryKind(overDictionary, frame, target.getFile());

    // A tree the reader accepts is written back in a form it reads to the same tree.
    auto tree = runa::valuetree::BinaryTreeReader::read(data, size);

    if (tree.isValid())
    {
        auto binary = toBinary(tree);
        auto again = runa::valuetree::BinaryTreeReader::read(binary.getData(), binary.getSize());

        if (!again.isValid() || toBinary(again) != binary)
            std::abort();
    }

    return 0;
}
