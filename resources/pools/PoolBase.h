#pragma once

#include "core/objects/ControlledObject.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/SharedFileReference.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

namespace runa
{

class FileHandlerBase;
class MainController;

/** Base of the pools that hold the loaded resources of one kind for one file handler.

    It keeps the pool's listeners and its one pending change message, and owns the data provider that serves
    the pool's embedded entries from a pool data stream.
*/
class PoolBase : public ControlledObject
{
public:
    enum EventType : int
    {
        Added = 0,
        Removed,
        Changed,
        Reloaded,
        numEventTypes
    };

    /** Told about changes of a pool; held by weak reference. */
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void entryAdded() { onEntryAdded(); }
        virtual void entryRemoved() { onEntryRemoved(); }
        virtual void entryChanged(PoolReference r) { onEntryChanged(r); }
        virtual void entryReloaded(PoolReference r) { onEntryReloaded(r); }

        // The same callbacks under their other names: a listener overrides one set.
        virtual void onEntryAdded() {}
        virtual void onEntryRemoved() {}
        virtual void onEntryChanged(PoolReference) {}
        virtual void onEntryReloaded(PoolReference) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Holds back a pool's messages for a bulk operation and sends one message of its type when it ends. */
    class ScopedNotificationSuspender
    {
    public:
        ScopedNotificationSuspender(PoolBase& pool, EventType eventType);
        ~ScopedNotificationSuspender();

    private:
        EventType eventType;
        PoolBase& pool;

        JUCE_DECLARE_NON_COPYABLE(ScopedNotificationSuspender)
    };

    using ScopedNotificationDelay = ScopedNotificationSuspender;

    /** The source of a pool's embedded entries: reads and writes the pool data stream.

        Stream layout (little-endian): an int64 N, N bytes of one zstd frame holding the binary tree "PoolData"
        with one "Item" per entry ("ID", "HashCode", "ChunkStart", "ChunkEnd" and the entry's metadata), then
        the data section with the items' chunks back to back.
    */
    class DataProvider
    {
    public:
        /** Turns one entry of each kind into bytes and back. Every create takes ownership of the stream. */
        class Compressor
        {
        public:
            virtual ~Compressor() = default;

            virtual void write(juce::OutputStream& output, const SharedFileReference<juce::String>& data,
                               const juce::File& source) const;
            virtual void write(juce::OutputStream& output, const SharedFileReference<juce::MidiFile>& data,
                               const juce::File& source) const;
            virtual void write(juce::OutputStream& output, const juce::AudioSampleBuffer& data,
                               const juce::File& source) const;
            virtual void write(juce::OutputStream& output, const juce::Image& data, const juce::File& source) const;
            virtual void write(juce::OutputStream& output, const juce::ValueTree& data, const juce::File& source) const;

            virtual void create(juce::MemoryInputStream* input, SharedFileReference<juce::String>* data) const;
            virtual void create(juce::MemoryInputStream* input, SharedFileReference<juce::MidiFile>* data) const;
            virtual void create(juce::MemoryInputStream* input, juce::AudioSampleBuffer* data) const;
            virtual void create(juce::MemoryInputStream* input, juce::Image* data) const;
            virtual void create(juce::MemoryInputStream* input, juce::ValueTree* data) const;

            /** Decodes PNG or JPEG bytes; other or corrupt data, or an oversized picture, gives a null image. */
            static juce::Image decodeImage(const void* data, size_t size);
        };

        explicit DataProvider(PoolBase* pool);
        virtual ~DataProvider();

        /** Clears the pool and takes the stream (ownership passes); only the metadata is read now. A stream
            whose sizes or offsets do not fit, or whose metadata does not expand, fails and leaves the provider
            without entries. The chunks of a PermanentMemoryInputStream are handed out in place, not copied. */
        virtual juce::Result restorePoolData(juce::InputStream* inputStream);

        /** A new stream over the chunk of the item with exactly this "ID" (owned by the caller), or null. */
        virtual juce::MemoryInputStream* createInputStreamForReference(const juce::String& referenceString);

        /** Writes every entry of the pool as a pool data stream; the stream is deleted before this returns and
            nothing reaches it unless the whole write succeeded. */
        virtual juce::Result writePoolData(juce::OutputStream* output, double* progress);

