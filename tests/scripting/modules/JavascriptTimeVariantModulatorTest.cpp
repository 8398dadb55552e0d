/*
 * Runs a scriptable monophonic modulator in the gain chain of a test synthesiser and checks what a
 * block holds once the callback, the network or neither has worked on it. build() has to come
 * first in a test, since it makes both modules and hands over the buffer that calculate() then
 * fills, processes and reads. The other tests send events straight to the modulator and load its
 * saved tree into a second one.
 */
#include "scripting/modules/JavascriptTimeVariantModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/TimeVariantModulatorFactoryType.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"

#include <vector>

namespace runa
{
namespace test
{
namespace
{

class ScriptTimeVariantTest : public ScriptEffectTest
{
protected:
    void build()
    {
        synth = new TestSynth(mc.get(), "Synth", 4);
        mc->getChain().getHandler()->add(synth, nullptr);

        TimeVariantModulatorFactoryType f(Modulation::GainMode, synth);
        mod = dynamic_cast<JavascriptTimeVariantModulator*>(
            f.createProcessor(juce::Identifier("ScriptTimeVariantModulator"), "LFO"));
        // A fatal assertion can only stand in a function that returns void, so build() passes its
        // results on through the members.
        ASSERT_NE(mod, nullptr);
        synth->getGainChain()->getHandler()->add(mod, nullptr);
        mc->prepareToPlay(44100.0, BlockSize);

        // the modulator computes into a buffer its owner hands it
        mod->setModulationBuffer(values.data(), BlockSize);
    }

    /** Fills the modulation buffer with v, then computes a block over it. */
    float calculate(float v)
    {
        // The whole block gets v first, so a modulator that writes nothing gives v back; the value
        // returned is the middle sample, index 256 of 512.
        juce::FloatVectorOperations::fill(mod->getCalculatedValues(), v, BlockSize);
        mod->calculateBlock(0, BlockSize);
        return mod->getCalculatedValues()[BlockSize / 2];
    }

    TestSynth* synth = nullptr;
    JavascriptTimeVariantModulator* mod = nullptr;
    // The modulator is handed a raw pointer to this memory, so the vector must not be resized
    // after build().
    std::vector<float> values = std::vector<float>(BlockSize);
};

} // namespace

TEST_F(ScriptTimeVariantTest, OutputOfNetworkAndScript)
{
    build();
    EXPECT_EQ(mod->getName(), "Script Time Variant Modulator");
    EXPECT_EQ(mod->getDescription(), "Creates a scriptable monophonic modulation signal.");
    ASSERT_EQ(mod->getNumSnippets(), 7);
    EXPECT_EQ(mod->getOnControlCallbackIndex(), 6);
    EXPECT_FALSE(mod->isPolyphonic());

    struct Case
    {
        const char* name;
        juce::String onInit, processBlock;
        float expected;
    };

    // The start value 0.3 differs from 1.7 and 1.0, so each expected number tells which source
    // wrote last.
    const Case cases[] = {
        {"neither network nor callback leaves the buffer", "var x = 1;", "", 0.3f},
        {"the callback's values stay as written", "var x = 1;",
         "function processBlock(buffer) { for (i = 0; i < buffer.length; i++) buffer[i] = 1.7; }", 1.7f},
        {"the network's values are clipped to 0..1",
         "const var n = Engine.createDspNetwork(\"lfo\");\nn.createAndAdd(\"test.recorder\", \"r\", \"lfo\");", "",
         1.0f},
    };

    for (const auto& c : cases)
    {
        // Snippets 0 and 2 are both replaced on each pass; without the empty text the callback of
        // the second case would still be there in the third.
        ASSERT_TRUE(compile(*mod, {{0, c.onInit}, {2, c.processBlock}}).wasOk()) << c.name;
        EXPECT_FLOAT_EQ(calculate(0.3f), c.expected) << c.name;
    }

    // Needs the network of the last case, so a case without one must not be placed after it.
    EXPECT_EQ(mod->getActiveNetwork()->getCurrentSpecs().numChannels, 1);
}

TEST_F(ScriptTimeVariantTest, EventCallbacksRunWithANetworkToo)
{
    build();
    ASSERT_TRUE(compile(*mod, {{0, "var log = '';\nconst var n = Engine.createDspNetwork(\"lfo\");"},
                               {3, "function onNoteOn() { log += 'on' + Message.getNoteNumber() + ' '; }"},
                               {4, "function onNoteOff() { log += 'off '; }"},
                               {5, "function onController() { log += 'cc '; }"}})
                    .wasOk());

    for (const auto& e :
         {makeNote(true, 60, 1), makeNote(false, 60, 1), RunaEvent(RunaEvent::Type::Controller, 1, 64, 1),
          RunaEvent(RunaEvent::Type::PitchBend, 0, 64, 1)})
        mod->handleEvent(e);

    // The entries stand in the order the events were sent; the fourth event, a pitch bend, adds
    // none.
    EXPECT_EQ(eval(*mod, "log").toString(), "on60 off cc ");
}

TEST_F(ScriptTimeVariantTest, StateRestoresIntoAnEqualTree)
{
    build();
    ASSERT_TRUE(compile(*mod, {{0, "const var n = Engine.createDspNetwork(\"lfo\");\n"
                                   "n.createAndAdd(\"test.gain\", \"g\", \"lfo\");"}})
                    .wasOk());
    const auto saved = mod->saveToValueTree();

    TimeVariantModulatorFactoryType f(Modulation::GainMode, synth);
    // Owned here because this copy joins no chain, unlike the modulator under test.
    std::unique_ptr<Processor> copy(f.createProcessor(juce::Identifier("ScriptTimeVariantModulator"), "LFO"));
    ASSERT_NE(copy, nullptr);
    copy->loadFromValueTree(saved);
    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(saved));
    // The test never compiles the copy itself, so its network can only stem from loading the tree.
    ASSERT_NE(dynamic_cast<JavascriptTimeVariantModulator*>(copy.get())->getActiveNetwork(), nullptr);
}

} // namespace test
} // namespace runa
