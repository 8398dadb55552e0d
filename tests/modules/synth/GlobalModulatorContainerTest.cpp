// The global modulator container: what it publishes from its sources, the
// readers' fall-backs, its voices' lifetime and its links to global cables.

#include "modules/synth/GlobalModulatorContainer.h"
#include "frontend/LockHelpers.h"
#include "modules/modulators/GlobalEnvelopeModulator.h"
#include "modules/modulators/GlobalTimeVariantModulator.h"
#include "modules/modulators/GlobalVoiceStartModulator.h"
#include "modules/modulators/VelocityModulator.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"
#include "weavenet/core/RunaModBase.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace test
{
namespace
{

using Cable = weavenet::routing::GlobalRoutingManager::Cable;

// Several expectations depend on this size: 255 is the last valid sample index, so 256 is the
// first one a lookup must refuse.
constexpr int BlockSize = 256;

// Fixture shared by the tests below. It puts one container named "Globals" into the master chain.
// The tests fill its modulator chain with sources, render blocks, and then read back what the
// container published for each source. The raw pointers kept here and returned by the add helpers
// are borrowed: whatever is handed to a handler is not deleted by the tests.
class GlobalModulatorContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container = new GlobalModulatorContainer(&mc, "Globals", 16);
        mc.getChain().getHandler()->add(container, nullptr);
    }

    ModulatorChain& sources() { return *container->getGlobalModulatorChain(); }

    // With the defaults, sample i of a block holds 0.25 + i * 0.001, so each position has its own
    // value and a wrong offset shows up in the comparison.
    TestRampModulator* addRamp(float start = 0.25f, float step = 0.001f)
    {
        auto* m = new TestRampModulator(&mc, "Ramp", Modulation::GlobalMode, start, step);
        sources().getHandler()->add(m, nullptr);
        return m;
    }

    TestVoiceStartModulator* addVelocity()
    {
        auto* m = new TestVoiceStartModulator(&mc, "Velocity", 16, Modulation::GlobalMode);
        // Makes the start value follow the note's velocity, so a test can predict it: velocity 100
        // gives 100 / 127.
        m->useVelocity = true;
        sources().getHandler()->add(m, nullptr);
        return m;
    }

    TestEnvelope* addEnvelope(float value = 0.5f)
    {
        auto* m = new TestEnvelope(&mc, "Envelope", 16, Modulation::GlobalMode, value);
        sources().getHandler()->add(m, nullptr);
        return m;
    }

    /** Prepares and renders past the intensity ramp of a fresh prepare. */
    void prepare()
    {
        mc.prepareToPlay(48000.0, BlockSize);

        // Twelve blocks of 256 samples are 3072 samples, or 64 ms at 48 kHz. Exact comparisons
        // with source values only hold after this run.
        for (int i = 0; i < 12; ++i)
            render();
    }

    // Renders the container alone, without the rest of the master chain, and moves the
    // controller's clock on by the same number of samples. The 48000 used here has to match the
    // rate given in prepare().
    juce::AudioBuffer<float> render(std::initializer_list<RunaEvent> events = {}, int numSamples = BlockSize)
    {
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        juce::AudioBuffer<float> out(2, numSamples);
        // A new JUCE buffer is not zeroed, so without this the silence checks would read arbitrary
        // memory.
        out.clear();
        container->renderBlock(out, b);
        mc.advanceUptime(numSamples, 48000.0);
        return out;
    }

    // The var holds a counted reference to the new cable. A test must keep the var in scope for as
    // long as it wants to read the cable's value.
    static juce::var makeCable(const juce::String& id) { return juce::var(new Cable(id)); }

    MasterChainController mc{16};
    GlobalModulatorContainer* container = nullptr;
};

TEST_F(GlobalModulatorContainerTest, SetsUpItsChainAsTheSourceOfGlobalModulation)
{
    auto& chain = sources();

    EXPECT_EQ(container->getType().toString(), "GlobalModulatorContainer");
    EXPECT_EQ(chain.getId(), "Global Modulators");
    EXPECT_EQ(chain.getMode(), Modulation::GlobalMode);
    EXPECT_EQ(chain.getColour(), juce::Colour(0xff88a3a8));
    // No reader is connected to the chain, so the converter has no value to format and answers
    // with this text whatever the input.
    EXPECT_EQ(chain.getTableValueConverter()(0.5f), "Not assigned");
    EXPECT_TRUE(container->isChainDisabled(ModulatorSynth::PitchChain));
    EXPECT_TRUE(container->isChainDisabled(ModulatorSynth::FxChain));
    EXPECT_FALSE(container->isChainDisabled(ModulatorSynth::GainChain));
    EXPECT_EQ(container->getNumVoices(), 16);
}

