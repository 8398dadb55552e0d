#pragma once

#include "core/objects/ControlledObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <juce_core/juce_core.h>

namespace runa
{

class FileHandlerBase;

/** Loads the audio of a reference text through the audio-file pool of the file handler the reference belongs
    to, and hands out a copy with its sample rate and loop points. */
class PooledAudioFileDataProvider : public MultiChannelAudioBuffer::DataProvider, public ControlledObject
{
public:
    explicit PooledAudioFileDataProvider(MainController* mc);
    ~PooledAudioFileDataProvider() override;

    /** A copy of the pooled audio, or null for an empty text or a reference the pool cannot load. */
    MultiChannelAudioBuffer::SampleReference::Ptr loadFile(const juce::String& referenceString) override;

    /** The same as getFileForReference(). */
    juce::File parseFileReference(const juce::String& referenceString) const override;

    /** The file of the audio-file reference; empty for an empty text. */
    juce::File getFileForReference(const juce::String& referenceString) const;

    /** The root set last when it is an existing folder, else the AudioFiles folder of the handler that served
        the last load (or of the project's handler). */
    juce::File getRootDirectory() const override;
    void setRootDirectory(const juce::File& newRoot) override;

    /** The project's file handler; expansions bring their own once they exist. */
    FileHandlerBase* getFileHandlerForReference(const juce::String& referenceString) const;

private:
    FileHandlerBase* getProjectHandler() const;

    juce::File rootDirectory;

    FileHandlerBase* getLastHandler() const;
    void setLastHandler(FileHandlerBase* handler) const;

    // Held weakly: the handler of an expansion may go before this provider does. Loads and the folder
    // lookup run on different threads, so the reference is only touched under the lock.
    mutable juce::WeakReference<ControlledObject> lastHandler;
    mutable juce::SpinLock lastHandlerLock;

    JUCE_DECLARE_NON_COPYABLE(PooledAudioFileDataProvider)
};

} // namespace runa
