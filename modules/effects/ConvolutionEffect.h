#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/convolution/ConvolutionEffectBase.h"
#include "modules/data/AudioSampleProcessor.h"
#include "modules/effects/MasterEffectProcessor.h"
#include "ui/data/MultiChannelAudioBuffer.h"

namespace runa
{

/** "Convolution": the convolution reverb module over the shared engine,
    with its attributes, its audio-file slot as the impulse and the state.
    The wet signal enters at half level. */
class ConvolutionEffect : public MasterEffectProcessor,
                          public AudioSampleProcessor,
                          public ConvolutionEffectBase,
                          public MultiChannelAudioBuffer::Listener
{
public:
    enum Parameters
    {
        DryGain = 0,
        WetGain,
        Latency,
        ImpulseLength,
        ProcessInput,
        UseBackgroundThread,
        Predelay,
        HiCut,
        Damping,
        FFTType,
        numParameters
    };

    ConvolutionEffect(MainController* mc, const juce::String& id);
    ~ConvolutionEffect() override;

    static juce::Identifier getClassType() { return "Convolution"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Convolution Reverb"; }
    juce::String getDescription() const override { return "A convolution reverb effect."; }

    bool hasTail() const override { return true; }
    bool canSuspendOnSilence() const override { return true; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    void onVoicesKilled() override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    MultiChannelAudioBuffer& getImpulseBufferBase() override { return getBuffer(); }
    const MultiChannelAudioBuffer& getImpulseBufferBase() const override { return getBuffer(); }

    void nonRealtimeModeChanged(bool isNonRealtime) override;

    void bufferWasLoaded() override;
    void bufferWasModified() override;

private:
    /** Runs a rebuild the audio thread asked for, on the message thread. */
    struct DeferredRebuild : public juce::Timer
    {
        explicit DeferredRebuild(ConvolutionEffect& e) : parent(e) {}
        void timerCallback() override;

        ConvolutionEffect& parent;
    };

    /** A rebuild asked for at once: off the audio thread it runs now; the
        audio thread only flags it for the message thread. */
    void rebuildNow(ReloadReason reason);

    RelaxedAtomic<float> dryGain{0.0f}, wetGain{1.0f}, predelay{0.0f}, dampingGain{1.0f};
    RelaxedAtomic<int> latency{0}, fftType{5};
    RelaxedAtomic<bool> processInputOn{true}, backgroundThreadOn{false}, offline{false};
    RelaxedAtomic<double> hiCutValue{20000.0};
    std::atomic<bool> rebuildPending{false};
    DeferredRebuild deferredRebuild{*this};

    JUCE_DECLARE_NON_COPYABLE(ConvolutionEffect)
};

} // namespace runa
