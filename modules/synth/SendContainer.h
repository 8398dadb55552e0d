#pragma once

#include "modules/synth/ModulatorSynth.h"

namespace runa
{

/** Receives the signal of send effects, runs its own effect chain over it
    and adds the result to its parent's buffer through its routing matrix.

    It has one voice slot and renders no voices; its attributes ignore
    changes and it gets no default gain envelope.
*/
class SendContainer : public ModulatorSynth
{
public:
    static juce::Identifier getClassType() { return "SendContainer"; }

    SendContainer(MainController* mc, const juce::String& id);
    ~SendContainer() override;

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Send Container"; }
    juce::String getDescription() const override
    {
        return "A signal chain tool that allows to receive the signal from a Send FX";
    }

    /** Nothing for a block size that is not positive; otherwise the sound
        generator preparation and an internal buffer of the matrix's source
        channels and blockSize samples. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Events, then the effect chain over the internal buffer (which the
        send effects filled), then the routed sum into output. */
    void renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& inputMidiBuffer) override;

    void applyAttribute(int, float, dispatch::DispatchType) override {}

    void addDefaultEnvelope() override {}

private:
    JUCE_DECLARE_NON_COPYABLE(SendContainer)
};

} // namespace runa
