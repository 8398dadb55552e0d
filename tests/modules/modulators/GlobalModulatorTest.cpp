// Global modulators elsewhere in the tree reading the sources of a global
// modulator container: connection texts, the values of each kind, the
// options, a source that goes and a connection restored before its
// container exists.

#include "frontend/LockHelpers.h"
#include "modules/core/Builder.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/modulators/GlobalEnvelopeModulator.h"
#include "modules/modulators/GlobalStaticTimeVariantModulator.h"
#include "modules/modulators/GlobalTimeVariantModulator.h"
#include "modules/modulators/GlobalVoiceStartModulator.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/VelocityModulator.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "modules/synth/SineSynth.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>

namespace runa
{
namespace test
{
namespace
{

// Block length shared by prepareToPlay, the buffers and the expectations in this file. A ramp that
// starts at 0.2 and rises by 0.001 per sample stands at 0.3 at index 100 of such a block, which is
// where several checks look.
constexpr int BlockSize = 256;
constexpr int NumVoices = 8;

// Sets up a container "Globals" holding one source of three kinds (time variant, voice start,
// envelope) and, after it in the chain, a synth "Target". Tests hang global modulators into the
// target's gain chain and read the result straight from its output.
class GlobalModulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture never deletes what it creates with new. The modules go into handlers, and
        // the raw pointers kept here just reach them again later.
        container = new GlobalModulatorContainer(&mc, "Globals", NumVoices);
        mc.getChain().getHandler()->add(container, nullptr);

        auto& sources = *container->getGlobalModulatorChain()->getHandler();
        // Starts at 0.2 and climbs 0.001 per sample, so different positions in a block have
        // different expected values and a copy that is shifted or held constant shows up.
        lfo = new TestRampModulator(&mc, "LFO", Modulation::GlobalMode, 0.2f, 0.001f);
        sources.add(lfo, nullptr);
        velocity = new TestVoiceStartModulator(&mc, "Vel", NumVoices, Modulation::GlobalMode);
        // With this set, the checks expect the source to yield velocity / 127 for a note, for
        // example 100 / 127 = 0.787 for velocity 100.
        velocity->useVelocity = true;
        sources.add(velocity, nullptr);
        envelope = new TestEnvelope(&mc, "Env", NumVoices, Modulation::GlobalMode, 0.5f);
        sources.add(envelope, nullptr);

        target = new TestSynth(&mc, "Target", NumVoices);
        mc.getChain().getHandler()->add(target, nullptr);
        // With unity gain the output samples can be compared directly with modulation values, such
        // as 0.2 at sample 0.
        target->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
    }

    // Puts the modulator into the target's gain chain and then connects it. It uses EXPECT because
    // a fatal gtest assertion can't be used in a function that returns a value, so a failed
    // connection is reported and the test runs on.
    template <typename T>
    T* addToTarget(T* m, const juce::String& connection)
    {
        target->getGainChain()->getHandler()->add(m, nullptr);
        EXPECT_TRUE(m->connectToGlobalModulator(connection)) << connection;
        return m;
    }

    /** Prepares and renders past the intensity ramps of a fresh prepare. */
    void prepare()
    {
        mc.prepareToPlay(48000.0, BlockSize);

        // Twelve blocks of 256 samples are 3072 samples, or 64 ms at 48 kHz. Their output is
        // thrown away, and no note is sent, so a test still has to start its own.
        for (int i = 0; i < 12; ++i)
            render();
    }

    /** One host block: the container first, then the target. */
    juce::AudioBuffer<float> render(std::initializer_list<RunaEvent> events = {})
    {
        // Both renders get this same buffer, so a note reaches the container's sources and the
        // target's voices within one block.
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        juce::AudioBuffer<float> scratch(2, BlockSize), out(2, BlockSize);
        scratch.clear();
        out.clear();
        // The container has to come first: its sources must have computed this block's values
        // before the target's modulators read them. In the other order the target would see the
        // values of the block before.
        container->renderBlock(scratch, b);
        target->renderBlock(out, b);
        mc.advanceUptime(BlockSize, 48000.0);
        return out;
    }

    static RunaEvent note(int number, int velocityValue = 100) { return makeNote(true, number, 1, 0, velocityValue); }

