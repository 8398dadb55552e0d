#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/effects/MasterEffectProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** "PhaseFX": a six-stage all-pass phaser per channel, its sweep between
    two frequencies driven by the "Phase Modulation" chain, with feedback
    and a dry/wet mix. */
class PhaseFX : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Frequency1 = 0,
        Frequency2,
        Feedback,
        Mix,
        numParameters
    };

    enum InternalChains
    {
        PhaseModulationChain = 0,
        numInternalChains
    };

    /** Six first-order all-pass stages with feedback around them. */
    class Phaser
    {
    public:
        static constexpr int NumStages = 6;

        void setSampleRate(double newSampleRate);
        void setRange(float lowerHz, float upperHz) noexcept;
        void setFeedback(float f) noexcept { feedback = f; }

        /** Sets the coefficient of all stages for a sweep position 0..1. */
        void setPosition(float m) noexcept;

        /** The all-pass cascade plus the input. */
        float process(float x) noexcept;

    private:
        void updateLimits() noexcept;

        float states[NumStages] = {};
        float coefficient = 0.0f;
        float lowerLimit = 0.0f, upperLimit = 0.0f;
        float feedback = 0.7f;
        double sampleRate = -1.0;
        float lower = 440.0f, upper = 1600.0f;
        float last = 0.0f;
    };

    PhaseFX(MainController* mc, const juce::String& id);
    ~PhaseFX() override;

    static juce::Identifier getClassType() { return "PhaseFX"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Phase FX"; }
    juce::String getDescription() const override { return "A general purpose phase effect used for phasers."; }

    bool hasTail() const override { return false; }
    bool canSuspendOnSilence() const override { return true; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int) const override { return 1.0f; }
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** The text of a phase chain value: the frequency it sweeps to. */
    static juce::String getPhaseText(const juce::WeakReference<Processor>& effect, float value);

private:
    RelaxedAtomic<float> values[numParameters];
    RelaxedAtomic<bool> rangeChanged{false}, feedbackChanged{false};
    juce::SmoothedValue<float> ramps[2];
    double lastSampleRate = 0.0;
    Phaser phasers[2];

    JUCE_DECLARE_NON_COPYABLE(PhaseFX)
};

} // namespace runa
