/*
 * Runs a script effect on a four-channel synth and checks which channels reach its processBlock
 * callback or its DSP network. The connected channels are handed over packed together in order,
 * and the results return to the buffer channels they came from. Further tests compare nodes inside
 * a network with the same classes driven directly, measure a tempo-synced delay and count
 * allocations. The parameterized tests call build first, then compile a script and then render;
 * the last two create the effect themselves and check its identity and saved state.
 */
#include "scripting/modules/JavascriptMasterEffect.h"
#include "modules/dsp/StaticBiquadSubType.h"
#include "tests/AllocationCounting.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "tools/GuitarPhrase.h"
#include "weavenet/filters/FilterNodeBase.h"
#include "weavenet/jdsp/JDelayBase.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/nodes/fx/Reverb.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

// The test parameter is the sample rate handed to prepareToPlay.
class ScriptFXTest : public ScriptEffectTest, public ::testing::WithParamInterface<double>
{
protected:
    /** A four-channel sound generator with a script FX that connects the
        source channels 0, 1 and 3. */
    void build(std::initializer_list<int> connected = {0, 1, 3})
    {
        // The main chain and the synth both get four channels, so the rendered output has a
        // channel 3 to read as well as an unconnected channel 2.
        mc->getChain().getMatrix().setNumSourceChannels(4);
        synth = new TestSynth(mc.get(), "Synth", 8);
        mc->getChain().getHandler()->add(synth, nullptr);
        synth->getMatrix().setNumSourceChannels(4);
        synth->getMatrix().loadPreset(RoutableProcessor::MatrixData::AllChannels);
        synth->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);

        fx = createEffect<JavascriptMasterEffect>("ScriptFX", "Script FX1", synth);
        ASSERT_NE(fx, nullptr);
        synth->getEffectChain()->getHandler()->add(fx, nullptr);

        auto& m = fx->getMatrix();
        // Drops whatever connections the effect starts with, so that only the listed ones remain.
        m.clearAllConnections();

        for (int c : connected)
            m.addConnection(c, c);

        mc->prepareToPlay(GetParam(), BlockSize);
    }

    // Starts note 60 and renders four blocks. The note isn't released, so a later render without
    // events still has sound to work on.
    juce::AudioBuffer<float> play() { return render(*synth, {makeNote(true, 60, 1)}, 4); }

    TestSynth* synth = nullptr;
    JavascriptMasterEffect* fx = nullptr;
};

} // namespace

TEST_P(ScriptFXTest, ProcessBlockSeesTheConnectedChannelsInOrder)
{
    build();
    EXPECT_TRUE(fx->isCompiledOk()) << "compiled when added to the effect chain";
    // The connected channels 0, 1 and 3 become entries 0, 1 and 2, so entry 2 stands for buffer
    // channel 3.
    ASSERT_EQ(fx->getNumChannelEntries(), 3);
    EXPECT_EQ(fx->getChannelForEntry(2), 3);

    // Each pair holds a callback index and its code: 0 is onInit and 2 is processBlock. The script
    // copies what it sees into variables, which eval reads after the render.
    ASSERT_TRUE(compile(*fx, {{0, "var numChannels = 0; var length = 0;"},
                              {2, "function processBlock(channels)\n{\n    numChannels = channels.length;\n"
                                  "    length = channels[2].length;\n"
                                  "    for (i = 0; i < length; i++) channels[2][i] = 0.25;\n}\n"}})
                    .wasOk());

    const auto out = play();
    EXPECT_EQ(eval(*fx, "numChannels"), juce::var(3));
    EXPECT_EQ(static_cast<int>(eval(*fx, "length")), BlockSize);

    // Checking the first and the last sample shows that the script's loop reached the whole block.
    for (int i : {0, BlockSize - 1})
    {
        EXPECT_FLOAT_EQ(out.getSample(3, i), 0.25f) << "\"channels\"[2] is buffer channel 3";
        EXPECT_NE(out.getSample(2, i), 0.25f);
    }
}

