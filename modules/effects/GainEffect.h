#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/dsp/DelayLine.h"
#include "modules/dsp/OnePoleSmoother.h"
#include "modules/effects/MasterEffectProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** "SimpleGain": the utility master effect. Per block: polarity, a gain
    that ramps over 50 ms, a static delay of both channels (crossfaded when
    it changes), a mid/side width and a constant-power balance smoothed at
    block rate; the first four have a modulation chain each. */
class GainEffect : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Gain = 0,
        Delay,
        Width,
        Balance,
        InvertPolarity,
        numParameters
    };

    enum InternalChains
    {
        GainChain = 0,
        DelayChain,
        WidthChain,
        BalanceChain,
        numInternalChains
    };

    static constexpr int DelayCapacity = 16384;

    GainEffect(MainController* mc, const juce::String& id);
    ~GainEffect() override;

    static juce::Identifier getClassType() { return "SimpleGain"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Simple Gain"; }
    juce::String getDescription() const override
    {
        return "A utility effect that allows smooth gain changes, static delays and panning.";
    }

    bool hasTail() const override { return false; }

    /** Gain in dB (-100 for silence), Delay in ms, Width in percent, Balance
        -100..100, InvertPolarity 1 or 0. */
    float getAttribute(int index) const override;
    float getDefaultAttribute(int) const override { return 0.0f; }
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    /** The master-effect preparation; with a rate above 0 also the delay
        lines' rate and fade length, the 50 ms gain ramps (at the current
        gain) and the balance smoother at block rate. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The routed channels in place; a single routed channel gets the
        polarity, gain and delay stages only. */
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    /** The master-effect state plus the five attributes. */
    juce::ValueTree saveToValueTree() const override;

    /** A missing "Gain", "Delay", "Width" or "Balance" reads 0, so a state
        without "Width" restores a width of 0 percent. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** The texts modulation displays show for a value of each chain. */
    static juce::String getGainText(const juce::WeakReference<Processor>& effect, float value);
    static juce::String getDelayText(const juce::WeakReference<Processor>& effect, float value);
    static juce::String getWidthText(const juce::WeakReference<Processor>& effect, float value);
    static juce::String getBalanceText(const juce::WeakReference<Processor>& effect, float value);

private:
    using Line = FadingDelayLine<DelayCapacity>;

    void setDelayTimeOfBothLines(float seconds);

    RelaxedAtomic<float> gain{1.0f};
    RelaxedAtomic<float> delay{0.0f};
    RelaxedAtomic<float> width{1.0f};
    RelaxedAtomic<float> balance{0.0f};
    RelaxedAtomic<bool> invertPolarity{false};

    juce::SmoothedValue<float> leftGain{1.0f}, rightGain{1.0f};
    OnePoleSmoother balanceSmoother;

    // the rings are large: kept off the stack of whoever creates the effect
    std::unique_ptr<Line> leftDelay, rightDelay;

    JUCE_DECLARE_NON_COPYABLE(GainEffect)
};

} // namespace runa
