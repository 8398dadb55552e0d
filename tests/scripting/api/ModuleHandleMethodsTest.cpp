// The methods every module handle shares, called from a compiled script on
// live modules and again once the modules are gone.

#include "frontend/LockHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/midi/TestMidiProcessors.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/modules/synth/TestSynths.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Hangs one effect, one modulator, one MIDI processor and one child synth into the main chain
// before a test compiles its script, because the scripts look these modules up by name in onInit.
class ModuleHandleMethodsTest : public test::ScriptModuleTest
{
protected:
    ModuleHandleMethodsTest()
    {
        // The script's Synth calls search from the owner synth, so it has to be the chain that
        // receives the modules below.
        processor->setOwnerSynth(&mc.getChain());

        fx = new test::TestMasterGainEffect(&mc, "Gain FX");
        mc.getChain().getEffectChain()->getHandler()->add(fx, nullptr);

        mod = new test::TestVoiceStartModulator(&mc, "Vel", 4, Modulation::GainMode, 0.5f);
        mc.getChain().getGainChain()->getHandler()->add(mod, nullptr);

        midi = new test::RecordingMidiProcessor(&mc, "Recorder");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(midi, nullptr);

        child = new test::TestSynth(&mc, "Child", 2);
        mc.getChain().getHandler()->add(child, nullptr);
    }

    // The ASSERT leaves this helper alone, so after a failed compile the calling test still runs
    // on.
    void compileOk(const juce::String& onInit)
    {
        const auto r = compile(onInit);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    /** Runs statements in the root scope under the script lock. */
    void run(const juce::String& code)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        const auto r = processor->getScriptEngine()->runCode(code);
        EXPECT_TRUE(r.wasOk()) << code << ": " << r.getErrorMessage();
    }

    // Plain pointers, since the handler that a module is added to takes it over. After its removal
    // a module must not be read through them.
    test::TestMasterGainEffect* fx = nullptr;
    test::TestVoiceStartModulator* mod = nullptr;
    test::RecordingMidiProcessor* midi = nullptr;
    test::TestSynth* child = nullptr;
};

// Evaluates one table twice through the same script handles, first with the modules in place and
// then after their removal. What the table needs from the modules is turned into text before they
// go.
TEST_F(ModuleHandleMethodsTest, RowsAnswerFromTheModuleAndFallBackOnceItIsGone)
{
    // A module that is not bypassed answers 0, the same as a gone one; the bypass makes the two
    // answers differ.
    fx->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    compileOk("const var fx = Synth.getEffect('Gain FX');"
              "const var mod = Synth.getModulator('Vel');"
              "const var midi = Synth.getMidiProcessor('Recorder');"
              "const var child = Synth.getChildSynth('Child');");

    struct Row
    {
        juce::String expression;
        juce::String live;
        juce::String gone;
    };

    const auto fxId0 = fx->getParameterId(0).toString();
    const auto childId0 = child->getParameterId(0).toString();

    // A handle whose module is gone answers with neutral values such as empty text, 0 or -1.
    // exportState still returns a string then, but an empty one. Index 99 separates two cases: a
    // live effect returns a handle without a module, whose ID is empty, while a gone effect
    // returns undefined.
    const Row rows[] = {
        {"fx.getId()", "Gain FX", ""},
        {"mod.getId()", "Vel", ""},
        {"midi.getId()", "Recorder", ""},
        {"child.getId()", "Child", ""},
        {"fx.getNumAttributes()", juce::String(fx->getNumAttributes()), "0"},
        {"mod.getNumAttributes()", juce::String(mod->getNumAttributes()), "0"},
        {"midi.getNumAttributes()", juce::String(midi->getNumAttributes()), "0"},
        {"child.getNumAttributes()", juce::String(child->getNumAttributes()), "0"},
        {"fx.getAttributeId(0)", fxId0, ""},
        {"child.getAttributeId(0)", childId0, ""},
        {"fx.getAttributeId(999)", "", ""},
        {"child.getAttributeIndex('" + childId0 + "')", "0", "-1"},
        {"fx.getAttributeIndex('NoSuchAttribute')", "-1", "-1"},
        {"mod.getAttributeIndex('NoSuchAttribute')", "-1", "-1"},
        {"fx.isBypassed()", "1", "0"},
        {"midi.isBypassed()", "0", "0"},
        {"child.getAttribute(" + juce::String(ModulatorSynth::Balance) + ")", "0.0", "0.0"},
        {"typeof fx.exportState()", "string", "string"},
        {"fx.exportState().length > 0", "1", "0"},
        {"child.exportState().length > 0", "1", "0"},
        {"mod.exportState().length > 0", "1", "0"},
        {"midi.exportState().length > 0", "1", "0"},
        {"fx.exportScriptControls()", "", ""},
        {"midi.exportScriptControls()", "", ""},
        {"mod.exportScriptControls()", "", ""},
        {"fx.getModulatorChain(99).getId()", "", "undefined"},
        {"fx.getModulatorChain(99) == undefined", "0", "1"},
        {"child.getModulatorChain(1).getId()", child->getChild(1)->getId(), "undefined"},
        {"fx.exportState().indexOf('\"')", "-1", "-1"},
    };

    // This pass comes before the setters, which change the bypass states and the balance that the
    // live column expects.
    for (const auto& row : rows)
        EXPECT_EQ(eval(row.expression), row.live) << row.expression;

    // setters reach the module while it lives
    run("midi.setBypassed(true); mod.setBypassed(true); child.setAttribute(" + juce::String(ModulatorSynth::Balance) +
        ", 20)");
    EXPECT_TRUE(midi->isBypassed());
    EXPECT_TRUE(mod->isBypassed());
    EXPECT_FLOAT_EQ(child->getAttribute(ModulatorSynth::Balance), 20.0f);

    // Each module is removed through the handler it was added to. The message loop then gets time
    // to finish the removal, since the second pass expects modules that no longer exist.
    mc.getChain().getEffectChain()->getHandler()->remove(fx, true);
    mc.getChain().getGainChain()->getHandler()->remove(mod, true);
    mc.getChain().getMidiProcessorChain()->getHandler()->remove(midi, true);
    mc.getChain().getHandler()->remove(child, true);
    runMessageLoop(100);

    for (const auto& row : rows)
        EXPECT_EQ(eval(row.expression), row.gone) << row.expression;

    // and setters on gone modules do nothing
    run("midi.setBypassed(false); fx.restoreState(fx.exportState()); mod.restoreScriptControls('x');");
}