TEST_P(ScriptFXTest, NetworkGetsExactlyTheConnectedChannels)
{
    build();
    ASSERT_TRUE(compile(*fx, {{0, "const var n = Engine.createDspNetwork(\"net\");\n"
                                  "n.createAndAdd(\"test.recorder\", \"r\", \"net\");"}})
                    .wasOk());

    auto* network = fx->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->getCurrentSpecs().numChannels, 3);
    EXPECT_DOUBLE_EQ(network->getCurrentSpecs().sampleRate, GetParam());

    const auto out = play();
    auto* recorder = dynamic_cast<weavenet::test::EventRecorderNode*>(network->getNodeWithId("r"));
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->lastNumChannels, 3);

    // The recorder leaves 5 on the channels it processes, so this value marks where the network
    // has written.
    for (int c : {0, 1, 3})
        EXPECT_FLOAT_EQ(out.getSample(c, 100), 5.0f) << c;

    EXPECT_NE(out.getSample(2, 100), 5.0f) << "an unconnected channel stays out of the network";

    // a routing change reaches the network at once
    fx->getMatrix().removeConnection(3, 3);
    // The specs are read with no further prepareToPlay or render, so removing the connection has
    // to update them by itself.
    EXPECT_EQ(network->getCurrentSpecs().numChannels, 2);
}

TEST_P(ScriptFXTest, TwoChannelsTakeTheStereoPath)
{
    // Two connected channels must look to the script like any other number: an array of two, each
    // as long as the block.
    build({0, 1});
    ASSERT_TRUE(
        compile(*fx, {{0, "var seen = [];"},
                      {2, "function processBlock(channels)\n{\n    seen = [channels.length, channels[0].length];\n"
                          "    for (i = 0; i < channels[1].length; i++) channels[1][i] = 0.5;\n}\n"}})
            .wasOk());

    const auto out = play();
    EXPECT_EQ(eval(*fx, "seen[0]"), juce::var(2));
    EXPECT_EQ(eval(*fx, "seen[1]"), juce::var(BlockSize));
    EXPECT_FLOAT_EQ(out.getSample(1, 10), 0.5f);
}

TEST_P(ScriptFXTest, FailedCompileOrNoCallbackLeavesTheAudioAlone)
{
    build();
    // Rendered before any processBlock is set. The comparison at sample 300 relies on the held
    // note giving the same value there in each render.
    const auto reference = play();

    // One script has no callback and the other calls an unknown function. The result of compile
    // isn't asserted, because the audio has to stay the same either way.
    for (const char* processBlock : {"", "function processBlock(channels) { undefinedCall(); }"})
    {
        compile(*fx, {{0, "var x = 1;"}, {2, processBlock}});
        const auto out = render(*synth, {}, 4);

        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(out.getSample(c, 300), reference.getSample(c, 300)) << processBlock << " " << c;
    }

    // a script whose onInit fails never runs processBlock
    EXPECT_FALSE(compile(*fx, {{0, "undefinedCall();"}, {2, "function processBlock(channels) { channels[0][0] = 9; }"}})
                     .wasOk());
    // If the callback ran, it would write 9 into the first sample of channel 0.
    EXPECT_NE(render(*synth, {}, 4).getSample(0, 0), 9.0f);
}

TEST_P(ScriptFXTest, NetworkBlocksDoNotAllocate)
{
    build();
    ASSERT_TRUE(compile(*fx, {{0, "const var n = Engine.createDspNetwork(\"net\");\n"
                                  "n.createAndAdd(\"test.doubler\", \"d\", \"net\");"}})
                    .wasOk());

    juce::AudioSampleBuffer b(4, BlockSize);
    b.clear();
    // The first block runs before the counter exists, so memory taken on first use isn't counted.
    fx->processWholeBuffer(b);
    ASSERT_NE(fx->getActiveNetwork(), nullptr);

    // Created only now, so that it covers the second block alone.
    ScopedAllocationCounter counter;
    fx->processWholeBuffer(b);
    EXPECT_EQ(counter.getNumAllocations(), 0);
}

