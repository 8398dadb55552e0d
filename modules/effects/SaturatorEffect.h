#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/effects/MasterEffectProcessor.h"

namespace runa
{

/** "Saturator": the stereo pair through the rational soft clipper
    y = (1 + k) x / (1 + k |x|) with k = 2c / (1 - c), the amount c scaled
    by a time-variant chain and capped at 0.999, with input and output gain
    and a dry/wet mix. */
class SaturatorEffect : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Saturation = 0,
        WetAmount,
        PreGain,
        PostGain,
        numParameters
    };

    enum InternalChains
    {
        SaturationChain = 0,
        numInternalChains
    };

    static constexpr float MaxAmount = 0.999f;

    SaturatorEffect(MainController* mc, const juce::String& id);
    ~SaturatorEffect() override;

    static juce::Identifier getClassType() { return "Saturator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Saturator"; }
    juce::String getDescription() const override { return "Applies a simple saturation effect"; }

    bool hasTail() const override { return false; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** The curve factor of an amount: 2c / (1 - c), c kept in 0..0.999. */
    static float curveFactor(float amount) noexcept;

    /** The curve with factor k. */
    static float saturate(float x, float k) noexcept { return (1.0f + k) * x / (1.0f + k * std::abs(x)); }

private:
    RelaxedAtomic<float> dry{0.0f}, wet{1.0f}, saturation{0.0f}, preGain{1.0f}, postGain{1.0f};
    float k = 0.0f;

    JUCE_DECLARE_NON_COPYABLE(SaturatorEffect)
};

} // namespace runa