// Restoring copies the settings, bypass state included, but the receiving module keeps its own ID.
TEST_F(ModuleHandleMethodsTest, ExportedStateRestoresAnEqualTree)
{
    // synths without modules the factory cannot make again
    auto* source = new test::TestSynth(&mc, "Source", 2, false);
    auto* other = new test::TestSynth(&mc, "Other", 2, false);
    mc.getChain().getHandler()->add(source, nullptr);
    mc.getChain().getHandler()->add(other, nullptr);
    // Source gets three settings that the other synth was not given, so the restore has something
    // to carry over.
    source->setAttribute(ModulatorSynth::Gain, 0.25f, dispatch::DispatchType::dontSendNotification);
    source->setAttribute(ModulatorSynth::Balance, -40.0f, dispatch::DispatchType::dontSendNotification);
    source->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    compileOk("const var source = Synth.getChildSynth('Source'); const var other = Synth.getChildSynth('Other');");
    run("other.restoreState(source.exportState());");

    // The ID is the one property swapped, so the comparison covers the rest of the tree.
    auto expected = source->saveToValueTree();
    expected.setProperty("ID", "Other", nullptr);
    EXPECT_TRUE(other->saveToValueTree().isEquivalentTo(expected))
        << other->saveToValueTree().toXmlString() << expected.toXmlString();
    EXPECT_EQ(other->getId(), "Other");

    // broken text changes nothing
    const auto before = other->saveToValueTree();
    // run also expects a successful result, so broken text must not raise a script error either.
    run("other.restoreState('12.abc'); other.restoreState('');");
    EXPECT_TRUE(other->saveToValueTree().isEquivalentTo(before));
}

TEST_F(ModuleHandleMethodsTest, ScriptControlsRoundTripThroughTheirText)
{
    // The handle me refers to the processor that owns the two controls; restoring through it is
    // what moves the knob and the button.
    compileOk("const var knob = Content.addKnob('Knob', 0, 0); knob.set('saveInPreset', true);"
              "const var button = Content.addButton('Button', 0, 50);"
              "const var me = Synth.getMidiProcessor('Interface');");
    run("knob.setValue(0.75); button.setValue(1);");

    // The text is pasted into a quoted script literal further down and therefore has to come out
    // bare, without quotes around it.
    const auto text = eval("me.exportScriptControls()");
    ASSERT_TRUE(text.isNotEmpty());
    EXPECT_FALSE(text.containsChar('"'));

    // Overwriting both values first makes sure that the old ones can come back through the restore
    // alone.
    run("knob.setValue(0.1); button.setValue(0);");
    EXPECT_EQ(eval("knob.getValue()"), "0.1");
    run("me.restoreScriptControls('" + text + "');");
    EXPECT_EQ(eval("knob.getValue()"), "0.75");
    // The button was set with the integer 1 and comes back as a floating-point number.
    EXPECT_EQ(eval("button.getValue()"), "1.0");
    EXPECT_EQ(eval("me.exportScriptControls()"), text);

    // text that does not decode leaves the controls alone
    run("me.restoreScriptControls('not a state');");
    EXPECT_EQ(eval("knob.getValue()"), "0.75");
}

} // namespace
} // namespace runa
