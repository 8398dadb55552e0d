/*
 * Scales the incoming audio by one gain parameter, and saves and restores that parameter as a
 * single float.
 */
#include "bench/plugin/ReferenceGainProcessor.h"

namespace runa
{

ReferenceGainProcessor::ReferenceGainProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // The gain runs from 0 to 2 and starts at 1, which leaves the signal unchanged. addParameter
    // hands ownership to the base class, so nothing here deletes it.
    gain = new juce::AudioParameterFloat(juce::ParameterID("gain", 1), "Gain", 0.0f, 2.0f, 1.0f);
    addParameter(gain);
}

void ReferenceGainProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.applyGain(gain->get());
}

juce::AudioProcessorEditor* ReferenceGainProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

void ReferenceGainProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // Passing false replaces the block's old contents instead of appending.
    juce::MemoryOutputStream(destData, false).writeFloat(gain->get());
}

void ReferenceGainProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // A missing block or one too short for a float leaves the current gain as it is.
    if (data != nullptr && sizeInBytes >= 4)
        *gain = juce::MemoryInputStream(data, static_cast<size_t>(sizeInBytes), false).readFloat();
}

} // namespace runa

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new runa::ReferenceGainProcessor();
}
