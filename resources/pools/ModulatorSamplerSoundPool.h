#pragma once

#include "modules/sampler/StreamingSamplerSound.h"
#include "modules/sampler/StreamingSamplerSoundPool.h"
#include "resources/pools/PoolBase.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace runa
{

/** The pool of the sampler's sounds of one file handler.

    The sounds belong to the samplers; the pool keeps a weak reference to each
    loaded sample file by its reference, so that sounds of the same file can
    share it. */
class ModulatorSamplerSoundPool : public PoolBase, public StreamingSamplerSoundPool
{
public:
    ModulatorSamplerSoundPool(MainController* mc, FileHandlerBase* handler);
    ~ModulatorSamplerSoundPool() override;

    /** The entries whose sound still exists. */
    int getNumEntries() const override;
    PoolReference getReferenceAt(int index) const override;
    void clearEntries() override;
    juce::var getEntryMetadata(const PoolReference&) const override { return {}; }
    juce::StringArray getEntryDescription(int) const override { return {}; }
    void writeEntry(juce::OutputStream&, const PoolReference&) override {}
    juce::Identifier getKindName() const override;

    /** Whether identical sample files may be loaded as separate sounds. */
    void setAllowDuplicateSamples(bool shouldAllow);
    bool isAllowingDuplicateSamples() const noexcept { return allowDuplicateSamples.load(); }

    /** The sound of the first entry with the reference's hash; null when
        duplicates are not allowed, no entry matches or its sound is gone. */
    StreamingSamplerSound::Ptr findSharedSound(const PoolReference& r) const;

    /** Adds an entry; entries whose sound is gone are dropped first. */
    void addEntry(const PoolReference& r, StreamingSamplerSound* sound);

    /** Removes every entry with the reference's hash. */
    void removeEntry(const PoolReference& r);

    /** The preload memory of the live sounds in bytes; 0 while samples are still to be loaded. */
    std::int64_t getMemoryUsageForAllSamples() const;

    /** The index of the first live entry with the hash, else -1; expired entries are skipped. */
    int indexOfHash(std::int64_t hash) const;

    /** Any thread: asks the cleaner to drop expired entries on its next tick. */
    void markForCleanUp() noexcept { cleanUpPending.store(true); }

    /** Keeps the entries whose sound is alive. */
    void dropExpiredEntries();

    //==========================================================================
    // Monolith infos

    /** Drops the unused infos, then makes and fills a new one for the map's
        monolith files and keeps it. Throws StreamingSamplerSound::LoadingError
        from reading the metadata (the new info then stays until the next
        release finds it unused). */
    RlacMonolithInfo::Ptr createMonolithInfo(const juce::ValueTree& sampleMap, const juce::Array<juce::File>& files);

    /** Drops every info that nothing but the pool holds. */
    void releaseUnusedMonolithInfos();

    /** The first info whose id matches the map id ("/" and "_" alike), else null. */
    RlacMonolithInfo::Ptr findMonolithInfo(const juce::String& sampleMapId) const;

    int getNumMonolithInfos() const;

private:
    /** Every 300 ms on the message thread: a pending clean-up runs. The flag is
        cleared first, so a request raised meanwhile is served next time. */
    struct AsyncCleaner : public juce::Timer
    {
        explicit AsyncCleaner(ModulatorSamplerSoundPool& p) : pool(p) { startTimer(300); }
        ~AsyncCleaner() override { stopTimer(); }
        void timerCallback() override;
        ModulatorSamplerSoundPool& pool;
    };

    void reloadSamplersOfThisPool();

    struct Entry
    {
        PoolReference reference;
        juce::WeakReference<StreamingSamplerSound> sound;
    };

    void removeDeadEntries();

    std::atomic<bool> allowDuplicateSamples{true};
    std::atomic<bool> cleanUpPending{false};
    MainController* mainController = nullptr;

    std::vector<Entry> entries;
    juce::ReferenceCountedArray<RlacMonolithInfo> monolithInfos;

    AsyncCleaner cleaner{*this};

    JUCE_DECLARE_NON_COPYABLE(ModulatorSamplerSoundPool)
};

} // namespace runa
