#include "resources/pools/ModulatorSamplerSoundPool.h"

#include "resources/files/FileHandlerBase.h"

#include <algorithm>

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

int ModulatorSamplerSoundPool::getNumEntries() const
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.sound != nullptr; }));
}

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
    allowDuplicateSamples.store(shouldAllow);
}

StreamingSamplerSound::Ptr ModulatorSamplerSoundPool::findSharedSound(const PoolReference& r) const
{
    if (!isAllowingDuplicateSamples())
        return nullptr;

    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());

    for (const auto& e : entries)
        if (e.reference.getHashCode() == r.getHashCode())
            return e.sound.get();

    return nullptr;
}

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

void ModulatorSamplerSoundPool::removeEntry(const PoolReference& r)
{
    const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&r](const Entry& e) { return e.reference.getHashCode() == r.getHashCode(); }),
                  entries.end());
}

std::int64_t ModulatorSamplerSoundPool::getMemoryUsageForAllSamples() const
{
    // sounds keep no preload in memory
    return 0;
}

} // namespace runa
