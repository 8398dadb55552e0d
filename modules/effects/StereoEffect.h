/*
 * Declares a stereo effect with one stage per voice for the pan and one for the width of a whole
 * buffer. Its only state of its own is the two normalised settings, which both stages read and the
 * attribute methods write.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/effects/VoiceEffectProcessor.h"

namespace runa
{

/** "StereoFX": a polyphonic panner (each voice with its own pan
    modulation, scaled by "Pan") and a mid/side width on the summed
    signal. */
class StereoEffect : public VoiceEffectProcessor
{
public:
    // The order matches the names added in the constructor, and numParameters is the count used
    // for saving and loading, so a new entry goes before it.
    enum Parameters
    {
        Pan = 0,
        Width,
        numParameters
    };

    enum InternalChains
    {
        BalanceChain = 0,
        numInternalChains
    };

    StereoEffect(MainController* mc, const juce::String& id, int numVoices);
    ~StereoEffect() override;

    static juce::Identifier getClassType() { return "StereoFX"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Stereo FX"; }
    juce::String getDescription() const override { return "A polyphonic stereo panner."; }

    // Each output sample depends only on the current input sample, so nothing rings on.
    bool hasTail() const override { return false; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    void renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    // Normalised: pan 0..1 stands for -100..100 and width 1 for 100, so both start at the 100 that
    // getDefaultAttribute() reports.
    RelaxedAtomic<float> pan{1.0f}, width{1.0f};

    JUCE_DECLARE_NON_COPYABLE(StereoEffect)
};

} // namespace runa
