/*
 * Answers a voice start with a fixed number picked by the mode alone; the event is ignored, so
 * note and velocity play no part.
 */
#include "modules/modulators/ConstantModulator.h"

namespace runa
{

ConstantModulator::ConstantModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode)
{
}

ConstantModulator::~ConstantModulator() = default;

float ConstantModulator::calculateVoiceStartValue(const RunaEvent& e)
{
    juce::ignoreUnused(e);
    return getMode() == GainMode ? 0.0f : 1.0f;
}

} // namespace runa