    // Declared before the pointers and outliving the test bodies' locals, so modulators that a
    // test puts on the stack with &mc are destroyed while the controller still exists.
    MasterChainController mc{NumVoices};
    GlobalModulatorContainer* container = nullptr;
    TestRampModulator* lfo = nullptr;
    TestVoiceStartModulator* velocity = nullptr;
    TestEnvelope* envelope = nullptr;
    TestSynth* target = nullptr;
};

// The rows run in order on one modulator, so the saved text of a row depends on the rows before
// it. "Nowhere:Vel" fails while nothing is connected, whereas "Nowhere:LFO" later returns true
// because the connection to "Globals:Vel" is still there.
TEST_F(GlobalModulatorTest, ConnectionTextsResolveToAContainerAndASource)
{
    // Lives on the stack and is in no chain; connecting needs just the controller, through which
    // the container is found.
    GlobalVoiceStartModulator m(&mc, "G", NumVoices, Modulation::GainMode);

    const struct
    {
        const char* text;
        // Expected return value. Empty text counts as success although it leaves nothing
        // connected, so true doesn't prove that a source is attached.
        bool connects;
        // Text expected in the saved state after the call; an empty one means that no connection
        // is held.
        const char* saved;
    } cases[] = {
        {"", true, ""},
        {"Globals", false, ""},
        {"Globals:Missing", false, ""},
        {"Nowhere:Vel", false, ""},
        {"Globals:Vel", true, "Globals:Vel"},
        // no container of that id: the connection stays
        {"Nowhere:LFO", true, "Globals:Vel"},
        {"Globals:LFO", true, "Globals:LFO"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(m.connectToGlobalModulator(c.text), c.connects) << c.text;
        EXPECT_EQ(m.saveToValueTree().getProperty("Connection").toString(), c.saved) << c.text;
    }

    // The modulator is connected to the LFO from the last row. The saved text has to follow the
    // rename, so it must come from the source's current id and not from the string passed in when
    // connecting.
    lfo->setId("Renamed");
    EXPECT_EQ(m.saveToValueTree().getProperty("Connection").toString(), "Globals:Renamed");

    m.disconnect();
    EXPECT_EQ(m.getConnectedContainer(), nullptr);
    EXPECT_EQ(m.getConnectionText(), "");
}

// The value 0.3 lies between the switching points of the types: voice start and time variant
// already turn the table on, static time variant and envelope don't. Inverted stays off at 0.3 for
// all four.
TEST_F(GlobalModulatorTest, AttributesFollowTheThresholdsOfEachType)
{
    GlobalVoiceStartModulator vs(&mc, "A", NumVoices, Modulation::GainMode);
    GlobalTimeVariantModulator tv(&mc, "B", Modulation::GainMode);
    GlobalStaticTimeVariantModulator stv(&mc, "C", NumVoices, Modulation::GainMode);
    GlobalEnvelopeModulator env(&mc, "D", NumVoices, Modulation::GainMode);

    const struct
    {
        Processor* module;
        // What UseTable reads back after being set to 0.3: 1 where the type's threshold is below
        // that value, 0 where it is above.
        float useTableAtPointThree;
        int kind;
    } cases[] = {{&vs, 1.0f, 0}, {&tv, 1.0f, 1}, {&stv, 0.0f, 2}, {&env, 0.0f, 3}};

    for (const auto& c : cases)
    {
        // Names the module type in a failure message, since the same assertions run for four
        // modules.
        SCOPED_TRACE(c.module->getType().toString());
        c.module->setAttribute(GlobalModulator::UseTable, 0.3f, dispatch::DispatchType::dontSendNotification);
        c.module->setAttribute(GlobalModulator::Inverted, 0.3f, dispatch::DispatchType::dontSendNotification);
        EXPECT_EQ(c.module->getAttribute(GlobalModulator::UseTable), c.useTableAtPointThree);
        EXPECT_EQ(c.module->getAttribute(GlobalModulator::Inverted), 0.0f);
        // Index 2 is one past the two parameters checked here and reads as -1 rather than as a
        // switch state.
        EXPECT_EQ(c.module->getAttribute(2), -1.0f);
        EXPECT_EQ(c.module->getParameterId(0).toString(), "UseTable");
        EXPECT_EQ(c.module->getParameterId(1).toString(), "Inverted");
        EXPECT_EQ(dynamic_cast<GlobalModulator*>(c.module)->getModulatorType(), c.kind);
    }
}

// Walks one modulator through its cases in sequence: unconnected, a played note, a note not
// played, a number out of range, and a source of the wrong kind. The inversion is on for most of
// them to tell a value of 1 that was processed from one that bypassed the options.
TEST_F(GlobalModulatorTest, VoiceStartReadsTheSourceValueOfTheNote)
{
    auto* m = new GlobalVoiceStartModulator(&mc, "G", NumVoices, Modulation::GainMode);
    target->getGainChain()->getHandler()->add(m, nullptr);
    prepare();
    // The source has to see the note first, because the later calls look up what the container
    // stored for that note number instead of computing it from the event passed in.
    render({note(60, 100)});

    // unconnected: 1 whatever the options
    m->setAttribute(GlobalModulator::Inverted, 1.0f, dispatch::DispatchType::dontSendNotification);
    // Inverted is on, yet the result is 1 and not 0: without a connection the method returns
    // before applying the options.
    EXPECT_FLOAT_EQ(m->calculateVoiceStartValue(note(60)), 1.0f);

    ASSERT_TRUE(m->connectToGlobalModulator("Globals:Vel"));
    // Note 60 was played with velocity 100, so the stored 0.787 inverts to 0.213. Note 61 was
    // never played and holds 0, which inverts to 1. Number 130 is beyond the 128 MIDI notes; it
    // counts as 1 and inverts to 0.
    EXPECT_NEAR(m->calculateVoiceStartValue(note(60)), 1.0f - 100.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(m->calculateVoiceStartValue(note(61)), 1.0f, 1e-6f);
    EXPECT_NEAR(m->calculateVoiceStartValue(note(130)), 0.0f, 1e-6f);

    m->setAttribute(GlobalModulator::Inverted, 0.0f, dispatch::DispatchType::dontSendNotification);
    EXPECT_NEAR(m->calculateVoiceStartValue(note(60)), 100.0f / 127.0f, 1e-6f);

    // a source of another kind has no entry: the options apply to 1
    m->setAttribute(GlobalModulator::Inverted, 1.0f, dispatch::DispatchType::dontSendNotification);
    ASSERT_TRUE(m->connectToGlobalModulator("Globals:LFO"));
    EXPECT_FLOAT_EQ(m->calculateVoiceStartValue(note(60)), 0.0f);
}

// Covers the modulator that samples a time-variant source once at voice start. It is called
// directly and sits in no chain, so no note has to be rendered.
TEST_F(GlobalModulatorTest, StaticTimeVariantTakesTheSourcesLastValue)
{
    GlobalStaticTimeVariantModulator m(&mc, "S", NumVoices, Modulation::GainMode);
    EXPECT_FLOAT_EQ(m.calculateVoiceStartValue(note(60)), 1.0f);

    // The LFO must have rendered before its last value means anything.
    prepare();
    ASSERT_TRUE(m.connectToGlobalModulator("Globals:LFO"));
    EXPECT_FLOAT_EQ(m.calculateVoiceStartValue(note(60)), lfo->getLastValue());
    // The ramp climbs within a block, but the value handed out is the 0.2 it starts with, not the
    // 0.455 reached at sample 255.
    EXPECT_FLOAT_EQ(m.calculateVoiceStartValue(note(60)), 0.2f);
}

// The same held note runs through all renders, while the source is read plainly, inverted,
// bypassed and finally removed. Inverted is never switched back, and the last two results depend
// on that.
TEST_F(GlobalModulatorTest, TimeVariantCopiesTheSourceUntilItGoes)
{
    auto* m = addToTarget(new GlobalTimeVariantModulator(&mc, "GTV", Modulation::GainMode), "Globals:LFO");
    prepare();

    // Without a sounding voice the target would be silent; later blocks send no note-off, so this
    // voice carries on.
    auto out = render({note(60)});
    EXPECT_NEAR(out.getSample(0, 0), 0.2f, 1e-5f);
    EXPECT_NEAR(out.getSample(0, 100), 0.3f, 1e-5f);

    m->setAttribute(GlobalModulator::Inverted, 1.0f, dispatch::DispatchType::dontSendNotification);
    out = render();
    // Sample 100 of the ramp is 0.3, so the inverted value is 0.7.
    EXPECT_NEAR(out.getSample(0, 100), 0.7f, 1e-5f);

    // A bypassed source stays connected and reads as 1, which the inversion turns into 0.
    lfo->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    out = render();
    EXPECT_NEAR(out.getSample(0, 100), 0.0f, 1e-5f);

    // Once the source has gone, the modulator gives 1 even though Inverted is still on, as for one
    // that was never connected. The fixture's pointer is cleared because it must not be used after
    // the removal.
    container->getGlobalModulatorChain()->getHandler()->remove(lfo);
    lfo = nullptr;
    out = render();
    EXPECT_FLOAT_EQ(out.getSample(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(out.getSample(1, BlockSize - 1), 1.0f);
}

// While connected, the modulator's playing state is that of the source's voice. Once disconnected,
// it keeps a gate of its own per voice, opened by startVoice and closed by stopVoice.
TEST_F(GlobalModulatorTest, EnvelopeFollowsTheSourceVoiceAndGatesWhenUnconnected)
{
    auto* m = addToTarget(new GlobalEnvelopeModulator(&mc, "GE", NumVoices, Modulation::GainMode), "Globals:Env");
    prepare();

    auto out = render({note(60)});
    EXPECT_NEAR(out.getSample(0, 10), 0.5f, 1e-5f);
    EXPECT_TRUE(m->isPlaying(0));

    // The source is stopped, not the modulator under test, which must still report that the voice
    // has ended.
    envelope->stopVoice(0);
    EXPECT_FALSE(m->isPlaying(0));

    m->disconnect();
    m->startVoice(3);
    EXPECT_TRUE(m->isPlaying(3));
    m->stopVoice(3);
    EXPECT_FALSE(m->isPlaying(3));
    // A voice index far beyond the eight voices must give false rather than read past the
    // per-voice state.
    EXPECT_FALSE(m->isPlaying(300));
}

// With four unison voices per note, group voices 0 to 3 belong to the first note, 4 to 7 to the
// second and 8 to 11 to the third. The container has one voice per note, so the voice index has to
// be divided: 9 / 4 = 2.
TEST_F(GlobalModulatorTest, UnisonVoicesOfAGroupShareTheirNotesChannel)
{
    auto* group = new ModulatorSynthGroup(&mc, "Group", 16);
    mc.getChain().getHandler()->add(group, nullptr);
    auto* child = new TestSynth(&mc, "Child", 16);
    group->getHandler()->add(child, nullptr);
    group->setAttribute(ModulatorSynthGroup::UnisonoVoiceAmount, 4.0f, dispatch::DispatchType::dontSendNotification);

    auto* m = new GlobalEnvelopeModulator(&mc, "GE", 16, Modulation::GainMode);
    child->getGainChain()->getHandler()->add(m, nullptr);
    ASSERT_TRUE(m->connectToGlobalModulator("Globals:Env"));

    // Gives source voices 0, 1 and 2 the values 0.1, 0.2 and 0.3, so the result tells which of
    // them was read.
    for (int v = 0; v < 3; ++v)
        envelope->setVoiceValue(v, 0.1f * static_cast<float>(v + 1));

    prepare();
    // Three notes are needed so that source voice 2 is active and has values in the container for
    // this block.
    render({note(60), note(62), note(64)});

    // The destination starts at 1, so a result of 0.3 is the plain source value even if render
    // multiplies into the buffer.
    std::vector<float> destination(BlockSize, 1.0f), scratch(BlockSize, 0.0f);
    m->render(9, destination.data(), scratch.data(), 0, BlockSize);

    // voice 9 of four unison voices per note reads channel 2
    EXPECT_NEAR(destination[0], 0.3f, 1e-5f);
}

// Loading a state whose container can't be found keeps the text as pending instead of dropping it,
// and prepareToPlay tries it again.
TEST_F(GlobalModulatorTest, ARestoredConnectionWaitsForItsContainer)
{
    GlobalVoiceStartModulator source(&mc, "G", NumVoices, Modulation::GainMode);
    source.setAttribute(GlobalModulator::UseTable, 1.0f, dispatch::DispatchType::dontSendNotification);
    ASSERT_TRUE(source.connectToGlobalModulator("Globals:Vel"));
    auto state = source.saveToValueTree();
    EXPECT_TRUE(static_cast<bool>(state.getProperty("UseTable")));
    // Redirects the saved state to a container id that nobody has yet, while the source name stays
    // valid.
    state.setProperty("Connection", "Later:Vel", nullptr);

    GlobalVoiceStartModulator restored(&mc, "R", NumVoices, Modulation::GainMode);
    restored.loadFromValueTree(state);
    EXPECT_TRUE(restored.isUsingTable());
    EXPECT_EQ(restored.getPendingConnection(), "Later:Vel");
    // While a connection is pending, the saved text is empty, so a state saved before the retry
    // loses the connection.
    EXPECT_EQ(restored.saveToValueTree().getProperty("Connection").toString(), "");

    // The rename makes the pending text resolvable, but nothing connects until the next
    // prepareToPlay.
    container->setId("Later");
    restored.prepareToPlay(48000.0, BlockSize);
    EXPECT_EQ(restored.getPendingConnection(), "");
    EXPECT_EQ(restored.getConnectionText(), "Later:Vel");
}

// Saves a chain in which the reader's synth precedes the container and restores it into a second
// controller. Loading the chain directly leaves the reader pending; an explicit retry over the
// finished tree connects it.
TEST(GlobalModulatorRestore, ATreeRestoredWholeConnectsModulatorsBeforeTheirContainer)
{
    MasterChainController mc(NumVoices);
    auto& chain = mc.getChain();
    auto* target = new ModulatorSynthChain(&mc, "Target", NumVoices);
    chain.getHandler()->add(target, nullptr);
    auto* container = new GlobalModulatorContainer(&mc, "Globals", NumVoices);
    chain.getHandler()->add(container, nullptr);
    container->getGlobalModulatorChain()->getHandler()->add(
        new VelocityModulator(&mc, "Vel", NumVoices, Modulation::GlobalMode), nullptr);
    auto* g = new GlobalVoiceStartModulator(&mc, "G", NumVoices, Modulation::GainMode);
    target->getGainChain()->getHandler()->add(g, nullptr);
    ASSERT_TRUE(g->connectToGlobalModulator("Globals:Vel"));
    const auto state = chain.saveToValueTree();

    MasterChainController other(NumVoices);
    other.getChain().loadFromValueTree(state);
    // The lookup returns a Processor, so the cast crosses over to the GlobalModulator side. Null
    // means either that the id was not found or that it belongs to another kind of module.
    auto* restored = dynamic_cast<GlobalModulator*>(ProcessorHelpers::findProcessorById(&other.getChain(), "G"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getPendingConnection(), "Globals:Vel");

    // Has to run after the whole tree is loaded, and starts at the root so that readers anywhere
    // below are reached.
    GlobalModulator::retryPendingConnections(&other.getChain());
    EXPECT_EQ(restored->getPendingConnection(), "");
    EXPECT_EQ(restored->getConnectionText(), "Globals:Vel");
}

TEST_F(GlobalModulatorTest, ReadingThroughGlobalModulatorsAllocatesNothing)
{
    addToTarget(new GlobalTimeVariantModulator(&mc, "GTV", Modulation::GainMode), "Globals:LFO");
    addToTarget(new GlobalEnvelopeModulator(&mc, "GE", NumVoices, Modulation::GainMode), "Globals:Env");
    addToTarget(new GlobalVoiceStartModulator(&mc, "GV", NumVoices, Modulation::GainMode), "Globals:Vel");
    prepare();

    // Both buffers are filled before counting starts, so building events doesn't count. Even
    // blocks start the note and odd ones release it, which brings voice starts and stops into the
    // measured 64 blocks.
    RunaEventBuffer events[2];
    events[0].addEvent(makeNote(true, 60, 1, 10));
    events[1].addEvent(makeNote(false, 60, 1, 20));
    juce::AudioBuffer<float> scratch(2, BlockSize), out(2, BlockSize);
    // Starts at -1 so that a count that was never taken can't pass as 0.
    long numAllocations = -1;

    {
        // The scope holds just the rendering; the count is read inside it and checked outside, so
        // gtest's own allocations stay out of the measurement.
        const ScopedAllocationCounter counter;

        for (int i = 0; i < 64; ++i)
        {
            container->renderBlock(scratch, events[i % 2]);
            target->renderBlock(out, events[i % 2]);
        }

        numAllocations = counter.getNumAllocations();
    }

    EXPECT_EQ(numAllocations, 0);
}

//==============================================================================
// A tree as a preset builds it: "Container1" runs "LFO1"; the sine generators
// "Early" (before the container) and "Late" (after it) read it through a
// global time-variant modulator in their gain chains; "Plain" reads nothing.
class GlobalLfoScenarioTest : public ::testing::Test
{
protected:
    static constexpr double Rate = 44100.0;

    static SineSynth* addSine(MainController& mc, ModulatorSynthChain& chain, const juce::String& id, bool withGlobal)
    {
        raw::Builder builder(&mc);
        auto* s = dynamic_cast<SineSynth*>(builder.create(&chain, SineSynth::getClassType()));
        s->setId(id);
        // All the sines get the same gain and note, so the output of one divided by that of
        // "Plain" leaves just the factor of its global modulator.
        s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);

        if (withGlobal)
        {
            auto* g = builder.create(s, GlobalTimeVariantModulator::getClassType(), ModulatorSynth::GainChain);
            g->setId(id + "Global");
            // Connects at once, so "LFO1" must already exist when withGlobal is true. That is why
            // build() adds "Early" without its reader.
            EXPECT_TRUE(dynamic_cast<GlobalModulator*>(g)->connectToGlobalModulator("Container1:LFO1"));
        }

        return s;
    }

    // The order of creation is the tree order that the tests rely on: "Early", the container,
    // "Late", "Plain".
    void build()
    {
        raw::Builder builder(&mc);
        early = addSine(mc, mc.getChain(), "Early", false);
        container = dynamic_cast<GlobalModulatorContainer*>(
            builder.create(&mc.getChain(), GlobalModulatorContainer::getClassType()));
        container->setId("Container1");
        lfo = dynamic_cast<LfoModulator*>(
            builder.create(container, LfoModulator::getClassType(), ModulatorSynth::GainChain));
        lfo->setId("LFO1");
        // At 44.1 kHz a 20 Hz cycle takes 2205 samples, so one block covers about 0.12 of it and
        // neighbouring blocks differ clearly.
        lfo->setAttribute(LfoModulator::Frequency, 20.0f, dispatch::DispatchType::dontSendNotification);

        // the early generator's modulator is added once its source exists
        raw::Builder(&mc)
            .create(early, GlobalTimeVariantModulator::getClassType(), ModulatorSynth::GainChain)
            ->setId("EarlyGlobal");
        ASSERT_TRUE(findGlobal(mc, "EarlyGlobal")->connectToGlobalModulator("Container1:LFO1"));

        late = addSine(mc, mc.getChain(), "Late", true);
        plain = addSine(mc, mc.getChain(), "Plain", false);
    }

    static GlobalModulator* findGlobal(MainController& mc, const juce::String& id)
    {
        return dynamic_cast<GlobalModulator*>(ProcessorHelpers::findProcessorById(mc.getMainSynthChain(), id));
    }

    /** One host block in tree order: the early generator, the container,
        then the late and the plain generator. */
    void renderBlock(bool withNote = false)
    {
        RunaEventBuffer events;

        if (withNote)
            events.addEvent(makeNote(true, 69, 1, 0, 127));

        for (auto* b : {&earlyOut, &scratch, &lateOut, &plainOut})
        {
            b->setSize(2, BlockSize);
            b->clear();
        }

        // Held for the whole block, so the four renders and the clock advance run under one audio
        // lock.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
        // "Early" renders before the container refreshes its values and so uses those of the
        // previous block; "Late" uses the new ones. Swapping these calls would break the scenario
        // test.
        early->renderBlock(earlyOut, events);
        container->renderBlock(scratch, events);
        late->renderBlock(lateOut, events);
        plain->renderBlock(plainOut, events);
        mc.advanceUptime(BlockSize, Rate);
    }

    /** The container's values of this block for LFO1; empty without them. */
    std::vector<float> lfoValues() const
    {
        const float* v = container->getModulationValues(lfo, 0);
        // Returns a copy, because a test compares these values after the next block has been
        // rendered into the container.
        return v != nullptr ? std::vector<float>(v, v + BlockSize) : std::vector<float>();
    }

    /** out = plain x factor[i] wherever the plain generator is not near 0. */
    void expectScaled(const juce::AudioBuffer<float>& out, const std::vector<float>& factor, const char* what) const
    {
        // A missing source gives an empty vector, which fails here before it is indexed. The fatal
        // assertion leaves just this helper, not the calling test.
        ASSERT_EQ(static_cast<int>(factor.size()), BlockSize) << what;
        int numCompared = 0;

        for (int i = 0; i < BlockSize; ++i)
        {
            const float p = plainOut.getSample(0, i);

            // Near the sine's zero crossings the quotient would magnify rounding errors, so these
            // samples are skipped.
            if (std::abs(p) < 1e-3f)
                continue;

            ASSERT_NEAR(out.getSample(0, i) / p, factor[static_cast<size_t>(i)], 1e-4f) << what << " at " << i;
            ++numCompared;
        }

        // Guards against a silent plain generator: all samples would be skipped and the loop would
        // pass without comparing anything.
        EXPECT_GT(numCompared, BlockSize / 2) << what;
    }

    void start()
    {
        mc.prepareToPlay(Rate, BlockSize);
        // The note starts in the first block and is held; twelve further blocks then run past the
        // ramps at the start.
        renderBlock(true);

        for (int i = 0; i < 12; ++i)
            renderBlock();
    }

    MasterChainController mc{NumVoices};
    SineSynth *early = nullptr, *late = nullptr, *plain = nullptr;
    GlobalModulatorContainer* container = nullptr;
    LfoModulator* lfo = nullptr;
    juce::AudioBuffer<float> earlyOut, scratch, lateOut, plainOut;
};

TEST_F(GlobalLfoScenarioTest, ReadersAfterTheContainerGetThisBlockBeforeItThePreviousAndOneWithoutTheSource)
{
    build();
    start();

    auto previous = lfoValues();

    for (int b = 0; b < 4; ++b)
    {
        renderBlock();
        const auto current = lfoValues();
        // If two blocks had equal values, a reader one block late would look the same as one on
        // time.
        ASSERT_NE(current, previous) << "the LFO moves from block to block";
        expectScaled(lateOut, current, "after the container");
        expectScaled(earlyOut, previous, "before the container");
        previous = current;
    }

    container->getGlobalModulatorChain()->getHandler()->remove(lfo);
    lfo = nullptr;
    renderBlock();

    for (int i = 0; i < BlockSize; ++i)
    {
        // Exact equality is intended: with the source gone the factor is 1 from the very next
        // block, and "Early" must not replay the last block's values either.
        ASSERT_EQ(lateOut.getSample(0, i), plainOut.getSample(0, i)) << i;
        ASSERT_EQ(earlyOut.getSample(0, i), plainOut.getSample(0, i)) << i;
    }
}

TEST_F(GlobalLfoScenarioTest, APresetWithTheReaderBeforeItsContainerConnectsOnceBuilt)
{
    build();

    // "Early" and its reader come before the container in the saved tree
    const auto tree = mc.getChain().saveToValueTree();

    MasterChainController restored(NumVoices);
    // Unlike loading the chain alone, loading a preset through the controller also settles pending
    // connections, so no explicit retry follows.
    restored.loadPresetFromValueTree(tree);

    for (const char* id : {"EarlyGlobal", "LateGlobal"})
    {
        auto* g = findGlobal(restored, id);
        ASSERT_NE(g, nullptr) << id;
        EXPECT_EQ(g->getPendingConnection(), "") << id;
        EXPECT_EQ(g->getConnectionText(), "Container1:LFO1") << id;
    }
}

} // namespace
} // namespace test
} // namespace runa
