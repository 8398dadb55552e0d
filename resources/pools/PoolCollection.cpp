/*
 * Builds the pools of one file handler into an array indexed by sub-folder kind, owns them and
 * hands them out under their concrete types. The typed getters cast a slot back without a runtime
 * check, so each must name the class that the constructor put in that slot. Getters that return a
 * reference rely on the constructor filling their slot unconditionally; a slot it leaves alone
 * stays null and is passed on as a null pointer.
 */
#include "resources/pools/PoolCollection.h"

#include "frontend/MainController.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/pools/LazyImagePixelData.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"

namespace runa
{

PoolCollection::PoolCollection(MainController* mc, FileHandlerBase* handler, bool expansionsEnabled)
    : ControlledObject(mc), parentHandler(handler)
{
    auto* audioPool = new AudioSampleBufferPool(mc, handler);
    pools[FileHandlerBase::AudioFiles] = audioPool;
    pools[FileHandlerBase::Images] = new ImagePool(mc, handler);
    pools[FileHandlerBase::SampleMaps] = new SampleMapPool(mc, handler);
    pools[FileHandlerBase::MidiFiles] = new MidiFilePool(mc, handler);
    pools[FileHandlerBase::Samples] = new ModulatorSamplerSoundPool(mc, handler);

    // The project's own collection is built before the expansion handler
    // exists, so only the collections made later (the expansions') see it.
    const auto* expansions = mc != nullptr ? mc->getExpansionHandlerIfAlive() : nullptr;

    // Without a controller the flag alone decides. When neither condition holds the slot stays
    // null, which getAdditionalDataPool() passes to its callers.
    if (expansionsEnabled || (expansions != nullptr && expansions->isEnabled()))
        pools[FileHandlerBase::AdditionalSourceCode] = new AdditionalDataPool(mc, handler);

    // The lossless format joins the audio pool's basic formats here (not as default) once its codec exists.
    pools[FileHandlerBase::Images]->setUseSharedCache(true);

    if (MainController::isMemoryLimitedDevice())
        audioPool->setUseSharedCache(true);
}

PoolCollection::~PoolCollection()
{
    // The loop variable refers to the slot itself, so each slot turns null right after its pool is
    // deleted and a lookup during the deletion of a later pool finds null instead of a dangling
    // pointer.
    for (auto*& pool : pools)
    {
        delete pool;
        pool = nullptr;
    }

    // Cleared after the pools, so weak references to the collection still resolve while the pools
    // are being destroyed.
    masterReference.clear();
}

PoolBase* PoolCollection::getPoolBase(FileHandlerBase::SubDirectory type) const
{
    // The count itself is already out of range for the array, so it gives null just as a negative
    // value does.
    if (!juce::isPositiveAndBelow(static_cast<int>(type), static_cast<int>(FileHandlerBase::numSubDirectories)))
        return nullptr;

    return pools[static_cast<size_t>(type)];
}

AudioSampleBufferPool& PoolCollection::getAudioFilePool()
{
    return *static_cast<AudioSampleBufferPool*>(pools[FileHandlerBase::AudioFiles]);
}

const AudioSampleBufferPool& PoolCollection::getAudioFilePool() const
{
    return *static_cast<const AudioSampleBufferPool*>(pools[FileHandlerBase::AudioFiles]);
}

ImagePool& PoolCollection::getImagePool()
{
    return *static_cast<ImagePool*>(pools[FileHandlerBase::Images]);
}

const ImagePool& PoolCollection::getImagePool() const
{
    return *static_cast<const ImagePool*>(pools[FileHandlerBase::Images]);
}

void PoolCollection::decodeImagesAhead() const
{
    // Copies of a juce::Image share their pixel data, so filling this array copies no pictures and
    // the work reaches the images held by the pool entries.
    juce::Array<juce::Image> images;

    for (const auto& entry : getImagePool().getLoadedEntries())
        images.add(entry->data);

    LazyImagePixelData::decodeAhead(images);
}

SampleMapPool& PoolCollection::getSampleMapPool()
{
    return *static_cast<SampleMapPool*>(pools[FileHandlerBase::SampleMaps]);
}

const SampleMapPool& PoolCollection::getSampleMapPool() const
{
    return *static_cast<const SampleMapPool*>(pools[FileHandlerBase::SampleMaps]);
}

MidiFilePool& PoolCollection::getMidiFilePool()
{
    return *static_cast<MidiFilePool*>(pools[FileHandlerBase::MidiFiles]);
}

const MidiFilePool& PoolCollection::getMidiFilePool() const
{
    return *static_cast<const MidiFilePool*>(pools[FileHandlerBase::MidiFiles]);
}

AdditionalDataPool* PoolCollection::getAdditionalDataPool()
{
    return static_cast<AdditionalDataPool*>(pools[FileHandlerBase::AdditionalSourceCode]);
}

const AdditionalDataPool* PoolCollection::getAdditionalDataPool() const
{
    return static_cast<const AdditionalDataPool*>(pools[FileHandlerBase::AdditionalSourceCode]);
}

ModulatorSamplerSoundPool* PoolCollection::getSamplerSoundPool()
{
    return static_cast<ModulatorSamplerSoundPool*>(pools[FileHandlerBase::Samples]);
}

const ModulatorSamplerSoundPool* PoolCollection::getSamplerSoundPool() const
{
    return static_cast<const ModulatorSamplerSoundPool*>(pools[FileHandlerBase::Samples]);
}

void PoolCollection::clear()
{
    // Only the entries go; the pool objects stay in their slots, so pointers and references handed
    // out earlier remain usable.
    for (auto* pool : pools)
        if (pool != nullptr)
            pool->clearEntries();
}

} // namespace runa
