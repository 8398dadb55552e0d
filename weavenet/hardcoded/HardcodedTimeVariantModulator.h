#pragma once

#include "modules/modulators/TimeVariantModulator.h"
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"

namespace runa
{

/** A time-variant modulator whose signal a compiled node writes: per block
    the node processes one cleared channel of the modulation buffer. A node
    that does not have exactly one channel changes nothing. */
class HardcodedTimeVariantModulator : public TimeVariantModulator, public HardcodedSwappableEffect
{
public:
    static juce::Identifier getClassType() { return "Hardcoded Timevariant Modulator"; }

    HardcodedTimeVariantModulator(MainController* mc, const juce::String& id, int mode);
    ~HardcodedTimeVariantModulator() override;

    //==========================================================================
    // Processor

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "HardcodedTimeVariantModulator"; }
    juce::String getDescription() const override
    {
        return "Atime variant modulator wrapper around a compiled DSP network";
    }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    float getAttribute(int index) const override { return getHardcodedAttribute(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        setHardcodedAttribute(index, value);
    }

    /** The modulator's prepare, then the node's. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The modulator's tree ("Intensity", "Bipolar") with "Network", the
        parameter values and the data children. */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // Modulator

    /** A copy of the event to the node. */
    void handleEvent(const RunaEvent& e) override { sendEventToNode(e); }

    /** Clears the range of the modulation buffer and lets the node write it. */
    void calculateBlock(int startSample, int numSamples) override;

    //==========================================================================
    // HardcodedSwappableEffect

    /** True when a node exists and it has one channel. */
    bool checkHardcodedChannelCount() override;

    /** As the base's, always with one channel and without the event
        storage. */
    juce::Result prepareOpaqueNode(weavenet::OpaqueNode* n) override;

    Processor* asProcessor() override { return this; }
    const Processor* asProcessor() const override { return this; }

protected:
    juce::Array<juce::Identifier>& getParameterIdentifiers() override { return parameterNames; }

private:
    JUCE_DECLARE_NON_COPYABLE(HardcodedTimeVariantModulator)
};

} // namespace runa
