/*
 * Turns the bytes of one resource into the payload of a pool entry and describes it in the entry's
 * metadata, with one overload per payload type. Each loadData() takes ownership of the stream,
 * decodes it and ends in the matching fillMetadata(). Audio is the exception: its sample rate and
 * loop come from the reader, so loadData() writes them itself and the audio fillMetadata() is
 * empty. No status is returned; isValid() judges the payload afterwards, and getDataSize()
 * measures it in a unit that differs between the kinds.
 */
#include "resources/pools/PoolHelpers.h"

#include "core/util/CheckedAudioReader.h"
#include "core/util/StoredNumber.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "modules/midi/MidiFileReader.h"
#include "resources/pools/PoolBase.h"
#include "resources/support/XmlFileReader.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <new>

namespace runa
{

namespace poolhelpers_detail
{
/** The object held by the value, or a new one stored in it. */
juce::DynamicObject* metadataObjectOf(juce::var& metadata)
{
    // An existing object is reused so that properties already in it survive; a value of another
    // type is replaced. The returned pointer is not owned by the caller and lives as long as some
    // var holds the object.
    if (auto* object = metadata.getDynamicObject())
        return object;

    auto* object = new juce::DynamicObject();
    metadata = juce::var(object);
    return object;
}

int limitedPosition(const juce::String& text, int length)
{
    // The length itself is allowed, as a loop may end right behind the last sample. With 1000
    // samples, 1500 becomes 1000 and -5 becomes 0.
    return juce::jlimit(0, length, StoredNumber::toInt(text));
}

/** The loop of a file as the AIFF instrument chunk and its markers give it. */
void readAiffLoop(const juce::StringPairArray& values, int length, juce::DynamicObject& metadata)
{
    // A file may hold thousands of markers: look their values up in a map, not by a search each.
    juce::HashMap<juce::String, juce::String> lookup;

    for (int i = 0; i < values.size(); ++i)
        lookup.set(values.getAllKeys()[i], values.getAllValues()[i]);

    // The fallback applies only to an absent key; a key stored with empty text returns that empty
    // text, which is why the loop type is also tested for being empty. Keys must match in case
    // here.
    auto valueOf = [&lookup](const juce::String& key, const char* fallback)
    { return lookup.contains(key) ? lookup[key] : juce::String(fallback); };

    const auto loopType = valueOf("Loop0Type", "0");
    metadata.setProperty("LoopEnabled", loopType.isNotEmpty() && loopType != "0");

    // The fallbacks differ from the "-2" used for markers without an identifier, so a missing loop
    // identifier does not match a missing marker identifier.
    const auto startId = valueOf("Loop0StartIdentifier", "-1");
    const auto endId = valueOf("Loop0EndIdentifier", "-1");
    const auto numCues = StoredNumber::toInt(valueOf("NumCuePoints", "0"));

    // A count of zero or less skips the loop and keeps the positions set by loadData(). If several
    // markers carry the same identifier, the last one wins.
    for (int i = 0; i < numCues; ++i)
    {
        const auto id = valueOf("CueLabel" + juce::String(i) + "Identifier", "-2");

        if (id == startId)
            metadata.setProperty("LoopStart", limitedPosition(valueOf("Cue" + juce::String(i) + "Offset", ""), length));
        else if (id == endId)
            metadata.setProperty("LoopEnd", limitedPosition(valueOf("Cue" + juce::String(i) + "Offset", ""), length));
    }

    // Relies on loadData() having preset both positions to 0: when neither marker is found they
    // are equal and the loop is switched off. Clamping can also make them equal, for example
    // offsets 1200 and 1500 in a file of 1000 samples both become 1000.
    if (metadata.getProperty("LoopStart") == metadata.getProperty("LoopEnd"))
        metadata.setProperty("LoopEnabled", false);
}

void readWavLoop(const juce::StringPairArray& values, int length, juce::DynamicObject& metadata)
{
    const auto start = limitedPosition(values.getValue("Loop0Start", ""), length);
    const auto end = limitedPosition(values.getValue("Loop0End", ""), length);

    metadata.setProperty("LoopStart", start);
    metadata.setProperty("LoopEnd", end);
    // An end of 0 counts as no loop. With 44100 samples, a start of 1000 and an end of 50000 give
    // an enabled loop from 1000 to 44100.
    metadata.setProperty("LoopEnabled", start != end && end != 0);
}
} // namespace poolhelpers_detail

//==============================================================================

void PoolHelpers::loadData(juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream, std::int64_t,
                           AudioData& data, juce::var& metadata)
{
    // The reader takes over the stream. If opening or reading fails, the function returns before
    // the metadata is touched.
    auto reader = CheckedAudioReader::open(formats, std::move(stream));

    // A header claiming more than the pool can hold is not read at all.
    if (reader == nullptr || !CheckedAudioReader::readWhole(*reader, data))
        return;

    // Taken from the samples now in the buffer, so the loop positions are limited to audio that
    // can be played.
    const auto length = data.getNumSamples();

    auto* object = poolhelpers_detail::metadataObjectOf(metadata);
    object->setProperty("SampleRate", reader->sampleRate);
    // These defaults must come before the loop readers: readAiffLoop() sets a position only when
    // it finds the marker, and a file with any other metadata source keeps them as they are.
    object->setProperty("LoopEnabled", false);
    object->setProperty("LoopStart", 0);
    object->setProperty("LoopEnd", 0);

    const auto& values = reader->metadataValues;
    const auto source = values.getValue("MetaDataSource", "");

    if (source == "AIFF")
        poolhelpers_detail::readAiffLoop(values, length, *object);
    else if (source == "WAV")
        poolhelpers_detail::readWavLoop(values, length, *object);
}

void PoolHelpers::loadData(juce::AudioFormatManager&, std::unique_ptr<juce::InputStream> stream, std::int64_t hashCode,
                           ImageData& data, juce::var& metadata)
{
    if (stream == nullptr)
        return;

    // The toolkit's own decoders do not survive corrupt files: read the bytes and use the checked decoder.
    juce::MemoryBlock bytes;
    // One byte beyond the limit is requested so that a file of exactly the allowed size can be
    // told from a larger one without reading all of it. If the limit were 100, a file of 5000
    // bytes would yield 101 and be refused.
    stream->readIntoMemoryBlock(bytes, static_cast<juce::pointer_sized_int>(maxImageFileBytes + 1));
    data = static_cast<std::int64_t>(bytes.getSize()) <= maxImageFileBytes
               ? PoolBase::DataProvider::Compressor::decodeImage(bytes.getData(), bytes.getSize())
               : juce::Image();

    // the toolkit's image cache starts its timer unguarded: add to it on the message thread only
    if (data.isValid())
    {
        // The posted callback holds its own image handle, so it does not depend on the entry still
        // existing when it runs. Without a message manager the image is not added to the cache,
        // but the entry still gets it.
        if (juce::MessageManager::existsAndIsCurrentThread())
            juce::ImageCache::addImageToCache(data, hashCode);
        else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync([image = data, hashCode]
                                            { juce::ImageCache::addImageToCache(image, hashCode); });
    }

    // Also runs for a null image, whose size is then described as 0 px x 0 px.
    fillMetadata(data, metadata);
}

void PoolHelpers::loadData(juce::AudioFormatManager&, std::unique_ptr<juce::InputStream> stream, std::int64_t,
                           SampleMapData& data, juce::var& metadata)
{
    if (stream == nullptr)
        return;

    // A sample map on disk is XML and is read again through its path, so the position of the
    // stream does not matter; any other stream is taken as a binary tree.
    if (auto* fileStream = dynamic_cast<juce::FileInputStream*>(stream.get()))
        data = readSampleMapFile(fileStream->getFile());
    else
    {
        juce::MemoryBlock block;
        stream->readIntoMemoryBlock(block);
        data = valuetree::BinaryTreeReader::read(block.getData(), block.getSize());
    }

    fillMetadata(data, metadata);
}

PoolHelpers::SampleMapData PoolHelpers::readSampleMapFile(const juce::File& file)
{
    // The error text is dropped: a file that cannot be read gives an invalid tree, which isValid()
    // reports.
    juce::String error;

    if (auto xml = XmlFileReader::read(file, error))
        return juce::ValueTree::fromXml(*xml);

    return {};
}

void PoolHelpers::loadData(juce::AudioFormatManager&, std::unique_ptr<juce::InputStream> stream, std::int64_t,
                           MidiData& data, juce::var& metadata)
{
    if (stream == nullptr)
        return;

    // Parsed into a local file first, so a failed read leaves the held MidiFile as it was. On
    // success the content is assigned into the existing object, which keeps the reference and its
    // ID in place.
    juce::MidiFile file;

    if (MidiFileReader::read(*stream, file) && data.get() != nullptr)
        *data.get() = std::move(file);

    fillMetadata(data, metadata);
}

void PoolHelpers::loadData(juce::AudioFormatManager&, std::unique_ptr<juce::InputStream> stream, std::int64_t,
                           TextData& data, juce::var& metadata)
{
    if (stream == nullptr)
        return;

    if (data.get() != nullptr)
        *data.get() = stream->readEntireStreamAsString();

    fillMetadata(data, metadata);
}

//==============================================================================

void PoolHelpers::fillMetadata(const AudioData&, juce::var&) {}

void PoolHelpers::fillMetadata(const ImageData& data, juce::var& metadata)
{
    auto* object = poolhelpers_detail::metadataObjectOf(metadata);
    const auto w = data.getWidth();
    const auto h = data.getHeight();

    object->setProperty("Size", juce::String(w) + " px x " + juce::String(h) + " px");

    // Written only if both sides halve without a remainder: 200 x 100 gives 100 px x 50 px, while
    // 200 x 101 gives no entry. The colon and the trailing space belong to the property name.
    if (w % 2 == 0 && h % 2 == 0)
        object->setProperty("Non-retina size: ", juce::String(w / 2) + " px x " + juce::String(h / 2) + " px");
}

void PoolHelpers::fillMetadata(const SampleMapData& data, juce::var& metadata)
{
    auto* object = poolhelpers_detail::metadataObjectOf(metadata);

    // An invalid tree is acceptable here: its properties read as void and it has no children, so a
    // failed load still gets a complete set of keys.
    object->setProperty("ID", data.getProperty("ID"));
    object->setProperty("Round Robin Groups", data.getProperty("RRGroupAmount"));
    object->setProperty("Sample Mode",
                        StoredNumber::toInt(data.getProperty("SaveMode")) == 2 ? "Monolith" : "Single files");
    object->setProperty("Mic Positions", data.getProperty("MicPositions"));
    object->setProperty("Samples", data.getNumChildren());
}

void PoolHelpers::fillMetadata(const MidiData& data, juce::var& metadata)
{
    poolhelpers_detail::metadataObjectOf(metadata)->setProperty("ID", data.getId().toString());
}

void PoolHelpers::fillMetadata(const TextData&, juce::var& metadata)
{
    // Adds no properties, but makes sure that the metadata is an object.
    poolhelpers_detail::metadataObjectOf(metadata);
}

//==============================================================================

std::int64_t PoolHelpers::getDataSize(const AudioData& data)
{
    // Bytes at four per float sample; 2 channels of 44100 samples give 352800. The cast comes
    // first so that the product is computed in 64 bits.
    return static_cast<std::int64_t>(data.getNumChannels()) * data.getNumSamples() * 4;
}

std::int64_t PoolHelpers::getDataSize(const ImageData& data)
{
    // Counts four bytes per pixel whatever the image's real format, so 100 x 50 gives 20000.
    return data.isValid() ? static_cast<std::int64_t>(data.getWidth()) * data.getHeight() * 4 : 0;
}

std::int64_t PoolHelpers::getDataSize(const SampleMapData& data)
{
    // The number of samples in the map, not bytes.
    return data.getNumChildren();
}

std::int64_t PoolHelpers::getDataSize(const MidiData& data)
{
    auto* file = data.get();

    if (file == nullptr)
        return 0;

    // The size is the length in sixteenth notes, rounded down: at 960 ticks per quarter a last
    // tick of 3840 gives 16. A MIDI file with SMPTE timing has a negative format; that and zero
    // fall back to 96, which also keeps the divisor positive.
    const auto format = static_cast<int>(file->getTimeFormat());
    const auto ticksPerQuarter = format > 0 ? format : 96;
    const auto lastTick = static_cast<std::int64_t>(juce::jmax(0.0, file->getLastTimestamp()));
    return lastTick * 4 / ticksPerQuarter;
}

std::int64_t PoolHelpers::getDataSize(const TextData& data)
{
    // Counts characters, which can be fewer than the bytes of the text.
    return data.get() != nullptr ? data.get()->length() : 0;
}

//==============================================================================

bool PoolHelpers::isValid(const AudioData& data)
{
    return data.getNumChannels() != 0 && data.getNumSamples() != 0;
}

bool PoolHelpers::isValid(const ImageData& data)
{
    return data.isValid();
}

bool PoolHelpers::isValid(const SampleMapData& data)
{
    return data.isValid();
}

bool PoolHelpers::isValid(const MidiData& data)
{
    // Looks at the object and its ID, not at the events, so a file without events is valid.
    return data.getObject() != nullptr && !data.getId().isNull();
}

bool PoolHelpers::isValid(const TextData& data)
{
    // Unlike MIDI data, the content counts here: an empty text is invalid.
    return data.get() != nullptr && data.get()->isNotEmpty();
}

} // namespace runa
