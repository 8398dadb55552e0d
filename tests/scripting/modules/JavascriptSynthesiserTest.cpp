/*
 * Plays notes through a scriptable synthesiser whose voices are rendered by a DSP network, and
 * checks the sound, the voice bookkeeping, the saved state and recompiling under load. Most tests
 * build a synth with a script, render blocks on the test's own thread and measure the output. The
 * voice stack holds a voice from its start until it ends, and a voice killer in the gain chain can
 * end it when the network reports a reset. The last two tests render on a second thread while the
 * message thread compiles or changes the gain chain.
 */
#include "scripting/modules/JavascriptSynthesiser.h"
#include "frontend/KillStateHandler.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "scripting/modules/WeavenetVoiceKiller.h"
#include "tests/AllocationCounting.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/InterpretedNode.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

class ScriptSynthTest : public ScriptEffectTest
{
protected:
    // Makes a ScriptSynth with eight voices through the factory and adds it to the main chain. A
    // result of another type is deleted here, since no chain has taken it over, and null is
    // returned. The new synth is neither prepared nor compiled yet, so a test can still change its
    // chains first.
    JavascriptSynthesiser* create(const juce::String& id)
    {
        ModulatorSynthChainFactoryType f(8, &mc->getChain());
        auto* p = f.createProcessor(f.getTypeIndex(juce::Identifier("ScriptSynth")), id);
        auto* s = dynamic_cast<JavascriptSynthesiser*>(p);

        if (s == nullptr)
            delete p;
        else
        {
            mc->getChain().getHandler()->add(s, nullptr);
            // a gate of value 1 from note-on to note-off keeps the voices alive
            s->getGainChain()->getHandler()->add(new TestEnvelope(mc.get(), "Gate", 8, Modulation::GainMode, 1.0f),
                                                 nullptr);
        }

        return s;
    }

    // Gain is set to 1 so that the module's default level does not enter the measured output.
    // Preparing comes before compiling, so that a network made in onInit already finds its sample
    // rate and block size.
    void build(const juce::String& onInit)
    {
        synth = create("Script Synth");
        ASSERT_NE(synth, nullptr);
        synth->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
        mc->prepareToPlay(44100.0, BlockSize);
        ASSERT_TRUE(compile(*synth, {{0, onInit}}).wasOk());
    }

    JavascriptSynthesiser* synth = nullptr;
};

/** An audio thread that steps the kill state and, unless the engine is
    suspended, renders a note-on or note-off of the synth per block. */
class VoiceRenderer
{
public:
    // The callback is copied into the thread, but the controller and the synth are held by
    // reference and have to outlive this object. Rendering starts at once, during construction.
    VoiceRenderer(MainController& mc, ModulatorSynth& s, std::function<void(ModulatorSynth&, int)> f)
        : thread(
              [this, &mc, &s, f]
              {
                  auto& ksh = mc.getKillStateHandler();

                  for (int i = 0; !stop.load(); ++i)
                  {
                      // The kill state is stepped on each turn, suspended or not. A compile waits
                      // for the audio thread to reach the suspended state, and without these steps
                      // it could not get there.
                      ksh.stepKillState();

                      if (ksh.getState() != MainController::KillStateHandler::State::Suspended)
                          f(s, i);

                      // Turns spent suspended are counted too, so the number tells that the thread
                      // is running, not how many blocks were rendered.
                      blocks.fetch_add(1);
                      juce::Thread::sleep(1);
                  }
              })
    {
    }

    // Stops the loop before joining, as the join would otherwise never return. A std::thread
    // destroyed while still joinable would end the program.
    ~VoiceRenderer()
    {
        stop.store(true);
        thread.join();
    }

    int getNumBlocks() const { return blocks.load(); }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // Declared last because members are initialised in order: the thread reads stop and blocks as
    // soon as it starts.
    std::thread thread;
};

// the recorder node writes 5 into every sample it processes
const juce::String recorderScript = "const var n = Engine.createDspNetwork(\"net\");\n"
                                    "n.createAndAdd(\"test.recorder\", \"r\", \"net\");";

} // namespace

