/*
 * Puts a script envelope in the gain chain of a four-voice synth and checks what keeps a voice
 * alive. With a DSP network in the script, a voice outlasts its note-off until onVoiceReset is
 * called for it; without one, the envelope keeps no voice stack and the voice plays on. The other
 * tests cover the attribute indices and the saved state. Each test calls build first, since the
 * synth and envelope pointers are null until then.
 */
#include "scripting/modules/JavascriptEnvelopeModulator.h"
#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/modulators/ModulatorChain.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"

namespace runa
{
namespace test
{
namespace
{

class ScriptEnvelopeTest : public ScriptEffectTest
{
protected:
    // Given to the synth and to the envelope factory alike, so both work with the same number of
    // voices.
    static constexpr int NumVoices = 4;

    // An ordinary method and not the constructor, because the fatal assertion returns from its
    // function and can't be used in a constructor.
    void build()
    {
        synth = new TestSynth(mc.get(), "Synth", NumVoices, false);
        mc->getChain().getHandler()->add(synth, nullptr);
        synth->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);

        EnvelopeModulatorFactoryType f(NumVoices, Modulation::GainMode, synth);
        auto* p = f.createProcessor(juce::Identifier("ScriptEnvelopeModulator"), "Env");
        env = dynamic_cast<JavascriptEnvelopeModulator*>(p);
        ASSERT_NE(env, nullptr);
        synth->getGainChain()->getHandler()->add(env, nullptr);
        // Comes last, when the synth and the envelope are both in their chains.
        mc->prepareToPlay(44100.0, BlockSize);
    }

    TestSynth* synth = nullptr;
    JavascriptEnvelopeModulator* env = nullptr;
};

// The recorder node logs the events it receives, which lets a test count the note-ons that reach
// the network.
const juce::String recorderScript = "const var n = Engine.createDspNetwork(\"env\");\n"
                                    "n.createAndAdd(\"test.recorder\", \"r\", \"env\");";

} // namespace

TEST_F(ScriptEnvelopeTest, IdentityAndAttributeSpace)
{
    build();
    EXPECT_EQ(env->getName(), "Script Envelope Modulator");
    EXPECT_EQ(env->getDescription(), "Creates a scriptable polyphonic modulation signal.");
    EXPECT_TRUE(env->isPolyphonic());
    EXPECT_TRUE(env->isCompiledOk()) << "compiled when added to the gain chain";
    ASSERT_EQ(env->getNumSnippets(), 2);
    EXPECT_EQ(env->getOnControlCallbackIndex(), 1);

    ASSERT_TRUE(compile(*env, {{0, "const var k = Content.addKnob(\"Knob\", 0, 0);"}}).wasOk());
    // The content's parameters follow the envelope's own two attributes, so the knob is attribute
    // 2 here but parameter 0 when it is looked up by name.
    env->setAttribute(2, 0.25f, dispatch::DispatchType::dontSendNotification);

    EXPECT_EQ(env->getParameterId(2).toString(), "Knob") << "index 2 is the content's parameter 0";
    EXPECT_FLOAT_EQ(env->getAttribute(2), 0.25f);
    EXPECT_EQ(env->getParameterIndex("Knob"), 0) << "names answer in the content's own space";

    const float defaults[] = {0.0f, 1.0f, 0.0f};

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(env->getDefaultAttribute(i), defaults[i]) << i;

    EXPECT_EQ(env->startVoice(0), 0.0f);
}

TEST_F(ScriptEnvelopeTest, NetworkKeepsItsVoicesUntilReset)
{
    build();
    ASSERT_TRUE(compile(*env, {{0, recorderScript}}).wasOk());
    auto* network = env->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->getCurrentSpecs().numChannels, 1);
    // The network has to report finished voices to this envelope. The test then plays the part of
    // the network and calls onVoiceReset by hand.
    EXPECT_EQ(network->getOutermostPolyHandler()->getVoiceResetter(), static_cast<kolt::Types::VoiceResetter*>(env));

    render(*synth, {makeNote(true, 60, 1), makeNote(true, 64, 2)}, 2);
    const auto voices = synth->getActiveVoiceIndexes();
    ASSERT_EQ(voices.size(), 2);
    EXPECT_EQ(env->getVoiceStack().getNumActiveVoices(), 2);

    auto* recorder = dynamic_cast<weavenet::test::EventRecorderNode*>(network->getNodeWithId("r"));
    ASSERT_NE(recorder, nullptr);
    // The log can hold entries that aren't events, so only those marked as events are counted.
    const auto numEvents = std::count_if(recorder->log.begin(), recorder->log.end(), [](auto& e) { return e.isEvent; });
    EXPECT_EQ(numEvents, 2) << "each voice start sends its note-on";
    EXPECT_EQ(recorder->lastNumChannels, 1);

    // a note-off does not end a voice the network never reported finished
    render(*synth, {makeNote(false, 60, 1)}, 2);
    render(*synth, {}, 2);
    EXPECT_EQ(synth->getActiveVoiceIndexes().size(), 2);

    // False with an index ends that voice alone, while true with -1, further down, ends all that
    // remain. A render follows each reset before the synth's voices are read.
    env->onVoiceReset(false, voices[0]);
    render(*synth, {}, 2);
    EXPECT_EQ(synth->getActiveVoiceIndexes(), juce::Array<int>({voices[1]}));
    EXPECT_EQ(env->getNumActiveVoices(), 1);

    env->onVoiceReset(true, -1);
    render(*synth, {}, 2);
    EXPECT_TRUE(synth->getActiveVoiceIndexes().isEmpty());
    EXPECT_EQ(env->getVoiceStack().getNumActiveVoices(), 0);
}

TEST_F(ScriptEnvelopeTest, WithoutNetworkVoicesPlayUntilTheGeneratorResetsThem)
{
    build();
    ASSERT_TRUE(compile(*env, {{0, "var x = 1;"}}).wasOk());

    render(*synth, {makeNote(true, 60, 1)}, 2);
    render(*synth, {makeNote(false, 60, 1)}, 2);
    // The voice is still there after its note-off, although the envelope tracks no voices itself.
    EXPECT_EQ(synth->getActiveVoiceIndexes().size(), 1);
    EXPECT_EQ(env->getVoiceStack().getNumActiveVoices(), 0) << "no network, no voice stack";
}

TEST_F(ScriptEnvelopeTest, StateRestoresIntoAnEqualTree)
{
    build();
    ASSERT_TRUE(compile(*env, {{0, recorderScript}}).wasOk());
    // Set before saving and read back from the copy through shouldRetrigger.
    env->setAttribute(JavascriptEnvelopeModulator::Retrigger, 0.0f, dispatch::DispatchType::dontSendNotification);
    const auto saved = env->saveToValueTree();

    EnvelopeModulatorFactoryType f(NumVoices, Modulation::GainMode, synth);
    // Uses the same id as the first envelope, so the two trees can be compared without changing
    // one of them.
    auto* copy = dynamic_cast<JavascriptEnvelopeModulator*>(
        f.createProcessor(juce::Identifier("ScriptEnvelopeModulator"), "Env"));
    ASSERT_NE(copy, nullptr);
    synth->getGainChain()->getHandler()->add(copy, nullptr);
    copy->loadFromValueTree(saved);

    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(saved));
    EXPECT_FALSE(copy->shouldRetrigger());
    ASSERT_NE(copy->getActiveNetwork(), nullptr);
}

} // namespace test
} // namespace runa