TEST_F(GlobalModulatorContainerTest, ConstrainersRefuseOnlyGlobalEnvelopesInsideModulators)
{
    NoGlobalsConstrainer all;
    NoGlobalEnvelopeConstrainer noEnvelopes;

    // The same type names go through both rules. "LFO" is the control: an ordinary modulator that
    // neither may refuse. NoGlobalsConstrainer accepts all four names, while the envelope rule
    // turns down just the first.
    const struct
    {
        const char* type;
        bool allowedByEnvelopeRule;
    } cases[] = {{"GlobalEnvelopeModulator", false},
                 {"GlobalTimeVariantModulator", true},
                 {"GlobalVoiceStartModulator", true},
                 {"LFO", true}};

    for (const auto& c : cases)
    {
        EXPECT_TRUE(all.allowType(c.type)) << c.type;
        EXPECT_EQ(noEnvelopes.allowType(c.type), c.allowedByEnvelopeRule) << c.type;
    }

    EXPECT_EQ(all.getDescription(), "No global modulators");
    // Both rules report the same text although they accept different types, so the description
    // cannot be used to tell them apart.
    EXPECT_EQ(noEnvelopes.getDescription(), "No global modulators");
}

TEST_F(GlobalModulatorContainerTest, WithoutSourcesRendersSilenceAndReadersFallBack)
{
    // This modulator is never added to the container's chain, so it stands for a source the
    // container has no entry for. As no handler takes it over, the unique_ptr below owns it.
    auto* stranger = new TestRampModulator(&mc, "Elsewhere", Modulation::GainMode);
    std::unique_ptr<TestRampModulator> owner(stranger);
    prepare();

    const auto out = render({makeNote(true, 60, 1, 0, 100)});

    EXPECT_EQ(out.getMagnitude(0, BlockSize), 0.0f);
    // The buffer lookups answer null for an unknown or null modulator, so a caller has to check
    // before reading. The per-note lookup returns a plain float and falls back to 1, which leaves
    // a multiplied gain unchanged.
    EXPECT_EQ(container->getModulationValues(stranger, 0), nullptr);
    EXPECT_EQ(container->getModulationValues(nullptr, 0), nullptr);
    EXPECT_EQ(container->getEnvelopeValues(stranger, 0, 0), nullptr);
    EXPECT_EQ(container->getConstantVoiceValue(stranger, 60), 1.0f);
}

TEST_F(GlobalModulatorContainerTest, PublishesEachKindOfSource)
{
    auto* ramp = addRamp(0.25f, 0.001f);
    auto* velocity = addVelocity();
    auto* envelope = addEnvelope(0.5f);
    // Gives the envelope a slope of its own, different from the ramp's, so the two published
    // buffers cannot be mistaken for each other.
    envelope->step = 0.0005f;
    prepare();

    const auto out = render({makeNote(true, 60, 1, 0, 100)});
    EXPECT_EQ(out.getMagnitude(0, BlockSize), 0.0f);

    const float* tv = container->getModulationValues(ramp, 0);
    ASSERT_NE(tv, nullptr);
    // The ramp starts again at its start value in each block: thirteen blocks have run by now and
    // sample 0 is still 0.25. Sample 100 is 0.25 + 100 * 0.001 = 0.35.
    EXPECT_FLOAT_EQ(tv[0], 0.25f);
    EXPECT_FLOAT_EQ(tv[100], 0.35f);
    // The second argument is a start sample. The returned pointer is already moved on by it, so
    // its first value is sample 10 of the block, 0.25 + 0.01 = 0.26.
    EXPECT_FLOAT_EQ(*container->getModulationValues(ramp, 10), 0.26f);

    // the start value was handed to the voice, so the stored note value answers
    EXPECT_FLOAT_EQ(container->getConstantVoiceValue(velocity, 60), 100.0f / 127.0f);
    // Note 61 was never played. A known source answers 0 for such a note, unlike an unknown
    // source, which answers 1.
    EXPECT_FLOAT_EQ(container->getConstantVoiceValue(velocity, 61), 0.0f);

    const float* env = container->getEnvelopeValues(envelope, 0, 0);
    ASSERT_NE(env, nullptr);
    EXPECT_FLOAT_EQ(env[0], 0.5f);
    // Voice 0 plays the note, and its sample 10 is 0.5 + 10 * 0.0005 = 0.505.
    EXPECT_FLOAT_EQ(env[10], 0.505f);
    // A start sample must lie in 0 to 255. One past the end and one before the start both give
    // null instead of a pointer outside the voice's buffer.
    EXPECT_EQ(container->getEnvelopeValues(envelope, 0, 256), nullptr);
    EXPECT_EQ(container->getEnvelopeValues(envelope, 0, -1), nullptr);
}

