/*
 * Runs envelope nodes inside the DSP network of a script synthesiser and checks when they end a
 * voice. The fixture builds the synthesiser, puts the voice killer into its gain chain and
 * compiles a script that creates the network and its nodes. A node that wants to end a voice goes
 * through the network's voice resetter, which is that killer. The tests then send notes block by
 * block and count the active voices. The last test also reads the voice state of an envelope and a
 * filter to compare one with the other.
 */
#include "modules/dsp/StateVariableFilterSubType.h"
#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "scripting/modules/JavascriptSynthesiser.h"
#include "scripting/modules/WeavenetVoiceKiller.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "weavenet/filters/FilterNodeBase.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/nodes/envelope/Ahdsr.h"
#include "weavenet/wrappers/Data.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

/** A script synthesiser whose only gain modulator is the voice killer, so
    a voice ends only when a node of its network resets it. */
class EnvelopeSynthTest : public ScriptEffectTest
{
protected:
    // The caller's script runs after a first line that creates the network as n, so it can add
    // nodes to n directly. A failed assertion leaves only this method, with the members set so
    // far.
    void build(const juce::String& onInit)
    {
        ModulatorSynthChainFactoryType f(8, &mc->getChain());
        auto* p = f.createProcessor(f.getTypeIndex(juce::Identifier("ScriptSynth")), "Synth");
        synth = dynamic_cast<JavascriptSynthesiser*>(p);
        ASSERT_NE(synth, nullptr);
        mc->getChain().getHandler()->add(synth, nullptr);
        synth->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);

        EnvelopeModulatorFactoryType ef(8, Modulation::GainMode, synth);
        killer = dynamic_cast<WeavenetVoiceKiller*>(ef.createProcessor(juce::Identifier("WeavenetVoiceKiller"), "K"));
        ASSERT_NE(killer, nullptr);
        // The killer is in the gain chain before the script is compiled, so it is there when the
        // network is created.
        synth->getGainChain()->getHandler()->add(killer, nullptr);

        mc->prepareToPlay(Rate, BlockSize);
        ASSERT_TRUE(compile(*synth, {{0, "const var n = Engine.createDspNetwork(\"net\");\n" + onInit}}).wasOk());
        // The network exists only once the script has run, so it can't be fetched earlier.
        network = synth->getActiveNetwork();
        ASSERT_NE(network, nullptr);
        // The tests rest on this link: without it a node's reset would not reach the killer. The
        // cast gives the killer's base pointer, so both sides have the same type.
        ASSERT_EQ(network->getOutermostPolyHandler()->getVoiceResetter(),
                  static_cast<kolt::Types::VoiceResetter*>(killer));
    }

    // Gives null for an unknown node id. Callers use the result directly, so the ids must match
    // those in the script passed to build().
    weavenet::Parameter* parameter(const char* nodeId, const char* id)
    {
        auto* n = network->getNodeWithId(nodeId);
        return n != nullptr ? n->getParameterFromName(id) : nullptr;
    }

    static constexpr double Rate = 44100.0;

    JavascriptSynthesiser* synth = nullptr;
    WeavenetVoiceKiller* killer = nullptr;
    weavenet::DspNetwork* network = nullptr;
};

} // namespace

TEST_F(EnvelopeSynthTest, TheSilentKillerEndsAReleasedSilentVoice)
{
    // The killer node is alone in the network, so each voice is silent from its first block.
    build("n.createAndAdd(\"envelope.silent_killer\", \"k\", \"net\");");

    render(*synth, {makeNote(true, 60, 1)}, 2);
    ASSERT_EQ(synth->getNumActiveVoices(), 1);

    for (int i = 0; i < 3; ++i)
        render(*synth, {}, 2);

    EXPECT_EQ(synth->getNumActiveVoices(), 1) << "silent, but the note is held";

    render(*synth, {makeNote(false, 60, 1)}, 2);
    render(*synth, {}, 2);
    EXPECT_EQ(synth->getNumActiveVoices(), 0) << "the first silent block after the note-off";

    // switched off it never resets
    parameter("k", "Active")->getDynamicParameter()->call(0.0);
    // The first voice is already gone, so the count of 1 below belongs to this second note.
    render(*synth, {makeNote(true, 62, 2)}, 2);
    render(*synth, {makeNote(false, 62, 2)}, 2);

    for (int i = 0; i < 3; ++i)
        render(*synth, {}, 2);

    EXPECT_EQ(synth->getNumActiveVoices(), 1);
}

TEST_F(EnvelopeSynthTest, KillVoiceEndsOnlyTheRenderedVoice)
{
    build("n.createAndAdd(\"envelope.voice_manager\", \"vm\", \"net\");");

    render(*synth, {makeNote(true, 60, 1)}, 2);
    ASSERT_EQ(synth->getNumActiveVoices(), 1);

    // from the message thread no voice is being rendered
    parameter("vm", "Kill Voice")->getDynamicParameter()->call(0.0);
    // The same value of 0 ends a voice when it arrives while that voice is rendered, as in the
    // next test. Called between blocks, it leaves the held voice running.
    render(*synth, {}, 2);
    EXPECT_EQ(synth->getNumActiveVoices(), 1);
}

