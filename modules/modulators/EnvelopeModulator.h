#pragma once

#include "core/util/VoiceBitMap.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/TimeModulation.h"
#include "modules/modulators/VoiceModulation.h"

#include <cstdint>
#include <memory>

namespace runa
{

/** A modulator that computes a signal per voice and per block, with the
    options "Monophonic" (one state for all voices, held keys tracked) and
    "Retrigger".

    Concrete types fill the per-voice states, implement calculateBlock()
    (reading getCurrentVoice() to pick the state), isPlaying() and
    createSubclassedState(), and, as the most derived class, construct the
    virtual Modulation base with the mode.
*/
class EnvelopeModulator : public Modulator, public VoiceModulation, public TimeModulation
{
public:
    enum Parameters
    {
        Monophonic = 0,
        Retrigger,
        numParameters
    };

    /** The per-voice state base of the concrete envelopes. */
    struct ModulatorState
    {
        explicit ModulatorState(int voiceIndex) : index(voiceIndex) {}
        virtual ~ModulatorState() = default;

        int index;
    };

    EnvelopeModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~EnvelopeModulator() override;

    int getNumChildren() const override { return 0; }

    Processor* getProcessor() override { return this; }

    // both bases hold the same rate once prepared
    using Processor::getSampleRate;

    /** 0: monophonic, 1: retrigger (as 0 or 1), else 0. */
    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;

    /** The flags are value > 0.5; a "Monophonic" change re-announces the bypass
        state to the bypass listeners, so an owning chain re-files it. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    /** As a time-variant modulator, then the intensity jumps at once. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Restarts the voice when the flag is false. */
    void resetVoiceState(bool flag, int voiceIndex) override;

    /** Held-key tracking while monophonic; an all-notes-off stops every
        voice. */
    void handleEvent(const RunaEvent& e) override;

    float startVoice(int voiceIndex) override
    {
        juce::ignoreUnused(voiceIndex);
        return 1.0f;
    }

    void stopVoice(int voiceIndex) override { juce::ignoreUnused(voiceIndex); }

    /** True when monophonic or while the last started voice renders. */
    bool shouldUpdatePlotter() const override;

    virtual bool isPlaying(int voiceIndex) const = 0;

    virtual void reset(int voiceIndex) { juce::ignoreUnused(voiceIndex); }

    virtual ModulatorState* createSubclassedState(int voiceIndex) const = 0;

    /** Computes the voice's block into scratch and applies it onto
        destination. */
    void render(int voiceIndex, float* destination, float* scratch, int startSample, int numSamples);

    int getNumPressedKeys() const noexcept { return numPressedKeys; }

    bool isInMonophonicMode() const noexcept { return monophonic; }
    bool shouldRetrigger() const noexcept { return retrigger; }

    /** The processor state, then (not for chains) "Monophonic", "Retrigger"
        and, unless in gain mode, "Bipolar"; then "Intensity". */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** The shared weak-reference object, created on first use. */
    juce::WeakReference<EnvelopeModulator>::SharedRef getWeakReferenceHolder();

protected:
    /** One per voice, filled by the concrete type. */
    juce::OwnedArray<ModulatorState> states;

    /** The state used in monophonic mode, set by the concrete type. */
    std::unique_ptr<ModulatorState> monophonicState;

private:
    bool isChainModule() const;

    bool monophonic = false;
    bool retrigger = true;

    VoiceBitMap<128> heldKeys;
    std::uint8_t numPressedKeys = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(EnvelopeModulator)
};

} // namespace runa
