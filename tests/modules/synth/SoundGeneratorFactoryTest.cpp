/*
 * Checks how sound generators are created by type id, which module types the constrainers let into
 * a chain, and how the send container mixes its internal buffer into the host's. The factory tests
 * compare the type list with a table and create each row. The constrainer tests run lists of type
 * ids through the rules, then follow one rule from the master effect chain down to an effect's
 * modulation chain. The send tests write known levels into the container and read the host buffer
 * after a render. They share one controller fixture, which waits for pending deletions before it
 * destroys the controller.
 */
#include "frontend/LockFreeDispatcher.h"
#include "frontend/ModuleChangeScheduler.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "modules/synth/NoMidiInputConstrainer.h"
#include "modules/synth/SendContainer.h"
#include "modules/synth/SynthGroupConstrainer.h"
#include "modules/synth/SynthGroupFXConstrainer.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace runa
{
namespace test
{
namespace
{

class SoundGeneratorFactoryTest : public ::testing::Test
{
protected:
    // Runs the message loop until the scheduler has no deletions left, then destroys the
    // controller. The ten-second limit keeps a deletion that never completes from hanging the test
    // run.
    void TearDown() override
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;

        while (mc->getModuleChangeScheduler().getNumPendingDeletions() > 0 && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

        mc = nullptr;
    }

    // Held by pointer so that TearDown can choose the moment of destruction.
    std::unique_ptr<MasterChainController> mc = std::make_unique<MasterChainController>();
};

//==============================================================================
struct FactoryRow
{
    int index;
    const char* type;
    const char* name;
    // False for a row that the factory lists by id and name but for which it returns null.
    bool createdHere;
};

TEST_F(SoundGeneratorFactoryTest, ListsEveryRowAndCreatesTheClassesOfThisBuild)
{
    const FactoryRow rows[] = {
        {0, "StreamingSampler", "Sampler", true},
        {1, "SineSynth", "Sine Wave Generator", true},
        {2, "SynthChain", "Container", true},
        {3, "GlobalModulatorContainer", "Global Modulator Container", true},
        {4, "WaveSynth", "Waveform Generator", true},
        {5, "Noise", "Noise Generator", true},
        {6, "WavetableSynth", "Wavetable Synthesiser", true},
        {7, "AudioLooper", "Audio Loop Player", true},
        {8, "SynthGroup", "Synthesiser Group", true},
        {9, "ScriptSynth", "Weavenet Synthesiser", false},
        {10, "MacroModulationSource", "Macro Modulation Source", true},
        {11, "SendContainer", "Send Container", true},
        {12, "SilentSynth", "Silent Synth", true},
    };

    // 24 voices, a count that differs from the send container's single voice, so the check in the
    // loop can tell the two apart.
    ModulatorSynthChainFactoryType f(24, &mc->getChain());
    const auto& list = f.getTypeList();
    // Has to hold before the loop, which indexes the list up to 12.
    ASSERT_EQ(list.size(), 13);

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);

        EXPECT_EQ(list[row.index].type.toString(), row.type);
        EXPECT_EQ(list[row.index].name, row.name);
        EXPECT_EQ(f.getTypeIndex(row.type), row.index);

        std::unique_ptr<Processor> p(f.createProcessor(row.index, "New"));
        // Works both ways: a missing generator fails, and so does one that appears although its
        // row says it is not created.
        ASSERT_EQ(p != nullptr, row.createdHere);

        if (p == nullptr)
            continue;

        EXPECT_EQ(p->getType().toString(), row.type);
        EXPECT_EQ(p->getId(), "New");
        EXPECT_EQ(p->getMainController(), mc.get());

        // the send container has one voice whatever the factory's count
        EXPECT_EQ(p->getVoiceCount(), row.index == ModulatorSynthChainFactoryType::SendContainer ? 1 : 24);
    }

    // The indices just outside the list on either side give null instead of a processor.
    EXPECT_EQ(f.createProcessor(-1, "X"), nullptr);
    EXPECT_EQ(f.createProcessor(13, "X"), nullptr);
}

// Lets the factory outlive the synth it was made for. The owner is destroyed at the end of the
// inner block, and the factory has to notice that instead of using the old pointer.
TEST_F(SoundGeneratorFactoryTest, FactoryWithoutAnOwnerCreatesNothing)
{
    std::unique_ptr<ModulatorSynthChainFactoryType> f;

    {
        auto owner = std::make_unique<ModulatorSynthChain>(mc.get(), "Gone", 8);
        f = std::make_unique<ModulatorSynthChainFactoryType>(8, owner.get());
    }

    EXPECT_EQ(f->createProcessor("SynthChain", "X"), nullptr);
}

//==============================================================================
struct ConstrainerCase
{
    const char* type;
    bool allowed;
};

// A template, so that each constrainer is called through its own class. A failure names the type
// id that broke the rule.
template <typename C>
void expectRule(C& c, std::initializer_list<ConstrainerCase> cases)
{
    for (const auto& tc : cases)
        EXPECT_EQ(c.allowType(tc.type), tc.allowed) << tc.type;
}

TEST_F(SoundGeneratorFactoryTest, ConstrainersFollowTheirRules)
{
    // One rule covers modulators and effects alike. Envelopes and voice-start modulators are
    // refused, the LFO passes, and among the effects the polyphonic filter passes while the stereo
    // effect does not.
    NoMidiInputConstrainer noMidi;
    EXPECT_EQ(noMidi.getDescription(), "No voice modulators");
    expectRule(noMidi, {{"HarmonicFilter", false},
                        {"StereoFX", false},
                        {"PolyshapeFX", false},
                        {"SimpleEnvelope", false},
                        {"AHDSR", false},
                        {"EventDataEnvelope", false},
                        {"Constant", false},
                        {"Velocity", false},
                        {"EventDataModulator", false},
                        {"Hardcoded Master FX", true},
                        {"SimpleReverb", true},
                        {"LFO", true},
                        {"PolyphonicFilter", true}});

    // Nearly the reverse for effects: StereoFX and PolyshapeFX are accepted here but refused
    // above, and the master effects are refused. HarmonicFilter is refused by both.
    SynthGroupFXConstrainer groupFx;
    EXPECT_EQ(groupFx.getDescription(), "Only Polyphonic FX");
    expectRule(groupFx, {{"PolyphonicFilter", true},
                         {"PolyScriptFX", true},
                         {"PolyshapeFX", true},
                         {"HardcodedPolyphonicFX", true},
                         {"StereoFX", true},
                         {"HarmonicFilter", false},
                         {"SimpleReverb", false},
                         {"Hardcoded Master FX", false}});

    // SendContainer passes despite its name; the rule turns away the chain, the global modulator
    // container and the group.
    SynthGroupConstrainer group;
    EXPECT_EQ(group.getDescription(), "No container modules");
    expectRule(group, {{"SynthChain", false},
                       {"GlobalModulatorContainer", false},
                       {"SynthGroup", false},
                       {"StreamingSampler", true},
                       {"SendContainer", true}});
}

TEST_F(SoundGeneratorFactoryTest, MasterEffectChainPassesItsConstrainerToEffectModulation)
{
    auto& c = mc->getChain();
    auto* fxFactory = c.getEffectChain()->getFactoryType();

    EXPECT_FALSE(fxFactory->isTypeAllowed("HarmonicFilter"));
    EXPECT_TRUE(fxFactory->isTypeAllowed("Hardcoded Master FX"));

    auto* fx = new TestMasterGainEffect(mc.get(), "FX");
    // Adding the effect to the chain is the step that hands the constrainer on to the effect's own
    // modulation chains, so it comes before the checks.
    c.getEffectChain()->getHandler()->add(fx, nullptr);

    auto* modFactory = fx->getModulationChains()[0].getChain()->getFactoryType();
    EXPECT_FALSE(modFactory->isTypeAllowed("SimpleEnvelope"));
    EXPECT_FALSE(modFactory->isTypeAllowed("Velocity"));
}

//==============================================================================
class SendContainerTest : public SoundGeneratorFactoryTest
{
protected:
    static constexpr int BlockSize = 256;

    // The container joins the chain before prepareToPlay, so it is prepared with the controller
    // and its internal buffer has its size when a test starts.
    void SetUp() override
    {
        send = new SendContainer(mc.get(), "Send");
        mc->getChain().getHandler()->add(send, nullptr);
        mc->prepareToPlay(44100.0, BlockSize);
    }

    /** Fills the internal buffer as send effects would, then renders into a
        host buffer of numChannels channels that holds `hostValue`. */
    juce::AudioBuffer<float> render(int numChannels, float hostValue, int numSamples = BlockSize)
    {
        auto& internal = send->getInternalBuffer();

        // Channel c receives the level c + 1, so a result shows which source channel it came from.
        // The values are added, so a remainder from an earlier render would show up as well.
        for (int c = 0; c < internal.getNumChannels(); ++c)
            internal.addFrom(c, 0, filled(internal.getNumSamples(), static_cast<float>(c + 1)), 0, 0,
                             internal.getNumSamples());

        juce::AudioBuffer<float> host(numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(host.getWritePointer(c), hostValue, numSamples);

        // Left empty: the container passes its signal on without any note.
        RunaEventBuffer events;
        const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);
        send->renderBlock(host, events);
        return host;
    }

    static juce::AudioBuffer<float> filled(int numSamples, float v)
    {
        juce::AudioBuffer<float> b(1, numSamples);
        juce::FloatVectorOperations::fill(b.getWritePointer(0), v, numSamples);
        return b;
    }

    SendContainer* send = nullptr;
};

TEST_F(SendContainerTest, IsAOneVoiceContainerThatIgnoresAttributes)
{
    EXPECT_EQ(send->getType().toString(), "SendContainer");
    EXPECT_EQ(send->getName(), "Send Container");
    EXPECT_EQ(send->getDescription(), "A signal chain tool that allows to receive the signal from a Send FX");
    EXPECT_EQ(send->getVoiceCount(), 1);
    // The reported voice count is 1, yet the container holds no voice objects.
    EXPECT_EQ(send->getNumVoices(), 0);
    EXPECT_TRUE(send->getEffectChain()->hasMonophonicVoiceEffects());

    auto* c = send->getEffectChain()->getFactoryType()->getConstrainer();
    ASSERT_NE(dynamic_cast<NoMidiInputConstrainer*>(c), nullptr);

    // Read first, because the test is that writing 0.9 leaves this value as it was.
    const float gainBefore = send->getAttribute(ModulatorSynth::Gain);
    send->setAttribute(ModulatorSynth::Gain, 0.9f, dispatch::DispatchType::dontSendNotification);
    send->setAttribute(ModulatorSynth::VoiceLimit, 30.0f, dispatch::DispatchType::dontSendNotification);
    EXPECT_FLOAT_EQ(send->getAttribute(ModulatorSynth::Gain), gainBefore);

    send->addDefaultEnvelope();
    EXPECT_EQ(send->getGainChain()->getHandler()->getNumProcessors(), 0);
}

TEST_F(SendContainerTest, PrepareSizesTheInternalBufferToTheMatrix)
{
    EXPECT_EQ(send->getInternalBuffer().getNumChannels(), 2);
    EXPECT_EQ(send->getInternalBuffer().getNumSamples(), BlockSize);

    send->getMatrix().setNumSourceChannels(4);
    // The larger channel count and the smaller block size are both checked after this call.
    send->prepareToPlay(44100.0, 128);
    EXPECT_EQ(send->getInternalBuffer().getNumChannels(), 4);
    EXPECT_EQ(send->getInternalBuffer().getNumSamples(), 128);

    // a block size that is not positive changes nothing
    send->prepareToPlay(48000.0, 0);
    EXPECT_EQ(send->getInternalBuffer().getNumSamples(), 128);
    // The rejected call offered 48000 Hz, so the old rate shows that it returned before storing
    // anything.
    EXPECT_DOUBLE_EQ(send->getSampleRate(), 44100.0);
}

TEST_F(SendContainerTest, AddsRoutedChannelsToTheHostBufferAndClearsItself)
{
    const auto host = render(2, 0.5f);

    // 0.5 from the host plus 1 from the first source channel: the container adds to the buffer and
    // does not replace it. The second channel gives 0.5 + 2.
    EXPECT_FLOAT_EQ(host.getSample(0, 0), 1.5f);
    EXPECT_FLOAT_EQ(host.getSample(1, BlockSize - 1), 2.5f);
    // Send effects add into this buffer, so a block left in it would sound again with the next
    // one.
    EXPECT_FLOAT_EQ(send->getInternalBuffer().getMagnitude(0, BlockSize), 0.0f);

    // a short block only mixes its own samples
    const auto shortHost = render(2, 0.0f, 100);
    // The host has 100 samples against 256 inside, and 99 is its last. The value 2 also shows that
    // nothing remained from the first render.
    EXPECT_FLOAT_EQ(shortHost.getSample(1, 99), 2.0f);
}

TEST_F(SendContainerTest, ConnectionBeyondTheHostChannelsAddsNothing)
{
    // Four destinations allow a connection to channel 3, although the host buffer rendered below
    // has two channels.
    send->getMatrix().setNumDestinationChannels(4);
    send->getMatrix().clearAllConnections();
    send->getMatrix().addConnection(0, 3);
    send->getMatrix().addConnection(1, 1);

    const auto host = render(2, 0.25f);

    // Source 0 goes to the absent channel 3 and is dropped, so host channel 0 keeps its 0.25.
    // Source 1 still arrives: 0.25 + 2 = 2.25.
    EXPECT_FLOAT_EQ(host.getSample(0, 10), 0.25f);
    EXPECT_FLOAT_EQ(host.getSample(1, 10), 2.25f);
}

} // namespace
} // namespace test
} // namespace runa