// Follows one reader through its whole life: choosing a source by index, reading sample values,
// switching to a per-note source, and finally outliving the container.
TEST_F(GlobalModulatorContainerTest, ANetworkReaderFollowsTheLiveContainer)
{
    auto* ramp = addRamp(0.25f, 0.001f);
    auto* velocity = addVelocity();
    prepare();

    weavenet::core::global_mod reader;
    reader.container = container;
    // The index counts the sources in the order they were added: 0 is the ramp and 1 is the
    // velocity source.
    reader.setIndex(0);
    ASSERT_EQ(reader.modulator.get(), ramp);
    EXPECT_FALSE(reader.isVoiceStart);

    // each block the reader sees what the container rendered last
    for (int block = 0; block < 3; ++block)
    {
        render();
        const float* tv = container->getModulationValues(ramp, 0);
        ASSERT_NE(tv, nullptr);

        // The first, a middle and the last sample are enough to catch a wrong offset or a stale
        // block, because the ramp differs at each position.
        for (const int i : {0, 100, BlockSize - 1})
            EXPECT_FLOAT_EQ(static_cast<float>(reader.getModulationValue(i)), tv[i]) << block << " " << i;

        EXPECT_FLOAT_EQ(static_cast<float>(reader.getModulationValue(-5)), tv[0]) << "a negative index reads 0";
    }

    // an index beyond the chain keeps the modulator; the voice-start one answers per note
    reader.setIndex(7);
    EXPECT_EQ(reader.modulator.get(), ramp);
    reader.setIndex(1);
    ASSERT_EQ(reader.modulator.get(), velocity);
    EXPECT_TRUE(reader.isVoiceStart);

    // The container has to render the note first, since that stores its start value. The reader
    // then gets the same note as an event and from then on answers for it, here with 100 / 127.
    render({makeNote(true, 60, 1, 0, 100)});
    auto note = makeNote(true, 60, 1, 0, 100);
    reader.handleRunaEvent(note);
    EXPECT_FLOAT_EQ(static_cast<float>(reader.getModulationValue(0)), 100.0f / 127.0f);

    // a container that goes leaves the reader at 0
    mc.getChain().getHandler()->remove(container, true);
    // The container has been removed for good, so the fixture's pointer is cleared to keep it from
    // being used again. The reader has to notice the removal by itself.
    container = nullptr;
    EXPECT_EQ(reader.getModulationValue(0), 0.0);
}

TEST_F(GlobalModulatorContainerTest, VoiceStartLookupPrefersThePendingValue)
{
    auto* velocity = addVelocity();
    prepare();
    // Velocity 127 stores 127 / 127 = 1 for note 64, while the entries of all other notes stay at
    // 0.
    render({makeNote(true, 64, 1, 0, 127)});

    // A pending value of -1 means there is none, and the stored note value decides: 1 for note 64,
    // 0 for note 63. Notes 128 and 200 lie outside 0 to 127 and read 1. A pending 0.3 wins in both
    // of its cases, even for note 200, so it is looked at before the note number is.
    const struct
    {
        float pending;
        int note;
        float expected;
    } cases[] = {
        {-1.0f, 64, 1.0f},  {-1.0f, 63, 0.0f}, {-1.0f, 128, 1.0f},
        {-1.0f, 200, 1.0f}, {0.3f, 64, 0.3f},  {0.3f, 200, 0.3f},
    };

    for (const auto& c : cases)
    {
        velocity->setPendingValue(c.pending);
        EXPECT_FLOAT_EQ(container->getConstantVoiceValue(velocity, c.note), c.expected)
            << "pending " << c.pending << ", note " << c.note;
    }
}

