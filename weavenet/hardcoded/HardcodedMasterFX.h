#pragma once

#include "modules/effects/MasterEffectProcessor.h"
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"

namespace runa
{

/** A master effect that runs one compiled node over the whole output of its
    parent, in place: the routed channels of the buffer and the parent's
    events of the block go to the node.

    It can suspend after 500 ms of silence when the node allows it, and
    passes audio through untouched without a node or when the node's channel
    count differs from the routed one.
*/
class HardcodedMasterFX : public MasterEffectProcessor, public HardcodedSwappableEffect
{
public:
    static juce::Identifier getClassType() { return "Hardcoded Master FX"; }

    HardcodedMasterFX(MainController* mc, const juce::String& id);
    ~HardcodedMasterFX() override;

    //==========================================================================
    // Processor

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "HardcodedMasterFX"; }
    juce::String getDescription() const override { return "A master effect wrapper around a compiled DSP network"; }
    juce::Path getIcon() const override;

    /** The parameter's last value. */
    float getAttribute(int index) const override { return getHardcodedAttribute(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        setHardcodedAttribute(index, value);
    }

    /** The master effect's prepare, then the node's. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The master effect's tree ("RoutingMatrix" included) with "Network",
        the parameter values and the data children. */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // EffectProcessor

    bool hasTail() const override { return nodeHasTail(); }
    bool canSuspendOnSilence() const override { return nodeCanBeSuspended(); }

    /** Resets the node. */
    void onVoicesKilled() override { resetNode(); }

    /** The modulation chains, then a copy of the event to the node. */
    void handleEvent(RunaEvent& e) override;

    //==========================================================================
    // MasterEffectProcessor

    /** The base's answer with two routed channels, false otherwise. */
    bool isFadingOut() const override;

    /** Runs the node over the range; suspends after the silence limit when
        the node can be suspended and the input is silent. */
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    /** With two routed channels the master effect's step (bypass fade,
        routing); with any other number the node gets the routed channels of
        the whole buffer. */
    void processWholeBuffer(juce::AudioSampleBuffer& buffer) override;

    //==========================================================================
    // RoutableProcessor: any change of the routing recomputes the channels.

    void numSourceChannelsChanged() override { channelsMatch.store(checkHardcodedChannelCount()); }
    void numDestinationChannelsChanged() override { channelsMatch.store(checkHardcodedChannelCount()); }
    void connectionChanged() override { channelsMatch.store(checkHardcodedChannelCount()); }

    //==========================================================================
    // HotswappableProcessor

    Processor* asProcessor() override { return this; }
    const Processor* asProcessor() const override { return this; }

protected:
    juce::Array<juce::Identifier>& getParameterIdentifiers() override { return parameterNames; }

private:
    // set while the master effect's own whole-buffer step calls applyEffect():
    // that step hands over the two routed channels and keeps the silence count
    bool inBaseBufferStep = false;

    JUCE_DECLARE_NON_COPYABLE(HardcodedMasterFX)
};

} // namespace runa
