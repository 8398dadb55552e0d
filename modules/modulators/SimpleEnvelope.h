#pragma once

#include "modules/modulators/EnvelopeModulator.h"
#include "modules/modulators/ModulatorChain.h"

#include <atomic>

namespace runa
{

/** A polyphonic envelope with only an attack and a release: per voice it
    rises to 1, holds while the key is down and falls to 0 after the release,
    linearly or exponentially. A voice-start chain scales the attack time per
    voice. */
class SimpleEnvelope : public EnvelopeModulator
{
public:
    enum Parameters
    {
        Attack = EnvelopeModulator::numParameters,
        Release,
        LinearMode,
        numTotalParameters
    };

    enum class StateNumber
    {
        Attack = 0,
        Sustain,
        Retrigger,
        Release,
        Idle
    };

    /** The per-voice state. */
    struct SimpleEnvelopeState : public ModulatorState
    {
        explicit SimpleEnvelopeState(int voiceIndex) : ModulatorState(voiceIndex) {}

        float currentValue = 0.0f;
        float linearAttackDelta = 1.0f;
        float attackCoefficient = 0.0f;
        float attackBase = 0.0f;
        StateNumber state = StateNumber::Idle;
    };

    SimpleEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~SimpleEnvelope() override;

    static juce::Identifier getClassType() { return "SimpleEnvelope"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Simple Envelope"; }
    juce::String getDescription() const override { return "The most simple envelope (only attack and release)."; }

    /** The stored values; -1 outside the attributes. */
    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    Processor* getChild(int index) override { return index == 0 ? &attackChain : nullptr; }
    const Processor* getChild(int index) const override { return index == 0 ? &attackChain : nullptr; }
    int getNumChildren() const override { return 1; }
    int getNumFixedChains() const override { return 1; }

    /** The base preparation, the coefficients for the new rate, then the attack
        chain. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void handleEvent(const RunaEvent& e) override;

    /** Starts the attack (or, monophonic without retrigger, keeps the running
        envelope); returns the first value. */
    float startVoice(int voiceIndex) override;
    void stopVoice(int voiceIndex) override;

    bool isPlaying(int voiceIndex) const override;

    /** Makes a polyphonic voice idle at once. */
    void reset(int voiceIndex) override;

    ModulatorState* createSubclassedState(int voiceIndex) const override { return new SimpleEnvelopeState(voiceIndex); }

    void calculateBlock(int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    ModulatorChain& getAttackChain() noexcept { return attackChain; }

    /** The coefficient of a time in ms: a step per sample in linear mode, a
        one-pole factor towards the target ratio otherwise. */
    float calcCoefficient(float timeMs, float targetRatio) const;

private:
    void setAttackRate(SimpleEnvelopeState& s, float timeMs) const;
    void setReleaseRate(float timeMs);

    float calculateNextValue(SimpleEnvelopeState& s) const;

    SimpleEnvelopeState* stateFor(int voiceIndex) const;

    // written by attribute changes on other threads, read per voice and block
    std::atomic<float> attack{5.0f};
    std::atomic<float> release{10.0f};
    std::atomic<bool> linearMode{true};

    std::atomic<float> releaseCoefficient{0.0f};
    std::atomic<float> releaseBase{0.0f};
    std::atomic<float> linearReleaseDelta{0.0f};

    SimpleEnvelopeState* currentState = nullptr;

    ModulatorChain attackChain;
};

} // namespace runa
