#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/dsp/SimpleCompressor.h"
#include "modules/effects/MasterEffectProcessor.h"

namespace runa
{

/** "Dynamics": gate, compressor and look-ahead limiter in series on the
    stereo pair, each switchable, with makeup gains for compressor and
    limiter and a gain-reduction display value per stage. Switching the
    limiter crossfades over one block. */
class DynamicsEffect : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        GateEnabled = 0,
        GateThreshold,
        GateAttack,
        GateRelease,
        GateReduction,
        CompressorEnabled,
        CompressorThreshold,
        CompressorRatio,
        CompressorAttack,
        CompressorRelease,
        CompressorReduction,
        CompressorMakeup,
        LimiterEnabled,
        LimiterThreshold,
        LimiterAttack,
        LimiterRelease,
        LimiterReduction,
        LimiterMakeup,
        numParameters
    };

    DynamicsEffect(MainController* mc, const juce::String& id);
    ~DynamicsEffect() override;

    static juce::Identifier getClassType() { return "Dynamics"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Dynamics"; }
    juce::String getDescription() const override
    {
        return "A general purpose dynamics processor based on chunkware's SimpleCompressor";
    }

    bool hasTail() const override { return false; }
    bool canSuspendOnSilence() const override { return false; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    /** The master-effect state plus fifteen attributes (no reductions). */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    float getCompressorMakeupGain() const noexcept { return compressorMakeupGain; }
    float getLimiterMakeupGain() const noexcept { return limiterMakeupGain; }

    /** The limiter's delay of the signal in samples while it runs. */
    int getLimiterLatency() const noexcept { return limiter.getLatency(); }

private:
    void updateMakeup();

    SimpleGate gate;
    SimpleCompressor compressor;
    SimpleLimiter limiter;

    RelaxedAtomic<bool> gateEnabled{false}, compressorEnabled{false}, limiterEnabled{false};
    RelaxedAtomic<bool> limiterChanged{false}, compressorMakeup{false}, limiterMakeup{false};
    RelaxedAtomic<float> gateReduction{0.0f}, compressorReduction{0.0f}, limiterReduction{0.0f};
    RelaxedAtomic<float> compressorMakeupGain{1.0f}, limiterMakeupGain{1.0f};

    JUCE_DECLARE_NON_COPYABLE(DynamicsEffect)
};

} // namespace runa
