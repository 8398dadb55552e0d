#pragma once

#include "modules/core/Processor.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/sampler/SampleMap.h"
#include "scripting/wrappers/ComplexDataWrapper.h"
#include "ui/data/AudioDisplayComponent.h"

namespace runa
{

class ModulatorSampler;
class MultiChannelAudioBufferDisplay;
class SamplerSoundWaveform;

namespace ScriptCreatedComponentWrappers
{

/** Shows a script audio waveform: bound to a sampler, one of its sounds in a
    sound waveform (the one at sampleIndex, or the last started voice's while
    it is -1); otherwise a buffer display over the component's audio buffer. */
class AudioWaveformWrapper : public ComplexDataWrapper
{
public:
    /** Follows the sampler's voices and sample map and writes dragged play
        areas back to the shown sound. */
    class SamplerListener : public Processor::OtherListener,
                            public SampleMap::Listener,
                            public AudioDisplayComponent::Listener
    {
    public:
        SamplerListener(ModulatorSampler* sampler, SamplerSoundWaveform* waveform);
        ~SamplerListener() override;

        void otherChange(Processor* p) override;

        void onSampleMapChanged(const PoolReference&) override { showSelectedSound(); }
        void onSampleCountChanged() override { showSelectedSound(); }
        void onSamplePropertyChanged(ModulatorSamplerSound* s, const juce::Identifier& id,
                                     const juce::var& newValue) override;

        void rangeChanged(AudioDisplayComponent* display, int changedArea) override;

        /** Writes an area range back to the sound with undo; a looped sound's
            loop is clamped into the range. */
        static void writeRange(ModulatorSamplerSound& s, juce::Range<int> range, juce::UndoManager* um);

        /** Shows the sound and remembers it as the shown one. */
        void show(ModulatorSamplerSound* s);

        int selectedIndex = -1;
        bool followLastVoice = true;

    private:
        void showSelectedSound();

        juce::WeakReference<Processor> sampler;
        juce::WeakReference<SampleMap> sampleMap;
        juce::Component::SafePointer<SamplerSoundWaveform> waveform;
        ModulatorSamplerSound::Ptr currentSound;
    };

    AudioWaveformWrapper(ScriptContentComponent* content, int index);
    ~AudioWaveformWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override {}

    void updateComplexDataConnection() override;

    MultiChannelAudioBufferDisplay* getDisplay() const;
    SamplerSoundWaveform* getSamplerWaveform() const;
    AudioDisplayComponent* getAudioDisplay() const;

private:
    void updateColours();
    void setRangeDraggable(bool shouldBeDraggable);

    std::unique_ptr<SamplerListener> samplerListener;
    int lastIndex = -1;
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
