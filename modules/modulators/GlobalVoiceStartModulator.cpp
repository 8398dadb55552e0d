/*
 * Gives a starting voice the value that the connected source already holds for the same note,
 * instead of computing one. Container and source are looked up again at each voice start, so a
 * changed connection counts from the next note.
 */
#include "modules/modulators/GlobalVoiceStartModulator.h"

#include "modules/synth/GlobalModulatorContainer.h"

namespace runa
{

GlobalVoiceStartModulator::GlobalVoiceStartModulator(MainController* mc, const juce::String& id, int numVoices,
                                                     int mode)
    : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode), GlobalModulator(mc, this)
{
    parameterNames.add("UseTable");
    parameterNames.add("Inverted");
    updateParameterSlots();
}

GlobalVoiceStartModulator::~GlobalVoiceStartModulator() = default;

void GlobalVoiceStartModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    VoiceStartModulator::prepareToPlay(sampleRate, samplesPerBlock);
    retryPendingConnection();
}

float GlobalVoiceStartModulator::calculateVoiceStartValue(const RunaEvent& e)
{
    auto* c = getConnectedContainer();
    auto* source = getSourceModulator();

    // This returns ahead of the table and the inversion, so neither can alter the unconnected 1.0.
    if (c == nullptr || source == nullptr)
        return 1.0f;

    // Only the note number selects the value; the velocity of the event plays no part.
    return applyTableAndInversion(c->getConstantVoiceValue(source, e.getNoteNumber()));
}

juce::ValueTree GlobalVoiceStartModulator::saveToValueTree() const
{
    auto v = VoiceStartModulator::saveToValueTree();
    saveGlobalState(v);
    return v;
}

void GlobalVoiceStartModulator::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceStartModulator::loadFromValueTree(v);
    loadGlobalState(v);
}

} // namespace runa