// The effect runs three nodes in series and has to give exactly the samples of the same three
// classes called one after another.
TEST_P(ScriptFXTest, FilterDelayAndReverbNodesPlayTheGuitarPhraseAsTheirClassesDo)
{
    build({0, 1});
    ASSERT_TRUE(compile(*fx, {{0, "const var n = Engine.createDspNetwork(\"net\");\n"
                                  "n.createAndAdd(\"filters.biquad\", \"b\", \"net\");\n"
                                  "n.createAndAdd(\"jdsp.jdelay\", \"d\", \"net\");\n"
                                  "n.createAndAdd(\"fx.reverb\", \"r\", \"net\");"}})
                    .wasOk());

    auto* network = fx->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    // A node that couldn't be created or connected would make the comparison meaningless, so
    // errors stop the test here.
    ASSERT_EQ(network->getErrorHandler().getNumErrors(), 0);

    // the same classes, driven directly
    using namespace weavenet;
    namespace wt = weavenet::test;
    // The order is the one in which the script adds the nodes: filter, delay, reverb. Both the
    // index choice below and the processing loop depend on it.
    OpaqueNode nodes[3];
    wt::createNode<filters::FilterNodeBase<MultiChannelFilter<StaticBiquadSubType>, 1>>(nodes[0], false);
    wt::createNode<jdsp::jdelay_base<juce::dsp::DelayLine<float>, 1>>(nodes[1], false);
    wt::createNode<fx::reverb>(nodes[2], false);

    struct Setting
    {
        const char* id;
        int index;
        double value;
    };

    // Each setting goes to both sides, so the two chains start from equal parameters.
    for (const auto& s : {Setting{"b", 0, 2500.0}, Setting{"b", 1, 2.0}, Setting{"d", 1, 12.5}, Setting{"r", 2, 0.8}})
    {
        network->getNodeWithId(s.id)->getParameterFromIndex(s.index)->getDynamicParameter()->call(s.value);
        // The first letter of the id picks the direct node: b gives 0, d gives 1 and anything else
        // gives 2. A new node needs a branch of its own here.
        wt::setParameter(nodes[s.id[0] == 'b' ? 0 : s.id[0] == 'd' ? 1 : 2], s.index, s.value);
    }

    // Taken from the network, so the direct nodes are prepared with the same rate, block size and
    // channel count.
    PrepareSpecs ps = network->getCurrentSpecs();
    ASSERT_EQ(ps.numChannels, 2);

    for (auto& n : nodes)
        n.prepare(&ps);

    juce::AudioBuffer<float> phrase;
    GuitarPhrase::renderStereo(GetParam(), phrase);
    const int length = BlockSize * 40;
    int checked = 0;

    // Uses whole blocks only and stops after 40 of them, or earlier if the phrase is shorter.
    for (int pos = 0; pos + BlockSize <= juce::jmin(length, phrase.getNumSamples()); pos += BlockSize)
    {
        // The effect gets the synth's four channels, of which it processes 0 and 1. The direct
        // nodes get just these two.
        juce::AudioBuffer<float> viaScript(4, BlockSize), direct(2, BlockSize);
        viaScript.clear();

        for (int c = 0; c < 2; ++c)
        {
            viaScript.copyFrom(c, 0, phrase, c, pos, BlockSize);
            direct.copyFrom(c, 0, phrase, c, pos, BlockSize);
        }

        fx->processWholeBuffer(viaScript);

        // Each node works on the buffer in place, so the output of one is the input of the next.
        for (auto& n : nodes)
            wt::processBlock(n, direct);

        // Compared for exact equality, as both sides run the same classes on the same input. The
        // nodes keep their state between blocks, so an early difference would carry on into later
        // ones, and the fatal assertion reports the first.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BlockSize; ++i)
                ASSERT_EQ(viaScript.getSample(c, i), direct.getSample(c, i)) << pos << " " << c << " " << i;
        // Counts the blocks with an audible result. Two silent buffers are equal as well, so the
        // comparison alone would not show that any sound came through.
        checked += direct.getMagnitude(0, BlockSize) > 0.001f ? 1 : 0;
    }

    EXPECT_GT(checked, 10) << "the phrase reached the reverb";
}

