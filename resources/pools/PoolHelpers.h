#pragma once

#include "resources/files/FileHandlerBase.h"
#include "resources/pools/SharedFileReference.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

namespace juce
{
class AudioFormatManager;
} // namespace juce

namespace runa
{

/** The per-kind loaders of the pools: which sub-folder a kind serves, how its data is read from a stream, the
    metadata shown for it and its size measure. Every function exists once per pooled data type. */
struct PoolHelpers
{
    using AudioData = juce::AudioSampleBuffer;
    using ImageData = juce::Image;
    using SampleMapData = juce::ValueTree;
    using MidiData = SharedFileReference<juce::MidiFile>;
    using TextData = SharedFileReference<juce::String>;

    /** The sub-folder kind of a data type. */
    template <typename DataType>
    static FileHandlerBase::SubDirectory getPoolType();

    /** "AudioFilePool", "ImagePool", "SampleMapPool", "MidiFilePool" or "AdditionalDataPool". */
    template <typename DataType>
    static juce::Identifier getPoolName();

    /** Read the data from the stream (consumed) and fill the metadata. An audio stream that no format reads
        (through `CheckedAudioReader`) leaves data and metadata untouched. */
    static void loadData(juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                         std::int64_t hashCode, AudioData& data, juce::var& metadata);
    static void loadData(juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                         std::int64_t hashCode, ImageData& data, juce::var& metadata);
    static void loadData(juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                         std::int64_t hashCode, SampleMapData& data, juce::var& metadata);
    static void loadData(juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                         std::int64_t hashCode, MidiData& data, juce::var& metadata);
    static void loadData(juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                         std::int64_t hashCode, TextData& data, juce::var& metadata);

    /** A sample map file read through the checked XML reader; an invalid tree when it cannot be read. */
    static SampleMapData readSampleMapFile(const juce::File& file);

    /** Sets the kind's properties on the object in the metadata, or on a new one stored there. Audio files get
        theirs while loading, so this adds nothing for them. */
    static void fillMetadata(const AudioData& data, juce::var& metadata);
    static void fillMetadata(const ImageData& data, juce::var& metadata);
    static void fillMetadata(const SampleMapData& data, juce::var& metadata);
    static void fillMetadata(const MidiData& data, juce::var& metadata);
    static void fillMetadata(const TextData& data, juce::var& metadata);

    /** Audio: channels x samples x 4; image: width x height x 4; sample map: child count; MIDI: last tick x 4 /
        ticks per quarter (96 when the time format is not positive); text: its length. */
    static std::int64_t getDataSize(const AudioData& data);
    static std::int64_t getDataSize(const ImageData& data);
    static std::int64_t getDataSize(const SampleMapData& data);
    static std::int64_t getDataSize(const MidiData& data);
    static std::int64_t getDataSize(const TextData& data);

    static bool isValid(const AudioData& data);
    static bool isValid(const ImageData& data);
    static bool isValid(const SampleMapData& data);
    static bool isValid(const MidiData& data);
    static bool isValid(const TextData& data);

    /** An image file larger than this is not read. */
    static constexpr std::int64_t maxImageFileBytes = std::int64_t(256) << 20;
};

template <>
inline FileHandlerBase::SubDirectory PoolHelpers::getPoolType<PoolHelpers::AudioData>()
{
    return FileHandlerBase::AudioFiles;
}

template <>
inline FileHandlerBase::SubDirectory PoolHelpers::getPoolType<PoolHelpers::ImageData>()
{
    return FileHandlerBase::Images;
}

template <>
inline FileHandlerBase::SubDirectory PoolHelpers::getPoolType<PoolHelpers::SampleMapData>()
{
    return FileHandlerBase::SampleMaps;
}

template <>
inline FileHandlerBase::SubDirectory PoolHelpers::getPoolType<PoolHelpers::MidiData>()
{
    return FileHandlerBase::MidiFiles;
}

template <>
inline FileHandlerBase::SubDirectory PoolHelpers::getPoolType<PoolHelpers::TextData>()
{
    return FileHandlerBase::AdditionalSourceCode;
}

template <>
inline juce::Identifier PoolHelpers::getPoolName<PoolHelpers::AudioData>()
{
    return "AudioFilePool";
}

template <>
inline juce::Identifier PoolHelpers::getPoolName<PoolHelpers::ImageData>()
{
    return "ImagePool";
}

template <>
inline juce::Identifier PoolHelpers::getPoolName<PoolHelpers::SampleMapData>()
{
    return "SampleMapPool";
}

template <>
inline juce::Identifier PoolHelpers::getPoolName<PoolHelpers::MidiData>()
{
    return "MidiFilePool";
}

template <>
inline juce::Identifier PoolHelpers::getPoolName<PoolHelpers::TextData>()
{
    return "AdditionalDataPool";
}

} // namespace runa
