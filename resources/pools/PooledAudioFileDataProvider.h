#pragma once

#include "core/objects/ControlledObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <juce_core/juce_core.h>

namespace runa
{

class Expansion;
class FileHandlerBase;

/** Loads the audio of a reference text through the audio-file pool of the file handler the reference belongs
    to, and hands out a copy with its sample rate and loop points. */
class PooledAudioFileDataProvider : public MultiChannelAudioBuffer::DataProvider, public ControlledObject
{
public:
    explicit PooledAudioFileDataProvider(MainController* mc);
    ~PooledAudioFileDataProvider() override;

    /** Gives the buffer a provider of the controller unless it has one (none
        without a controller), and the sample-map and SFZ providers. */
    static void attachTo(MultiChannelAudioBuffer& buffer, MainController* mc);

    /** Makes attachTo() the set-up of the audio files that modules create;
        called once by the process-wide set-up. */
    static void installForModules();

    /** A copy of the pooled audio, or null for an empty text or a reference the pool cannot load. */
    MultiChannelAudioBuffer::SampleReference::Ptr loadFile(const juce::String& referenceString) override;

    /** The same as getFileForReference(). */
    juce::File parseFileReference(const juce::String& referenceString) const override;

    /** The file of the audio-file reference; empty for an empty text. */
    juce::File getFileForReference(const juce::String& referenceString) const;

    /** The root set last when it is an existing folder, else the AudioFiles folder of the handler that served
        the last load (or of the current expansion, or of the project's handler). An expansion deleted since
        is forgotten, not used. */
    juce::File getRootDirectory() const override;
    void setRootDirectory(const juce::File& newRoot) override;

    /** The expansion the reference names, else the project's file handler. */
    FileHandlerBase* getFileHandlerForReference(const juce::String& referenceString) const;

private:
    FileHandlerBase* getProjectHandler() const;

    /** The current expansion, else the project's file handler. */
    FileHandlerBase* getCurrentHandler() const;

    juce::File rootDirectory;

    FileHandlerBase* getLastHandler() const;
    void setLastHandler(FileHandlerBase* handler) const;

    // The handler of the last load: the project's, or an expansion held weakly, since expansions may be
    // deleted before this provider goes (an expansion clears its references before it takes itself apart).
    // Loads and the folder lookup run on different threads, so both are only touched under the lock.
    mutable juce::WeakReference<Expansion> lastExpansion;
    mutable bool lastWasProject = false;
    mutable juce::SpinLock lastHandlerLock;

    JUCE_DECLARE_NON_COPYABLE(PooledAudioFileDataProvider)
};

} // namespace runa
