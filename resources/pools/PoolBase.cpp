/*
 * Delivers a pool's change messages to its listeners, and turns the pool's entries into one stream
 * and back. That stream is an eight-byte size, a compressed metadata tree of that size, then the
 * entries' chunks end to end, with offsets counted from the first byte after the tree.
 * DataProvider asks the pool for its entries when writing; when restoring it checks the whole tree
 * first, and later cuts out single chunks on request. Compressor converts a chunk to or from a
 * string, MIDI file, audio buffer, image or value tree. The listeners and the last event are
 * guarded by listenerLock, the input stream and its metadata by streamLock.
 */
#include "resources/pools/PoolBase.h"

#include "resources/pools/LazyImagePixelData.h"

#include "core/compression/ZCompressor.h"
#include "core/gui/CheckedImageReader.h"
#include "core/util/CheckedAudioReader.h"
#include "core/util/PermanentMemoryInputStream.h"
#include "core/util/WeakListenerList.h"
#include "core/valuetree/VarTreeConversion.h"
#include "modules/midi/MidiFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>

#include <png.h>

// The toolkit's own decoders leave the system libraries' error paths undefined, so corrupt PNG data is decoded
// here and JPEG data through the checked reader.

namespace runa
{

namespace
{

using PoolMetadataCompressor = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>;
using PoolTreeCompressor = zstd::ZCompressor<SampleMapDictionaryProvider>;

// These names are stored in the stream. restorePoolData checks for each of them, so renaming one
// makes existing pool data fail to load.
const juce::Identifier poolDataId("PoolData");
const juce::Identifier poolItemId("Item");
const juce::Identifier poolItemRefId("ID");
const juce::Identifier poolHashCodeId("HashCode");
const juce::Identifier poolChunkStartId("ChunkStart");
const juce::Identifier poolChunkEndId("ChunkEnd");

// An audio buffer carries no sample rate, so this rate merely fills the FLAC header and nothing is
// resampled. Samples are stored with 24 bits.
constexpr int poolFlacSampleRate = 44100;
constexpr int poolFlacBits = 24;
constexpr int poolFlacQuality = 9;

// An image chunk may not claim more pixels than this (256 MB as ARGB).
constexpr std::uint64_t poolMaxImagePixels = std::uint64_t(1) << 26;

// Takes at most four bytes, as a fifth would push the first out of the result. The bytes 0x02 0x58
// give 2, then 2 * 256 + 88 = 600.
std::uint32_t poolBigEndian(const juce::uint8* p, int numBytes)
{
    std::uint32_t v = 0;

    for (int i = 0; i < numBytes; ++i)
        v = (v << 8) | p[i];

    return v;
}

/** False when the header of a PNG or JPEG claims a size too large to decode; other data is left to the
    decoders. */
bool poolImageSizeIsSane(const void* data, size_t size)
{
    auto* b = static_cast<const juce::uint8*>(data);
    // Both sides come from 32-bit values, so the 64-bit product cannot overflow. A picture of 8192
    // x 8192 is exactly at the limit and passes; 8193 x 8192 does not.
    auto fits = [](std::uint64_t w, std::uint64_t h) { return w * h <= poolMaxImagePixels; };

    // The signature takes 8 bytes, the header chunk's length and type another 8, so the width lies
    // at 16 and the height at 20. Hence the minimum of 24 bytes.
    if (size >= 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return fits(poolBigEndian(b + 16, 4), poolBigEndian(b + 20, 4));

    if (size >= 4 && b[0] == 0xFF && b[1] == 0xD8)
    {
        size_t pos = 2;

        // Walks the JPEG segments up to the frame header. Each has 0xFF, a marker and a two-byte
        // length that counts itself but not the marker: a segment at 2 with length 16 is followed
        // by one at 2 + 2 + 16 = 20.
        while (pos + 4 <= size)
        {
            if (b[pos] != 0xFF)
                return true;

            const auto marker = b[pos + 1];
            const auto length = static_cast<size_t>(poolBigEndian(b + pos + 2, 2));
            // The markers C0 to CF start a frame, except C4, C8 and CC, which carry no picture
            // size. Treating those as frames would read table bytes as a size.
            const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;

            // Marker, length and one precision byte come first, so the height is at 5 and the
            // width after it at 7.
            if (isFrame && pos + 9 <= size)
                return fits(poolBigEndian(b + pos + 7, 2), poolBigEndian(b + pos + 5, 2));

            // After the start of scan comes compressed data, not a chain of segments. A length
            // below 2 cannot even cover its own field. Both cases are left to the decoder.
            if (marker == 0xDA || length < 2)
                return true;

            pos += 2 + length;
        }
    }

    return true;
}

/** Size and alpha of PNG data from its chunks before the pixels, as the decoder below will give them. */
bool poolProbePng(const void* data, size_t size, int& width, int& height, bool& hasAlpha)
{
    if (size < 24 || !poolImageSizeIsSane(data, size))
        return false;

    // libpng requires the structure to be zeroed and its version set before reading begins.
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory(&png, data, size) == 0)
        return false;

    // Checked before the casts below matter: with both sides positive and their product at most
    // 2^26, each side fits an int. The outputs are written even when the result is false, so a
    // caller must look at the result first.
    const bool ok =
        png.width > 0 && png.height > 0 && static_cast<std::uint64_t>(png.width) * png.height <= poolMaxImagePixels;
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    // Read from the same field as in poolDecodePng, so the format promised to a lazy image is the
    // one its decoding yields. A mismatch would leave that image transparent black.
    hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png_image_free(&png);
    return ok;
}

/** PNG through libpng's simplified reader, which reports a corrupt stream instead of jumping out of it. */
juce::Image poolDecodePng(const void* data, size_t size)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory(&png, data, size) == 0)
        return {};

