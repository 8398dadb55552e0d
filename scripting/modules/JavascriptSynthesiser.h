#pragma once

#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "scripting/modules/JavascriptModuleBase.h"
#include "scripting/modules/NetworkVoiceStack.h"

#include <array>

namespace runa
{

class WeavenetVoiceKiller;

/** The module type "ScriptSynth": a sound generator whose voices are all
    rendered by its active network, each under its own voice index. The gain
    chain's values are applied to the network output, then the voice effects
    follow; without a network the voices render silence.

    Two extra modulation chains, "Extra1" and "Extra2", are read by the nodes
    of its networks through getModulationValueForNode().
*/
class JavascriptSynthesiser : public JavascriptModule<ModulatorSynth>
{
public:
    enum Callback
    {
        onInit = 0,
        onControl,
        numCallbacks
    };

    enum ExtraChains
    {
        Extra1Chain = numInternalChains,
        Extra2Chain,
        numTotalChains
    };

    class Sound : public ModulatorSynthSound
    {
    public:
        bool appliesToNote(int) override { return true; }
        bool appliesToChannel(int) override { return true; }
        bool appliesToVelocity(int) override { return true; }
    };

    class Voice : public ModulatorSynthVoice
    {
    public:
        explicit Voice(JavascriptSynthesiser* s);

        void computeBlock(int startSample, int numSamples) override;
        void resetVoice() override;

        void setStartPending() noexcept { startPending = true; }

    private:
        JavascriptSynthesiser* synth;
        bool startPending = false;
        std::array<float*, RoutableProcessor::MatrixData::NumMaxChannels> channelPointers{};
    };

    JavascriptSynthesiser(MainController* mc, const juce::String& id, int numVoices);
    ~JavascriptSynthesiser() override;

    static juce::Identifier getClassType() { return "ScriptSynth"; }

    //==========================================================================
    // Processor
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Weavenet Synthesiser"; }
    juce::String getDescription() const override { return "A polyphonic scriptable synthesiser."; }

    Processor* getChild(int processorIndex) override;
    const Processor* getChild(int processorIndex) const override;
    int getNumChildren() const override { return numTotalChains; }
    int getNumFixedChains() const override { return numTotalChains; }

    /** Attributes 0..3 are the sound generator's, the others the network's
        or content's parameters from 4 on. */
    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;
    juce::Identifier getParameterId(int index) const override;
    int getParameterIndex(const juce::Identifier& id) const override;
    int getNumParameters() const override;

    /** The gain chain's voice killer goes to the networks, which are then
        prepared for the routing matrix's source channels. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Base, voice killer, networks and script, then content. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    void beforeEventHandling(const RunaEvent& e) override;
    void beforeVoiceStart(int voiceIndex, const RunaEvent& e) override;

    //==========================================================================
    // Holder, JavascriptProcessor
    bool isPolyphonic() const override { return true; }
    int getOnControlCallbackIndex() const override { return onControl; }

    /** Chain c's voice value at sample s (-1: the last voice start), else its
        constant value. Chain and sample are clamped to the existing chains
        and the block. */
    float getModulationValueForNode(int chainIndex, int sampleIndex) const;

    /** The first voice killer below p, depth first. */
    static WeavenetVoiceKiller* findVoiceKiller(Processor* p);

    const NetworkVoiceStack& getVoiceStack() const noexcept { return voiceStack; }
    int getLastStartOffset() const noexcept { return lastStartOffset; }

private:
    void passVoiceKillerToNetworks();

    NetworkVoiceStack voiceStack;
    int lastStartOffset = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptSynthesiser)
    JUCE_DECLARE_NON_COPYABLE(JavascriptSynthesiser)
};

} // namespace runa