TEST_F(GlobalModulatorContainerTest, BypassedTimeVariantSourcePublishesOne)
{
    // With a step of 0 the source is a constant 0.25, which cannot be confused with the 1
    // published during bypass.
    auto* ramp = addRamp(0.25f, 0.0f);
    prepare();
    render();

    ramp->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    render();

    const float* tv = container->getModulationValues(ramp, 0);
    ASSERT_NE(tv, nullptr);

    // The whole block is checked, because a bypassed source must not leave samples of an earlier
    // block behind its new ones.
    for (int i = 0; i < BlockSize; ++i)
        ASSERT_EQ(tv[i], 1.0f) << i;

    // The count is taken while the source is still bypassed, so any rise after the next block
    // proves that the source itself is calculated again and not just that the buffer changed.
    const int blocksWhileBypassed = ramp->numBlocks;
    ramp->setBypassed(false, dispatch::DispatchType::sendNotificationSync);
    render();

    EXPECT_GT(ramp->numBlocks, blocksWhileBypassed);
    // Only the value the block ends on is compared, so a transition at its beginning would not
    // matter.
    EXPECT_FLOAT_EQ(container->getModulationValues(ramp, 0)[BlockSize - 1], 0.25f);
}

TEST_F(GlobalModulatorContainerTest, RemovedSourceLosesItsEntryAndLinks)
{
    auto* ramp = addRamp();
    auto* kept = addEnvelope();
    prepare();
    render();

    const auto cable = makeCable("c");
    container->connectToGlobalCable(ramp, cable, true);
    ASSERT_EQ(container->getNumCableLinks(), 1);

    // From here on the test uses the pointer only as a key for lookups and never follows it. The
    // same goes for the envelope after clear() below.
    sources().getHandler()->remove(ramp);
    render();

    EXPECT_EQ(container->getModulationValues(ramp, 0), nullptr);
    EXPECT_EQ(container->getNumCableLinks(), 0);
    // Removing one source must leave the entries of the others in place.
    EXPECT_NE(container->getEnvelopeData(kept), nullptr);

    sources().getHandler()->clear();
    EXPECT_EQ(container->getEnvelopeData(kept), nullptr);
    // A container that has just lost its last source must still get through a block.
    render();
}

TEST_F(GlobalModulatorContainerTest, VoicesLiveWhileAGlobalEnvelopePlays)
{
    auto* envelope = addEnvelope();
    prepare();

    render({makeNote(true, 60, 1)});
    // The second block gives the release check a chance to run. The voice has to survive it
    // because its envelope is still playing.
    render();
    EXPECT_EQ(container->getNumActiveVoices(), 1);

    // the envelope ends by itself: the voice goes at the next release check
    envelope->stopVoice(0);
    render();
    render();
    EXPECT_EQ(container->getNumActiveVoices(), 0);

    // a killed voice goes once its fade is silent, whatever the envelope says
    render({makeNote(true, 62, 2)});
    // Without this the final check would also pass if the second note had never started a voice.
    ASSERT_EQ(container->getNumActiveVoices(), 1);
    container->killAllVoices();

    // Eight blocks are 2048 samples, about 43 ms at 48 kHz, which leaves the kill fade time to
    // end. The envelope is not stopped here, so the fade alone has to free the voice.
    for (int i = 0; i < 8; ++i)
        render();

    EXPECT_EQ(container->getNumActiveVoices(), 0);
}

TEST_F(GlobalModulatorContainerTest, WithoutEnvelopesVoicesEndAtTheFirstCheck)
{
    // A voice-start source has done its work once the note begins. With no envelope in the chain
    // nothing holds the voice, so it is gone after the second block even though no note-off was
    // sent.
    addVelocity();
    prepare();

    render({makeNote(true, 60, 1)});
    render();

    EXPECT_EQ(container->getNumActiveVoices(), 0);
}

