#pragma once

// A script MIDI processor for the tests of the script API, and a fixture
// that hangs one below a test sound generator of a master chain.

#include "modules/midi/MidiProcessorChain.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"
#include "tests/modules/doc/ModuleTreeFixture.h"

#include <functional>

namespace runa
{
namespace test
{

/** Runs a function as its event callback, with the event it handles as the
    current event. */
class TestScriptProcessor : public ScriptBaseMidiProcessor
{
public:
    TestScriptProcessor(MainController* mc, const juce::String& id) : ScriptBaseMidiProcessor(mc, id) {}

    juce::Identifier getType() const override { return "TestScriptProcessor"; }
    juce::String getDescription() const override { return "a test script processor"; }

    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    void processEvent(RunaEvent& e) override
    {
        auto* previous = getCurrentEvent();
        setCurrentEvent(&e);

        if (callback)
            callback(e);

        setCurrentEvent(previous);
    }

    std::function<void(RunaEvent&)> callback;
};

class ScriptApiTest : public ModuleTreeTest
{
protected:
    ScriptApiTest()
    {
        synth = addTestSynth(root(), "Synth", "Env");
        script = new TestScriptProcessor(mc.get(), "Script");
        script->setOwnerSynth(synth);
        synth->getMidiProcessorChain()->getHandler()->add(script, nullptr);
    }

    /** Runs the block's events through the synth's MIDI chain; returns what
        the block holds afterwards. */
    RunaEventBuffer processBlock(std::initializer_list<RunaEvent> events, int numSamples = 512)
    {
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        synth->getMidiProcessorChain()->processBlockEvents(b, numSamples);
        return b;
    }

    RunaEventBuffer& futureEvents() { return synth->getMidiProcessorChain()->getFutureBuffer(); }

    TestSynth* synth = nullptr;
    TestScriptProcessor* script = nullptr;
};

} // namespace test
} // namespace runa
