#pragma once

// Small MIDI processors for the tests of the MIDI processor chain: one that
// records and edits the events it is handed, one that adds a whole block of
// events at once.

#include "modules/midi/MidiProcessor.h"

#include <functional>

namespace runa
{
namespace test
{

/** Records the events it handles (up to 64) and applies an optional edit to
    each. Counts its destructions through an optional counter. */
class RecordingMidiProcessor : public MidiProcessor
{
public:
    static constexpr int MaxRecorded = 64;

    using Edit = std::function<void(RecordingMidiProcessor&, RunaEvent&)>;

    RecordingMidiProcessor(MainController* mc, const juce::String& id, Edit editFunction = {},
                           int* destructionCounter = nullptr)
        : MidiProcessor(mc, id), edit(std::move(editFunction)), destructions(destructionCounter)
    {
    }

    ~RecordingMidiProcessor() override
    {
        if (destructions != nullptr)
            ++*destructions;
    }

    juce::Identifier getType() const override { return "RecordingMidiProcessor"; }
    juce::String getDescription() const override { return "records events"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    void processEvent(RunaEvent& e) override
    {
        if (numRecorded < MaxRecorded)
            recorded[numRecorded++] = e;

        if (edit)
            edit(*this, e);
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override
    {
        MidiProcessor::prepareToPlay(sampleRate, samplesPerBlock);
        ++numPrepareCalls;
    }

    const RunaEvent& getRecorded(int i) const { return recorded[i]; }
    int getNumRecorded() const noexcept { return numRecorded; }
    void clearRecorded() noexcept { numRecorded = 0; }

    int numPrepareCalls = 0;

private:
    Edit edit;
    int* destructions;
    RunaEvent recorded[MaxRecorded];
    int numRecorded = 0;
};

/** Adds its queued events to the block once, then nothing (a stand-in for a
    sequence player). */
class WholeBufferMidiProcessor : public MidiProcessor
{
public:
    static constexpr int MaxQueued = 16;

    WholeBufferMidiProcessor(MainController* mc, const juce::String& id) : MidiProcessor(mc, id) {}

    juce::Identifier getType() const override { return "WholeBufferMidiProcessor"; }
    juce::String getDescription() const override { return "adds whole blocks"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    bool wantsWholeBuffer() const override { return true; }

    void processEvent(RunaEvent&) override { ++numProcessed; }

    void addEventsToBuffer(RunaEventBuffer& buffer, int) override
    {
        ++numBlocks;

        for (int i = 0; i < numQueued; ++i)
            buffer.addEvent(queued[i]);

        numQueued = 0;
    }

    void queue(const RunaEvent& e)
    {
        if (numQueued < MaxQueued)
            queued[numQueued++] = e;
    }

    int numBlocks = 0;
    int numProcessed = 0;

private:
    RunaEvent queued[MaxQueued];
    int numQueued = 0;
};

} // namespace test
} // namespace runa
