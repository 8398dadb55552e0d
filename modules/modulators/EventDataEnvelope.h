#pragma once

#include "core/events/RunaEvent.h"
#include "core/util/RelaxedAtomic.h"
#include "modules/modulators/EnvelopeModulator.h"

namespace runa
{

/** "EventDataEnvelope": follows an event-data slot for the life of the
    voice, gliding to each new value over the smoothing time. It always
    counts as playing and keeps "Monophonic" and "Retrigger" off. */
class EventDataEnvelope : public EnvelopeModulator
{
public:
    enum SpecialParameters
    {
        SlotIndex = EnvelopeModulator::numParameters,
        DefaultValue,
        SmoothingTime,
        numSpecialParameters
    };

    struct EventDataEnvelopeState : public ModulatorState
    {
        explicit EventDataEnvelopeState(int voiceIndex) : ModulatorState(voiceIndex) {}

        RunaEvent event;
        float currentValue = 0.0f;
        float targetValue = 0.0f;
        float delta = 0.0f;
        float stepFactor = 0.0f;
        int rampSteps = 0;
        int remainingSteps = 0;
    };

    EventDataEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~EventDataEnvelope() override;

    static juce::Identifier getClassType() { return "EventDataEnvelope"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "EventData Envelope"; }
    juce::String getDescription() const override { return "An envelope modulator for time-varying event data slots"; }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    /** 0 for the two flags, the stored values for the others. */
    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Remembers the voice's event and returns the slot's value (or the
        default); the glide goes on from the state's last value. */
    float startVoice(int voiceIndex) override;
    void stopVoice(int) override {}
    void reset(int) override {}
    bool isPlaying(int) const override { return true; }

    ModulatorState* createSubclassedState(int voiceIndex) const override
    {
        return new EventDataEnvelopeState(voiceIndex);
    }

    void calculateBlock(int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    const EventDataEnvelopeState* getState(int voiceIndex) const noexcept;

private:
    EventDataEnvelopeState* stateFor(int voiceIndex) noexcept;
    float readValue(const RunaEvent& e) noexcept;
    void updateRampLengths();

    RelaxedAtomic<int> slotIndex{0};
    RelaxedAtomic<float> defaultValue{0.0f};
    RelaxedAtomic<float> smoothingTime{0.0f};
};

} // namespace runa