TEST_F(GlobalModulatorContainerTest, CableLinksAreKeptOncePerPairAndSendTheSourceValues)
{
    auto* ramp = addRamp(0.25f, 0.0f);
    auto* velocity = addVelocity();
    auto* envelope = addEnvelope(0.75f);
    prepare();

    const auto a = makeCable("a");
    const auto b = makeCable("b");
    const auto c = makeCable("c");

    container->connectToGlobalCable(ramp, a, true);
    // Connecting the same pair again adds nothing, and neither does the void var below, which
    // holds no cable. Five calls therefore leave three links.
    container->connectToGlobalCable(ramp, a, true);
    container->connectToGlobalCable(velocity, b, true);
    container->connectToGlobalCable(envelope, c, true);
    container->connectToGlobalCable(ramp, juce::var(), true);
    EXPECT_EQ(container->getNumCableLinks(), 3);

    // One block is enough for all three kinds of source to send. The note is needed for the
    // velocity source, which sends its start value of 127 / 127 = 1.
    render({makeNote(true, 60, 1, 0, 127)});

    // Only for vars made by makeCable: a void var would make the cast give null, which is then
    // dereferenced.
    auto valueOf = [](const juce::var& v) { return dynamic_cast<Cable*>(v.getObject())->getValue(); };
    EXPECT_DOUBLE_EQ(valueOf(a), 0.25);
    EXPECT_DOUBLE_EQ(valueOf(b), 1.0);
    EXPECT_DOUBLE_EQ(valueOf(c), 0.75);

    // removal finds the pair in whichever list holds it
    container->connectToGlobalCable(velocity, b, false);
    // The envelope is linked to c and not to a, so this call finds no such pair and changes
    // nothing. Source and cable both have to match, and the count stays at the 2 left by the call
    // before.
    container->connectToGlobalCable(envelope, a, false);
    EXPECT_EQ(container->getNumCableLinks(), 2);
    container->connectToGlobalCable(envelope, c, false);
    container->connectToGlobalCable(ramp, a, false);
    EXPECT_EQ(container->getNumCableLinks(), 0);
}

TEST_F(GlobalModulatorContainerTest, RestoreRebuildsTheLists)
{
    // A real modulator is used instead of a test double because the restore has to create it again
    // from its saved type.
    sources().getHandler()->add(new VelocityModulator(&mc, "Velocity", 16, Modulation::GlobalMode), nullptr);
    prepare();

    container->loadFromValueTree(container->saveToValueTree());
    ASSERT_EQ(sources().getVoiceStartModulators().size(), 1);
    // The pointer is fetched after the restore, because loading may replace the processors that
    // were in the chain before.
    auto* restored = sources().getVoiceStartModulators()[0];

    // There is no new prepare between the restore and this block, so the restored source has to be
    // ready to render as it is.
    render({makeNote(true, 60, 1, 0, 127)});

    // an entry holds 0 for a note that never played; no entry reads 1
    EXPECT_FLOAT_EQ(container->getConstantVoiceValue(restored, 60), 1.0f);
    EXPECT_FLOAT_EQ(container->getConstantVoiceValue(restored, 61), 0.0f);
}

TEST_F(GlobalModulatorContainerTest, RenderingAllocatesNothing)
{
    auto* ramp = addRamp();
    auto* velocity = addVelocity();
    auto* envelope = addEnvelope();
    prepare();

    const auto a = makeCable("a");
    // One source of each kind is linked, so the counted blocks cover all three ways of sending to
    // a cable.
    container->connectToGlobalCable(ramp, a, true);
    container->connectToGlobalCable(velocity, a, true);
    container->connectToGlobalCable(envelope, a, true);

    // Events and audio buffer are built before counting starts. The fixture's render() would not
    // do here, as it creates both anew on each call.
    RunaEventBuffer events[2];
    events[0].addEvent(makeNote(true, 60, 1, 10));
    events[1].addEvent(makeNote(false, 60, 1, 20));
    juce::AudioBuffer<float> out(2, BlockSize);

    render();

    // Starts at a value the counter cannot report, so the check below fails if the counted part
    // never stored its result.
    long numAllocations = -1;

    {
        const ScopedAllocationCounter counter;

        // The blocks alternate between note-on and note-off, which gives 32 starts and releases in
        // the counted stretch. The lookups are included because readers make them while rendering.
        for (int i = 0; i < 64; ++i)
        {
            container->renderBlock(out, events[i % 2]);
            container->getModulationValues(ramp, 0);
            container->getConstantVoiceValue(velocity, 60);
            container->getEnvelopeValues(envelope, 0, 0);
        }

        // The number is copied out and compared after the counter's scope ends, so allocations
        // made by the test macros are not counted.
        numAllocations = counter.getNumAllocations();
    }

    EXPECT_EQ(numAllocations, 0);
}

