#pragma once

#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"

namespace runa
{

class SilentSynth;

/** The sound of the silent generator: every note, channel and velocity. */
class SilentSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** A voice without a signal of its own: it clears its buffer (as many
    channels as the generator's routing matrix has sources) and runs the
    voice effects over it. */
class SilentVoice : public ModulatorSynthVoice
{
public:
    explicit SilentVoice(SilentSynth* owner);

    void computeBlock(int startSample, int numSamples) override;

    /** One channel per source channel of the generator's matrix. */
    void prepareToPlay(double sampleRate, int blockSize) override;

    /** Ends the voice when the effects have no tail, or once the note is
        released and its gain is silent. */
    void endIfFinished() override;

private:
    SilentSynth* silentSynth;
};

/** "SilentSynth": voices that only carry the voice effects, so polyphonic
    effects that make or process sound have a host. Its gain and pitch chains
    are bypassed, it needs no gain envelope, and scripts may resize its
    routing matrix, which the voices and effects follow. */
class SilentSynth : public ModulatorSynth
{
public:
    SilentSynth(MainController* mc, const juce::String& id, int numVoices);
    ~SilentSynth() override;

    static juce::Identifier getClassType() { return "SilentSynth"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Silent Synth"; }
    juce::String getDescription() const override { return "A sound generator that produces silence."; }

    /** Only the voice effects' preparation: no time-variant modulation. */
    void beforeVoiceRendering(int startSample, int numSamples) override;

    bool soundMatchesEvent(ModulatorSynthSound*, int, int, float) override { return true; }

    void addDefaultEnvelope() override {}
    bool requiresGainEnvelope() const override { return false; }

    /** The voices, the internal buffer and every routable effect take the
        new source channel count. */
    void numSourceChannelsChanged() override;
    void numDestinationChannelsChanged() override {}

    JUCE_DECLARE_NON_COPYABLE(SilentSynth)
};

} // namespace runa
