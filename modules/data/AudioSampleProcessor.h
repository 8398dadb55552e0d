#pragma once

#include "modules/data/ProcessorWithSingleStaticExternalData.h"
#include "ui/data/MultiChannelAudioBuffer.h"

namespace runa
{

/** A module with one audio-file slot, saved as its file name, used range and
    loop range. */
class AudioSampleProcessor : public ProcessorWithSingleStaticExternalData
{
public:
    explicit AudioSampleProcessor(MainController* mc);
    ~AudioSampleProcessor() override;

    /** The slot's audio-file object. */
    MultiChannelAudioBuffer& getBuffer() { return *getAudioFile(0); }
    const MultiChannelAudioBuffer& getBuffer() const;

    /** The used range of the loaded audio. */
    const juce::AudioSampleBuffer& getAudioSampleBuffer() const { return getBuffer().getBuffer(); }

    /** The sample rate of the loaded file. */
    double getLoadedFileSampleRate() const { return getBuffer().getSampleRate(); }

    /** The reference text of the loaded file. */
    juce::String getFileName() const { return getBuffer().toBase64String(); }

    /** Loads a reference into the slot; false when nothing was loaded. */
    bool setLoadedFile(const juce::String& reference) { return getBuffer().fromBase64String(reference); }

    /** The integer value of the text clamped into the used range. */
    int clampToRange(const juce::String& text) const;

    /** "FileName", "min", "max", "loopStart" and "loopEnd". */
    void saveAudioSampleState(juce::ValueTree& v) const;

    /** Loads "FileName", then sets the used range and, without notification,
        the loop range (an end before its start gives an empty range). */
    void restoreAudioSampleState(const juce::ValueTree& v);
};

} // namespace runa
