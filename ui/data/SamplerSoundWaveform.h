#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/valuetree/PropertyListener.h"
#include "modules/core/Processor.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "ui/data/AudioDisplayComponent.h"

#include <functional>
#include <memory>
#include <vector>

namespace runa
{

class ModulatorSampler;

/** The waveform of one sampler sound with its sample range, sample-start
    modulation, loop and loop crossfade as areas. It follows the sampler's
    playback position on a 30 ms timer and marks the release start. */
class SamplerSoundWaveform : public AudioDisplayComponent, public juce::Timer, public Processor::DeleteListener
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

    /** What times are shown in: the length and rate of the sound and a unit
        (0 samples, 1 milliseconds, 2 seconds). */
    struct TimeProperties
    {
        double sampleLength = 0.0;
        double sampleRate = 0.0;
        int timeUnit = 2;
    };

    explicit SamplerSoundWaveform(ModulatorSampler* sampler);
    ~SamplerSoundWaveform() override;

    /** Shows the microphone's audio of the sound (index clamped). No sound, a
        missing file or a purged sound empties the display; a sound without a
        reader keeps the previous thumbnail. */
    void showSound(ModulatorSamplerSound* s, int micIndex);
    ModulatorSamplerSound* getCurrentSound() const noexcept { return currentSound.get(); }

    /** No hover information; the areas show their enabled state only. */
    void setReducedInteraction(bool shouldBeReduced) noexcept { reducedInteraction = shouldBeReduced; }
    bool isReducedInteraction() const noexcept { return reducedInteraction; }

    /** The sampler look: hover information on, the thumbnail drawn each
        paint with its quarter lines in bins by the sampler look-and-feel. */
    void applySamplerStyle();

    void updateRanges(SampleArea* areaToSkip) override;

    /** Sets the area's range from the sound's properties and its edge limits
        from their allowed ranges; out-of-range indices are ignored. */
    void updateAreaRange(int areaIndex, bool refreshBounds);

    /** Every area's range, the bounds once; without a sound the bounds only. */
    void refreshAreaRanges();

    /** The first microphone's rate; -1 without a sound or microphone. */
    double getSampleRate() const override;

    /** The sound's normalisation gain, 1 without a sound or normalisation. */
    float getNormalisationGain() const;

    //==========================================================================
    // Areas and gain.

    /** With toggle, choosing the clicked area again clears it (4); only the
        clicked area is enabled. */
    void setClickArea(int areaIndex, bool toggle);
    int getClickArea() const noexcept { return clickArea; }
    void toggleAreaEnabled(int areaIndex);

    /** The property a click on the area sets; the right button picks the end. */
    static juce::Identifier getPropertyForArea(int areaIndex, bool rightButtonDown);

    /** The normalisation gain times the sound's "Volume" as gain (0 at -100 dB
        and below) times the gain factor. */
    float getDisplayGain() const;
    void setGainFactor(float newFactor);
    void refreshDisplayGain(juce::NotificationType n);

    TimeProperties& getTimeProperties() noexcept { return timeProperties; }
    const TimeProperties& getTimeProperties() const noexcept { return timeProperties; }

    /** -1 without a marker, else 0..1 within the sample-start area. */
    double getStartMarkerPosition() const noexcept { return startMarkerPosition; }
    int getHoverPosition() const noexcept { return hoverPosition; }

    //==========================================================================
    // Preview.

    /** Draws the reader's audio (the reader is owned from now on) over length
        samples, -1 for all of it. */
    void setReader(juce::AudioFormatReader* reader, juce::int64 length = -1);

    /** A function that changes the preview's channels after each new read,
        before they are drawn, on the thread that reads them; it is called
        only while the object exists. */
    template <class T>
    void addPreviewProcessor(T& object, std::function<void(T&, juce::AudioSampleBuffer&)> f)
    {
        const juce::ScopedLock sl(previewLock);
        previewProcessors.push_back(
            std::make_unique<SafeLambda<T, void, juce::AudioSampleBuffer&>>(object, std::move(f)));
    }

    /** Removes the functions bound to the object; one that runs is waited for. */
    void removePreviewProcessor(const void* object);
    void clearPreviewProcessors();
    int getNumPreviewProcessors() const;

    //==========================================================================
    void timerCallback() override;
    void onProcessorDeleted(Processor*) override { stopTimer(); }
    void refreshChildEditors(bool) override {}

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

private:
    bool isReversed() const;

    /** Normalisation and volume gain; 1 without a sound. */
    float getSoundGain() const;

    juce::WeakReference<Processor> sampler;
    ModulatorSamplerSound::Ptr currentSound;
    int numSamples = 0;
    bool reducedInteraction = false;

    TimeProperties timeProperties;
    int clickArea = numAreas;
    int hoverPosition = -1;
    bool previewHover = false;
    bool previewActive = false;
    float gainFactor = 1.0f;
    double startMarkerPosition = -1.0;
    juce::String hoverText;
    std::unique_ptr<juce::LookAndFeel> samplerLaf;
    valuetree::PropertyListener gammaListener;

    void processPreview(const juce::var& left, const juce::var& right);

    juce::CriticalSection previewLock;
    std::vector<std::unique_ptr<SafeLambdaBase<void, juce::AudioSampleBuffer&>>> previewProcessors;

    JUCE_DECLARE_NON_COPYABLE(SamplerSoundWaveform)
};

} // namespace runa