TEST_F(ScriptSynthTest, IdentityChainsAndAttributes)
{
    build("var x = 1;");
    EXPECT_EQ(synth->getType().toString(), "ScriptSynth");
    EXPECT_EQ(synth->getName(), "Weavenet Synthesiser");
    EXPECT_EQ(synth->getDescription(), "A polyphonic scriptable synthesiser.");
    EXPECT_TRUE(synth->isPolyphonic());
    ASSERT_EQ(synth->getNumSnippets(), 2);
    EXPECT_EQ(synth->getSnippet(1)->getParameterCount(), 2) << "onControl(number, value)";

    ASSERT_EQ(synth->getNumChildren(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(synth->getChild(i), nullptr) << i;

    // The two extra chains keep fixed IDs that scripts and saved trees can refer to.
    for (int i : {JavascriptSynthesiser::Extra1Chain, JavascriptSynthesiser::Extra2Chain})
    {
        auto* c = synth->getChild(i);
        EXPECT_EQ(c->getId(), i == JavascriptSynthesiser::Extra1Chain ? "Extra1" : "Extra2");
        EXPECT_EQ(c->getColour(), juce::Colour(0xff888888u));
    }

    // the sound generator's own attributes come first
    EXPECT_EQ(synth->getNumParameters(), 4);
    EXPECT_EQ(synth->getParameterId(0).toString(), "Gain");
    EXPECT_EQ(synth->getParameterIndex("KillFadeTime"), 3);
    EXPECT_FLOAT_EQ(synth->getAttribute(ModulatorSynth::Gain), 1.0f);
}

TEST_F(ScriptSynthTest, CoreOscillatorAndGainRenderTheNoteAndTheReadersFindTheirSources)
{
    build("const var n = Engine.createDspNetwork(\"net\");\n"
          "n.createAndAdd(\"core.oscillator\", \"osc\", \"net\");\n"
          "n.createAndAdd(\"core.gain\", \"g\", \"net\");\n"
          "n.createAndAdd(\"core.extra_mod\", \"x\", \"net\");\n"
          "n.createAndAdd(\"core.pitch_mod\", \"p\", \"net\");");
    auto* network = synth->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    // Parameter 0 of the gain node is its level in decibels.
    network->getNodeWithId("g")->getParameterFromIndex(0)->getDynamicParameter()->call(-6.0);
    network->prepareToPlay(44100.0, BlockSize);

    auto& errors = network->getErrorHandler();
    EXPECT_EQ(errors.getNumErrors(), 0) << errors.getErrorMessageForNode(network->getNodeWithId("x"));

    // note 69: a 440 Hz sine at -6 dB
    render(*synth, {makeNote(true, 69, 1)}, 2);
    juce::AudioBuffer<float> out(2, BlockSize * 20);

    // The block with the note-on is rendered before this loop and left out, so the 20 collected
    // blocks hold a sounding note throughout.
    for (int b = 0; b < 20; ++b)
    {
        auto block = render(*synth, {}, 2);
        out.copyFrom(0, b * BlockSize, block, 0, 0, BlockSize);
    }

    int crossings = 0;

    // A sine changes sign twice per cycle, so one second at 440 Hz gives about 880 crossings, and
    // half of them per second is the frequency.
    for (int i = 1; i < out.getNumSamples(); ++i)
        crossings += (out.getSample(0, i - 1) < 0.0f) != (out.getSample(0, i) < 0.0f) ? 1 : 0;

    const auto seconds = out.getNumSamples() / 44100.0;
    EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 3.0);

    // the level after the fade-in, against the same note with the gain node at 0 dB
    const auto quiet = out.getMagnitude(0, BlockSize * 4, BlockSize * 16);
    // The note is still held, so the second measurement differs from the first only in the gain
    // node's level.
    network->getNodeWithId("g")->getParameterFromIndex(0)->getDynamicParameter()->call(0.0);

    for (int b = 0; b < 20; ++b)
    {
        auto block = render(*synth, {}, 2);
        out.copyFrom(0, b * BlockSize, block, 0, 0, BlockSize);
    }

    const auto loud = out.getMagnitude(0, BlockSize * 4, BlockSize * 16);
    // Guards the division below: two silent recordings would otherwise give a meaningless ratio.
    ASSERT_GT(loud, 0.1f);
    // -6 dB is a factor of 10^(-6/20), about 0.501.
    EXPECT_NEAR(quiet / loud, std::pow(10.0f, -6.0f / 20.0f), 0.01f);

    // without modulators, "Extra 1" and the pitch chain read their constant 1
    for (const char* id : {"x", "p"})
    {
        auto* reader = dynamic_cast<weavenet::InterpretedNodeBase*>(network->getNodeWithId(id));
        ASSERT_NE(reader, nullptr);
        reader->getOpaqueNode().reset();
        // Starting from 0 makes sure that the 1 was written by the node and not left over.
        double value = 0.0;
        EXPECT_TRUE(reader->getOpaqueNode().handleModulation(value)) << id;
        EXPECT_DOUBLE_EQ(value, 1.0) << id;
    }

    // there is no global modulator container in this tree
    network->createAndAdd("core.global_mod", "m", "net");
    network->prepareToPlay(44100.0, BlockSize);
    auto* m = network->getNodeWithId("m");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(errors.hasError(m, weavenet::Error::ContextError));
    EXPECT_TRUE(errors.getErrorMessageForNode(m).contains("You need a global modulator container in your signal path"));
}

TEST_F(ScriptSynthTest, ControlTempoSyncDrivesAParameterAndFollowsTheHostTempo)
{
    build("const var n = Engine.createDspNetwork(\"net\");\n"
          "n.createAndAdd(\"control.tempo_sync\", \"t\", \"net\");\n"
          "n.createAndAdd(\"core.gain\", \"g\", \"net\");");
    auto* network = synth->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    auto* t = network->getNodeWithId("t");
    auto* smoothing = network->getNodeWithId("g")->getParameterFromName("Smoothing");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(smoothing, nullptr);

    // The gain node's Smoothing serves as target because it is a time in milliseconds, which lets
    // the tempo node's output be read back directly.
    t->connectTo(juce::var(smoothing), juce::var());
    t->getParameterFromName("Tempo")->getDynamicParameter()->call(5.0); // 1/4
    t->getParameterFromName("Enabled")->getDynamicParameter()->call(1.0);
    mc->setBpm(120.0);
    network->prepareToPlay(44100.0, BlockSize);

    // Reads the target only after a block has been rendered, since a tempo change need not have
    // reached the parameter when setBpm returns.
    const auto smoothingAfterABlock = [&]
    {
        render(*synth, {makeNote(true, 60, 1)}, 2);
        return smoothing->getDynamicParameter()->getDisplayValue();
    };

    // A quarter lasts 60000 / BPM milliseconds: 60000 / 120 = 500 here, and 60000 / 60 = 1000
    // after the change.
    EXPECT_NEAR(smoothingAfterABlock(), 500.0, 0.01) << "a quarter at 120 BPM, unscaled";
    mc->setBpm(60.0);
    EXPECT_NEAR(smoothingAfterABlock(), 1000.0, 0.01) << "the host's new tempo";
}

TEST_F(ScriptSynthTest, ControlCloneCableTunesEightClonedOscillatorsToTheHarmonicsOfTheNote)
{
    // eight clones of a sine, their "Frequency" on the linear 0..20000 Hz
    // range, so that the cable's normalised value n * f / 20000 is n * f Hz;
    // the cable's own count is set too, since a prepare sends it again, and
    // it is connected to each clone's oscillator
    build("const var n = Engine.createDspNetwork(\"net\");\n"
          "const var c = n.createAndAdd(\"container.clone\", \"c\", \"net\");\n"
          "const var cc = n.createAndAdd(\"control.clone_cable\", \"cc\", \"net\");\n"
          "for (i = 1; i <= 8; i++)\n"
          "{\n"
          "    var parent = i == 1 ? \"c_child\" : \"clone\" + i;\n"
          "    if (i > 1) n.createAndAdd(\"container.chain\", parent, \"c\");\n"
          "    n.createAndAdd(\"core.oscillator\", \"osc\" + i, parent);\n"
          "}\n"
          "c.getParameter(\"NumClones\").setValueAsync(8);\n"
          "cc.getParameter(\"NumClones\").setValueAsync(8);\n"
          "const var f = n.get(\"osc1\").getParameter(\"Frequency\");\n"
          "f.setRangeFromObject({\"MinValue\": 0.0, \"MaxValue\": 20000.0, \"SkewFactor\": 1.0, \"StepSize\": 0.0});\n"
          "cc.set(\"Mode\", \"Harmonics\");\n"
          "for (i = 1; i <= 8; i++)\n"
          "    cc.connectTo(n.get(\"osc\" + i).getParameter(\"Frequency\"), {});");

    auto* network = synth->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    network->prepareToPlay(44100.0, BlockSize);
    EXPECT_EQ(network->getErrorHandler().getNumErrors(), 0);

    // note 45: 110 Hz; each clone plays its harmonic
    constexpr int Order = 14, Length = 1 << Order;
    // 2^14 = 16384 samples at 44100 Hz give bins about 2.69 Hz wide, so 110 Hz falls near bin 41.
    juce::AudioBuffer<float> out(1, Length);
    render(*synth, {makeNote(true, 45, 1)}, 2);

    // Whole blocks are copied, so the block size has to divide the length, or the end of the
    // buffer would stay unfilled.
    for (int b = 0; b < Length / BlockSize; ++b)
        out.copyFrom(0, b * BlockSize, render(*synth, {}, 2), 0, 0, BlockSize);

    for (int i = 1; i <= 8; ++i)
    {
        auto* osc = network->getNodeWithId("osc" + juce::String(i));
        ASSERT_NE(osc, nullptr);
        // For note 45 the cable sends 110 * i / 20000, so the first clone gets 0.0055 and shows
        // 110 Hz, and the eighth gets 0.044 and shows 880 Hz.
        EXPECT_NEAR(osc->getParameterFromName("Frequency")->getDynamicParameter()->getDisplayValue(), 110.0 * i, 1e-6)
            << i;
    }

    // The transform works in place and needs room for twice its length, though only the first half
    // is filled with samples.
    std::vector<float> spectrum(2 * Length, 0.0f);
    std::copy(out.getReadPointer(0), out.getReadPointer(0) + Length, spectrum.begin());
    // The window has to be applied before the transform. It keeps each harmonic's energy close to
    // its own bin, and without it leakage would fill the gaps that are tested below.
    juce::dsp::WindowingFunction<float>(Length, juce::dsp::WindowingFunction<float>::hann)
        .multiplyWithWindowingTable(spectrum.data(), Length);
    juce::dsp::FFT(Order).performFrequencyOnlyForwardTransform(spectrum.data());

    // Returns the highest level within two bins of a frequency. For 110 Hz the centre is
    // round(40.87) = 41, so bins 39 to 43 are searched.
    const auto level = [&](double hz)
    {
        // the strongest bin near the frequency, against the window's spread
        const auto centre = static_cast<int>(std::round(hz * Length / 44100.0));
        float m = 0.0f;

        for (int k = centre - 2; k <= centre + 2; ++k)
            m = juce::jmax(m, spectrum[static_cast<size_t>(k)]);

        return juce::Decibels::gainToDecibels(m);
    };

    // The transform is not normalised, so the other levels are judged relative to this one. Being
    // above 0 dB only rules out silence.
    const auto fundamental = level(110.0);
    EXPECT_GT(fundamental, 0.0f);

    for (int h = 1; h <= 8; ++h)
    {
        EXPECT_NEAR(level(110.0 * h), fundamental, 1.5f)
            << "harmonic " << h << " (a bin apart: the window loses up to 1.42 dB)";
        // The midpoint after the first harmonic is 165 Hz, some 20 bins from either neighbour and
        // well outside the range that level searches.
        EXPECT_LT(level(110.0 * (h + 0.5)), fundamental - 40.0f) << "between harmonics " << h << " and " << h + 1;
    }

    // 990 Hz would stand out if a ninth clone were sounding.
    EXPECT_LT(level(110.0 * 9), fundamental - 40.0f) << "no ninth";
}

TEST_F(ScriptSynthTest, WithoutNetworkVoicesRenderSilence)
{
    build("var x = 1;");
    const auto out = render(*synth, {makeNote(true, 60, 1)}, 2);
    // The synth counts a playing voice while the voice stack below stays empty, because voices
    // enter the stack only for a network.
    EXPECT_EQ(synth->getNumActiveVoices(), 1);
    EXPECT_FLOAT_EQ(out.getMagnitude(0, BlockSize), 0.0f);
    EXPECT_EQ(synth->getVoiceStack().getNumActiveVoices(), 0);
}

TEST_F(ScriptSynthTest, NetworkRendersEachVoice)
{
    build(recorderScript);
    auto* network = synth->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->getCurrentSpecs().numChannels, synth->getMatrix().getNumSourceChannels());
    auto* recorder = dynamic_cast<weavenet::test::EventRecorderNode*>(network->getNodeWithId("r"));
    ASSERT_NE(recorder, nullptr);
    // Room for the log is made beforehand, as a growing log would count as an allocation in the
    // measured block below.
    recorder->log.reserve(256);

    // a voice renders from its start on
    auto out = render(*synth, {makeNote(true, 60, 1, 100)}, 2);
    // The note's timestamp of 100 becomes the voice's start offset, so sample 50 is still silent
    // and sample 300 sounds.
    EXPECT_EQ(synth->getLastStartOffset(), 100);
    EXPECT_EQ(synth->getVoiceStack().getNumActiveVoices(), 1);
    EXPECT_FLOAT_EQ(out.getSample(0, 50), 0.0f);
    // The level of one voice is measured instead of assumed to be the recorder's 5, so the test
    // does not depend on gains applied after the network.
    const float one = out.getSample(0, 300);
    EXPECT_GT(one, 0.0f);
    EXPECT_FLOAT_EQ(out.getSample(1, BlockSize - 1), one);

    // a second voice adds its own rendering, without allocation
    juce::AudioBuffer<float> block(2, BlockSize);
    block.clear();
    RunaEventBuffer events;
    events.addEvent(makeNote(true, 64, 2));
    {
        // Buffer and event are prepared outside this scope, so the counter sees only the lock and
        // the render call itself.
        ScopedAllocationCounter counter;
        // renderBlock is called directly here, so the test takes the audio lock itself.
        const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);
        synth->renderBlock(block, events);
        EXPECT_EQ(counter.getNumAllocations(), 0);
    }
    EXPECT_EQ(synth->getVoiceStack().getNumActiveVoices(), 2);
    // The recorder writes the same constant for both voices, so their sum is twice the level of
    // one.
    EXPECT_NEAR(block.getSample(0, 300), 2.0f * one, 1e-4f);
}

