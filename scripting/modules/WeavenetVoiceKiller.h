#pragma once

#include "modules/modulators/EnvelopeModulator.h"
#include "weavenet/kolt/VoiceResetter.h"

#include <atomic>

namespace runa
{

/** The module type "WeavenetVoiceKiller": an envelope of constant 1.0 in
    the gain chain of a sound generator that owns polyphonic networks. A
    voice plays from its start until a node of the network reports it
    finished through the voice resetter, which ends the voice.

    300 ms after creation it registers itself, on the message thread, as
    the voice resetter of its owning sound generator when that is a network
    holder and the killer sits in its gain chain. The registration holds the
    killer by weak reference, so deleting it sooner cancels it.
*/
class WeavenetVoiceKiller : public EnvelopeModulator, public kolt::Types::VoiceResetter
{
public:
    static constexpr int RegistrationDelayMs = 300;

    struct State : public ModulatorState
    {
        explicit State(int voiceIndex) : ModulatorState(voiceIndex) {}
        std::atomic<std::uint8_t> playing{0};
    };

    WeavenetVoiceKiller(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~WeavenetVoiceKiller() override;

    static juce::Identifier getClassType() { return "WeavenetVoiceKiller"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Weavenet Voice Killer"; }
    juce::String getDescription() const override { return "kills the voices from a weavenet envelope's gate output"; }

    /** Every attribute reads 0; setting one does nothing. */
    float getAttribute(int) const override { return 0.0f; }
    float getDefaultAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    void handleEvent(const RunaEvent&) override {}
    float startVoice(int voiceIndex) override;
    void stopVoice(int) override {}
    void calculateBlock(int startSample, int numSamples) override;
    bool isPlaying(int voiceIndex) const override;
    void reset(int voiceIndex) override;
    ModulatorState* createSubclassedState(int voiceIndex) const override { return new State(voiceIndex); }

    //==========================================================================
    // VoiceResetter
    void onVoiceReset(bool allVoices, std::int32_t voiceIndex) override;
    std::int32_t getNumActiveVoices() const override;
    bool isVoiceResetActive() const override { return true; }

    /** Hands the killer to its owner once (message thread). */
    void registerWithOwnerSynth();
    bool isRegistered() const noexcept { return registered; }

private:
    State* stateFor(int voiceIndex) const noexcept;
    void setPlaying(int voiceIndex, bool shouldPlay) noexcept;

    bool registered = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(WeavenetVoiceKiller)
    JUCE_DECLARE_NON_COPYABLE(WeavenetVoiceKiller)
};

} // namespace runa
