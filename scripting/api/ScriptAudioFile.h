#pragma once

#include "scripting/api/ScriptComplexDataReferenceBase.h"

namespace runa
{

class MultiChannelAudioBuffer;

/** The script reference of an audio file ("AudioFile"): loads a reference
    through the audio-file pool, selects a sample range and hands out the
    selected samples. */
class ScriptingObjects::ScriptAudioFile : public ScriptComplexDataReferenceBase
{
public:
    ScriptAudioFile(ProcessorWithScriptingContent* p, int index, ProcessorWithExternalData* holder = nullptr);
    ~ScriptAudioFile() override;

    juce::Identifier objectTypeId() const override { return "AudioFile"; }

    /** The end is bounded by the length of the current range; an empty
        range unloads the file. Nothing loaded: nothing happens. */
    void setRange(int start, int end);
    void loadFile(const juce::String& reference);

    /** One buffer per channel of the selected range. They are copies, so a
        later range or file change leaves them as they were. */
    juce::var getContent() const;

    void update();
    int getNumSamples() const;
    double getSampleRate() const;
    juce::String getCurrentlyLoadedFile() const;

    MultiChannelAudioBuffer* getBuffer() const;

private:
    JUCE_DECLARE_NON_COPYABLE(ScriptAudioFile)
};

} // namespace runa