    const auto width = static_cast<std::uint64_t>(png.width);
    const auto height = static_cast<std::uint64_t>(png.height);

    if (width == 0 || height == 0 || width * height > poolMaxImagePixels)
    {
        // Once reading has begun, leaving before png_image_finish_read must free the reader's
        // state here.
        png_image_free(&png);
        return {};
    }

    // Decoded straight into the image: the toolkit's pixels are BGRA (or BGR) in memory.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Setting the format makes libpng convert palette, grey and 16-bit pictures to eight bits per
    // channel in this order.
    png.format = hasAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;

    // The pixels are not cleared first, because a successful read fills them all.
    juce::Image image(hasAlpha ? juce::Image::ARGB : juce::Image::RGB, static_cast<int>(width),
                      static_cast<int>(height), false);
    image.getProperties()->set("originalImageHadAlpha", hasAlpha);

    {
        const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);

        // Frees the reader's state also when it fails.
        if (png_image_finish_read(&png, nullptr, bitmap.data, static_cast<png_int_32>(bitmap.lineStride), nullptr) == 0)
            return {};

        // libpng delivers colours independent of alpha, while the ARGB pixels of the toolkit hold
        // them multiplied by it: at alpha 128 a full red of 255 becomes about half. RGB images
        // need no such pass.
        if (hasAlpha)
            for (int y = 0; y < bitmap.height; ++y)
            {
                auto* line = reinterpret_cast<juce::PixelARGB*>(bitmap.getLinePointer(y));

                for (int x = 0; x < bitmap.width; ++x)
                    line[x].premultiply();
            }
    }

    return image;
}

// An integer may be held in 32 or 64 bits, and both count. A missing property, a string or a
// double does not, which is how restorePoolData detects malformed items before it converts them.
bool isPoolInt64(const juce::var& v)
{
    return v.isInt() || v.isInt64();
}

std::int64_t poolInt64(const juce::var& v)
{
    return static_cast<std::int64_t>(static_cast<juce::int64>(v));
}

/** The entry's metadata as item properties (nested objects and arrays become child trees). The item's own
    fields are set after it, so the chunk offsets an embedded entry carries are left out: a restored pool writes
    the same stream again. */
juce::ValueTree createPoolItem(const juce::var& metadata)
{
    // Metadata that is no object, such as an empty var, gives an item without properties of its
    // own.
    auto item =
        metadata.getDynamicObject() != nullptr ? valueTreeFromVar(metadata, poolItemId) : juce::ValueTree(poolItemId);

    for (auto id : {poolItemRefId, poolHashCodeId, poolChunkStartId, poolChunkEndId})
        item.removeProperty(id, nullptr);

    return item;
}

