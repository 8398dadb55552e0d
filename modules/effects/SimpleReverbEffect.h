#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/effects/MasterEffectProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** "SimpleReverb": JUCE's algorithmic reverb over the stereo pair, the
    result halved. The wet level sets the dry level to its complement;
    "DryLevel" is stored and reported only. Settings are taken over by the
    reverb at the start of the next block. */
class SimpleReverbEffect : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        RoomSize = 0,
        Damping,
        WetLevel,
        DryLevel,
        Width,
        FreezeMode,
        numParameters
    };

    SimpleReverbEffect(MainController* mc, const juce::String& id);
    ~SimpleReverbEffect() override;

    static juce::Identifier getClassType() { return "SimpleReverb"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Simple Reverb"; }
    juce::String getDescription() const override { return "a algorithmic reverb based on Freeverb."; }

    bool hasTail() const override { return true; }
    bool canSuspendOnSilence() const override { return true; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int) const override { return 1.0f; }
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void onVoicesKilled() override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    /** Hands the stored set to the reverb (on the thread that renders). */
    void updateReverb();

    juce::Reverb reverb;
    RelaxedAtomic<float> values[numParameters];
    std::atomic<bool> parametersChanged{true};

    JUCE_DECLARE_NON_COPYABLE(SimpleReverbEffect)
};

} // namespace runa
