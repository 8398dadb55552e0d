/*
 * Drives a polyphonic script effect inside a synth, with and without a DSP network, and checks
 * what each voice gets. The synth's note-ons put voices into the effect's voice stack once a
 * network exists, renderVoice sends a stacked voice through that network, and onVoiceReset takes
 * voices out again. The tests call renderVoice and onVoiceReset directly to look at one voice at a
 * time. The last test saves the effect's state and restores it into a second instance.
 */
#include "scripting/modules/JavascriptPolyphonicEffect.h"
#include "tests/AllocationCounting.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"

namespace runa
{
namespace test
{
namespace
{

class PolyScriptFXTest : public ScriptEffectTest
{
protected:
    // The effect is inserted and the engine prepared before onInit runs, so a network created by
    // the script comes up with sample rate and block size already set. The return type has to stay
    // void because GoogleTest's ASSERT macros return from the function they are in.
    void build(const juce::String& onInit)
    {
        synth = new TestSynth(mc.get(), "Synth", 8);
        mc->getChain().getHandler()->add(synth, nullptr);
        synth->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);

        fx = createEffect<JavascriptPolyphonicEffect>("PolyScriptFX", "Poly FX", synth);
        ASSERT_NE(fx, nullptr);
        synth->getEffectChain()->getHandler()->add(fx, nullptr);
        mc->prepareToPlay(44100.0, BlockSize);
        ASSERT_TRUE(compile(*fx, {{0, onInit}}).wasOk());
    }

    TestSynth* synth = nullptr;
    JavascriptPolyphonicEffect* fx = nullptr;
};

const juce::String doublerScript = "const var n = Engine.createDspNetwork(\"net\");\n"
                                   "n.createAndAdd(\"test.doubler\", \"d\", \"net\");";

} // namespace

TEST_F(PolyScriptFXTest, IdentityAndCallbacks)
{
    build("var x = 1;");
    EXPECT_EQ(fx->getType().toString(), "PolyScriptFX");
    EXPECT_EQ(fx->getName(), "Polyphonic Script FX");
    EXPECT_EQ(fx->getDescription(), "A polyphonic scriptable audio effect.");
    EXPECT_TRUE(fx->isPolyphonic());
    // Snippet 0 is onInit, which build fills, and snippet 1 is onControl.
    ASSERT_EQ(fx->getNumSnippets(), 2);
    EXPECT_EQ(fx->getSnippet(1)->getCallbackName().toString(), "onControl");
    EXPECT_EQ(fx->getSnippet(1)->getParameterCount(), 0) << "its onControl names no parameters";
    EXPECT_EQ(fx->getOnControlCallbackIndex(), 1);
    EXPECT_TRUE(fx->canSuspendOnSilence()) << "without a network";
    EXPECT_FALSE(fx->hasTail());
}

TEST_F(PolyScriptFXTest, NetworkRendersEachVoice)
{
    build("var x = 1;");
    auto voiceBuffer = []
    {
        juce::AudioSampleBuffer b(2, BlockSize);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c), 0.5f, BlockSize);
        return b;
    };

    // without a network a voice passes unchanged
    render(*synth, {makeNote(true, 60, 1)}, 2);
    auto dry = voiceBuffer();
    fx->renderVoice(0, dry, 0, BlockSize);
    EXPECT_FLOAT_EQ(dry.getSample(1, 100), 0.5f);
    // The note-on above did start a voice in the synth, but without a network the effect does not
    // track it.
    EXPECT_EQ(fx->getVoiceStack().getNumActiveVoices(), 0);

    ASSERT_TRUE(compile(*fx, {{0, doublerScript}}).wasOk());
    auto* network = fx->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(network->isPolyphonic());
    EXPECT_EQ(network->getCurrentSpecs().numChannels, synth->getMatrix().getNumSourceChannels());
    // The effect itself receives the voice resets of its network. The cast makes both sides
    // pointers to the same base class.
    EXPECT_EQ(network->getOutermostPolyHandler()->getVoiceResetter(), static_cast<kolt::Types::VoiceResetter*>(fx));

    // the sound generator's voice starts fill the voice stack
    render(*synth, {makeNote(true, 64, 2), makeNote(true, 67, 3)}, 2);
    // Only notes 64 and 67 count, because note 60 was started before the network existed.
    ASSERT_EQ(fx->getVoiceStack().getNumActiveVoices(), 2);
    // The index is taken from the stack instead of assumed to be 0, as the earlier note may have
    // occupied a voice of the synth.
    const int voice = fx->getVoiceStack().getSlot(0).voiceIndex;

    // a voice renders through the network, from its start sample on
    auto wet = voiceBuffer();
    {
        ScopedAllocationCounter counter;
        // With start sample 64, sample 63 keeps its 0.5 and sample 64 becomes 0.5 * 2 = 1.0.
        fx->renderVoice(voice, wet, 64, BlockSize - 64);
        EXPECT_EQ(counter.getNumAllocations(), 0);
    }
    EXPECT_FLOAT_EQ(wet.getSample(0, 63), 0.5f);
    EXPECT_FLOAT_EQ(wet.getSample(0, 64), 1.0f);
    EXPECT_FLOAT_EQ(wet.getSample(1, BlockSize - 1), 1.0f);
    EXPECT_TRUE(fx->isTailActive()) << "the voice is still held in the stack";

    // a node reports the end of one voice, then of all
    fx->onVoiceReset(false, voice);
    EXPECT_EQ(fx->getNumActiveVoices(), 1);
    EXPECT_FALSE(fx->getVoiceStack().containsVoice(voice));
    // The tail flag follows the voice rendered last: this one has left the stack, so the flag
    // drops although the other voice is still in it.
    fx->renderVoice(voice, wet, 0, BlockSize);
    EXPECT_FALSE(fx->isTailActive());
    // With true as first argument all voices are cleared, and the index -1 names none of them.
    fx->onVoiceReset(true, -1);
    EXPECT_EQ(fx->getNumActiveVoices(), 0);
}

TEST_F(PolyScriptFXTest, StateRestoresIntoAnEqualTree)
{
    build(doublerScript);
    const auto saved = fx->saveToValueTree();

    // The copy gets the same type and ID as the saved effect, so the two trees can be compared as
    // they are. It is never compiled by the test; script and network come from the tree.
    auto* copy = createEffect<JavascriptPolyphonicEffect>("PolyScriptFX", "Poly FX", synth);
    synth->getEffectChain()->getHandler()->add(copy, nullptr);
    copy->loadFromValueTree(saved);
    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(saved));
    ASSERT_NE(copy->getActiveNetwork(), nullptr);
    EXPECT_NE(copy->getActiveNetwork()->getNodeWithId("d"), nullptr);
}

} // namespace test
} // namespace runa
