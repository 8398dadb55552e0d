#pragma once

#include "modules/core/Chain.h"
#include "modules/effects/FilterBank.h"
#include "modules/effects/FilterEffect.h"
#include "modules/effects/VoiceEffectProcessor.h"

#include <atomic>

namespace runa
{

class ModulatorSynth;

/** The general filter module: one filter of eighteen modes whose frequency,
    gain and Q follow four modulation chains.

    While a chain holds per-voice modulation (a voice-start modulator or a
    polyphonic envelope) every voice gets a filter of its own; otherwise the
    voices render unfiltered and one shared filter processes their sum, for
    32 blocks past the last rendered voice.

    Settings are atomics; the bipolar-intensity ramp has a spin lock of its
    own, taken by the setter, by prepare and once per sub-block by the audio
    thread around the ramp alone.
*/
class PolyFilterEffect : public VoiceEffectProcessor, public FilterEffect, public Chain::Handler::Listener
{
public:
    enum Parameters
    {
        Gain = 0,
        Frequency,
        Q,
        Mode,
        Quality,
        BipolarIntensity,
        numParameters
    };

    enum InternalChains
    {
        FrequencyChain = 0,
        GainChain,
        BipolarFrequencyChain,
        ResonanceChain,
        numInternalChains
    };

    /** Blocks the shared filter runs on after the last rendered voice. */
    static constexpr int KeepAliveBlocks = 32;

    PolyFilterEffect(MainController* mc, const juce::String& id, int numVoices);
    ~PolyFilterEffect() override;

    static juce::Identifier getClassType() { return "PolyphonicFilter"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Filter"; }
    juce::String getDescription() const override { return "The filter module of RUNA."; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    bool hasTail() const override { return false; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void startVoice(int voiceIndex, const RunaEvent& e) override;
    void applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    void renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    FilterDataObject::CoefficientData getCurrentCoefficients() const override;

    /** The six attributes after the base state. */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** Re-checks the chains for per-voice modulation. */
    void handlerChanged(Chain::Handler::Listener::EventType t, Processor* p) override;

    //==========================================================================

    bool isPolyphonic() const noexcept { return polyphonic.load(); }
    bool isMonophonicActive() const noexcept { return monoActive.load(); }

    FilterBank& getMonoBank() noexcept { return monoBank; }
    FilterBank& getPolyBank() noexcept { return polyBank; }

    /** The text of a frequency: "12.5 Hz", "440 Hz", "2.5 kHz". */
    static juce::String getFrequencyText(double hz);

private:
    /** The render data of one sub-block from the chain values at value
        offset; wholeBuffer sets the display values of the chains. */
    void fillRenderData(FilterBank::RenderData& r, float freqValue, float gainValue, float bipolarValue, float qValue,
                        bool wholeBuffer);

    /** The modulated frequency that displays show for the render data. */
    double getDisplayFrequency(const FilterBank::RenderData& r) const noexcept;

    /** The value of a chain of the whole-buffer path at offset. */
    float getMonophonicValue(int chainIndex, int offset) const;

    /** Per-voice modulation in a chain, leaving out the module that is being
        removed. */
    bool chainHasVoiceModulation(int chainIndex, const Processor* leaving) const;

    std::atomic<float> gainDb{0.0f};
    std::atomic<float> frequency{20000.0f};
    std::atomic<float> q{1.0f};
    std::atomic<int> mode{FilterBank::StateVariableLP};
    std::atomic<float> bipolarIntensity{0.0f};

    std::atomic<bool> polyphonic{false};
    std::atomic<bool> monoActive{false};
    int keepAlive = 0;
    int subBlockPhase = 0;

    juce::SmoothedValue<float> intensityRamp;
    juce::SpinLock rampLock;

    FilterBank monoBank;
    FilterBank polyBank;

    mutable juce::WeakReference<Processor> ownerSynth;

    JUCE_DECLARE_NON_COPYABLE(PolyFilterEffect)
};

} // namespace runa
