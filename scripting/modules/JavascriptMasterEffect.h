#pragma once

#include "modules/effects/MasterEffectProcessor.h"
#include "scripting/modules/JavascriptModuleBase.h"

#include <array>
#include <memory>

namespace juce
{
class VariantBuffer;
}

namespace runa
{

/** The module type "ScriptFX": a master effect whose audio work is its
    active network or the script callback "processBlock".

    The channels it processes are the source channels its routing matrix
    connects (at most 16), in ascending order: exactly two take the master
    effect's stereo path; any other number goes to the network over those
    channels, or to processBlock as the "channels" array of buffers, whose
    entry j stands for the j-th connected channel. The channel list, the
    buffers and their array are made at construction and only their data
    pointers change per block.
*/
class JavascriptMasterEffect : public JavascriptModule<MasterEffectProcessor>
{
public:
    enum Callback
    {
        onInit = 0,
        prepareToPlayCallback,
        processBlockCallback,
        onControl,
        numCallbacks
    };

    static constexpr int MaxChannels = 16;

    JavascriptMasterEffect(MainController* mc, const juce::String& id);
    ~JavascriptMasterEffect() override;

    static juce::Identifier getClassType() { return "ScriptFX"; }

    //==========================================================================
    // Processor
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script FX"; }
    juce::String getDescription() const override { return "A scriptable audio effect."; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Switching on resets the active network. */
    void setBypassed(bool shouldBeBypassed, dispatch::DispatchType n) override;

    //==========================================================================
    // EffectProcessor
    bool hasTail() const override;
    bool canSuspendOnSilence() const override;
    void onVoicesKilled() override;

    //==========================================================================
    // MasterEffectProcessor
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    void processWholeBuffer(juce::AudioSampleBuffer& buffer) override;

    //==========================================================================
    // RoutableProcessor
    void connectionChanged() override { rebuildChannelList(); }

    //==========================================================================
    // ProcessorWithScriptingContent
    int getOnControlCallbackIndex() const override { return onControl; }

    //==========================================================================
    // JavascriptProcessor

    //==========================================================================
    /** The routing-matrix source channel of each entry of "channels". */
    int getNumChannelEntries() const noexcept { return numEntries; }
    int getChannelForEntry(int entry) const noexcept;

private:
    void rebuildChannelList();
    void runProcessBlock();

    std::array<juce::var, MaxChannels> bufferVars;
    std::array<juce::VariantBuffer*, MaxChannels> buffers{};
    std::array<int, MaxChannels> channelNumbers{};
    std::array<float*, MaxChannels> channelPointers{};
    int numEntries = 0;
    juce::var channelsVar;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptMasterEffect)
    JUCE_DECLARE_NON_COPYABLE(JavascriptMasterEffect)
};

} // namespace runa
