/*
 * Declares a stereo gain processor whose work is all in processBlock, which reads the current
 * parameter value once per block. Nothing is carried from one block to the next, so preparing and
 * releasing have nothing to do. The state methods write and read the same single float and must
 * stay in step.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace runa
{

/** The reference the plug-in bench measures QuarnOrvel against: the least a
    JUCE plug-in is, one gain parameter, a generic editor and its state. */
class ReferenceGainProcessor : public juce::AudioProcessor
{
public:
    ReferenceGainProcessor();

    const juce::String getName() const override { return "RunaReferenceGain"; }

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

private:
    // Owned by the AudioProcessor base once the constructor has added it, and valid as long as the
    // processor.
    juce::AudioParameterFloat* gain;

    JUCE_DECLARE_NON_COPYABLE(ReferenceGainProcessor)
};

} // namespace runa
