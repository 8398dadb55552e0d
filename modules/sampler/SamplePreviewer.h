#pragma once

#include "core/events/RunaEvent.h"
#include "core/objects/ControlledObject.h"
#include "modules/sampler/ModulatorSamplerSound.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

class ModulatorSampler;
class Processor;

/** Plays one mapped sample of a sampler on request; asking again for the
    same sample stops it. With a preview offset of -1 the sample plays as an
    artificial note at its root key and top velocity, in its own group; with
    an offset of 0 or more the sample is read from that offset on the
    sample-loading thread, its properties and envelopes baked in (a looped
    sample repeats its loop for three seconds), and played by the main
    controller's preview player. */
class SamplePreviewer : public ControlledObject
{
public:
    explicit SamplePreviewer(ModulatorSampler* s);

    /** Starts the sound (null: stops), or stops it when it already plays. */
    void previewSample(ModulatorSamplerSound* sound, int micIndex = 0);

    bool isPlaying() const;

    /** -1 plays notes; 0 or more renders from that sample position. */
    void setPreviewOffset(int offset) noexcept { previewOffset = juce::jmax(-1, offset); }

    ModulatorSamplerSound* getCurrentSound() const noexcept { return currentSound.get(); }

    /** The rendered preview of a sound's mic sample from the offset on, at
        the returned rate (the sample's rate moved by its "Pitch"); empty
        when no reader opens the sample. For the loading thread. */
    static juce::AudioSampleBuffer renderPreview(ModulatorSamplerSound& sound, int micIndex, int offset,
                                                 double engineSampleRate, double& playbackRate);

private:
    void previewNote(ModulatorSamplerSound* sound);
    void previewRendered(ModulatorSamplerSound* sound, int micIndex);

    juce::WeakReference<Processor> sampler;
    ModulatorSamplerSound::Ptr currentSound;
    int previewOffset = 0;
    RunaEvent previewEvent;

    JUCE_DECLARE_NON_COPYABLE(SamplePreviewer)
};

} // namespace runa
