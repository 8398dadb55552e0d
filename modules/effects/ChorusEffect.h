/*
 * Holds the chorus's parameters, the values derived from them and its delay state. The atomics
 * carry settings from whichever thread changes them to applyEffect(), while the rings, phase,
 * write position and last outputs are plain members that belong to the processing code.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/effects/MasterEffectProcessor.h"

#include <array>

namespace runa
{

/** "Chorus": a stereo chorus over two 2048-sample rings with a parabolic
    LFO sweep, feedback around each ring and a fixed 53/47 dry/wet mix. */
class ChorusEffect : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Rate = 0,
        Width,
        Feedback,
        Delay,
        numParameters
    };

    // Must stay a power of two, because applyEffect() wraps its indices with RingSize - 1 as a bit
    // mask.
    static constexpr int RingSize = 2048;

    ChorusEffect(MainController* mc, const juce::String& id);
    ~ChorusEffect() override;

    static juce::Identifier getClassType() { return "Chorus"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Chorus"; }
    juce::String getDescription() const override { return "A simple chorus effect."; }

    bool hasTail() const override { return false; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int) const override { return 1.0f; }
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    float getBaseDelay() const noexcept { return baseDelay; }
    float getSweep() const noexcept { return sweep; }

private:
    void updateDerivedValues();

    RelaxedAtomic<float> values[numParameters];
    RelaxedAtomic<float> increment{0.0f}, baseDelay{0.0f}, sweep{0.0f}, feedback{0.0f};
    // Asks applyEffect() to restart the LFO, so that no other method has to write the plain phase
    // member.
    RelaxedAtomic<bool> resetPhase{false};

    std::array<float, RingSize> rings[2]{};
    float phase = 0.0f;
    int writePosition = 0;
    // The previous delayed output of each channel, fed back into its ring on the next sample.
    float last[2] = {};

    JUCE_DECLARE_NON_COPYABLE(ChorusEffect)
};

} // namespace runa
