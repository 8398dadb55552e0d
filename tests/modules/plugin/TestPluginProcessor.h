#pragma once

// A plug-in processor for the tests: the main controller and the parameter
// audio processor in one object, the way the real plug-in is built, with
// trivial processing and a host latency the test sets.

#include "frontend/MainController.h"
#include "modules/plugin/PluginParameterAudioProcessor.h"

namespace runa
{
namespace test
{

class TestPluginProcessor : public MainController, public PluginParameterAudioProcessor
{
public:
    TestPluginProcessor() : PluginParameterAudioProcessor("Test Plugin") {}

    using PluginParameterAudioProcessor::isNonRealtime;
    using PluginParameterAudioProcessor::setNonRealtime;

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

} // namespace test
} // namespace runa
