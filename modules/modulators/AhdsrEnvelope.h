#pragma once

#include "modules/modulators/BufferedChain.h"
#include "modules/modulators/EnvelopeModulator.h"
#include "weavenet/core/AhdsrBase.h"

namespace runa
{

/** "AHDSR": the main polyphonic envelope, on the AHDSR core of the node
    library. Levels are set in decibels, five voice-start chains scale the
    attack time, attack level, decay time, sustain level and release time
    of each voice, a change of the sustain level while a voice sustains is
    ramped across one block, and a ring buffer of nine values shows the
    settings and, about 30 times a second, the position of the voice
    started last.

    Attribute changes arrive on any thread and write the core's relaxed
    atomics; everything else runs on the audio thread. */
class AhdsrEnvelope : public EnvelopeModulator, public weavenet::envelope::pimpl::ahdsr_base
{
public:
    /** The floating-tile panel "AHDSRGraph" (ui/display_panels). */
    class Panel;

    using Core = weavenet::envelope::pimpl::ahdsr_base;
    using State = Core::EnvelopeState;

    enum Parameters
    {
        Attack = EnvelopeModulator::numParameters,
        AttackLevel,
        Hold,
        Decay,
        Sustain,
        Release,
        AttackCurve,
        DecayCurve,
        EcoMode,
        numTotalParameters
    };

    enum InternalChains
    {
        AttackTimeChain = 0,
        AttackLevelChain,
        DecayTimeChain,
        SustainLevelChain,
        ReleaseTimeChain,
        numInternalChains
    };

    /** The display is refreshed about this often per second. */
    static constexpr double DisplayRate = 30.0;

    /** The per-voice state: one voice of the core. */
    struct AhdsrEnvelopeState : public ModulatorState
    {
        AhdsrEnvelopeState(int voiceIndex, Core* envelope);

        Core::state_base state;
    };

    AhdsrEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~AhdsrEnvelope() override;

    static juce::Identifier getClassType() { return "AHDSR"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "AHDSR Envelope"; }
    juce::String getDescription() const override { return "A envelope modulator with five states"; }

    // both bases answer it; the module's rate is the one that counts
    using EnvelopeModulator::getSampleRate;

    // the module's display values and the core's nine
    using Core::getDisplayValues;
    using Processor::getDisplayValues;

    /** Times in ms (as clamped), levels in dB (at least -100), the curves,
        "EcoMode" always 1; -1 outside the attributes. */
    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;

    /** Applies the value to the core; each of the attributes "Attack" to
        "EcoMode" also stores its raw value as display parameter, telling the
        ring buffer's displays only when its lock is free. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    Processor* getChild(int index) override;
    const Processor* getChild(int index) const override;
    int getNumChildren() const override { return numInternalChains; }
    int getNumFixedChains() const override { return numInternalChains; }

    /** The envelope base, the chains and the core at the new rate; the
        times are applied again. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The envelope base, a monophonic release once no key is held, then the
        five chains. */
    void handleEvent(const RunaEvent& e) override;

    /** Starts the voice (monophonic without retrigger: keeps the running
        envelope) and returns its first value. A voice without a state is
        ignored (0). */
    float startVoice(int voiceIndex) override;
    void stopVoice(int voiceIndex) override;

    bool isPlaying(int voiceIndex) const override;
    void reset(int voiceIndex) override;

    ModulatorState* createSubclassedState(int voiceIndex) const override;

    void calculateBlock(int startSample, int numSamples) override;

    /** The envelope base's state, then the curves, the times, the levels in
        dB and "EcoMode". */
    juce::ValueTree saveToValueTree() const override;

    /** A missing curve restores 1; the other keys read 0 when missing. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** Takes the ring buffer, then writes the values of "Attack" to
        "AttackCurve" into its first seven samples. */
    void setExternalData(const kolt::ExternalData& d, int index) override;

    /** The nine-value ring buffer the envelope graphs show. */
    SimpleRingBuffer* getRingBuffer() const noexcept { return ringBuffer.get(); }

    ModulatorChain* getInternalChain(int index) noexcept;

    /** The state of the voice, or the monophonic state; null for a voice
        without one. */
    AhdsrEnvelopeState* getStateForVoice(int voiceIndex) const noexcept;

    /** The state number the display shows (6 while idle). */
    int getLastDisplayedState() const noexcept { return lastDisplayedState; }

    int getDisplayBlockLimit() const noexcept { return displayBlockLimit; }

private:
    Core& core() noexcept { return *this; }
    const Core& core() const noexcept { return *this; }

    void applyVoiceParameters(Core::state_base& s);
    void startChains(int voiceIndex, Core::state_base& s);
    void updateDisplay(const Core::state_base& s);

    /** The value of an attribute from "Attack" on as the display shows it. */
    float getDisplayedAttribute(int index) const;

    ModulatorChain::BufferedChain::Collection chains;

    SimpleRingBuffer::Ptr ringBuffer;

    AhdsrEnvelopeState* currentState = nullptr;

    // audio thread only
    int lastDisplayedState = State::Idle;
    double displayedStateStart = 0.0;
    int displayBlockCounter = 0;
    int displayBlockLimit = 1;

    JUCE_DECLARE_NON_COPYABLE(AhdsrEnvelope)
};

} // namespace runa
