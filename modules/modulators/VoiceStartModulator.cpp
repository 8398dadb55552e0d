/*
 * Keeps one value per voice, fixed at the moment the voice starts. The note-on has to reach
 * handleEvent() before startVoice(), which copies the pending value into the voice's slot and
 * returns it. Without the consume flag the pending value stays, so several voices started after
 * one note-on share it.
 */
#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

// A negative voice count would turn into a huge size_t, so it is raised to 0 first.
VoiceStartModulator::VoiceStartModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), Modulator(mc, id, numVoices), VoiceModulation(numVoices, mode),
      voiceValues(static_cast<size_t>(juce::jmax(0, numVoices)), 1.0f)
{
}

VoiceStartModulator::~VoiceStartModulator() = default;

void VoiceStartModulator::handleEvent(const RunaEvent& e)
{
    if (e.isNoteOn())
        pendingValue = calculateVoiceStartValue(e);
}

float VoiceStartModulator::startVoice(int voiceIndex)
{
    // Copied first, since consuming resets the pending value to -1.
    const float v = pendingValue;

    // An index out of range stores nothing, yet the caller still gets the value.
    if (juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceValues.size())))
        voiceValues[static_cast<size_t>(voiceIndex)] = v;

    if (consumePendingValue)
        pendingValue = -1.0f;

    return v;
}

void VoiceStartModulator::stopVoice(int voiceIndex)
{
    if (juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceValues.size())))
        voiceValues[static_cast<size_t>(voiceIndex)] = -1.0f;
}

float VoiceStartModulator::getVoiceStartValue(int voiceIndex) const
{
    if (juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceValues.size())))
        return voiceValues[static_cast<size_t>(voiceIndex)];

    return -1.0f;
}

juce::ValueTree VoiceStartModulator::saveToValueTree() const
{
    auto v = Processor::saveToValueTree();
    v.setProperty("Intensity", getIntensity(), nullptr);

    if (getMode() != GainMode)
        v.setProperty("Bipolar", isBipolar(), nullptr);

    return v;
}

void VoiceStartModulator::loadFromValueTree(const juce::ValueTree& v)
{
    Processor::loadFromValueTree(v);

    if (getMode() != GainMode)
        setBipolar(v.getProperty("Bipolar", getMode() != GlobalMode));

    setIntensity(v.getProperty("Intensity", 1.0f));
}

} // namespace runa