TEST_F(EnvelopeSynthTest, OneNoteTravelsFromTheEnvelopeToTheFilter)
{
    build("n.createAndAdd(\"core.oscillator\", \"osc\", \"net\");\n"
          "n.createAndAdd(\"envelope.ahdsr\", \"env\", \"net\");\n"
          "n.createAndAdd(\"filters.svf\", \"f\", \"net\");\n"
          "n.createAndAdd(\"envelope.voice_manager\", \"vm\", \"net\");");

    auto* env = network->getNodeWithId("env");
    ASSERT_NE(env, nullptr);
    // Output 0 is the envelope's value and drives the filter frequency. Output 1 is its gate,
    // which stays up until the release is over and then sends 0 to Kill Voice.
    env->connectTo(juce::var(parameter("f", "Frequency")), 0);
    env->connectTo(juce::var(parameter("vm", "Kill Voice")), 1);

    // Attack, hold and decay take 80 ms together, or 3528 samples, and the release 30 ms, or 1323.
    const std::pair<const char*, double> settings[] = {{"Attack", 20.0}, {"Hold", 10.0},    {"Decay", 50.0},
                                                       {"Sustain", 0.5}, {"Release", 30.0}, {"AttackLevel", 1.0}};

    for (const auto& [id, value] : settings)
        parameter("env", id)->getDynamicParameter()->call(value);

    network->prepareToPlay(Rate, BlockSize);
    EXPECT_EQ(network->getErrorHandler().getNumErrors(), 0);

    using Svf = weavenet::wrap::data<
        weavenet::filters::FilterNodeBase<runa::MultiChannelFilter<runa::StateVariableFilterSubType>, 256>,
        weavenet::data::pimpl::dynamicT<runa::FilterDataObject>>;
    // The cast isn't checked at run time, so the alias must spell out the node's exact type.
    auto* svf = static_cast<Svf*>(
        dynamic_cast<weavenet::InterpretedNodeBase*>(network->getNodeWithId("f"))->getOpaqueNode().getObjectPtr());
    const auto range = runa::ParameterRange::fromValueTree(parameter("f", "Frequency")->getTreeData());

    render(*synth, {makeNote(true, 69, 1)}, 2);
    ASSERT_EQ(synth->getActiveVoices().size(), 1);
    // Both nodes keep one state per voice under this index, so envelope and filter are read for
    // the same note.
    const int voice = synth->getActiveVoices()[0]->getVoiceIndex();

    // the envelope's CV after each block, mapped into the filter's range
    auto* node = static_cast<weavenet::wrap::data<weavenet::envelope::ahdsr<256, weavenet::parameter::dynamic_list>,
                                                  weavenet::data::dynamic::displaybuffer>*>(
        dynamic_cast<weavenet::InterpretedNodeBase*>(env)->getOpaqueNode().getObjectPtr());
    float loudest = 0.0f;
    int followed = 0;

    for (int b = 0; b < 12; ++b)
    {
        const auto out = render(*synth, {}, 2);
        loudest = std::max(loudest, out.getMagnitude(0, 0, BlockSize));
        const auto& state = node->obj.getVoiceState(voice);

        // An idle envelope is left out of the comparison. The count of 12 below makes sure that no
        // block was skipped this way.
        if (state.current_state != weavenet::envelope::pimpl::ahdsr_base::Idle)
        {
            // Takes the envelope's value to the filter's frequency as the connection does: limited
            // to 0..1, then mapped through the parameter's range. The check allows 0.1 % of the
            // expected frequency.
            const auto expected =
                range.convertFrom0to1(juce::jlimit(0.0, 1.0, static_cast<double>(state.current_value)), true);
            EXPECT_NEAR(svf->obj.filter.getVoice(voice).getFrequency(), expected, expected * 1e-3) << b;
            ++followed;
        }
    }

    EXPECT_EQ(followed, 12) << "attack, hold, decay and sustain";

    EXPECT_GT(loudest, 0.01f) << "the note renders";
    EXPECT_EQ(synth->getNumActiveVoices(), 1) << "in sustain";

    render(*synth, {makeNote(false, 69, 1)}, 2);

    // Stops as soon as the voice is gone, or gives up after eight blocks.
    for (int b = 0; b < 8 && synth->getNumActiveVoices() > 0; ++b)
        render(*synth, {}, 2);

    EXPECT_EQ(synth->getNumActiveVoices(), 0) << "GT fell to 0 after the release and freed the voice";
}

} // namespace test
} // namespace runa
