// What a sound generator does as the root of the tree or inside a
// container: MIDI clock events from the host transport, root display values,
// group membership and the default envelope of the module builder.

#include "modules/core/Builder.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

namespace runa
{
namespace test
{

namespace
{

class SynthRootTest : public ::testing::Test
{
protected:
    static constexpr double SampleRate = 48000.0;
    static constexpr int BlockSize = 512;

    void SetUp() override
    {
        mc = std::make_unique<MasterChainController>();
        chain().prepareToPlay(SampleRate, BlockSize);
        mc->setBpm(120.0);
    }

    void TearDown() override
    {
        mc = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }

    ModulatorSynthChain& chain() { return mc->getChain(); }

    /** One block of the master chain with the host transport at ppq. */
    void renderAt(bool playing, double ppq)
    {
        mc->setHostTransport(playing, ppq);
        mc->getMasterEventBuffer().clear();

        juce::AudioBuffer<float> b(2, BlockSize);
        b.clear();
        mc->renderBlock(b);
        mc->advanceUptime(BlockSize, SampleRate);
    }

    int countEvents(RunaEvent::Type t) const
    {
        int n = 0;

        for (const auto& e : mc->getChain().getEventBuffer())
            n += e.getType() == t ? 1 : 0;

        return n;
    }

    /** The sample of the block's SongPosition event, -1 when none. */
    int clockPosition() const
    {
        for (const auto& e : mc->getChain().getEventBuffer())
        {
            if (e.isSongPositionPointer())
            {
                EXPECT_EQ(e.getPitchWheelValue(), e.getTimeStamp());
                EXPECT_EQ(e.getChannel(), 1);
                return e.getTimeStamp();
            }
        }

        return -1;
    }

    std::unique_ptr<MasterChainController> mc;
};

TEST_F(SynthRootTest, ClockEventsFallOnTheGridOfTheClockSpeed)
{
    struct Case
    {
        int exponent;
        double ppq;
        int expectedPosition; // -1: none in this block
    };

    // at 120 bpm and 48 kHz a quarter note is 24000 samples; 512 samples are
    // 0.02133 quarter notes
    const Case cases[] = {
        {0, 0.99, 240},  // 1 per quarter: 0.01 quarter notes before the grid line
        {0, 0.5, -1},    // no grid line in this block
        {1, 0.49, 240},  // 2 per quarter: grid at 0.5
        {-1, 1.99, 240}, // 1 per 2 quarters: grid at 2.0
        {-1, 0.99, -1},  // 1.0 is no grid line there
        {3, 0.12, 120},  // 8 per quarter: grid at 0.125
        {ModulatorSynth::ClockSpeedOff, 0.99, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.exponent) + " at " + juce::String(c.ppq));
        chain().setClockSpeedExponent(c.exponent);
        renderAt(true, c.ppq);
        EXPECT_EQ(clockPosition(), c.expectedPosition);
    }
}

TEST_F(SynthRootTest, TransportChangesInsertOneStartOrStop)
{
    chain().setClockSpeedExponent(0);

    renderAt(false, 0.0);
    EXPECT_EQ(countEvents(RunaEvent::Type::MidiStart), 0);
    EXPECT_EQ(countEvents(RunaEvent::Type::MidiStop), 0);

    renderAt(true, 0.0);
    EXPECT_EQ(countEvents(RunaEvent::Type::MidiStart), 1);
    EXPECT_EQ(chain().getEventBuffer().getEvent(0).getType(), RunaEvent::Type::MidiStart);
    EXPECT_EQ(chain().getEventBuffer().getEvent(0).getTimeStamp(), 0);

    renderAt(true, 0.1);
    EXPECT_EQ(countEvents(RunaEvent::Type::MidiStart), 0);

    renderAt(false, 0.2);
    EXPECT_EQ(countEvents(RunaEvent::Type::MidiStop), 1);

    renderAt(false, 0.2);
    EXPECT_EQ(countEvents(RunaEvent::Type::MidiStop), 0);
}

TEST_F(SynthRootTest, OnlyTheRootAddsClockEvents)
{
    TestSynth child(mc.get(), "Child", 4);
    child.prepareToPlay(SampleRate, BlockSize);
    child.setClockSpeedExponent(0);
    mc->setHostTransport(true, 0.99);

    juce::AudioBuffer<float> b(2, BlockSize);
    child.renderBlock(b, RunaEventBuffer());

    EXPECT_TRUE(child.getEventBuffer().isEmpty());
}

TEST_F(SynthRootTest, BuilderGivesGeneratorsOutsideGroupsADefaultEnvelope)
{
    raw::Builder builder(mc.get());

    auto* group = dynamic_cast<ModulatorSynthGroup*>(builder.create(&chain(), "SynthGroup"));
    ASSERT_NE(group, nullptr);

    const auto& envelopes = group->getGainChain()->getEnvelopeModulators();
    ASSERT_EQ(envelopes.size(), 1);
    EXPECT_EQ(envelopes[0]->getId(), "DefaultEnvelope");
    EXPECT_NE(dynamic_cast<SimpleEnvelope*>(envelopes[0]), nullptr);

    // a container gets none, and neither does the master chain itself
    auto* container = dynamic_cast<ModulatorSynth*>(builder.create(&chain(), "SynthChain"));
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->getGainChain()->getEnvelopeModulators().isEmpty());

    chain().addDefaultEnvelope();
    EXPECT_TRUE(chain().getGainChain()->getEnvelopeModulators().isEmpty());

    // a generator created inside a group gets none
    auto* inner = dynamic_cast<ModulatorSynth*>(builder.create(group, "SynthGroup"));

    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->getGainChain()->getEnvelopeModulators().isEmpty());
}

TEST_F(SynthRootTest, AGeneratorInAGroupIsPlayedByTheGroup)
{
    auto* group = new ModulatorSynthGroup(mc.get(), "Group", 8);
    chain().getHandler()->add(group, nullptr);

    auto* child = new TestSynth(mc.get(), "Child", 8);
    group->getHandler()->add(child, nullptr);

    EXPECT_EQ(child->getGroup(), group);
    EXPECT_TRUE(child->isInGroup());
    EXPECT_FALSE(child->isStandaloneGenerator());
    EXPECT_FALSE(group->isStandaloneGenerator());
    EXPECT_EQ(child->getPlayingSynth(), group);
    EXPECT_EQ(child->getIndexInGroup(), 0);
    EXPECT_TRUE(child->isChainDisabled(ModulatorSynth::MidiChain));
    EXPECT_FALSE(child->isChainDisabled(ModulatorSynth::FxChain));

    // only polyphonic effects may be added to a member
    auto* factory = child->getEffectChain()->getFactoryType();
    EXPECT_TRUE(factory->isTypeAllowed("PolyphonicFilter"));
    EXPECT_FALSE(factory->isTypeAllowed("SimpleGain"));
}

} // namespace
} // namespace test
} // namespace runa