TEST_P(ScriptFXTest, TempoSyncDrivesAJdelayAndFollowsTheHostTempo)
{
    // an eighth note of delay: 250 ms at 120 BPM, 500 ms at 60 BPM
    build({0, 1});
    mc->setBpm(120.0);
    // The sync node and the delay sit in one network, and the connection passes the computed time
    // in milliseconds on to DelayTime.
    ASSERT_TRUE(compile(*fx, {{0, "const var n = Engine.createDspNetwork(\"net\");\n"
                                  "const var t = n.createAndAdd(\"control.tempo_sync\", \"t\", \"net\");\n"
                                  "const var d = n.createAndAdd(\"jdsp.jdelay\", \"d\", \"net\");\n"
                                  "t.getParameter(\"Tempo\").setValueAsync(8);\n"
                                  "t.getParameter(\"Enabled\").setValueAsync(1);\n"
                                  "t.connectTo(d.getParameter(\"DelayTime\"), {});"}})
                    .wasOk());

    auto* network = fx->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    ASSERT_EQ(network->getErrorHandler().getNumErrors(), 0);
    auto* delayTime = network->getNodeWithId("d")->getParameterFromName("DelayTime");
    ASSERT_NE(delayTime, nullptr);

    // the samples from an impulse to its echo
    const auto echoDistance = [&]
    {
        // One second and a block is enough for the longest delay tested, 500 ms, and leaves the
        // rest of the run for the delay line to empty before the next case.
        const int length = static_cast<int>(GetParam()) + BlockSize;
        // Stays -1 if no echo is found, which then fails the distance check.
        int impulseAt = -1;

        for (int pos = 0; pos < length; pos += BlockSize)
        {
            juce::AudioBuffer<float> b(4, BlockSize);
            b.clear();

            if (pos == 0)
                b.setSample(0, 7, 1.0f);

            fx->processWholeBuffer(b);

            for (int i = 0; i < BlockSize; ++i)
            {
                // Skips the position of the impulse itself, so it can't be taken for its own echo.
                if (pos == 0 && i == 7)
                    continue;

                // Only the first sample above 0.5 counts. The impulse sits at sample 7, which is
                // taken off again: at 44100 Hz and 120 BPM the echo is expected near 11032, a
                // distance of 11025 samples or 250 ms.
                if (std::abs(b.getSample(0, i)) > 0.5f && impulseAt < 0)
                    impulseAt = pos + i - 7;
            }
        }

        return impulseAt;
    };

    struct Case
    {
        double bpm, ms;
    };

    // An eighth note lasts 30000 divided by the BPM in milliseconds, so 180 BPM gives about
    // 166.67. The tempo falls and then rises, which tests both directions.
    for (const auto& c : {Case{120.0, 250.0}, Case{60.0, 500.0}, Case{180.0, 500.0 / 3.0}})
    {
        SCOPED_TRACE(c.bpm);
        mc->setBpm(c.bpm);
        juce::AudioBuffer<float> silence(4, BlockSize);
        silence.clear();
        // One silent block runs after the tempo change and before the delay time is read, so a
        // change taken up during processing has arrived by then.
        fx->processWholeBuffer(silence);

        EXPECT_NEAR(delayTime->getDynamicParameter()->getDisplayValue(), c.ms, 1e-4);
        EXPECT_NEAR(echoDistance(), c.ms * 0.001 * GetParam(), 1.0);
    }
}

// Runs each parameterized test once for each of the two rates.
INSTANTIATE_TEST_SUITE_P(SampleRates, ScriptFXTest, ::testing::Values(44100.0, 48000.0));

