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

    /** The memory of the loaded sample sounds in bytes; 0 while samples are still to be loaded. */
    std::int64_t getMemoryUsageForAllSamples() const;

private:
    struct Entry
    {
        PoolReference reference;
        juce::WeakReference<StreamingSamplerSound> sound;
    };

    void removeDeadEntries();

    std::atomic<bool> allowDuplicateSamples{true};

    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE(ModulatorSamplerSoundPool)
};

} // namespace runa
