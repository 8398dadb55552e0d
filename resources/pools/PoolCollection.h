#pragma once

#include "core/objects/ControlledObject.h"
#include "resources/files/FileHandlerBase.h"
#include "resources/pools/SharedPoolBase.h"

#include <array>
#include <memory>

namespace runa
{

class ModulatorSamplerSoundPool;

/** The resource pools of one file handler, one slot per sub-folder kind.

    Audio files, images, sample maps, MIDI files and sampler sounds always get a pool; the text pool of
    AdditionalSourceCode only when expansions are enabled while the collection is built (the flag, or the
    controller's expansion handler once it exists and is enabled). Images are shared
    with every other collection of the process; audio files only on the memory-limited plug-in types.
*/
class PoolCollection : public ControlledObject
{
public:
    /** Builds the pools for the handler that owns the collection. */
    PoolCollection(MainController* mc, FileHandlerBase* handler, bool expansionsEnabled = false);
    ~PoolCollection() override;

    AudioSampleBufferPool& getAudioFilePool();
    const AudioSampleBufferPool& getAudioFilePool() const;
    ImagePool& getImagePool();
    const ImagePool& getImagePool() const;

    /** Starts decoding, on worker threads, the pictures the image pool has loaded and not decoded yet: the
        ones an interface draws first. */
    void decodeImagesAhead() const;
    SampleMapPool& getSampleMapPool();
    const SampleMapPool& getSampleMapPool() const;
    MidiFilePool& getMidiFilePool();
    const MidiFilePool& getMidiFilePool() const;

    /** The text pool, or null when the collection has none. */
    AdditionalDataPool* getAdditionalDataPool();
    const AdditionalDataPool* getAdditionalDataPool() const;

    /** The sampler sound pool, or null. */
    ModulatorSamplerSoundPool* getSamplerSoundPool();
    const ModulatorSamplerSoundPool* getSamplerSoundPool() const;

    /** The pool of a kind, or null for the kinds without one. */
    PoolBase* getPoolBase(FileHandlerBase::SubDirectory type) const;

    /** Clears the entries of every pool, in kind order. */
    void clear();

    FileHandlerBase* getParentHandler() const noexcept { return parentHandler; }

private:
    std::array<PoolBase*, FileHandlerBase::numSubDirectories> pools{};
    FileHandlerBase* parentHandler;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PoolCollection)
    JUCE_DECLARE_NON_COPYABLE(PoolCollection)
};

} // namespace runa
