#include "resources/pools/ModulatorSamplerSoundPool.h"

#include "resources/files/FileHandlerBase.h"

namespace runa
{

ModulatorSamplerSoundPool::ModulatorSamplerSoundPool(MainController* mc, FileHandlerBase* handler)
    : PoolBase(mc, handler)
{
    type = FileHandlerBase::Samples;
}

ModulatorSamplerSoundPool::~ModulatorSamplerSoundPool() = default;

juce::Identifier ModulatorSamplerSoundPool::getKindName() const
{
    return juce::Identifier(FileHandlerBase::getSubDirectoryName(FileHandlerBase::Samples));
}

void ModulatorSamplerSoundPool::setAllowDuplicateSamples(bool shouldAllow)
{
    // The samplers of this handler would reload their maps here; none keeps sounds in this pool.
    allowDuplicateSamples.store(shouldAllow);
}

std::int64_t ModulatorSamplerSoundPool::getMemoryUsageForAllSamples() const
{
    return 0;
}

} // namespace runa