/** A stream over an item's chunk that owns the chunk and can hand it on. */
class PoolChunkStream : private juce::MemoryBlock, public juce::MemoryInputStream
{
public:
    // The block is the first base and so is built before the stream that points into it. With the
    // bases swapped, the stream would take its pointer from a block not yet constructed.
    explicit PoolChunkStream(juce::MemoryBlock&& chunk)
        : juce::MemoryBlock(std::move(chunk)), juce::MemoryInputStream(getBlock().getData(), getBlock().getSize(),
                                                                       false)
    {
    }

    /** The bytes not read yet; the whole chunk is moved out, not copied, when nothing was read. */
    static juce::MemoryBlock takeRemaining(std::unique_ptr<juce::MemoryInputStream> stream)
    {
        juce::MemoryBlock bytes;

        // The move hands over the entire block, which is right just at position 0; a partly read
        // stream has its rest copied instead. The emptied stream belongs to this call and ends
        // with it.
        if (auto* chunk = dynamic_cast<PoolChunkStream*>(stream.get()); chunk != nullptr && chunk->getPosition() == 0)
            bytes = std::move(chunk->getBlock());
        else if (stream != nullptr)
            stream->readIntoMemoryBlock(bytes);

        return bytes;
    }

private:
    // Both bases have a getData, so the block is named through this function to tell them apart.
    juce::MemoryBlock& getBlock() noexcept { return *this; }
};

} // namespace

//==============================================================================

PoolBase::Listener::~Listener()
{
    // Turns the weak references to this listener null, which is how deliverPendingMessage
    // recognises one that is gone.
    masterReference.clear();
}

PoolBase::ScopedNotificationSuspender::ScopedNotificationSuspender(PoolBase& p, EventType t) : eventType(t), pool(p)
{
    ++pool.notificationsSuspended;
}

PoolBase::ScopedNotificationSuspender::~ScopedNotificationSuspender()
{
    // The count must fall before the message is sent, or this suspender would hold back its own
    // message. When suspenders are nested, the inner one's message is dropped and the last to end
    // sends it.
    --pool.notificationsSuspended;
    pool.sendPoolChangeMessage(eventType, juce::sendNotificationAsync, {});
}

//==============================================================================

PoolBase::PoolBase(MainController* mc, FileHandlerBase* handler)
    : ControlledObject(mc), parentHandler(handler), notifier(*this), dataProvider(std::make_unique<DataProvider>(this))
{
}

PoolBase::~PoolBase()
{
    // A queued update would call back into this pool, so it is withdrawn before the pool's parts
    // go.
    notifier.cancelPendingUpdate();
    dataProvider.reset();
}

void PoolBase::addListener(Listener* listener)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::addOnce(listeners, listener);
}

void PoolBase::removeListener(Listener* listener)
{
    const juce::ScopedLock sl(listenerLock);

    // Also sweeps out listeners that no longer exist. Going backwards keeps the remaining indices
    // valid after a removal.
    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference(i).get() == listener || listeners.getReference(i).get() == nullptr)
            listeners.remove(i);
}

int PoolBase::getNumListeners() const
{
    const juce::ScopedLock sl(listenerLock);
    return listeners.size();
}

void PoolBase::sendPoolChangeMessage(EventType eventType, juce::NotificationType notification,
                                     const PoolReference& reference)
{
    if (notification == juce::dontSendNotification)
        return;

    // Suspension drops asynchronous messages; a synchronous one is still delivered.
    if (notificationsSuspended.load() > 0 && notification == juce::sendNotificationAsync)
        return;

    {
        const juce::ScopedLock sl(listenerLock);
        // One event is remembered, not a queue. When Added and then Removed are sent before the
        // update runs, listeners get a single entryRemoved.
        lastEventType = eventType;
        lastReference = reference;
    }

    if (notification == juce::sendNotificationAsync)
        notifier.triggerAsyncUpdate();
    else
        deliverPendingMessage();
}

void PoolBase::Notifier::handleAsyncUpdate()
{
    pool.deliverPendingMessage();
}

