#pragma once

#include "modules/effects/EffectProcessor.h"

#include <vector>

namespace runa
{

/** An effect with one state per voice, rendered inside each voice in pieces
    of 64 samples, with per-voice modulation values and silence tracking. */
class VoiceEffectProcessor : public EffectProcessor
{
public:
    VoiceEffectProcessor(MainController* mc, const juce::String& id, int numVoices);
    ~VoiceEffectProcessor() override;

    //==========================================================================
    // EffectProcessor

    /** Can suspend and no voice is active and not silent. */
    bool isSuspended() const override;

    void handleEvent(RunaEvent& e) override;

    //==========================================================================
    // Voice effect operations.

    /** The time-variant modulation of the range; with the monophonic flag
        also the shared voice-0 values. */
    virtual void preRenderCallback(int startSample, int numSamples);

    /** Processes one piece of at most 64 samples of a voice. */
    virtual void applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples) = 0;

    /** The voice's modulation values, then applyEffect() over whole
        64-sample pieces and once over the rest. */
    virtual void renderVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples);

    virtual void startVoice(int voiceIndex, const RunaEvent& e);
    virtual void stopVoice(int voiceIndex);
    virtual void reset(int voiceIndex);

    //==========================================================================

    /** Copied from the effect chain when the effect is added: the voice-0
        values are then computed with the time-variant ones. */
    void setMonophonic(bool shouldBeMonophonic) noexcept { monophonic = shouldBeMonophonic; }
    bool isMonophonic() const noexcept { return monophonic; }

    /** Whether the voice was started and not reset (tracked only when the
        effect can suspend). */
    bool isVoiceActive(int voiceIndex) const noexcept;
    bool isVoiceSilent(int voiceIndex) const noexcept;
    int getNumSilentBlocks(int voiceIndex) const noexcept;

protected:
    /** Before rendering a voice: true when the subclass may skip it (its
        silent blocks exceed the limit and the input is silent). */
    bool checkPreSuspension(int voiceIndex, const juce::AudioSampleBuffer& input, int startSample, int numSamples);

    /** After rendering a voice: counts silent output blocks; true when the
        output was loud. */
    bool checkPostSuspension(int voiceIndex, const juce::AudioSampleBuffer& output, int startSample, int numSamples);

private:
    struct VoiceSilenceState
    {
        int silentBlocks = 0;
        bool silent = false;
        bool active = false;
    };

    bool monophonic = false;
    std::vector<VoiceSilenceState> voiceStates;

    JUCE_DECLARE_NON_COPYABLE(VoiceEffectProcessor)
};

} // namespace runa
