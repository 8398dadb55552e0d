#pragma once

#include "resources/pools/PoolBase.h"

#include <atomic>
#include <cstdint>

namespace runa
{

/** The pool of the sampler's sounds of one file handler.

    The sounds themselves belong to the samplers; this keeps the pool's settings and reports what the loaded
    sounds take. No sampler of this build registers sounds, so it lists no entries.
*/
class ModulatorSamplerSoundPool : public PoolBase
{
public:
    ModulatorSamplerSoundPool(MainController* mc, FileHandlerBase* handler);
    ~ModulatorSamplerSoundPool() override;

    int getNumEntries() const override { return 0; }
    PoolReference getReferenceAt(int) const override { return {}; }
    void clearEntries() override {}
    juce::var getEntryMetadata(const PoolReference&) const override { return {}; }
    juce::StringArray getEntryDescription(int) const override { return {}; }
    void writeEntry(juce::OutputStream&, const PoolReference&) override {}
    juce::Identifier getKindName() const override;

    /** Whether identical sample files may be loaded as separate sounds. */
    void setAllowDuplicateSamples(bool shouldAllow);
    bool isAllowingDuplicateSamples() const noexcept { return allowDuplicateSamples.load(); }

    /** The memory of the loaded sample sounds in bytes; 0 while samples are still to be loaded. */
    std::int64_t getMemoryUsageForAllSamples() const;

private:
    std::atomic<bool> allowDuplicateSamples{true};

    JUCE_DECLARE_NON_COPYABLE(ModulatorSamplerSoundPool)
};

} // namespace runa
