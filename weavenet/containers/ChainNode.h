#pragma once

#include "weavenet/containers/NodeContainer.h"
#include "weavenet/node/NodeProperty.h"

#include <atomic>
#include <vector>

namespace weavenet
{

/** "container.chain": the children process one after another, in place. */
class ChainNode : public SerialNode
{
public:
    ChainNode(DspNetwork* n, juce::ValueTree d);

    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override;
    void handleRunaEvent(runa::RunaEvent& e) override;
    bool isProcessingRunaEvent() const override { return true; }
    juce::String getNodeDescription() const override { return "A container for serial processing of nodes"; }
};

/** "container.modchain": the children run mono on a cleared scratch block;
    the block itself stays unchanged. */
class ModulationChainNode : public SerialNode
{
public:
    ModulationChainNode(DspNetwork* n, juce::ValueTree d);

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override;
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    int getBlockSizeForChildNodes() const override;
    juce::Colour getContainerColour() const override { return juce::Colour(0xFFBE952C); }
    juce::String getNodeDescription() const override { return "a serial chain optimized for modulation sources"; }

private:
    bool frameMode = false;
    std::vector<float> scratch;
};

/** "container.midichain": the block is split at the events, which reach the
    children in between. */
class MidiChainNode : public SerialNode
{
public:
    MidiChainNode(DspNetwork* n, juce::ValueTree d);

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override { serialProcessor.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    bool isProcessingRunaEvent() const override { return true; }
    juce::Colour getContainerColour() const override { return juce::Colour(0xFFC65638); }
    juce::String getNodeDescription() const override { return "Sends MIDI events to child nodes"; }
};

/** "container.no_midi": events never reach the children. */
class NoMidiChainNode : public SerialNode
{
public:
    NoMidiChainNode(DspNetwork* n, juce::ValueTree d);

    void process(ProcessData& d) override { serialProcessor.process(d); }
    void processFrame(FrameData& d) override { serialProcessor.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent&) override {}
    juce::String getNodeDescription() const override { return "Prevents child nodes from processing MIDI events"; }
};

/** "container.offline": the children are prepared and reset, never run. */
class OfflineChainNode : public SerialNode
{
public:
    OfflineChainNode(DspNetwork* n, juce::ValueTree d);

    void process(ProcessData& d) override;
    void processFrame(FrameData&) override {}
    void handleRunaEvent(runa::RunaEvent&) override {}
};

/** "container.soft_bypass": bypass changes fade over "SmoothingTime"
    milliseconds. A change from any thread is handed to the audio thread
    atomically and starts its ramp at the next block. */
class SoftBypassNode : public SerialNode
{
public:
    SoftBypassNode(DspNetwork* n, juce::ValueTree d);

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override;
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    bool isProcessingRunaEvent() const override { return true; }
    void reset() override;
    void setBypassed(bool shouldBeBypassed) override;
    juce::String getNodeDescription() const override { return "Allows soft bypassing without clicks"; }

    void setSmoothingTime(int milliseconds);
    int getSmoothingTime() const noexcept { return smoothingTime.load(); }

    /** Ramp state, read by tests. */
    int getNumSteps() const noexcept { return numSteps; }
    int getStepsLeft() const noexcept { return stepsLeft; }
    float getCurrentGain() const noexcept { return currentGain; }

private:
    void applyPendingChanges();
    void computeSteps();
    void jumpToTarget();
    void processChunk(ProcessData& d);

    NodePropertyT<int> smoothingProperty;
    double sampleRate = 0.0;
    std::atomic<int> smoothingTime{20};
    std::atomic<bool> smoothingChanged{false};
    std::atomic<int> pendingBypass{-1};
    float currentGain = 1.0f;
    float targetGain = 1.0f;
    float step = 0.0f;
    float stepFactor = 0.0f;
    int numSteps = 0;
    int stepsLeft = 0;
    bool rampBypassed = false;
    std::vector<float> gains;
    std::vector<float> work;
    int workChannels = 0;
};

/** "container.sidechain": the children see twice the channels; the added
    ones start every block silent. */
class SidechainNode : public SerialNode
{
public:
    SidechainNode(DspNetwork* n, juce::ValueTree d);

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData&) override {}
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    int getNumChannelsToDisplay() const override { return lastSpecs.numChannels * 2; }
    juce::String getNodeDescription() const override
    {
        return "Creates a empty audio by duplicating the channel amount for sidechain routing.";
    }

private:
    std::vector<float> sidechain;
};

} // namespace weavenet
