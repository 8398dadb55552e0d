/*
 * Compiles onInit scripts that build modules through a builder object b, then checks both what the
 * script sees and the real module tree behind it. Modules are addressed by integer handles: 0 is
 * the main chain, new handles count up from 1, and a refused create gives -1. The tests pin exact
 * handle numbers, so the order of create and getExisting calls matters. Creation works while
 * onInit runs; the same call made later through eval() is refused. Expected values are compared as
 * text, with booleans as 0 and 1.
 */
#include "scripting/api/ScriptBuilder.h"

#include "frontend/ProcessorChangeHandler.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

class ScriptBuilderTest : public test::ScriptModuleTest
{
protected:
    // A failed ASSERT leaves only this helper, not the calling test, so after a compile error the
    // test's own checks still run and may fail as well.
    void compileOk(const juce::String& code)
    {
        const auto r = compile(code);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    // Looked up anew on each call, so the tests read the chain as it is after a script has changed
    // it.
    Chain::Handler& fx() { return *mc.getChain().getEffectChain()->getHandler(); }
    Chain::Handler& midi() { return *mc.getChain().getMidiProcessorChain()->getHandler(); }
};

TEST_F(ScriptBuilderTest, ConstantsListTheFactoriesTypes)
{
    compileOk("const var b = Synth.createBuilder();");

    // The second to last row shows that each createBuilder call hands out a new object. The last
    // one shows that a type sits in its own category only: SineSynth is no member of Effects.
    const std::pair<const char*, const char*> cases[] = {
        {"b.Effects.SimpleGain", "SimpleGain"},
        {"b.Effects.HardcodedMasterFX", "Hardcoded Master FX"},
        {"b.SoundGenerators.SineSynth", "SineSynth"},
        {"b.Modulators.LFO", "LFO"},
        {"b.Modulators.AHDSR", "AHDSR"},
        {"b.MidiProcessors.ScriptProcessor", "ScriptProcessor"},
        {"b.MidiProcessors.Arpeggiator", "Arpeggiator"},
        {"b.InterfaceTypes.SlotFX", "SlotFX"},
        {"b.ChainIndexes.Direct", "-1"},
        {"b.ChainIndexes.FX", "3"},
        {"b.ChainIndexes.GlobalMod", "1"},
        {"Synth.createBuilder() == b", "0"},
        {"typeof b.Effects.SineSynth", "void"},
    };

    for (const auto& [code, expected] : cases)
        EXPECT_EQ(eval(code), expected) << code;
}

TEST_F(ScriptBuilderTest, CreatesModulesDuringOnInitOnly)
{
    // Follows the handle count: gain gets 1, again gets 2, sine 3. The refused badFx uses up no
    // number, so lfo gets 4. The call for again names a Delay under an id that is already taken;
    // it receives a fresh handle, yet no second effect appears in the chain.
    compileOk(R"(
const var b = Synth.createBuilder();
const var gain = b.create(b.Effects.SimpleGain, "Gain1", 0, b.ChainIndexes.FX);
const var again = b.create(b.Effects.Delay, "Gain1", 0, b.ChainIndexes.FX);
const var sine = b.create(b.SoundGenerators.SineSynth, "Sine1", 0, b.ChainIndexes.Direct);
const var badFx = b.create(b.Effects.SimpleGain, "NoFx", 0, b.ChainIndexes.Direct);
const var lfo = b.create(b.Modulators.LFO, "Lfo1", sine, b.ChainIndexes.Gain);
const var badParent = b.create(b.Effects.SimpleGain, "X", 99, b.ChainIndexes.FX);
const var badType = b.create("NoSuchType", "Y", 0, b.ChainIndexes.FX);
)");

    // Rows run in order and share the builder. The first lookup of Interface registers it as 5 and
    // the second finds 5 again. Nobody still gets handle 6 although no such module exists, which
    // is why get(6) gives undefined. get() also checks the kind asked for: handle 4 is an LFO, so
    // Effect fails and Modulator works.
    const std::pair<const char*, const char*> cases[] = {
        {"gain", "1"},
        {"again", "2"},
        {"sine", "3"},
        {"badFx", "-1"},
        {"lfo", "4"},
        {"badParent", "-1"},
        {"badType", "-1"},
        {"b.getExisting(\"Gain1\")", "1"},
        {"b.getExisting(\"Gain1\")", "1"},
        {"b.getExisting(\"Interface\")", "5"},
        {"b.getExisting(\"Interface\")", "5"},
        {"b.getExisting(\"Nobody\")", "6"},
        {"typeof b.get(6, \"Effect\")", "undefined"},
        {"b.get(0, \"ChildSynth\").getId()", "Master Chain"},
        {"b.get(1, \"Effect\").getId()", "Gain1"},
        {"typeof b.get(4, \"Effect\")", "undefined"},
        {"b.get(4, \"Modulator\").getId()", "Lfo1"},
        {"typeof b.get(4, \"AudioSampleProcessor\")", "object"},
        {"typeof b.get(1, \"Unknown\")", "undefined"},
        {"b.get(5, \"MidiProcessor\").getId()", "Interface"},
        {"b.create(\"SimpleGain\", \"Late\", 0, 3)", "-1"},
    };

    for (const auto& [code, expected] : cases)
        EXPECT_EQ(eval(code), expected) << code;

    ASSERT_GT(fx().getNumProcessors(), 0);
    // Gain1 as the last and only effect proves that the Delay request reused the existing module.
    EXPECT_EQ(fx().getProcessor(fx().getNumProcessors() - 1)->getId(), "Gain1");
    EXPECT_EQ(fx().getNumProcessors(), 1);
    EXPECT_EQ(mc.getChain().getNumChildSynths(), 1);
    EXPECT_EQ(ProcessorHelpers::findProcessorById(&mc.getChain(), "Late"), nullptr);
}

TEST_F(ScriptBuilderTest, SetAttributesStopsAtTheFirstUnknownName)
{
    compileOk(R"(
const var b = Synth.createBuilder();
const var g = b.create(b.Effects.SimpleGain, "Gain1", 0, b.ChainIndexes.FX);
)");

    auto* gain = ProcessorHelpers::findProcessorById(&mc.getChain(), "Gain1");
    ASSERT_NE(gain, nullptr);
    ASSERT_GE(gain->getNumAttributes(), 2);

    const auto first = gain->getParameterId(0).toString();
    const auto second = gain->getParameterId(1).toString();
    const float before = gain->getAttribute(1);

    // Names are applied in the order written: the first is set, the unknown one ends the call, the
    // second is never reached. Its value is 0.25 above the current one, so a write that did happen
    // would show.
    eval("b.setAttributes(g, {\"" + first + "\": -6, \"NoSuchAttribute\": 1, \"" + second +
         "\": " + juce::String(before + 0.25f) + "})");

    EXPECT_FLOAT_EQ(gain->getAttribute(0), -6.0f);
    EXPECT_FLOAT_EQ(gain->getAttribute(1), before);

    // Neither a value that is no object nor an unknown handle may change the gain.
    eval("b.setAttributes(g, 5)");
    eval("b.setAttributes(99, {\"" + first + "\": 0})");
    EXPECT_FLOAT_EQ(gain->getAttribute(0), -6.0f);
}

TEST_F(ScriptBuilderTest, ClearKeepsTheCallerAndTheRootChains)
{
    compileOk(R"(
const var b = Synth.createBuilder();
b.create(b.Effects.SimpleGain, "Gain1", 0, b.ChainIndexes.FX);
b.create(b.Effects.SimpleGain, "Gain2", 0, b.ChainIndexes.FX);
b.create(b.MidiProcessors.Transposer, "T1", 0, b.ChainIndexes.Midi);
const var s = b.create(b.SoundGenerators.SineSynth, "Sine1", 0, b.ChainIndexes.Direct);
b.create(b.Effects.SimpleGain, "InnerGain", s, b.ChainIndexes.FX);
)");

    // The two are the script processor that runs this very script and T1.
    EXPECT_EQ(midi().getNumProcessors(), 2);
    eval("b.clearChildren(0, b.ChainIndexes.Midi)");
    ASSERT_EQ(midi().getNumProcessors(), 1);
    // Clearing the MIDI chain must spare the calling script processor, since it is executing the
    // call.
    EXPECT_EQ(midi().getProcessor(0), processor);

    eval("b.clearChildren(0, b.ChainIndexes.FX)");
    EXPECT_EQ(fx().getNumProcessors(), 0);
    // Handle 1 belonged to Gain1; once the module is gone the handle gives undefined.
    EXPECT_EQ(eval("typeof b.get(1, \"Effect\")"), "undefined");

    eval("b.create(b.Effects.SimpleGain, \"Gain3\", 0, b.ChainIndexes.FX)");
    EXPECT_EQ(fx().getNumProcessors(), 0) << "created after onInit";

    eval("b.clear()");
    EXPECT_EQ(mc.getChain().getNumChildSynths(), 0);
    EXPECT_EQ(midi().getNumProcessors(), 1);
    // clear() empties the main chain but leaves its four built-in child chains in place.
    EXPECT_EQ(mc.getChain().getNumChildren(), 4);
    EXPECT_EQ(mc.getProcessorChangeHandler().getPendingEventType(),
              MainController::ProcessorChangeHandler::EventType::TreeReplaced);

    // The message loop runs between the two checks so that the event from flush() is seen apart
    // from the one that clear() left pending.
    runMessageLoop(50);
    eval("b.flush()");
    EXPECT_EQ(mc.getProcessorChangeHandler().getPendingEventType(),
              MainController::ProcessorChangeHandler::EventType::ModulesChanged);
}

} // namespace
} // namespace runa