void PoolBase::deliverPendingMessage()
{
    const juce::ScopedLock sl(listenerLock);

    // Copied, because a callback may send another message and overwrite the members while later
    // listeners still wait for this one. The lock is re-entrant, so such a call does not block on
    // its own thread.
    const auto eventType = lastEventType;
    const auto reference = lastReference;

    for (int i = 0; i < listeners.size(); ++i)
    {
        auto* l = listeners.getReference(i).get();

        if (l == nullptr)
            continue;

        switch (eventType)
        {
        case Added:
            l->entryAdded();
            break;
        case Removed:
            l->entryRemoved();
            break;
        case Changed:
            l->entryChanged(reference);
            break;
        case Reloaded:
            l->entryReloaded(reference);
            break;
        case numEventTypes:
            break;
        }
    }
}

void PoolBase::setDataProvider(DataProvider* newProvider)
{
    // The provider takes ownership. Resetting the pointer to the object it already holds would
    // delete that object, hence the test, which setCompressor makes too.
    if (newProvider != dataProvider.get())
        dataProvider.reset(newProvider);
}

//==============================================================================

PoolBase::DataProvider::DataProvider(PoolBase* p) : pool(p), compressor(std::make_unique<Compressor>()) {}

PoolBase::DataProvider::~DataProvider() = default;

void PoolBase::DataProvider::setCompressor(Compressor* newCompressor)
{
    if (newCompressor != compressor.get())
        compressor.reset(newCompressor);
}

void PoolBase::DataProvider::resetData()
{
    metadata = {};
    // A negative offset means that no chunks are available; createInputStreamForReference then
    // returns null.
    dataOffset = -1;
    permanentData = nullptr;
    hashCodes.clear();
    totalLength = 0;
}

// Takes ownership of the stream, also on failure. The pool is cleared before anything is checked,
// so a failed restore leaves it without its former entries.
juce::Result PoolBase::DataProvider::restorePoolData(juce::InputStream* inputStream)
{
    if (pool != nullptr)
        pool->clearEntries();

    const juce::ScopedLock sl(streamLock);

    // Passing the stream already held does not rewind it: reading goes on from its current
    // position.
    if (inputStream != input.get())
        input.reset(inputStream);

    // Entries of an earlier stream never point into this one.
    resetData();

    if (input == nullptr)
        return juce::Result::fail("No pool data stream");

    // Bytes that stay in place for good let chunks be pointed at later instead of copied.
    if (auto* permanent = dynamic_cast<PermanentMemoryInputStream*>(input.get()))
        permanentData = static_cast<const char*>(permanent->getData());

    auto failWith = [this](const juce::String& message)
    {
        resetData();
        input.reset();
        return juce::Result::fail(message);
    };

    const auto streamLength = input->getTotalLength();
    const auto start = input->getPosition();

    // A negative length means that the stream does not know it. Such a stream skips the length
    // tests, and a short metadata read is noticed by its byte count below.
    if (streamLength >= 0 && streamLength - start < 8)
        return failWith("The pool data is truncated");

    const auto metadataSize = static_cast<std::int64_t>(input->readInt64());

    // A size of 0 stands for a pool without a metadata tree. It succeeds, but no item can be found
    // in it.
    if (metadataSize == 0)
    {
        dataOffset = input->getPosition();
        totalLength = streamLength;
        return juce::Result::ok();
    }

    if (metadataSize < 0 || metadataSize > std::numeric_limits<int>::max())
        return failWith("The pool data has an invalid metadata size");

    if (streamLength >= 0 && metadataSize > streamLength - input->getPosition())
        return failWith("The pool data's metadata is truncated");

    juce::MemoryBlock block;

    // For a stream of unknown length nothing has compared the size with the actual data, and it
    // may be close to 2 GB, so a failed allocation becomes an ordinary error.
    try
    {
        if (input->readIntoMemoryBlock(block, static_cast<ssize_t>(metadataSize)) != static_cast<size_t>(metadataSize))
            return failWith("The pool data's metadata is truncated");
    }
    catch (const std::bad_alloc&)
    {
        return failWith("The pool data's metadata is too large");
    }

    juce::ValueTree tree;
    PoolMetadataCompressor expander(1, 19);

    if (expander.expand(block, tree).failed() || !tree.hasType(poolDataId))
        return failWith("The pool data's metadata is corrupt");

    const auto offset = input->getPosition();
    const auto dataSize = streamLength >= 0 ? streamLength - offset : std::numeric_limits<std::int64_t>::max();

    // The items are checked before the tree is adopted, so one bad item rejects the whole stream
    // and no half-valid metadata remains.
    for (const auto& item : tree)
    {
        const auto start64 = item[poolChunkStartId];
        const auto end64 = item[poolChunkEndId];

        if (!item.hasType(poolItemId) || !item[poolItemRefId].isString() || !isPoolInt64(item[poolHashCodeId]) ||
            !isPoolInt64(start64) || !isPoolInt64(end64))
            return failWith("The pool data has a malformed item");

        const auto chunkStart = poolInt64(start64);
        const auto chunkEnd = poolInt64(end64);

        // The end is exclusive. With 100 bytes of data, a chunk from 40 to 100 passes and one from
        // 40 to 101 fails. An empty chunk is accepted.
        if (chunkStart < 0 || chunkEnd < chunkStart || chunkEnd > dataSize)
            return failWith("The pool data item " + item[poolItemRefId].toString() + " lies outside the stream");

        // A hash that is not the one of its "ID" would redirect other references to an item they never find.
        if (poolInt64(item[poolHashCodeId]) != PoolReference::hashOf(item[poolItemRefId].toString()))
            return failWith("The pool data item " + item[poolItemRefId].toString() + " has a wrong hash code");
    }

    metadata = tree;

    for (const auto& item : metadata)
        hashCodes.add(poolInt64(item[poolHashCodeId]));

    dataOffset = offset;
    totalLength = streamLength;
    return juce::Result::ok();
}

