#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "core/util/RelaxedAtomic.h"
#include "modules/effects/MasterEffectProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

class SendContainer;

/** "SendFX": leaves its own signal untouched and adds a copy, with a ramped
    gain, its modulation and bypass fades, into the buffer of a send
    container (1-based "SendIndex" in tree order; 0 feeds none). */
class SendEffect : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Gain = 0,
        ChannelOffset,
        SendIndex,
        Smoothing,
        numParameters
    };

    enum InternalChains
    {
        SendLevel = 0,
        numInternalChains
    };

    SendEffect(MainController* mc, const juce::String& id);
    ~SendEffect() override;

    static juce::Identifier getClassType() { return "SendFX"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Send Effect"; }
    juce::String getDescription() const override
    {
        return "A signal chain tool that allows to send the signal to a send container";
    }

    bool hasTail() const override { return false; }
    bool canSuspendOnSilence() const override { return true; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void setRampedBypass(bool shouldBeBypassed, bool useRamp) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** The container fed now (null when none or gone). */
    SendContainer* getContainer() const;

private:
    void connect(int index);

    RelaxedAtomic<float> targetGain{0.0f};
    RelaxedAtomic<int> channelOffset{0}, sendIndex{0};
    RelaxedAtomic<bool> smoothing{true}, bypassedNow{false};
    bool bypassedBefore = false;
    juce::SmoothedValue<float> gainRamp{0.0f};

    mutable ReadWriteSpinLock containerLock;
    juce::WeakReference<Processor> container;

    JUCE_DECLARE_NON_COPYABLE(SendEffect)
};

} // namespace runa
