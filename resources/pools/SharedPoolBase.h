#pragma once

#include "resources/pools/PoolBase.h"
#include "resources/pools/PoolEntry.h"
#include "resources/pools/PoolItemRef.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace runa
{

/** How loadFromReference() looks for and keeps an entry. Values above 9 behave as FreshWeak. */
enum PoolLoadMode : int
{
    CacheWeak = 0,
    CacheStrong,
    ReloadWeak,
    ReloadStrong,
    FreshWeak,
    FreshStrong,
    CachedOnly,
    Unregistered,
    SearchWeak,
    SearchStrong
};

/** The typed pool: loads entries by reference once and hands out shared handles to them.

    Entries come from the data provider (embedded) or from files. The weak list indexes every registered entry
    in load order, the strong list keeps entries alive for the pool's lifetime; with the shared cache on,
    entries live in a cache shared by every pool of this type in the process instead.

    The lists are not locked: one pool must not be loaded into, released from or cleared by two threads at
    once. The shared cache has its own lock since pools of several plug-in instances reach it.
*/
template <typename DataType>
class SharedPoolBase : public PoolBase
{
public:
    using EntryType = PoolEntry<DataType>;
    using ItemRef = PoolItemRef<DataType>;

    /** Fills an entry's payload and metadata from a stream of a file (it consumes the stream). */
    using FileLoader = std::function<void(std::unique_ptr<juce::InputStream> stream, const PoolReference& reference,
                                          DataType& data, juce::var& additionalData)>;

    /** The entries every pool of this type in the process shares. */
    class SharedCache
    {
    public:
        /** Adds the entry unless one with the same hash is there; returns the entry the cache holds. */
        typename EntryType::Ptr add(EntryType* entry);

        /** The entry with this hash, or null. */
        typename EntryType::Ptr find(std::int64_t hashCode) const;

        int size() const;

        /** A copy of the list of entries. */
        juce::Array<typename EntryType::Ptr> getEntries() const;

    private:
        juce::ReferenceCountedArray<EntryType> entries;
        juce::CriticalSection lock;
    };

    SharedPoolBase(MainController* mc, FileHandlerBase* handler);
    ~SharedPoolBase() override;

    int getNumEntries() const override;
    PoolReference getReferenceAt(int index) const override;
    void clearEntries() override;
    juce::var getEntryMetadata(const PoolReference& reference) const override;
    juce::StringArray getEntryDescription(int index) const override;
    void writeEntry(juce::OutputStream& output, const PoolReference& reference) override;
    juce::Identifier getKindName() const override;

    ItemRef loadFromReference(PoolReference reference, PoolLoadMode loadMode);

    int indexOf(const PoolReference& reference) const;
    ItemRef getWeakReferenceToItem(const PoolReference& reference) const;
    juce::String getStatistics() const;
    juce::StringArray getReferenceStrings() const;
    juce::Array<PoolReference> collectReferences(bool includeEmbedded) const;

    /** The entries loaded so far: the pool's own and, while it uses it, those of the shared cache. */
    juce::Array<typename EntryType::Ptr> getLoadedEntries() const;

    /** Reloads the pool from every file of its sub-folder of the file handler. */
    void loadAllFilesOfKind();
    void loadAllFilesFromDataProvider();

    /** Called by a strong handle that lets go of its entry. */
    void releaseStrongHandle(ItemRef& handle);

    /** Replaces the reader of file entries (the default decodes the payload only). */
    void setFileLoader(FileLoader newLoader);

    /** The size measure of an entry's payload in bytes (sample maps: child count, text: characters). */
    static std::uint64_t getSizeMeasure(const DataType& data);

    /** True after loadAllFilesOfKind() until the entries are cleared. */
    bool areAllFilesLoaded() const noexcept { return allFilesLoaded; }

    // Other names of the operations above.
    int getNumLoadedFiles() const { return getNumEntries(); }
    PoolReference getReference(int index) const { return getReferenceAt(index); }
    void clearData() { clearEntries(); }
    juce::var getAdditionalData(const PoolReference& r) const { return getEntryMetadata(r); }
    juce::StringArray getEntryTextData(int index) const { return getEntryDescription(index); }
    void writeItemToOutput(juce::OutputStream& output, const PoolReference& r) { writeEntry(output, r); }
    juce::Identifier getFileTypeName() const { return getKindName(); }
    void loadAllFilesFromProjectFolder() { loadAllFilesOfKind(); }

private:
    void logMissing(const PoolReference& reference) const;
    juce::Array<juce::File> getFilesOfKind() const;
    void releaseAllHandles();

    std::shared_ptr<SharedCache> sharedCache;
    juce::Array<ItemRef> weakList;
    juce::Array<ItemRef> strongList;
    FileHandlerBase::SubDirectory poolKind;
    std::unique_ptr<juce::AudioFormatManager> formatManager;
    FileLoader fileLoader;
    bool allFilesLoaded = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SharedPoolBase)
    JUCE_DECLARE_NON_COPYABLE(SharedPoolBase)
};

using AudioSampleBufferPool = SharedPoolBase<juce::AudioSampleBuffer>;
using ImagePool = SharedPoolBase<juce::Image>;
using SampleMapPool = SharedPoolBase<juce::ValueTree>;
using MidiFilePool = SharedPoolBase<SharedFileReference<juce::MidiFile>>;
using AdditionalDataPool = SharedPoolBase<SharedFileReference<juce::String>>;

extern template class SharedPoolBase<juce::AudioSampleBuffer>;
extern template class SharedPoolBase<juce::Image>;
extern template class SharedPoolBase<juce::ValueTree>;
extern template class SharedPoolBase<SharedFileReference<juce::MidiFile>>;
extern template class SharedPoolBase<SharedFileReference<juce::String>>;

extern template class PoolItemRef<juce::AudioSampleBuffer>;
extern template class PoolItemRef<juce::Image>;
extern template class PoolItemRef<juce::ValueTree>;
extern template class PoolItemRef<SharedFileReference<juce::MidiFile>>;
extern template class PoolItemRef<SharedFileReference<juce::String>>;

} // namespace runa
