/*
 * Plays back a global envelope's per-voice signal inside another modulator chain, or acts as a
 * plain on/off gate while nothing is connected. calculateBlock fetches the block of the matching
 * source voice from the container and hands it to writeSourceBlock, which fills in the neutral
 * value when there is none. startVoice, stopVoice and isPlaying switch between the two roles:
 * connected, the source decides whether a voice still sounds; unconnected, the voicePlaying flags
 * do.
 */
#include "modules/modulators/GlobalEnvelopeModulator.h"

#include "modules/synth/GlobalModulatorContainer.h"
#include "modules/synth/ModulatorSynthGroup.h"

namespace runa
{

GlobalEnvelopeModulator::GlobalEnvelopeModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode), GlobalModulator(mc, this)
{
    // Clearing first puts UseTable at index 0 and Inverted at index 1, as the enum that
    // getAttribute and applyAttribute use expects.
    parameterNames.clear();
    parameterNames.add("UseTable");
    parameterNames.add("Inverted");
    updateParameterSlots();

    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    monophonicState.reset(createSubclassedState(-1));
}

GlobalEnvelopeModulator::~GlobalEnvelopeModulator() = default;

void GlobalEnvelopeModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    retryPendingConnection();
    EnvelopeModulator::prepareToPlay(sampleRate, samplesPerBlock);
}

int GlobalEnvelopeModulator::getSourceVoiceIndex(int voiceIndex) const
{
    auto* synth = dynamic_cast<const ModulatorSynth*>(getParentProcessor(true));

    if (synth != nullptr && synth->isInGroup())
    {
        // Unison voices of one note share a source channel. With an amount of 4, voices 0 to 3
        // read channel 0 and voice 5 reads 5 / 4 = 1.
        const int unison = static_cast<int>(synth->getGroup()->getAttribute(ModulatorSynthGroup::UnisonoVoiceAmount));

        if (unison > 1)
            return voiceIndex / unison;
    }

    return voiceIndex;
}

void GlobalEnvelopeModulator::calculateBlock(int startSample, int numSamples)
{
    auto* c = getConnectedContainer();
    auto* source = getSourceModulator();
    const float* values = nullptr;

    if (c != nullptr && source != nullptr)
        values = c->getEnvelopeValues(source, startSample, getSourceVoiceIndex(getCurrentVoice()));

    setOutputValue(writeSourceBlock(values, getCalculatedValues() + startSample, numSamples, getNeutralValue(), false));
}

float GlobalEnvelopeModulator::startVoice(int voiceIndex)
{
    // A connected voice leaves its gate flag alone, since isPlaying asks the source instead.
    if (isConnected())
        return 0.0f;

    if (juce::isPositiveAndBelow(voiceIndex, MaxVoices))
        voicePlaying[voiceIndex] = 1;

    return getNeutralValue();
}

void GlobalEnvelopeModulator::stopVoice(int voiceIndex)
{
    // The flag is cleared whether connected or not, so one set before a connection was made does
    // not outlive its note.
    if (juce::isPositiveAndBelow(voiceIndex, MaxVoices))
        voicePlaying[voiceIndex] = 0;
}

bool GlobalEnvelopeModulator::isPlaying(int voiceIndex) const
{
    if (isConnected())
    {
        auto* source = dynamic_cast<EnvelopeModulator*>(getSourceModulator());

        // a source of another kind has no voices to follow
        return source != nullptr && juce::isPositiveAndBelow(voiceIndex, source->getNumVoices()) &&
               source->isPlaying(voiceIndex);
    }

    return juce::isPositiveAndBelow(voiceIndex, MaxVoices) && voicePlaying[voiceIndex] != 0;
}

juce::ValueTree GlobalEnvelopeModulator::saveToValueTree() const
{
    auto v = EnvelopeModulator::saveToValueTree();
    saveGlobalState(v);
    return v;
}

void GlobalEnvelopeModulator::loadFromValueTree(const juce::ValueTree& v)
{
    EnvelopeModulator::loadFromValueTree(v);
    loadGlobalState(v);
}

} // namespace runa