TEST_F(ScriptSynthTest, StartOffsetIsClampedToTheBlock)
{
    build(recorderScript);
    const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);

    // A timestamp past the block is cut to BlockSize, not BlockSize - 1: such a voice has no
    // samples left to render in this block. The entry of 700 tests this only while BlockSize is
    // smaller than 700.
    const std::pair<int, int> cases[] = {{700, BlockSize}, {100, 100}, {0, 0}};

    for (const auto& [timeStamp, expected] : cases)
    {
        synth->beforeVoiceStart(0, makeNote(true, 60, 1, timeStamp));
        EXPECT_EQ(synth->getLastStartOffset(), expected) << timeStamp;
    }
}

TEST_F(ScriptSynthTest, ModulationValueStaysInsideChainsAndBlock)
{
    build(recorderScript);
    // The start at sample 10 matters, because it is the lower limit that the first case below
    // expects for a negative sample.
    render(*synth, {makeNote(true, 60, 1, 10)}, 2);

    struct Case
    {
        int chain, sample, clampedChain, clampedSample;
    };

    // Each row gives a request and the position it must read like. Chain -7 becomes 0 and chain 99
    // becomes 3, the last one; sample -1 becomes the voice start at 10, and 1 << 20 becomes the
    // last sample of the block. Unlike a start offset, BlockSize itself is out of range here.
    const Case cases[] = {
        {2, -1, 2, 10},  {-7, 0, 0, 0},
        {99, 0, 3, 0},   {0, 1 << 20, 0, BlockSize - 1},
        {1, -500, 1, 0}, {3, BlockSize, 3, BlockSize - 1},
    };

    for (const auto& c : cases)
    {
        const float v = synth->getModulationValueForNode(c.chain, c.sample);
        EXPECT_TRUE(std::isfinite(v)) << c.chain << " " << c.sample;
        EXPECT_FLOAT_EQ(v, synth->getModulationValueForNode(c.clampedChain, c.clampedSample))
            << c.chain << " " << c.sample;
    }
}