// Compares whole strings in sequence and returns the first match. The caller must hold streamLock.
juce::ValueTree PoolBase::DataProvider::findItem(const juce::String& referenceString) const
{
    if (!metadata.isValid())
        return {};

    for (const auto& item : metadata)
        if (item[poolItemRefId].toString() == referenceString)
            return item;

    return {};
}

// The caller owns the returned stream. Null means an unknown reference, no restored stream, a
// range outside the data or a failed read.
juce::MemoryInputStream* PoolBase::DataProvider::createInputStreamForReference(const juce::String& referenceString)
{
    const juce::ScopedLock sl(streamLock);

    auto item = findItem(referenceString);

    if (!item.isValid() || input == nullptr || dataOffset < 0)
        return nullptr;

    const auto start = poolInt64(item[poolChunkStartId]);
    const auto end = poolInt64(item[poolChunkEndId]);
    const auto length = input->getTotalLength();

    // The start must lie before the end of the stream, so an empty chunk at the very end gives
    // null: with offset 50, length 150 and start 100, 150 <= 150 holds.
    if (start < 0 || end < start || length <= dataOffset + start || dataOffset + end > length)
        return nullptr;

    const auto numBytes = static_cast<size_t>(end - start);

    if (permanentData != nullptr)
        return new PermanentMemoryInputStream(permanentData + dataOffset + start, numBytes);

    if (!input->setPosition(dataOffset + start))
        return nullptr;

    juce::MemoryBlock chunk;

    try
    {
        chunk.setSize(numBytes);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    if (numBytes > 0 && input->read(chunk.getData(), numBytes) != static_cast<int>(numBytes))
        return nullptr;

    // The stream owns its copy and stays valid after the lock is released and the input is moved
    // or replaced.
    return new PoolChunkStream(std::move(chunk));
}

// Takes ownership of the output, which may be null; the metadata is then still built and
// published. Chunks are gathered in memory first, since the tree with their final offsets must
// precede them in the stream.
juce::Result PoolBase::DataProvider::writePoolData(juce::OutputStream* outputStream, double* progress)
{
    std::unique_ptr<juce::OutputStream> output(outputStream);

    juce::MemoryOutputStream data(256);
    juce::ValueTree written(poolDataId);

    // The written tree becomes the provider's metadata, also when the write stops early.
    auto publish = [this, &written]
    {
        const juce::ScopedLock sl(streamLock);
        metadata = written;
    };

    if (pool != nullptr)
    {
        for (int i = 0; i < pool->getNumEntries(); ++i)
        {
            // Reports the share done before this entry: four entries give 0, 0.25, 0.5 and 0.75.
            if (progress != nullptr)
                *progress = static_cast<double>(i) / static_cast<double>(pool->getNumEntries());

            // Nothing has reached the output at this point, as it is written after the last entry
            // and the compression.
            if (juce::Thread::currentThreadShouldExit())
            {
                publish();
                return juce::Result::fail("Aborted");
            }

            const auto reference = pool->getReferenceAt(i);
            auto item = createPoolItem(pool->getEntryMetadata(reference));

            if (juce::Logger::getCurrentLogger() != nullptr)
                juce::Logger::writeToLog("Writing " + reference.getReferenceString() + " ... " +
                                         juce::String(static_cast<juce::int64>(data.getDataSize() / 1024)) + " kB");

            item.setProperty(poolItemRefId, reference.getReferenceString(), nullptr);
            item.setProperty(poolHashCodeId, static_cast<juce::int64>(reference.getHashCode()), nullptr);

            juce::MemoryOutputStream entryData(256);
            pool->writeEntry(entryData, reference);

            // Offsets are positions in the gathered data: entries of 10 and 5 bytes get 0 to 10
            // and 10 to 15.
            item.setProperty(poolChunkStartId, static_cast<juce::int64>(data.getPosition()), nullptr);
            data.write(entryData.getData(), entryData.getDataSize());
            item.setProperty(poolChunkEndId, static_cast<juce::int64>(data.getPosition()), nullptr);
            written.appendChild(item, nullptr);
        }
    }

    publish();

    if (juce::Thread::currentThreadShouldExit())
        return juce::Result::fail("Aborted");

    juce::MemoryBlock block;
    PoolMetadataCompressor comp(0, 19);
    auto r = comp.compress(written, block);

    if (r.failed())
        return r;

    if (output != nullptr)
    {
        output->writeInt64(static_cast<juce::int64>(block.getSize()));
        output->write(block.getData(), block.getSize());
        output->write(data.getData(), data.getDataSize());
        output->flush();
    }

    return juce::Result::ok();
}

juce::var PoolBase::DataProvider::getMetadataForReference(const PoolReference& reference) const
{
    const juce::ScopedLock sl(streamLock);
    auto item = findItem(reference.getReferenceString());

    if (!item.isValid())
        return {};

    auto object = varFromValueTree(item);

    // an item without properties of its own may read as an array
    if (auto* o = object.getDynamicObject())
    {
        // The chunk offsets stay in the object; createPoolItem strips them when the pool is
        // written again.
        o->removeProperty(poolItemRefId);
        o->removeProperty(poolHashCodeId);
    }

    return object;
}

juce::Array<PoolReference> PoolBase::DataProvider::getListOfEmbeddedReferences() const
{
    juce::Array<PoolReference> list;
    const juce::ScopedLock sl(streamLock);

    if (!metadata.isValid())
        return list;

    const auto kind = static_cast<FileHandlerBase::SubDirectory>(pool != nullptr ? pool->getFileType() : 13);

    for (const auto& item : metadata)
        list.add(PoolReference(pool, item[poolItemRefId].toString(), kind));

    return list;
}

bool PoolBase::DataProvider::providesReference(const PoolReference& reference) const
{
    const juce::ScopedLock sl(streamLock);
    // An embedded reference is accepted without a lookup; others must match a hash collected by
    // restorePoolData.
    return reference.isEmbeddedReference() || hashCodes.contains(reference.getHashCode());
}

PoolReference PoolBase::DataProvider::createEmbeddedReference(const PoolReference& reference) const
{
    return PoolReference(pool, reference.getReferenceString(), reference.getFileType());
}

//==============================================================================

void PoolBase::DataProvider::Compressor::write(juce::OutputStream& output,
                                               const SharedFileReference<juce::String>& data, const juce::File&) const
{
    // A null reference is written as an empty string, so the chunk still holds the terminating
    // zero.
    output.writeString(data.get() != nullptr ? *data.get() : juce::String());
}

void PoolBase::DataProvider::Compressor::write(juce::OutputStream& output,
                                               const SharedFileReference<juce::MidiFile>& data, const juce::File&) const
{
    if (auto* midi = data.get())
        midi->writeTo(output, 1);
}

void PoolBase::DataProvider::Compressor::write(juce::OutputStream& output, const juce::AudioSampleBuffer& data,
                                               const juce::File&) const
{
    juce::FlacAudioFormat flac;
    juce::MemoryBlock encoded;
    auto* target = new juce::MemoryOutputStream(encoded, false);
    std::unique_ptr<juce::AudioFormatWriter> writer(flac.createWriterFor(
        target, poolFlacSampleRate, static_cast<unsigned int>(juce::jmax(1, data.getNumChannels())), poolFlacBits, {},
        poolFlacQuality));

    if (writer == nullptr)
    {
        // The writer takes over the target stream only if it was created, so on failure it must be
        // deleted here.
        delete target;
        return;
    }

    // A buffer without channels becomes a one-channel stream without samples.
    if (data.getNumChannels() > 0)
        writer->writeFromAudioSampleBuffer(data, 0, data.getNumSamples());

    // Destroying the writer completes the FLAC data and flushes it into the block, so this must
    // precede the write below.
    writer.reset();
    output.write(encoded.getData(), encoded.getSize());
}

void PoolBase::DataProvider::Compressor::write(juce::OutputStream& output, const juce::Image& data,
                                               const juce::File& source) const
{
    juce::MemoryOutputStream png;

    if (data.isValid())
    {
        juce::PNGImageFormat format;
        format.writeImageToStream(data, png);
    }

    // The source file's own bytes are stored when they are smaller than the new PNG and
    // decodeImage can read them. A JPEG of 40 kB thus replaces a PNG of 300 kB, while a GIF is
    // stored as PNG.
    if (source.existsAsFile() &&
        static_cast<std::int64_t>(static_cast<int>(source.getSize())) < static_cast<std::int64_t>(png.getDataSize()))
    {
        juce::MemoryBlock fileBytes;

        if (source.loadFileAsData(fileBytes) && decodeImage(fileBytes.getData(), fileBytes.getSize()).isValid())
        {
            output.write(fileBytes.getData(), fileBytes.getSize());
            return;
        }
    }

    output.write(png.getData(), png.getDataSize());
}

void PoolBase::DataProvider::Compressor::write(juce::OutputStream& output, const juce::ValueTree& data,
                                               const juce::File&) const
{
    juce::MemoryBlock block;
    PoolTreeCompressor comp(0, 19);

    if (data.isValid() && comp.compress(data, block).wasOk())
        output.write(block.getData(), block.getSize());
}

void PoolBase::DataProvider::Compressor::create(juce::MemoryInputStream* input,
                                                SharedFileReference<juce::String>* data) const
{
    std::unique_ptr<juce::MemoryInputStream> in(input);

    // The object behind the reference must already exist: it is filled in place, so others sharing
    // it see the content.
    if (in != nullptr && data != nullptr && data->get() != nullptr)
    {
        *data->get() = in->readEntireStreamAsString();
    }
}

void PoolBase::DataProvider::Compressor::create(juce::MemoryInputStream* input,
                                                SharedFileReference<juce::MidiFile>* data) const
{
    std::unique_ptr<juce::MemoryInputStream> in(input);

    if (in != nullptr && data != nullptr && data->get() != nullptr)
    {
        // Read into a local file first, so a failed read leaves the shared one unchanged.
        juce::MidiFile file;

        if (MidiFileReader::read(*in, file))
            *data->get() = std::move(file);
    }
}

void PoolBase::DataProvider::Compressor::create(juce::MemoryInputStream* input, juce::AudioSampleBuffer* data) const
{
    std::unique_ptr<juce::MemoryInputStream> in(input);

    if (in == nullptr || data == nullptr)
        return;

    juce::FlacAudioFormat flac;

    // The reader takes over the stream. If none can be opened or it has no samples, the buffer
    // stays as it was.
    if (const auto reader = CheckedAudioReader::open(flac, std::move(in));
        reader != nullptr && reader->lengthInSamples > 0)
        CheckedAudioReader::readWhole(*reader, *data);
}

void PoolBase::DataProvider::Compressor::create(juce::MemoryInputStream* input, juce::Image* data) const
{
    std::unique_ptr<juce::MemoryInputStream> in(input);

    if (in == nullptr || data == nullptr)
        return;

    // bytes that stay in place are pointed at, others are owned
    juce::MemoryBlock bytes;
    const void* encoded = nullptr;
    size_t numEncoded = 0;
    auto* permanent = dynamic_cast<PermanentMemoryInputStream*>(in.get());

    if (permanent != nullptr)
    {
        // Starts at the current position, so bytes already read from the stream are left out.
        encoded = static_cast<const char*>(permanent->getData()) + permanent->getPosition();
        numEncoded = permanent->getDataSize() - static_cast<size_t>(permanent->getPosition());
    }
    else
    {
        bytes = PoolChunkStream::takeRemaining(std::move(in));
        encoded = bytes.getData();
        numEncoded = bytes.getSize();
    }

    // Embedded pictures are decoded when first used: a plug-in instance that shows no editor never pays for them.
    int width = 0, height = 0;
    bool hasAlpha = false;

    // A PNG whose header can be read becomes a lazy image. JPEG data and a PNG that fails the
    // probe go to decodeImage at once; the owned bytes are moved just inside this branch, so the
    // pointer is still valid there.
    if (poolProbePng(encoded, numEncoded, width, height, hasAlpha))
    {
        const auto format = hasAlpha ? juce::Image::ARGB : juce::Image::RGB;
        *data = permanent != nullptr
                    ? LazyImagePixelData::createImageOverPermanentBytes(format, width, height, encoded, numEncoded,
                                                                        &decodeImage)
                    : LazyImagePixelData::createImage(format, width, height, std::move(bytes), &decodeImage);
        data->getProperties()->set("originalImageHadAlpha", hasAlpha);
        return;
    }

    *data = decodeImage(encoded, numEncoded);
}

// Serves the immediate decoding, the lazy images as their decoder, and the test of source files in
// write. Data it cannot decode, or has no memory for, gives an invalid image.
juce::Image PoolBase::DataProvider::Compressor::decodeImage(const void* data, size_t size)
{
    auto* b = static_cast<const juce::uint8*>(data);

    // Four bytes are needed for the signature tests below.
    if (b == nullptr || size < 4 || !poolImageSizeIsSane(data, size))
        return {};

    try
    {
        // the toolkit's test for PNG data
        if (b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
            return poolDecodePng(data, size);

        if (b[0] == 0xFF && b[1] == 0xD8)
            return CheckedImageReader::load(data, size);

        // Pools hold PNG and JPEG files only; the toolkit's GIF reader does not survive corrupt data.
    }
    catch (const std::bad_alloc&)
    {
    }

    return {};
}

void PoolBase::DataProvider::Compressor::create(juce::MemoryInputStream* input, juce::ValueTree* data) const
{
    std::unique_ptr<juce::MemoryInputStream> in(input);

    if (in == nullptr || data == nullptr)
        return;

    juce::MemoryBlock block;
    in->readIntoMemoryBlock(block);

    PoolTreeCompressor comp(1, 19);
    // Expanded into a local tree, so corrupt data leaves the caller's tree as it was.
    juce::ValueTree tree;

    if (comp.expand(block, tree).wasOk())
        *data = tree;
}

//==============================================================================

juce::MemoryInputStream* PublicIconProvider::createInputStreamForReference(const juce::String& referenceString)
{
    // Drops a leading wildcard: "{X}icon.png" becomes "icon.png". A reference without a brace is
    // used whole, and case does not matter.
    auto name =
        referenceString.contains("}") ? referenceString.fromLastOccurrenceOf("}", false, false) : referenceString;

    // The stream points at the icon's bytes without copying them, so they must outlive it.
    if (name.toUpperCase() == "ICON.PNG")
        return new juce::MemoryInputStream(iconData, false);

    return nullptr;
}

} // namespace runa
