// Scripts adding global modulators through the module handles, connecting
// modulator handles to sources and global cables to container modulators.

#include "modules/doc/ProcessorHelpers.h"
#include "modules/modulators/GlobalModulator.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/modules/synth/TestSynths.h"
#include "tests/scripting/api/HandleScriptFixture.h"

namespace runa
{
namespace
{

// Builds a module tree that scripts can wire together, then checks both what the scripts see and
// what the tree holds. A global container carries a velocity source, a ramp and an envelope, while
// a separate synth receives the modules that scripts add. Setup compiles script handles for these
// modules, and the tests run more script against the same handles. Steps within a test build on
// each other, so their order matters.
class ScriptModuleHandlerTest : public test::HandleScriptTest
{
protected:
    void SetUp() override
    {
        container = new GlobalModulatorContainer(&mc, "Globals", 4);
        mc.getChain().getHandler()->add(container, nullptr);

        auto& sources = *container->getGlobalModulatorChain()->getHandler();
        auto* vel = new test::TestVoiceStartModulator(&mc, "GVel", 4, Modulation::GlobalMode);
        vel->useVelocity = true;
        sources.add(vel, nullptr);
        sources.add(new test::TestRampModulator(&mc, "GLFO", Modulation::GlobalMode, 0.5f), nullptr);
        sources.add(new test::TestEnvelope(&mc, "GEnv", 4, Modulation::GlobalMode), nullptr);

        target = new test::TestSynth(&mc, "Target", 4);
        mc.getChain().getHandler()->add(target, nullptr);
        // "Outside" can be found by name like the sources but sits in the synth's own gain chain,
        // so it serves as the modulator that is not global.
        target->getGainChain()->getHandler()->add(
            new test::TestVoiceStartModulator(&mc, "Outside", 4, Modulation::GainMode), nullptr);

        // Compiled last, because the lookups run with the script and need the modules in place.
        // The literals join into one line of script, so each statement needs its semicolon.
        compileOk("const var t = Synth.getChildSynth('Target');"
                  "const var vel = Synth.getModulator('GVel');"
                  "const var lfo = Synth.getModulator('GLFO');"
                  "const var env = Synth.getModulator('GEnv');"
                  "const var outside = Synth.getModulator('Outside');"
                  "const var rm = Engine.getGlobalRoutingManager();");
    }

    GlobalModulator* global(const juce::String& id)
    {
        // The cast gives null both for an unknown id and for a module that is no receiver, so
        // check the result before use.
        return dynamic_cast<GlobalModulator*>(ProcessorHelpers::findProcessorById(&mc.getChain(), id));
    }

    GlobalModulatorContainer* container = nullptr;
    test::TestSynth* target = nullptr;
};

TEST_F(ScriptModuleHandlerTest, AddsAReceiverOfTheSourcesKindAndConnectsIt)
{
    // Variables carry over from row to row. A velocity source gives the plain voice start receiver
    // even through the static call. The second 'A' and the two undefined calls add nothing, which
    // the count of 6 below confirms.
    runCases({
        {"var a = t.addGlobalModulator(1, vel, 'A');", "a.getType()", "GlobalVoiceStartModulator"},
        {"", "a.getGlobalModulatorId()", "Globals:GVel"},
        {"var b = t.addGlobalModulator(1, lfo, 'B');", "b.getType()", "GlobalTimeVariantModulator"},
        {"var c = t.addStaticGlobalModulator(1, lfo, 'C');", "c.getType()", "GlobalStaticTimeVariantModulator"},
        {"var d = t.addStaticGlobalModulator(1, vel, 'D');", "d.getType()", "GlobalVoiceStartModulator"},
        // the same id gives the module that is there
        {"var a2 = t.addGlobalModulator(1, vel, 'A');", "a2.getId()", "A"},
        {"", "typeof t.addGlobalModulator(1, 'GVel', 'E')", "undefined"},
        {"", "typeof t.addGlobalModulator(99, vel, 'E')", "undefined"},
    });

    ASSERT_NE(global("B"), nullptr);
    EXPECT_EQ(global("B")->getConnectionText(), "Globals:GLFO");
    // the gate, "Outside" and A to D
    EXPECT_EQ(target->getGainChain()->getHandler()->getNumProcessors(), 6);
}

TEST_F(ScriptModuleHandlerTest, ReceiversThatCannotBeMadeOrConnectedThrow)
{
    const struct
    {
        const char* code;
        const char* error;
    } cases[] = {
        {"t.addGlobalModulator(1, outside, 'X');",
         "The modulator you passed in is not a global modulator. You must specify a modulator in a Global Modulator "
         "Container"},
        {"t.addGlobalModulator(1, env, 'X');", "Not a global modulator"},
        {"t.addGlobalModulator(1, vel, 'Outside');", "Global modulator can't be created"},
    };

    for (const auto& c : cases)
        EXPECT_TRUE(run(c.code).contains(c.error)) << c.code << ": " << run(c.code);

    // Removed last, because the 'Outside' case above needs a live source. The script still holds
    // vel, and using it must now raise an error.
    container->getGlobalModulatorChain()->getHandler()->remove(ProcessorHelpers::findProcessorById(container, "GVel"));
    EXPECT_TRUE(run("t.addGlobalModulator(1, vel, 'X');").contains("Global Modulator does not exist"));
}

TEST_F(ScriptModuleHandlerTest, ModulatorHandlesConnectGlobalModulators)
{
    // A failed connection also clears the old one: after 'Missing' the id is empty, not
    // Globals:GEnv.
    runCases({
        {"var a = t.addGlobalModulator(1, vel, 'A');", "a.connectToGlobalModulator('Globals', 'GEnv')", "1"},
        {"", "a.getGlobalModulatorId()", "Globals:GEnv"},
        {"", "a.connectToGlobalModulator('Globals', 'Missing')", "0"},
        {"", "a.getGlobalModulatorId()", ""},
        {"", "outside.connectToGlobalModulator('Globals', 'GVel')", "0"},
        {"", "outside.getGlobalModulatorId()", ""},
    });
}

TEST_F(ScriptModuleHandlerTest, CablesConnectToContainerModulatorsOnly)
{
    const struct
    {
        const char* code;
        // Running total after the row: c to GLFO makes 1 and its repeat adds none, d to GVel makes
        // 2, the two refused names leave 2, and disconnecting c leaves 1.
        int numLinks;
    } cases[] = {
        {"rm.getCable('c').connectToGlobalModulator('GLFO', true);", 1},
        {"rm.getCable('c').connectToGlobalModulator('GLFO', true);", 1},
        {"rm.getCable('d').connectToGlobalModulator('GVel', true);", 2},
        {"rm.getCable('c').connectToGlobalModulator('Outside', true);", 2},
        {"rm.getCable('c').connectToGlobalModulator('Nothing', true);", 2},
        {"rm.getCable('c').connectToGlobalModulator('GLFO', false);", 1},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(run(c.code), "");
        EXPECT_EQ(container->getNumCableLinks(), c.numLinks) << c.code;
    }
}

} // namespace
} // namespace runa