// Links change on one thread while the audio thread sends through them.
TEST_F(GlobalModulatorContainerTest, CableLinksChangeWhileRendering)
{
    auto* ramp = addRamp();
    auto* envelope = addEnvelope();
    prepare();

    const auto a = makeCable("a");
    const auto b = makeCable("b");
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            RunaEventBuffer on, off;
            on.addEvent(makeNote(true, 60, 1, 0));
            off.addEvent(makeNote(false, 60, 1, 0));
            juce::AudioBuffer<float> out(2, BlockSize);

            // The audio thread does a fixed 400 blocks and then sets the flag, so the other thread
            // changes links for exactly as long as there is rendering to disturb.
            for (int i = 0; i < 400; ++i)
            {
                // Only the rendering side takes the audio lock here. The other thread calls
                // connectToGlobalCable without it, so that method has to guard the link lists
                // itself.
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                container->renderBlock(out, i % 2 == 0 ? on : off);
            }

            done = true;
        });

    for (int i = 0; !done; ++i)
    {
        // The source alternates on each call, b is used on every third, and two connects are
        // followed by two disconnects. So 0 links the ramp to b, 1 links the envelope to a, 2 asks
        // to unlink the ramp from a, which is not linked, and the pattern repeats after 12 calls.
        // The cast gives both branches of the conditional one pointer type.
        container->connectToGlobalCable(i % 2 == 0 ? static_cast<Processor*>(ramp) : envelope, i % 3 ? a : b,
                                        (i / 2) % 2 == 0);
    }

    // The thread uses locals of this test by reference and must end before they go. No value is
    // checked afterwards: the test passes by reaching its end without a crash or a deadlock.
    audio.join();
    SUCCEED();
}