TEST_F(ScriptSynthTest, StateRestoresIntoAnEqualTree)
{
    build(recorderScript);
    auto* copy = create("Copy");
    ASSERT_NE(copy, nullptr);

    // the module tree restores the gain chain; this restore leaves it alone
    for (auto* s : {synth, copy})
        s->getGainChain()->getHandler()->remove(s->getGainChain()->getChild(0));

    const auto saved = synth->saveToValueTree();
    copy->loadFromValueTree(saved);
    auto restored = copy->saveToValueTree();
    // The copy keeps its own ID, "Copy", when it loads the state. It is overwritten here so that
    // the comparison covers the rest of the tree.
    restored.setProperty("ID", saved["ID"], nullptr);
    EXPECT_TRUE(restored.isEquivalentTo(saved)) << restored.toXmlString() << saved.toXmlString();
    ASSERT_NE(copy->getActiveNetwork(), nullptr);
    EXPECT_NE(copy->getActiveNetwork()->getNodeWithId("r"), nullptr);
}

TEST_F(ScriptSynthTest, ReportedResetEndsTheVoiceThroughTheGainChainKiller)
{
    // build is not used because the killer has to be in the gain chain before the script is
    // compiled: the new network takes its voice resetter from there.
    synth = create("Script Synth");
    ASSERT_NE(synth, nullptr);
    EnvelopeModulatorFactoryType f(8, Modulation::GainMode, synth);
    auto* killer =
        dynamic_cast<WeavenetVoiceKiller*>(f.createProcessor(juce::Identifier("WeavenetVoiceKiller"), "Killer"));
    ASSERT_NE(killer, nullptr);
    synth->getGainChain()->getHandler()->add(killer, nullptr);
    // The gate envelope added by create comes first in the chain, so the search has to look past
    // it.
    EXPECT_EQ(JavascriptSynthesiser::findVoiceKiller(synth->getGainChain()), killer);

    mc->prepareToPlay(48000.0, BlockSize);
    ASSERT_TRUE(compile(*synth, {{0, recorderScript}}).wasOk());
    auto* resetter = synth->getActiveNetwork()->getOutermostPolyHandler()->getVoiceResetter();
    // With a killer present, the network reports finished voices to it.
    ASSERT_EQ(resetter, static_cast<kolt::Types::VoiceResetter*>(killer));

    render(*synth, {makeNote(true, 60, 1)}, 2);
    ASSERT_EQ(synth->getNumActiveVoices(), 1);
    render(*synth, {}, 2);
    // No note-off was sent, so the gate holds the voice. This makes sure that the voice does not
    // end by itself before the reset is reported.
    EXPECT_EQ(synth->getNumActiveVoices(), 1) << "nothing reported it finished";

    resetter->onVoiceReset(true, -1);
    // The reset only marks the voices; they end when the next block is rendered. The gate is still
    // at 1, so it is the killer that ends them.
    render(*synth, {}, 2);
    EXPECT_EQ(synth->getNumActiveVoices(), 0);
    EXPECT_EQ(synth->getVoiceStack().getNumActiveVoices(), 0);
}

