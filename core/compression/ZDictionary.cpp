/*
 * Gathers training samples from files, strings, trees or blocks, and builds zstd dictionaries from
 * such samples or from bytes that already are one. The gatherers append to one shared
 * DictionarySamples, where the sizes must add up to the length of the data, because the trainer
 * finds the sample borders from them alone. A dictionary first gets its raw bytes in a
 * constructor; the digested forms are made from those bytes on request and freed in the
 * destructor.
 */
#include "core/compression/ZDictionary.h"

#include <juce_data_structures/juce_data_structures.h>

#define ZSTD_STATIC_LINKING_ONLY
#define ZDICT_STATIC_LINKING_ONLY
#include <zdict.h>
#include <zstd.h>

#include <cstring>

namespace zstd
{

namespace
{

constexpr size_t maxSamples = 200;

// Appends one sample and says whether gathering goes on under the byte limit.
bool appendSample(DictionarySamples& samples, const void* data, size_t size, size_t byteLimit)
{
    samples.data.append(data, size);
    samples.sizes.push_back(size);
    // The limit is tested after the append, so the crossing sample stays: with a limit of
    // 1,000,000, a sample of 150,000 on top of 900,000 is kept and ends the gathering at
    // 1,050,000. A total exactly at the limit goes on.
    return samples.data.getSize() <= byteLimit;
}

} // namespace

void gatherSamples(const juce::Array<juce::File>& files, DictionarySamples& samples)
{
    for (auto& file : files)
    {
        // Counts what earlier calls left in the samples too: with 150 already there, at most 50
        // files are added.
        if (samples.sizes.size() >= maxSamples)
            break;

        juce::MemoryBlock content;
        file.loadFileAsData(content);

        if (!appendSample(samples, content.getData(), content.getSize(), 4000000))
            break;
    }
}

void gatherSamples(const juce::Array<juce::String>& strings, DictionarySamples& samples)
{
    // The added byte is the terminator that toRawUTF8 supplies, so "abc" makes a sample of 4
    // bytes. No total can exceed the largest size_t, hence the result is dropped.
    for (auto& text : strings)
        appendSample(samples, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, std::numeric_limits<size_t>::max());
}

void gatherSamples(const juce::Array<juce::ValueTree>& trees, DictionarySamples& samples)
{
    for (auto& tree : trees)
    {
        if (samples.sizes.size() >= maxSamples)
            break;

        juce::MemoryOutputStream binary;
        tree.writeToStream(binary);

        if (!appendSample(samples, binary.getData(), binary.getDataSize(), 1000000))
            break;
    }
}

void gatherSamples(const juce::Array<juce::MemoryBlock>& blocks, DictionarySamples& samples)
{
    for (auto& block : blocks)
    {
        if (samples.sizes.size() >= maxSamples)
            break;

        if (!appendSample(samples, block.getData(), block.getSize(), 2000000))
            break;
    }
}

template <typename DataType>
ZDictionary<DataType>::ZDictionary(const juce::MemoryBlock& dictionaryBytes)
    : data(dictionaryBytes.getSize()), size(dictionaryBytes.getSize())
{
    if (size > 0)
        std::memcpy(data.get(), dictionaryBytes.getData(), size);
}

template <typename DataType>
ZDictionary<DataType>::ZDictionary(const DictionarySamples& samples) : data(trainingCapacity)
{
    // The parameters of zstd's plain training entry: segment size searched, d = 8, 4 steps, level 6.
    ZDICT_cover_params_t parameters;
    // A field left at zero asks the trainer for its default, and a zero k is what makes it search
    // for the segment size.
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.d = 8;
    parameters.steps = 4;
    parameters.zParams.compressionLevel = 6;

    auto result =
        ZDICT_optimizeTrainFromBuffer_cover(data.get(), trainingCapacity, samples.data.getData(), samples.sizes.data(),
                                            static_cast<unsigned>(samples.sizes.size()), &parameters);

    if (ZDICT_isError(result))
        throw juce::String(ZDICT_getErrorName(result));

    // The trainer returns the bytes it really used, which may be fewer than the capacity; only
    // these count as the dictionary.
    size = result;
}

template <typename DataType>
ZDictionary<DataType>::~ZDictionary()
{
    ZSTD_freeCDict(compressionDictionary);
    ZSTD_freeDDict(decompressionDictionary);
}

template <typename DataType>
void ZDictionary<DataType>::createCompressionDictionary(int compressionLevel)
{
    // The first level wins: once a digested form exists, a call with another level changes
    // nothing.
    if (compressionDictionary == nullptr)
        compressionDictionary = ZSTD_createCDict(data.get(), size, compressionLevel);
}

template <typename DataType>
void ZDictionary<DataType>::createDecompressionDictionary()
{
    if (decompressionDictionary == nullptr)
        decompressionDictionary = ZSTD_createDDict(data.get(), size);
}

template <typename DataType>
juce::String ZDictionary<DataType>::exportAsCArray(const juce::File& folder, const juce::String& wildcard)
{
    auto files = folder.findChildFiles(juce::File::findFiles, true, wildcard);
    // The order of a directory search depends on the file system. Sorting fixes the order of the
    // samples and, with more than 200 matches, which files are used.
    files.sort();

    DictionarySamples samples;
    gatherSamples(files, samples);

    ZDictionary<juce::File> dictionary(samples);
    dictionary.createCompressionDictionary(19);

    auto* bytes = static_cast<const unsigned char*>(dictionary.getData());
    juce::MemoryOutputStream text;
    text << "static const unsigned char dictionary[] = { ";

    for (size_t i = 0; i < dictionary.getSize(); ++i)
    {
        text << static_cast<int>(bytes[i]);

        if (i + 1 < dictionary.getSize())
        {
            text << ", ";

            // Breaks after index 60, 120 and so on, so the first row holds 61 values and later
            // full rows 60.
            if (i > 0 && i % 60 == 0)
                text << "\n";
        }
    }

    text << " };\n";
    return text.toString();
}

template class ZDictionary<juce::MemoryBlock>;
template class ZDictionary<juce::File>;

} // namespace zstd
