#pragma once

#include "core/objects/TempoListener.h"
#include "core/util/RelaxedAtomic.h"
#include "modules/dsp/DelayLine.h"
#include "modules/effects/MasterEffectProcessor.h"

#include <memory>

namespace runa
{

/** "Delay": a stereo feedback delay, one line per channel with its own
    time and feedback and a dry/wet mix; with tempo sync on the times are
    tempo divisions that follow the host tempo. The filter frequencies are
    stored and reported only. */
class DelayEffect : public MasterEffectProcessor, public TempoListener
{
public:
    enum Parameters
    {
        DelayTimeLeft = 0,
        DelayTimeRight,
        FeedbackLeft,
        FeedbackRight,
        LowPassFreq,
        HiPassFreq,
        Mix,
        TempoSync,
        numParameters
    };

    static constexpr int Capacity = 65536;

    DelayEffect(MainController* mc, const juce::String& id);
    ~DelayEffect() override;

    static juce::Identifier getClassType() { return "Delay"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Delay"; }
    juce::String getDescription() const override { return "A stereo delay effect"; }

    bool hasTail() const override { return true; }
    bool canSuspendOnSilence() const override { return false; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    void onVoicesKilled() override;

    void tempoChanged(double newTempo) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    int getDelaySamples(int channel) const noexcept { return lines[channel & 1]->getDelayTimeSamples(); }

private:
    using Line = FadingDelayLine<Capacity>;

    struct Channel
    {
        RelaxedAtomic<float> milliSeconds;
        RelaxedAtomic<int> tempoIndex;
        RelaxedAtomic<float> feedback{0.3f};
    };

    void updateDelayTimes();
    double getTempo() const;

    Channel channels[2];
    RelaxedAtomic<float> lowPass{20000.0f}, hiPass{40.0f}, mix{0.5f};
    RelaxedAtomic<bool> tempoSync{true};
    bool firstBlock = true;

    // the rings are large: kept off the stack of whoever creates the effect
    std::unique_ptr<Line> lines[2];

    JUCE_DECLARE_NON_COPYABLE(DelayEffect)
};

} // namespace runa
