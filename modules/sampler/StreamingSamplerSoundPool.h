#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace runa
{

/** What streaming sounds of sample files need of their pool: the format
    manager their readers and writers are made with (JUCE's basic formats and
    RLAC) and the count of files they hold open. */
class StreamingSamplerSoundPool
{
public:
    StreamingSamplerSoundPool();
    virtual ~StreamingSamplerSoundPool();

    virtual void increaseNumOpenFileHandles();

    /** Never below 0. */
    virtual void decreaseNumOpenFileHandles();

    /** Filled at construction and only read afterwards, so any thread may
        make readers with it. */
    juce::AudioFormatManager afm;

    /** The manager of sounds made without a pool. */
    static juce::AudioFormatManager& getDefaultFormatManager();

private:
    std::atomic<int> numOpenFileHandles{0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(StreamingSamplerSoundPool)
    JUCE_DECLARE_NON_COPYABLE(StreamingSamplerSoundPool)
};

} // namespace runa