        /** The item's properties without "ID" and "HashCode"; undefined when no item has this text. */
        juce::var getMetadataForReference(const PoolReference& reference) const;

        juce::Array<PoolReference> getListOfEmbeddedReferences() const;
        bool providesReference(const PoolReference& reference) const;
        PoolReference createEmbeddedReference(const PoolReference& reference) const;

        std::int64_t getTotalStreamLength() const { return totalLength; }

        // Other names of the operations above.
        juce::MemoryInputStream* createInputStream(const juce::String& referenceString)
        {
            return createInputStreamForReference(referenceString);
        }
        juce::var getAdditionalData(const PoolReference& reference) const { return getMetadataForReference(reference); }
        juce::Array<PoolReference> getListOfAllEmbeddedReferences() const { return getListOfEmbeddedReferences(); }
        juce::Result writePool(juce::OutputStream* output, double* progress) { return writePoolData(output, progress); }

        Compressor* getCompressor() const { return compressor.get(); }
        void setCompressor(Compressor* newCompressor);

    private:
        juce::ValueTree findItem(const juce::String& referenceString) const;
        void resetData();

        juce::ValueTree metadata;
        std::int64_t dataOffset = -1;
        PoolBase* pool;
        std::unique_ptr<juce::InputStream> input;
        const char* permanentData = nullptr; // the input's bytes, when they stay in place (PermanentMemoryInputStream)
        juce::Array<std::int64_t> hashCodes;
        std::int64_t totalLength = 0;
        std::unique_ptr<Compressor> compressor;

        // The input's position is shared by every item read; the metadata is read beside it.
        mutable juce::CriticalSection streamLock;

        JUCE_DECLARE_NON_COPYABLE(DataProvider)
    };

    PoolBase(MainController* mc, FileHandlerBase* handler);
    ~PoolBase() override;

    void onControllerDestroyed() override {}

    virtual int getNumEntries() const = 0;
    virtual PoolReference getReferenceAt(int index) const = 0;
    virtual void clearEntries() = 0;
    virtual juce::var getEntryMetadata(const PoolReference& reference) const = 0;
    virtual juce::StringArray getEntryDescription(int index) const = 0;
    virtual void writeEntry(juce::OutputStream& output, const PoolReference& reference) = 0;
    virtual juce::Identifier getKindName() const = 0;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** The number of entries in the listener list (a dead listener's entry
        stays until the next removal). */
    int getNumListeners() const;

    /** Stores the message as the pending one; asynchronous messages are dropped while notifications are
        suspended, other kinds are delivered at once on the calling thread. */
    void sendPoolChangeMessage(EventType eventType, juce::NotificationType notification,
                               const PoolReference& reference = {});

    DataProvider* getDataProvider() const { return dataProvider.get(); }
    void setDataProvider(DataProvider* newProvider);

    int getFileType() const { return type; }
    void setUseSharedCache(bool shouldUse) { useSharedCache = shouldUse; }
    bool isUsingSharedCache() const { return useSharedCache; }
    FileHandlerBase* getFileHandler() const { return parentHandler; }

protected:
    int type = 13;
    bool useSharedCache = false;

private:
    struct Notifier : public juce::AsyncUpdater
    {
        explicit Notifier(PoolBase& p) : pool(p) {}
        void handleAsyncUpdate() override;

        PoolBase& pool;
    };

    void deliverPendingMessage();

    FileHandlerBase* parentHandler;
    Notifier notifier;
    // Suspended while above 0, so that suspensions may nest.
    std::atomic<int> notificationsSuspended{0};
    EventType lastEventType = Added;
    PoolReference lastReference;
    juce::Array<juce::WeakReference<Listener>> listeners;
    juce::CriticalSection listenerLock;
    std::unique_ptr<DataProvider> dataProvider;

    JUCE_DECLARE_NON_COPYABLE(PoolBase)
};

/** Serves the icon of a packed expansion from a memory block. */
class PublicIconProvider : public PoolBase::DataProvider
{
public:
    explicit PublicIconProvider(PoolBase* pool) : DataProvider(pool) {}

    /** A stream over the icon for a text ending in "icon.png" (any case) after its last "}"; else null. */
    juce::MemoryInputStream* createInputStreamForReference(const juce::String& referenceString) override;

    juce::MemoryBlock iconData;
};

} // namespace runa
