#include "resources/pools/SharedPoolBase.h"

#include "core/logging/DebugLogger.h"
#include "frontend/MainController.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "resources/files/FileHandlerBase.h"
#include "resources/pools/PoolHelpers.h"

#include <limits>
#include <new>

namespace runa
{

namespace
{

/** Where each kind keeps its cache shared by every pool of the process, and the lock around its creation. */
template <typename Cache>
struct SharedPoolCacheSlot
{
    static juce::SpinLock& getLock()
    {
        static juce::SpinLock lock;
        return lock;
    }

    static std::weak_ptr<Cache>& getCache()
    {
        static std::weak_ptr<Cache> cache;
        return cache;
    }
};

bool isSearchingLoadMode(int mode)
{
    return mode == CacheWeak || mode == CacheStrong || mode == ReloadWeak || mode == ReloadStrong ||
           mode == CachedOnly || mode == SearchWeak || mode == SearchStrong;
}

bool isStrongLoadMode(int mode)
{
    return mode == CacheStrong || mode == ReloadStrong || mode == FreshStrong || mode == SearchStrong;
}

} // namespace

//==============================================================================

template <typename DataType>
typename PoolEntry<DataType>::Ptr SharedPoolBase<DataType>::SharedCache::add(EntryType* entry)
{
    if (entry == nullptr)
        return nullptr;

    const juce::ScopedLock sl(lock);

    for (auto* e : entries)
        if (e->ref.getHashCode() == entry->ref.getHashCode())
            return e;

    entries.add(entry);
    return entry;
}

template <typename DataType>
typename PoolEntry<DataType>::Ptr SharedPoolBase<DataType>::SharedCache::find(std::int64_t hashCode) const
{
    const juce::ScopedLock sl(lock);

    for (auto* e : entries)
        if (e->ref.getHashCode() == hashCode)
            return e;

    return nullptr;
}

template <typename DataType>
juce::Array<typename PoolEntry<DataType>::Ptr> SharedPoolBase<DataType>::SharedCache::getEntries() const
{
    const juce::ScopedLock sl(lock);
    juce::Array<typename EntryType::Ptr> list;

    for (auto* e : entries)
        list.add(e);

    return list;
}

template <typename DataType>
int SharedPoolBase<DataType>::SharedCache::size() const
{
    const juce::ScopedLock sl(lock);
    return entries.size();
}

//==============================================================================

template <typename DataType>
SharedPoolBase<DataType>::SharedPoolBase(MainController* mc, FileHandlerBase* handler)
    : PoolBase(mc, handler), poolKind(PoolHelpers::getPoolType<DataType>()),
      formatManager(std::make_unique<juce::AudioFormatManager>())
{
    // The embedded references the data provider lists carry the pool's kind.
    type = poolKind;

    {
        using Slot = SharedPoolCacheSlot<SharedCache>;
        const juce::SpinLock::ScopedLockType sl(Slot::getLock());
        sharedCache = Slot::getCache().lock();

        if (sharedCache == nullptr)
        {
            sharedCache = std::make_shared<SharedCache>();
            Slot::getCache() = sharedCache;
        }
    }

    if constexpr (std::is_same_v<DataType, juce::AudioSampleBuffer>)
    {
        formatManager->registerBasicFormats();
        formatManager->registerFormat(new RunaLosslessAudioFormat(), false);
    }

    setFileLoader(nullptr);
}

template <typename DataType>
SharedPoolBase<DataType>::~SharedPoolBase()
{
    clearEntries();
    masterReference.clear();
    formatManager.reset();

    std::shared_ptr<SharedCache> released;

    {
        const juce::SpinLock::ScopedLockType sl(SharedPoolCacheSlot<SharedCache>::getLock());
        released = std::move(sharedCache);
    }
}

template <typename DataType>
void SharedPoolBase<DataType>::setFileLoader(FileLoader newLoader)
{
    if (newLoader != nullptr)
    {
        fileLoader = std::move(newLoader);
        return;
    }

    fileLoader = [this](std::unique_ptr<juce::InputStream> stream, const PoolReference& reference, DataType& data,
                        juce::var& additionalData)
    {
        if (stream == nullptr)
            return;

        PoolHelpers::loadData(*formatManager, std::move(stream), reference.getHashCode(), data, additionalData);
    };
}

template <typename DataType>
std::uint64_t SharedPoolBase<DataType>::getSizeMeasure(const DataType& data)
{
    return static_cast<std::uint64_t>(juce::jmax<std::int64_t>(0, PoolHelpers::getDataSize(data)));
}

template <typename DataType>
int SharedPoolBase<DataType>::getNumEntries() const
{
    return weakList.size();
}

template <typename DataType>
PoolReference SharedPoolBase<DataType>::getReferenceAt(int index) const
{
    if (!juce::isPositiveAndBelow(index, weakList.size()))
        return {};

    return weakList.getReference(index).getReference();
}

template <typename DataType>
void SharedPoolBase<DataType>::clearEntries()
{
    ScopedNotificationSuspender suspender(*this, Removed);
    releaseAllHandles();
    allFilesLoaded = false;
}

template <typename DataType>
void SharedPoolBase<DataType>::releaseAllHandles()
{
    // Moved out first: releasing a strong handle walks the weak list.
    auto strongHandles = std::move(strongList);
    strongList.clear();
    strongHandles.clear();

    auto weakHandles = std::move(weakList);
    weakList.clear();
    weakHandles.clear();
}

template <typename DataType>
juce::var SharedPoolBase<DataType>::getEntryMetadata(const PoolReference& reference) const
{
    const auto index = indexOf(reference);

    if (index < 0)
        return {};

    return weakList.getReference(index).getAdditionalData();
}

template <typename DataType>
juce::StringArray SharedPoolBase<DataType>::getEntryDescription(int index) const
{
    if (!juce::isPositiveAndBelow(index, weakList.size()))
        return {};

    return weakList.getReference(index).getTextData();
}

template <typename DataType>
void SharedPoolBase<DataType>::writeEntry(juce::OutputStream& output, const PoolReference& reference)
{
    const auto index = indexOf(reference);

    if (index < 0)
        return;

    auto* entry = weakList.getReference(index).get();
    auto* compressor = getDataProvider() != nullptr ? getDataProvider()->getCompressor() : nullptr;

    if (entry == nullptr || compressor == nullptr)
        return;

    const auto source = entry->ref.isEmbeddedReference() ? juce::File() : entry->ref.getFile();
    compressor->write(output, entry->data, source);
}

template <typename DataType>
juce::Identifier SharedPoolBase<DataType>::getKindName() const
{
    return juce::Identifier(FileHandlerBase::getSubDirectoryName(poolKind));
}

template <typename DataType>
int SharedPoolBase<DataType>::indexOf(const PoolReference& reference) const
{
    const auto hash = reference.getHashCode();

    for (int i = 0; i < weakList.size(); ++i)
    {
        auto* entry = weakList.getReference(i).get();

        if (entry != nullptr && entry->ref.getHashCode() == hash)
            return i;
    }

    return -1;
}

template <typename DataType>
typename SharedPoolBase<DataType>::ItemRef
SharedPoolBase<DataType>::getWeakReferenceToItem(const PoolReference& reference) const
{
    const auto index = indexOf(reference);

    if (index < 0)
        return {};

    return ItemRef(const_cast<SharedPoolBase*>(this), weakList.getReference(index).get(), false);
}

template <typename DataType>
juce::Array<typename PoolEntry<DataType>::Ptr> SharedPoolBase<DataType>::getLoadedEntries() const
{
    juce::Array<typename EntryType::Ptr> list;

    for (const auto& item : weakList)
        if (auto* entry = item.get())
            list.add(entry);

    if (useSharedCache && sharedCache != nullptr)
        list.addArray(sharedCache->getEntries());

    return list;
}

template <typename DataType>
juce::String SharedPoolBase<DataType>::getStatistics() const
{
    std::uint64_t total = 0;

    for (const auto& item : weakList)
        if (auto* entry = item.get())
            total += getSizeMeasure(entry->data);

    const auto megabytes = static_cast<float>(total) * (1.0f / 1024.0f) * (1.0f / 1024.0f);
    return "Size: " + juce::String(getNumEntries()) + " (" + juce::String(megabytes, 2) + " MB)";
}

template <typename DataType>
juce::StringArray SharedPoolBase<DataType>::getReferenceStrings() const
{
    juce::StringArray list;

    for (const auto& item : weakList)
        list.add(item.getReference().getReferenceString());

    return list;
}

template <typename DataType>
juce::Array<PoolReference> SharedPoolBase<DataType>::collectReferences(bool includeEmbedded) const
{
    juce::Array<PoolReference> list;

    for (int i = 0; i < getNumEntries(); ++i)
        list.add(getReferenceAt(i));

    if (includeEmbedded && getDataProvider() != nullptr)
    {
        for (const auto& r : getDataProvider()->getListOfEmbeddedReferences())
        {
            bool found = false;

            for (const auto& existing : list)
                found = found || existing.getHashCode() == r.getHashCode();

            if (!found)
                list.add(r);
        }
    }

    return list;
}

template <typename DataType>
void SharedPoolBase<DataType>::logMissing(const PoolReference& reference) const
{
    auto* mc = const_cast<SharedPoolBase*>(this)->getMainController();

    if (mc == nullptr)
        return;

    if (auto* logger = mc->getDebugLoggerIfAlive())
        logger->logStringMessage(reference.getReferenceString() + " wasn't found.");
}

template <typename DataType>
typename SharedPoolBase<DataType>::ItemRef SharedPoolBase<DataType>::loadFromReference(PoolReference reference,
                                                                                       PoolLoadMode loadMode)
{
    int mode = static_cast<int>(loadMode);

    if (mode < CacheWeak || mode > SearchStrong)
        mode = FreshWeak;

    auto* provider = getDataProvider();

    // A file the embedded data holds is served from there.
    if (provider != nullptr && !reference.isEmbeddedReference() && provider->providesReference(reference))
        reference = provider->createEmbeddedReference(reference);

    if (useSharedCache && sharedCache != nullptr)
        if (auto cached = sharedCache->find(reference.getHashCode()))
            return ItemRef(this, cached.get(), true);

    auto openStream = [&]() -> std::unique_ptr<juce::InputStream>
    {
        if (reference.isEmbeddedReference())
            return std::unique_ptr<juce::InputStream>(
                provider != nullptr ? provider->createInputStreamForReference(reference.getReferenceString())
                                    : nullptr);

        return reference.createInputStream();
    };

    if (isSearchingLoadMode(mode))
    {
        const auto index = indexOf(reference);

        if (index >= 0)
        {
            typename EntryType::Ptr entry = weakList.getReference(index).get();

            if (mode == ReloadWeak || mode == ReloadStrong)
            {
                auto stream = openStream();

                if (stream == nullptr)
                {
                    logMissing(reference);
                    return {};
                }

                // An embedded chunk is in the codec's form, not in the form of a file.
                auto* compressor = provider != nullptr ? provider->getCompressor() : nullptr;

                if (reference.isEmbeddedReference() && compressor != nullptr)
                {
                    compressor->create(static_cast<juce::MemoryInputStream*>(stream.release()), &entry->data);
                    entry->additionalData = provider->getMetadataForReference(reference);
                }
                else
                {
                    fileLoader(std::move(stream), reference, entry->data, entry->additionalData);
                }

                sendPoolChangeMessage(Reloaded, juce::sendNotificationSync, reference);
                return ItemRef(this, entry.get(), true);
            }

            sendPoolChangeMessage(Changed, juce::sendNotificationAsync, reference);
            return ItemRef(this, entry.get(), true);
        }

        if (mode == CachedOnly)
            return {};
    }

    typename EntryType::Ptr entry = new EntryType(reference);

    // MIDI files and texts are known by the identifier of their reference.
    if constexpr (std::is_same_v<DataType, SharedFileReference<juce::MidiFile>> ||
                  std::is_same_v<DataType, SharedFileReference<juce::String>>)
        entry->data.setId(reference.getId());

    if (reference.isEmbeddedReference())
    {
        auto* stream =
            provider != nullptr ? provider->createInputStreamForReference(reference.getReferenceString()) : nullptr;

        if (stream == nullptr)
            return {};

        if (auto* compressor = provider->getCompressor())
            compressor->create(stream, &entry->data);
        else
            delete stream;

        entry->additionalData = provider->getMetadataForReference(reference);

        if (mode != Unregistered)
        {
            if (useSharedCache && sharedCache != nullptr)
            {
                // Other plug-in instances outlive this pool: the cached entry names no pool.
                entry->ref = PoolReference(static_cast<PoolBase*>(nullptr), reference.getReferenceString(),
                                           reference.getFileType());
                entry = sharedCache->add(entry.get());
            }
            else
            {
                weakList.add(ItemRef(this, entry.get(), false));
                strongList.add(ItemRef(this, entry.get(), true));
            }
        }
    }
    else
    {
        auto stream = reference.createInputStream();

        if (stream == nullptr)
        {
            logMissing(reference);
            return {};
        }

        fileLoader(std::move(stream), reference, entry->data, entry->additionalData);

        if (useSharedCache && sharedCache != nullptr && mode != CacheStrong)
        {
            // Another instance may have cached the same file meanwhile: all hold the one entry.
            entry = sharedCache->add(entry.get());
        }
        else
        {
            weakList.add(ItemRef(this, entry.get(), false));

            if (isStrongLoadMode(mode))
                strongList.add(ItemRef(this, entry.get(), true));
        }
    }

    sendPoolChangeMessage(Added, juce::sendNotificationAsync, {});
    return ItemRef(this, entry.get(), true);
}

template <typename DataType>
juce::Array<juce::File> SharedPoolBase<DataType>::getFilesOfKind() const
{
    if (auto* handler = getFileHandler())
        return handler->getFileList(poolKind, false, true);

    return {};
}

template <typename DataType>
void SharedPoolBase<DataType>::loadAllFilesOfKind()
{
    ScopedNotificationSuspender suspender(*this, Added);
    releaseAllHandles();

    const auto files = getFilesOfKind();
    const auto wasUsingSharedCache = useSharedCache;
    useSharedCache = false;

    for (const auto& file : files)
        loadFromReference(PoolReference(getMainController(), file.getFullPathName(), poolKind), CacheStrong);

    allFilesLoaded = true;
    useSharedCache = wasUsingSharedCache;
}

template <typename DataType>
void SharedPoolBase<DataType>::loadAllFilesFromDataProvider()
{
    ScopedNotificationSuspender suspender(*this, Added);

    if (auto* provider = getDataProvider())
        for (const auto& r : provider->getListOfEmbeddedReferences())
            loadFromReference(r, CacheStrong);
}

template <typename DataType>
void SharedPoolBase<DataType>::releaseStrongHandle(ItemRef& handle)
{
    const auto reference = handle.getReference();
    const auto hash = reference.getHashCode();

    int index = -1;

    for (int i = 0; i < weakList.size(); ++i)
    {
        auto* entry = weakList.getReference(i).get();

        if (entry != nullptr && entry->ref.getHashCode() == hash)
        {
            index = i;
            break;
        }
    }

    if (index < 0)
        return;

    handle.strongEntry = nullptr;
    handle.strong = false;

    if (weakList.getReference(index).isValid())
    {
        sendPoolChangeMessage(Changed, juce::sendNotificationAsync, reference);
    }
    else
    {
        weakList.remove(index);
        sendPoolChangeMessage(Removed, juce::sendNotificationAsync, reference);
    }
}

//==============================================================================

template <typename DataType>
juce::StringArray PoolItemRef<DataType>::getTextData() const
{
    auto* entry = get();

    if (entry == nullptr)
        return {};

    const auto kilobytes = static_cast<float>(SharedPoolBase<DataType>::getSizeMeasure(entry->data)) / 1024.0f;

    juce::StringArray text;
    text.add(entry->ref.getReferenceString());
    text.add(juce::String(kilobytes, 1) + " kB");
    text.add(juce::String(entry->getReferenceCount()));
    return text;
}

template <typename DataType>
void PoolItemRef<DataType>::notifyPoolOfRelease()
{
    if (!strong)
        return;

    auto* owner = pool.get();
    auto* entry = strongEntry.get();

    if (owner == nullptr || entry == nullptr || !entry->ref.isValid(false))
        return;

    owner->releaseStrongHandle(*this);
}

template class SharedPoolBase<juce::AudioSampleBuffer>;
template class SharedPoolBase<juce::Image>;
template class SharedPoolBase<juce::ValueTree>;
template class SharedPoolBase<SharedFileReference<juce::MidiFile>>;
template class SharedPoolBase<SharedFileReference<juce::String>>;

template class PoolItemRef<juce::AudioSampleBuffer>;
template class PoolItemRef<juce::Image>;
template class PoolItemRef<juce::ValueTree>;
template class PoolItemRef<SharedFileReference<juce::MidiFile>>;
template class PoolItemRef<SharedFileReference<juce::String>>;

} // namespace runa