// Sources come and go on this thread while the audio thread renders the
// container and a generator that reads the container through global
// modulators, one of them connected to the source that comes and goes.
TEST_F(GlobalModulatorContainerTest, SourcesComeAndGoWhileRendering)
{
    addRamp();
    addEnvelope();
    addVelocity();

    auto* target = new TestSynth(&mc, "Target", 16);
    mc.getChain().getHandler()->add(target, nullptr);
    auto& gain = *target->getGainChain()->getHandler();
    auto* reader = new GlobalTimeVariantModulator(&mc, "Reader", Modulation::GainMode);

    // Three readers stay connected to the permanent sources, one for each kind. The fourth starts
    // with an empty name, which is accepted and leaves it free for the source that comes and goes.
    for (const auto& g : std::initializer_list<std::pair<Processor*, const char*>>{
             {new GlobalTimeVariantModulator(&mc, "GRamp", Modulation::GainMode), "Globals:Ramp"},
             {new GlobalEnvelopeModulator(&mc, "GEnv", 16, Modulation::GainMode), "Globals:Envelope"},
             {new GlobalVoiceStartModulator(&mc, "GVel", 16, Modulation::GainMode), "Globals:Velocity"},
             {reader, ""}})
    {
        // Each modulator joins the gain chain before it connects. Names have the form container,
        // colon, source.
        gain.add(g.first, nullptr);
        ASSERT_TRUE(dynamic_cast<GlobalModulator*>(g.first)->connectToGlobalModulator(g.second));
    }

    mc.prepareToPlay(48000.0, BlockSize);
    std::atomic<bool> done{false};
    std::atomic<int> numBlocks{0};

    std::thread audio(
        [&]
        {
            RunaEventBuffer on, off, none;
            on.addEvent(makeNote(true, 60, 1, 0));
            off.addEvent(makeNote(false, 60, 1, 16));
            juce::AudioBuffer<float> scratch(2, BlockSize), out(2, BlockSize);

            for (int i = 0; !done; ++i)
            {
                // In each group of eight blocks the first starts the note, the fifth releases it
                // and the rest carry no events, so sources change during attack, hold and release
                // alike.
                const auto& events = i % 8 == 0 ? on : (i % 8 == 4 ? off : none);
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                // The container renders before the generator and under the same lock, so the
                // readers find the values of this very block and no source can change between the
                // two calls.
                container->renderBlock(scratch, events);
                target->renderBlock(out, events);
                numBlocks.fetch_add(1);
            }
        });

    for (int i = 0; i < 1000; ++i)
    {
        Processor* source = nullptr;

        switch (i % 3)
        {
        case 0:
            source = new TestRampModulator(&mc, "Temp", Modulation::GlobalMode, 0.5f, 0.0f);
            break;
        case 1:
            source = new TestEnvelope(&mc, "Temp", 16, Modulation::GlobalMode, 0.25f);
            break;
        default:
            source = new TestVoiceStartModulator(&mc, "Temp", 16, Modulation::GlobalMode);
            break;
        }

        // All the temporary sources share the name "Temp", but one is removed before the next is
        // added, so "Globals:Temp" always means the current one.
        sources().getHandler()->add(source, nullptr);

        // The reader follows time-variant sources, so it connects only in the rounds that add a
        // ramp.
        if (i % 3 == 0)
        {
            EXPECT_TRUE(reader->connectToGlobalModulator("Globals:Temp"));
        }

        // let the audio thread meet the source now and then
        if (i % 16 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        // In the ramp rounds the source is removed while the reader is still connected to it, so
        // the reader has to let go without being told by the test.
        sources().getHandler()->remove(source);

        // the lists retired by the rebuilds go on the message thread
        if (i % 32 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    done = true;
    // After the join nothing else touches the objects, so the checks below need no lock.
    audio.join();

    EXPECT_GT(numBlocks.load(), 0);
    // The last round is i = 999, and 999 % 3 = 0, so it added a ramp and connected the reader.
    // Null here therefore means that removing the source cut that last connection.
    EXPECT_EQ(reader->getSourceModulator(), nullptr);
    EXPECT_EQ(sources().getHandler()->getNumProcessors(), 3);
    // Processor 0 is the ramp added first. Its values must still be published after 1000 rebuilds
    // around it.
    EXPECT_NE(container->getModulationValues(sources().getHandler()->getProcessor(0), 0), nullptr);
}

// Containers are deleted on this thread while the audio thread renders a
// generator whose global modulator reads them.
TEST_F(GlobalModulatorContainerTest, ContainersGoWhileTheirReadersRender)
{
    auto* target = new TestSynth(&mc, "Target", 16);
    mc.getChain().getHandler()->add(target, nullptr);
    auto* reader = new GlobalTimeVariantModulator(&mc, "Reader", Modulation::GainMode);
    target->getGainChain()->getHandler()->add(reader, nullptr);
    mc.prepareToPlay(48000.0, BlockSize);

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            RunaEventBuffer on, none;
            on.addEvent(makeNote(true, 60, 1, 0));
            juce::AudioBuffer<float> out(2, BlockSize);

            for (int i = 0; !done; ++i)
            {
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                // A note starts every 64 blocks and none is released. The containers themselves
                // are not rendered in this test; only the generator that reads them is.
                target->renderBlock(out, i % 64 == 0 ? on : none);
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        auto* other = new GlobalModulatorContainer(&mc, "Other", 16);
        mc.getChain().getHandler()->add(other, nullptr);
        // The source has to be in the container before the reader connects, because the connection
        // is looked up by name.
        other->getGlobalModulatorChain()->getHandler()->add(
            new TestRampModulator(&mc, "Ramp", Modulation::GlobalMode, 0.5f, 0.0f), nullptr);
        EXPECT_TRUE(reader->connectToGlobalModulator("Other:Ramp"));
        // Leaves the audio thread time to render with the new connection before the container is
        // taken away again.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        mc.getChain().getHandler()->remove(other);
        // The reader must have dropped the container by the time remove() returns, not only once
        // the message loop has run.
        EXPECT_EQ(reader->getConnectedContainer(), nullptr);

        if (i % 32 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    done = true;
    audio.join();
    EXPECT_EQ(reader->getSourceModulator(), nullptr);
}

} // namespace
} // namespace test
} // namespace runa