//==============================================================================
TEST_F(ScriptEffectTest, ScriptFXIdentityAndAttributes)
{
    auto* fx = createEffect<JavascriptMasterEffect>("ScriptFX", "fx", &mc->getChain());
    ASSERT_NE(fx, nullptr);
    // The effect isn't added to a chain here, so the test has to delete it.
    std::unique_ptr<JavascriptMasterEffect> owner(fx);

    EXPECT_EQ(fx->getType().toString(), "ScriptFX");
    EXPECT_EQ(fx->getName(), "Script FX");
    EXPECT_EQ(fx->getDescription(), "A scriptable audio effect.");
    EXPECT_FALSE(fx->getIcon().isEmpty());
    EXPECT_EQ(fx->getMatrix().getChannelLimit(), 16);

    // The order of the names gives the callback indices that the compile calls in the other tests
    // use.
    const char* names[] = {"onInit", "prepareToPlay", "processBlock", "onControl"};
    const int params[] = {0, 2, 1, 2};
    ASSERT_EQ(fx->getNumSnippets(), 4);
    // The callbacks have indices 0 to 3, and an index on either side of that range gives null.
    EXPECT_EQ(fx->getSnippet(4), nullptr);
    EXPECT_EQ(fx->getSnippet(-1), nullptr);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(fx->getSnippet(i)->getCallbackName().toString(), names[i]);
        EXPECT_EQ(fx->getSnippet(i)->getParameterCount(), params[i]) << names[i];
    }

    EXPECT_EQ(fx->getOnControlCallbackIndex(), 3);

    juce::StringArray states;

    // Starts after the states that every processor has, so only those added for scripts are
    // listed. Each of the four callbacks has one, between the content and popup states.
    for (int i = Processor::numEditorStates; i < fx->getNumEditorStates(); ++i)
        states.add(fx->getEditorStateId(i).toString());

    EXPECT_EQ(states.joinIntoString(" "), "contentShown onInitOpen prepareToPlayOpen processBlockOpen onControlOpen "
                                          "externalPopupShown");

    // without a network the attributes are the content's, each defaulting to 1
    ASSERT_TRUE(compile(*fx, {{0, "const var k = Content.addKnob(\"Knob\", 0, 0);"}}).wasOk());
    EXPECT_EQ(fx->getNumParameters(), fx->getScriptParameterHandler().getNumParameters());
    EXPECT_EQ(fx->getParameterIndex("Knob"), 0);
    EXPECT_EQ(fx->getParameterId(0).toString(), "Knob");
    EXPECT_FLOAT_EQ(fx->getDefaultAttribute(0), 1.0f);
    EXPECT_FALSE(fx->hasTail());
    EXPECT_FALSE(fx->canSuspendOnSilence());
}

TEST_F(ScriptEffectTest, ScriptFXStateRestoresIntoAnEqualTree)
{
    auto* fx = createEffect<JavascriptMasterEffect>("ScriptFX", "fx", &mc->getChain());
    mc->getChain().getEffectChain()->getHandler()->add(fx, nullptr);
    // Gives the state something of each kind to carry: a control, a network with a node and the
    // text of two callbacks.
    ASSERT_TRUE(compile(*fx, {{0, "const var k = Content.addKnob(\"Knob\", 0, 0);\n"
                                  "const var n = Engine.createDspNetwork(\"net\");\n"
                                  "n.createAndAdd(\"test.gain\", \"g\", \"net\");"},
                              {2, "function processBlock(channels) { }"}})
                    .wasOk());
    fx->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);

    const auto saved = fx->saveToValueTree();
    EXPECT_TRUE(saved.getChildWithName("Networks").isValid());
    EXPECT_TRUE(saved.hasProperty("Script"));

    // Same type and id as the first effect, which lets the two trees be compared as they are.
    auto* copy = createEffect<JavascriptMasterEffect>("ScriptFX", "fx", &mc->getChain());
    mc->getChain().getEffectChain()->getHandler()->add(copy, nullptr);
    copy->loadFromValueTree(saved);

    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(saved)) << copy->saveToValueTree().toXmlString() << "\n"
                                                               << saved.toXmlString();
    // Nothing is compiled on the copy by the test, so its network and the node "g" have to come
    // from loading the state.
    ASSERT_NE(copy->getActiveNetwork(), nullptr);
    EXPECT_NE(copy->getActiveNetwork()->getNodeWithId("g"), nullptr);
}

} // namespace test
} // namespace runa