TEST_F(ScriptSynthTest, RestoresWithItsNetworkFromAModuleTree)
{
    juce::MemoryBlock data;
    ASSERT_TRUE(juce::File(RUNA_MODULE_TREE_CORPUS_DIR).getChildFile("script_modules").loadFileAsData(data));
    const auto tree = juce::ValueTree::readFromData(data.getData(), data.getSize());
    ASSERT_TRUE(tree.isValid());

    // Replaces nothing that build made: this test neither creates nor compiles a synth itself, so
    // module, script and network all come from the stored tree.
    mc->getChain().loadFromValueTree(tree);
    ProcessorIterator<JavascriptSynthesiser> it(&mc->getChain());
    auto* restored = it.getNextProcessor();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getChild(JavascriptSynthesiser::Extra2Chain)->getId(), "Extra2");
    ASSERT_NE(restored->getActiveNetwork(), nullptr);
    EXPECT_TRUE(restored->getActiveNetwork()->isPolyphonic());
    // The network keeps the ID stored with the module, here "synth" instead of the "net" used by
    // the scripts above.
    EXPECT_EQ(restored->getActiveNetwork()->getValueTree()["ID"].toString(), "synth");
}

namespace
{

/** Compiles on the message thread as the editor does and runs the message
    loop until the result arrives; false when none came. */
bool compileWhileAudioRuns(JavascriptProcessor& p, const juce::String& onInit, juce::Result& result)
{
    // Snippet 0 is onInit, the callback that the other tests fill through compile.
    p.getSnippet(0)->replaceText(onInit);
    struct State
    {
        std::atomic<bool> done{false};
        juce::Result result = juce::Result::fail("no compile");
    };

    // Shared between this function and the callback, because a compile that finishes after the
    // timeout would otherwise write into a stack frame that is gone.
    auto state = std::make_shared<State>();

    p.compileScript(
        [state](const JavascriptProcessor::SnippetResult& r)
        {
            // The result is written before done is set, so a reader that sees done also sees the
            // complete result.
            state->result = r.r;
            state->done.store(true);
        });

    // Waits at most about 500 * 10 ms = 5 s. The dispatch loop has to run, since sleeping here
    // would block the message thread that the compile may need.
    for (int i = 0; i < 500 && !state->done.load(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

    result = state->result;
    return state->done.load();
}

} // namespace

TEST_F(ScriptSynthTest, CompilesWhileVoicesRender)
{
    build(recorderScript);
    // Even turns start a note and the following odd turn ends it with the same event ID: turns 0
    // and 1 play note 60 with ID 1, turns 2 and 3 play 61 with ID 2. After twelve notes the pitch
    // is back at 60 while the ID goes on with 13.
    auto playNotes = [this](ModulatorSynth& s, int i)
    { render(s, {makeNote(i % 2 == 0, 60 + (i / 2) % 12, i / 2 + 1)}, 2); };

    VoiceRenderer audio(*mc, *synth, playNotes);

    // Waits up to about a second for the audio thread to get going, so that the first compile
    // really meets a running renderer.
    for (int i = 0; i < 200 && audio.getNumBlocks() < 4; ++i)
        juce::Thread::sleep(5);

    ASSERT_GE(audio.getNumBlocks(), 4);

    for (int round = 0; round < 4; ++round)
    {
        juce::Result r = juce::Result::ok();
        // The round number makes each script differ from the one before and leaves a value that
        // can be read back.
        ASSERT_TRUE(compileWhileAudioRuns(*synth, recorderScript + "\nvar round = " + juce::String(round) + ";", r))
            << round;
        EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
    }

    // 3 is the number of the last round, so the engine in use is the one compiled last.
    EXPECT_EQ(eval(*synth, "round"), juce::var(3));
    ASSERT_NE(synth->getActiveNetwork(), nullptr);
}

TEST_F(ScriptSynthTest, VoiceKillerHandOverWhileVoicesRender)
{
    build(recorderScript);
    auto playNotes = [this](ModulatorSynth& s, int i)
    { render(s, {makeNote(i % 2 == 0, 60 + (i / 2) % 12, i / 2 + 1)}, 2); };

    // Declared outside the block below because it is compared with the network's resetter after
    // the renderer has stopped.
    WeavenetVoiceKiller* killer = nullptr;
    {
        VoiceRenderer audio(*mc, *synth, playNotes);

        EnvelopeModulatorFactoryType f(8, Modulation::GainMode, synth);
        killer =
            dynamic_cast<WeavenetVoiceKiller*>(f.createProcessor(juce::Identifier("WeavenetVoiceKiller"), "Killer"));
        ASSERT_NE(killer, nullptr);
        // Added while voices are being rendered, which is the hand-over under test.
        synth->getGainChain()->getHandler()->add(killer, nullptr);

        // Registration finishes through the message loop, so the loop is run in steps of 10 ms,
        // for at most about 3 s.
        for (int i = 0; i < 300 && !killer->isRegistered(); ++i)
            runMessageLoop(10);

        ASSERT_TRUE(killer->isRegistered());

        // a recompile hands the killer to the new network
        juce::Result r = juce::Result::ok();
        ASSERT_TRUE(compileWhileAudioRuns(*synth, recorderScript, r));
        EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();

        // Four more turns after the recompile let the thread go on with the new network and the
        // killer before it is stopped.
        const auto before = audio.getNumBlocks();

        for (int i = 0; i < 200 && audio.getNumBlocks() < before + 4; ++i)
            juce::Thread::sleep(5);
    }

    // The renderer's destructor has joined its thread by now, so the network can be inspected
    // without a race.
    ASSERT_NE(synth->getActiveNetwork(), nullptr);
    EXPECT_EQ(synth->getActiveNetwork()->getOutermostPolyHandler()->getVoiceResetter(),
              static_cast<kolt::Types::VoiceResetter*>(killer));
}

} // namespace test
} // namespace runa
