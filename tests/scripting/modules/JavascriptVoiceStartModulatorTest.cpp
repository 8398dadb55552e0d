/*
 * Checks the value a scriptable modulator gives when a voice starts: 1.0 before a script has run,
 * then the callback's result, and the last good number when the script yields none. build() puts
 * the modulator into a synthesiser's gain chain and must run first. The first test recompiles the
 * same modulator several times, so its later steps depend on the value left by the earlier ones.
 */
#include "scripting/modules/JavascriptVoiceStartModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/VoiceStartModulatorFactoryType.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"

namespace runa
{
namespace test
{
namespace
{

class ScriptVoiceStartTest : public ScriptEffectTest
{
protected:
    void build()
    {
        synth = new TestSynth(mc.get(), "Synth", 4);
        mc->getChain().getHandler()->add(synth, nullptr);

        // The factory gets the same 4 as the synthesiser above; change both together.
        VoiceStartModulatorFactoryType f(4, Modulation::GainMode, synth);
        mod = dynamic_cast<JavascriptVoiceStartModulator*>(
            f.createProcessor(juce::Identifier("ScriptVoiceStartModulator"), "Start"));
        ASSERT_NE(mod, nullptr);
        synth->getGainChain()->getHandler()->add(mod, nullptr);
        mc->prepareToPlay(44100.0, BlockSize);
    }

    TestSynth* synth = nullptr;
    JavascriptVoiceStartModulator* mod = nullptr;
};

} // namespace

TEST_F(ScriptVoiceStartTest, VoiceStartValueComesFromTheScriptAndPersists)
{
    build();
    EXPECT_EQ(mod->getName(), "Script Voice Start Modulator");
    EXPECT_EQ(mod->getDescription(), "Creates a scriptable modulation value at the start of the voice.");
    ASSERT_EQ(mod->getNumSnippets(), 5);
    EXPECT_EQ(mod->getOnControlCallbackIndex(), 4);

    EXPECT_EQ(mod->startVoice(0), 1.0f) << "before any callback";

    // Both variables start at -1, which is no voice index, so a later 0 or 2 proves that the
    // callback ran.
    ASSERT_TRUE(compile(*mod, {{0, "var started = -1; var stopped = -1;"},
                               {1, "function onVoiceStart(voiceIndex) { started = voiceIndex; return 0.5; }"},
                               {2, "function onVoiceStop(voiceIndex) { stopped = voiceIndex; }"}})
                    .wasOk());

    EXPECT_FLOAT_EQ(mod->startVoice(2), 0.5f);
    EXPECT_EQ(eval(*mod, "started"), juce::var(2));

    mod->handleEvent(makeNote(false, 60, 1));
    EXPECT_EQ(eval(*mod, "stopped"), juce::var(0)) << "onVoiceStop always sees voice 0";

    // a result that is not a number keeps the last value
    ASSERT_TRUE(compile(*mod, {{1, "function onVoiceStart(voiceIndex) { return Math.sqrt(-1); }"}}).wasOk());
    // The square root of -1 is not a number, so the 0.5 returned for voice 2 is given again, now
    // for voice 1: the kept value is shared and not held per voice.
    EXPECT_FLOAT_EQ(mod->startVoice(1), 0.5f);

    // a recompile without onVoiceStart keeps the last value
    ASSERT_TRUE(compile(*mod, {{1, ""}, {2, ""}}).wasOk());
    EXPECT_FLOAT_EQ(mod->startVoice(3), 0.5f);
}

TEST_F(ScriptVoiceStartTest, AttributesAreTheContentsEvenWithANetwork)
{
    build();
    // Has both a knob and a network, so that attribute 0 could mean either; the checks below want
    // the knob.
    ASSERT_TRUE(compile(*mod, {{0, "const var k = Content.addKnob(\"Knob\", 0, 0);\n"
                                   "const var n = Engine.createDspNetwork(\"net\");"}})
                    .wasOk());
    mod->setAttribute(0, 0.25f, dispatch::DispatchType::dontSendNotification);
    EXPECT_EQ(mod->getParameterId(0).toString(), "Knob");
    EXPECT_FLOAT_EQ(mod->getAttribute(0), 0.25f);

    const auto saved = mod->saveToValueTree();
    VoiceStartModulatorFactoryType f(4, Modulation::GainMode, synth);
    auto* copy = f.createProcessor(juce::Identifier("ScriptVoiceStartModulator"), "Start");
    ASSERT_NE(copy, nullptr);
    // The copy joins the same gain chain before the state is loaded, so both modulators exist side
    // by side when the trees are compared.
    synth->getGainChain()->getHandler()->add(copy, nullptr);
    copy->loadFromValueTree(saved);
    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(saved));
}

} // namespace test
} // namespace runa
