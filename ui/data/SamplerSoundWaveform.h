#pragma once

#include "modules/core/Processor.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "ui/data/AudioDisplayComponent.h"

namespace runa
{

class ModulatorSampler;

/** The waveform of one sampler sound with its sample range, sample-start
    modulation, loop and loop crossfade as areas. */
class SamplerSoundWaveform : public AudioDisplayComponent
{
public:
    enum AreaIndex
    {
        PlayArea = 0,
        SampleStartArea,
        LoopArea,
        LoopCrossfadeArea,
        numAreas
    };

    explicit SamplerSoundWaveform(ModulatorSampler* sampler);
    ~SamplerSoundWaveform() override;

    /** Shows the sound (none with nullptr); its audio is read when its file is an absolute path
        a known format reads, else the display is silent over the sound's sample end. */
    void setSoundToDisplay(ModulatorSamplerSound* s);
    ModulatorSamplerSound* getCurrentSound() const noexcept { return currentSound.get(); }

    /** No hover information; the areas show their enabled state only. */
    void setReducedInteraction(bool shouldBeReduced) noexcept { reducedInteraction = shouldBeReduced; }
    bool isReducedInteraction() const noexcept { return reducedInteraction; }

    void updateRanges(SampleArea* areaToSkip) override;
    double getSampleRate() const override { return sampleRate; }

    void mouseMove(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    juce::WeakReference<Processor> sampler;
    ModulatorSamplerSound::Ptr currentSound;
    double sampleRate = 0.0;
    bool reducedInteraction = false;

    JUCE_DECLARE_NON_COPYABLE(SamplerSoundWaveform)
};

} // namespace runa
