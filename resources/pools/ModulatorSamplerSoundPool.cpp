/*
 * Keeps weak references to loaded sounds, each beside its pool reference, and counted references
 * to monolith infos. Both lists are read and changed under the one sharing lock of
 * StreamingSamplerSound. A sound that ends leaves an entry with a null pointer, which lookups and
 * counts step over until addEntry or the timer's clean-up erases it. The clean-up and the changes
 * to the infos send asynchronous pool messages once the lock is released, whereas addEntry and
 * removeEntry send none.
 */
#include "resources/pools/ModulatorSamplerSoundPool.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/MonolithFileLocator.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FileHandlerBase.h"

#include <algorithm>

namespace runa
{

ModulatorSamplerSoundPool::ModulatorSamplerSoundPool(MainController* mc, FileHandlerBase* handler)
    : PoolBase(mc, handler), mainController(mc)
{
    type = FileHandlerBase::Samples;
}

ModulatorSamplerSoundPool::~ModulatorSamplerSoundPool() = default;

juce::Identifier ModulatorSamplerSoundPool::getKindName() const
{
    return juce::Identifier(FileHandlerBase::getSubDirectoryName(FileHandlerBase::Samples));
}

int ModulatorSamplerSoundPool::getNumEntries() const
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.sound != nullptr; }));
}

// The index counts down on live entries alone, because the null test comes first in the condition.
// With live, expired, live and index 1, the first entry lowers it to 0, the second is passed over
// and the third is returned.
PoolReference ModulatorSamplerSoundPool::getReferenceAt(int index) const
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());

    // entries whose sound is gone are not counted
    for (const auto& e : entries)
        if (e.sound != nullptr && index-- == 0)
            return e.reference;

    return {};
}

void ModulatorSamplerSoundPool::clearEntries()
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
    entries.clear();
}

void ModulatorSamplerSoundPool::setAllowDuplicateSamples(bool shouldAllow)
{
    // The exchange stores the new value and yields the old one in a single step, so setting the
    // same value again does not reload the samplers.
    if (allowDuplicateSamples.exchange(shouldAllow) == shouldAllow)
        return;

    reloadSamplersOfThisPool();
}

void ModulatorSamplerSoundPool::reloadSamplersOfThisPool()
{
    if (mainController == nullptr || mainController->getMainSynthChain() == nullptr)
        return;

    const auto samplers = ModulatorSampler::collectSamplers(mainController);

    auto* owner = getFileHandler();
    auto* ownExpansion = dynamic_cast<Expansion*>(owner);

    for (auto& p : samplers)
    {
        auto* sampler = dynamic_cast<ModulatorSampler*>(p.get());

        if (sampler == nullptr)
            continue;

        const auto& r = sampler->getSampleMap()->getReference();
        auto* mapExpansion =
            mainController->getExpansionHandler().getExpansionForWildcardReference(r.getReferenceString());

        // Two null pointers match as well: a pool whose handler is no Expansion reloads the
        // samplers whose map lookup gives no expansion.
        if (mapExpansion == ownExpansion)
            sampler->reloadSampleMap();
    }
}

StreamingSamplerSound::Ptr ModulatorSamplerSoundPool::findSharedSound(const PoolReference& r) const
{
    if (!isAllowingDuplicateSamples())
        return nullptr;

    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());

    // an expired entry of the file does not hide a live one after it
    for (const auto& e : entries)
        if (e.reference.getHashCode() == r.getHashCode() && e.sound != nullptr)
            return e.sound.get();

    return nullptr;
}

int ModulatorSamplerSoundPool::indexOfHash(std::int64_t hash) const
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());

    // The result is a position in the raw vector, expired entries included, so it is not an index
    // for getReferenceAt. It holds until entries are next erased.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].sound != nullptr && entries[i].reference.getHashCode() == hash)
            return static_cast<int>(i);

    return -1;
}

void ModulatorSamplerSoundPool::dropExpiredEntries()
{
    {
        const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
        removeDeadEntries();
    }

    sendPoolChangeMessage(Removed, juce::sendNotificationAsync);
}

void ModulatorSamplerSoundPool::AsyncCleaner::timerCallback()
{
    if (pool.cleanUpPending.exchange(false))
        pool.dropExpiredEntries();
}

// Takes no lock itself: the caller must hold the sharing lock. Live entries keep their order, but
// their positions may shift.
void ModulatorSamplerSoundPool::removeDeadEntries()
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.sound == nullptr; }),
                  entries.end());
}

void ModulatorSamplerSoundPool::addEntry(const PoolReference& r, StreamingSamplerSound* sound)
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
    removeDeadEntries();
    entries.push_back({r, sound});
}

// Live sounds leave the pool too, but stay alive with their owners, since an entry holds just a
// weak reference.
void ModulatorSamplerSoundPool::removeEntry(const PoolReference& r)
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&r](const Entry& e) { return e.reference.getHashCode() == r.getHashCode(); }),
                  entries.end());
}

std::int64_t ModulatorSamplerSoundPool::getMemoryUsageForAllSamples() const
{
    if (mainController != nullptr && mainController->getSampleManager().isLoadingPending())
        return 0;

    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
    std::int64_t sum = 0;

    for (const auto& e : entries)
        if (auto* s = e.sound.get())
            sum += s->getActualPreloadSize();

    return sum;
}

//==============================================================================
RlacMonolithInfo::Ptr ModulatorSamplerSoundPool::createMonolithInfo(const juce::ValueTree& sampleMap,
                                                                    const juce::Array<juce::File>& files)
{
    releaseUnusedMonolithInfos();

    // This local pointer and the array's make two references, so a release on another thread
    // leaves the info alone while its metadata is read. When reading throws, the local one goes
    // and the count falls to 1.
    RlacMonolithInfo::Ptr info = new RlacMonolithInfo(files);

    {
        const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
        monolithInfos.add(info.get());
    }

    // a loading error passes to the caller; the unused info goes at the next release
    info->fillMetadataInfo(sampleMap);
    // Replaces the Removed message queued by the release above if that is still undelivered, as
    // the pool remembers one event.
    sendPoolChangeMessage(Added, juce::sendNotificationAsync);
    return info;
}

void ModulatorSamplerSoundPool::releaseUnusedMonolithInfos()
{
    {
        const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());

        // A count of 1 is the array's own reference. The raw pointer matters, since a counted one
        // would raise the count to 2 and nothing would be dropped. Going backwards keeps the
        // unvisited indices valid after a removal.
        for (int i = monolithInfos.size(); --i >= 0;)
            if (monolithInfos.getObjectPointerUnchecked(i)->getReferenceCount() == 1)
                monolithInfos.remove(i);
    }

    sendPoolChangeMessage(Removed, juce::sendNotificationAsync);
}

RlacMonolithInfo::Ptr ModulatorSamplerSoundPool::findMonolithInfo(const juce::String& sampleMapId) const
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());

    // The returned counted pointer is made before the lock is released, so a concurrent release
    // sees the info in use.
    for (auto* info : monolithInfos)
        if (MonolithFileLocator::matchesId(*info, sampleMapId))
            return info;

    return nullptr;
}

int ModulatorSamplerSoundPool::getNumMonolithInfos() const
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
    return monolithInfos.size();
}

} // namespace runa
