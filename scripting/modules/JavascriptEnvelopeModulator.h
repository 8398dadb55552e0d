#pragma once

#include "modules/modulators/EnvelopeModulator.h"
#include "scripting/api/Message.h"
#include "scripting/api/Synth.h"
#include "scripting/modules/JavascriptModuleBase.h"
#include "scripting/modules/NetworkVoiceStack.h"
#include "weavenet/kolt/VoiceResetter.h"

namespace runa
{

/** The module type "ScriptEnvelopeModulator": a polyphonic modulation
    signal computed voice by voice by its active network. Its script has no
    audio callback; the network's nodes decide when a voice ends and report
    it through the voice resetter. Without a network nothing is written and
    started voices play until their sound generator resets them.

    Attributes 0 and 1 are the envelope's "Monophonic" and "Retrigger";
    attribute i from 2 on is parameter i - 2 of the network or the content.
*/
class JavascriptEnvelopeModulator : public EnvelopeModulator,
                                    public JavascriptModuleBase,
                                    public kolt::Types::VoiceResetter
{
public:
    static constexpr int NumOwnAttributes = 2;

    struct ScriptEnvelopeState : public ModulatorState
    {
        explicit ScriptEnvelopeState(int voiceIndex) : ModulatorState(voiceIndex) {}
        bool playing = false;
    };

    JavascriptEnvelopeModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~JavascriptEnvelopeModulator() override;

    static juce::Identifier getClassType() { return "ScriptEnvelopeModulator"; }

    //==========================================================================
    // Processor
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script Envelope Modulator"; }
    juce::String getDescription() const override { return "Creates a scriptable polyphonic modulation signal."; }
    juce::Path getIcon() const override { return ScriptModuleIcon::create(); }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;
    juce::Identifier getParameterId(int index) const override;

    /** Both answer in the handler's own, unshifted index space. */
    int getParameterIndex(const juce::Identifier& id) const override;
    int getNumParameters() const override;

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    //==========================================================================
    // EnvelopeModulator
    void handleEvent(const RunaEvent& e) override;
    float startVoice(int voiceIndex) override;
    void stopVoice(int) override {}
    void calculateBlock(int startSample, int numSamples) override;
    bool isPlaying(int voiceIndex) const override;
    void reset(int voiceIndex) override;
    ModulatorState* createSubclassedState(int voiceIndex) const override { return new ScriptEnvelopeState(voiceIndex); }

    //==========================================================================
    // VoiceResetter
    void onVoiceReset(bool allVoices, std::int32_t voiceIndex) override;
    std::int32_t getNumActiveVoices() const override;
    bool isVoiceResetActive() const override { return true; }

    //==========================================================================
    // Holder, JavascriptProcessor
    bool isPolyphonic() const override { return true; }
    int getOnControlCallbackIndex() const override { return 1; }
    void registerApiClasses() override { registerModulatorApiClasses(true); }
    void afterCompile() override;

    const NetworkVoiceStack& getVoiceStack() const noexcept { return voiceStack; }

private:
    ScriptEnvelopeState* stateFor(int voiceIndex) const noexcept;
    void stopPlaying(int voiceIndex) noexcept;

    NetworkVoiceStack voiceStack;
    RunaEvent lastNoteOn;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptEnvelopeModulator)
    JUCE_DECLARE_NON_COPYABLE(JavascriptEnvelopeModulator)
};

} // namespace runa
