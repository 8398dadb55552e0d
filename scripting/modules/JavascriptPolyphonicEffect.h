#pragma once

#include "modules/effects/VoiceEffectProcessor.h"
#include "modules/routing/RoutableProcessor.h"
#include "scripting/modules/JavascriptModuleBase.h"
#include "scripting/modules/NetworkVoiceStack.h"
#include "weavenet/kolt/VoiceResetter.h"

#include <array>

namespace runa
{

/** The module type "PolyScriptFX": a voice effect whose active network
    renders every voice of its sound generator under the voice's index. Its
    script has no audio callback; without a network voices pass unchanged.

    The voices it started in the network are kept in a voice stack, through
    which later events reach the network; nodes that end a voice report it
    through the voice resetter, which drops it from the stack.
*/
class JavascriptPolyphonicEffect : public JavascriptModule<VoiceEffectProcessor>, public kolt::Types::VoiceResetter
{
public:
    enum Callback
    {
        onInit = 0,
        onControl,
        numCallbacks
    };

    JavascriptPolyphonicEffect(MainController* mc, const juce::String& id, int numVoices);
    ~JavascriptPolyphonicEffect() override;

    static juce::Identifier getClassType() { return "PolyScriptFX"; }

    //==========================================================================
    // Processor
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Polyphonic Script FX"; }
    juce::String getDescription() const override { return "A polyphonic scriptable audio effect."; }

    /** The network gets the owner's source channel count and this effect
        as its voice resetter. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    //==========================================================================
    // EffectProcessor
    bool hasTail() const override;
    bool canSuspendOnSilence() const override;

    /** Note-ons come with voice starts; other events go to the voices of
        the stack. */
    void handleEvent(RunaEvent& e) override;

    //==========================================================================
    // VoiceEffectProcessor
    void renderBlock(juce::AudioSampleBuffer&, int, int) override {}
    void applyEffect(int, juce::AudioSampleBuffer&, int, int) override {}
    void renderVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    void startVoice(int voiceIndex, const RunaEvent& e) override;
    void stopVoice(int) override {}
    void reset(int voiceIndex) override;

    //==========================================================================
    // VoiceResetter
    void onVoiceReset(bool allVoices, std::int32_t voiceIndex) override;
    std::int32_t getNumActiveVoices() const override { return voiceStack.getNumActiveVoices(); }
    bool isVoiceResetActive() const override { return hasTail(); }

    //==========================================================================
    // Holder, JavascriptProcessor
    bool isPolyphonic() const override { return true; }
    int getOnControlCallbackIndex() const override { return onControl; }

    const NetworkVoiceStack& getVoiceStack() const noexcept { return voiceStack; }

private:
    NetworkVoiceStack voiceStack;
    std::array<float*, RoutableProcessor::MatrixData::NumMaxChannels> channelPointers{};

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptPolyphonicEffect)
    JUCE_DECLARE_NON_COPYABLE(JavascriptPolyphonicEffect)
};

} // namespace runa
