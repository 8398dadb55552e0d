#pragma once

#include "modules/effects/EffectProcessor.h"

namespace runa
{

/** An effect with one shared state, rendered over the block in pieces of 64
    samples, whose modulation chains run as one shared voice. */
class MonophonicEffectProcessor : public EffectProcessor
{
public:
    MonophonicEffectProcessor(MainController* mc, const juce::String& id);
    ~MonophonicEffectProcessor() override;

    /** The voice hooks of the modulation chains for the shared voice 0. */
    virtual void startMonophonicVoice(const RunaEvent& e);
    virtual void stopMonophonicVoice();
    virtual void resetMonophonicVoice();

    /** Processes one piece of at most 64 samples. */
    virtual void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) = 0;

    /** The modulation chains for the range, then applyEffect() over whole
        64-sample pieces and once over the rest. */
    void renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

private:
    JUCE_DECLARE_NON_COPYABLE(MonophonicEffectProcessor)
};

} // namespace runa
