/*
 * Checks how effect processors detect silence, derive their block limits, apply modulation, fade
 * on bypass, suspend after silence and restore their state. The rendering tests build an effect,
 * alone or inside a chain, call prepareToPlay, push constant buffers through it and compare
 * samples and states with worked values. An input of 1.0 makes an output sample equal to the gain
 * applied to it, while counters on the test effects, such as numApplied, tell whether a block was
 * processed or skipped. Preparing comes before rendering because the sample rate and block size
 * determine the silence limit and the number of fade steps that the expected counts rest on.
 */
#include "tests/modules/effects/EffectTestHelpers.h"

#include <vector>

namespace runa
{
namespace test
{

//==============================================================================
// Silence test

TEST(EffectSilenceTest, GroupsOfFourAndSinglePositionsAgainstTheThreshold)
{
    // The cases place the threshold between 3e-5 and 4e-5: one sample of 3e-5 is silent, while
    // four of 1e-5 in one group count together as 4e-5 and are loud. Split over two groups, the
    // same four samples give 2e-5 per group and stay silent.
    struct Case
    {
        const char* name;
        int numChannels;
        // A length that is not a multiple of four leaves a remainder to test: 31 samples are seven
        // groups plus positions 28 to 30. Samples at or past this length must not influence the
        // result, as with position 20 in a block of 16.
        int numSamples;
        std::vector<std::pair<int, float>> samples; // (channel * 1000 + position, value)
        bool expectSilent;
    };

    // positions 0..3 form the first aligned group of the aligned storage
    const std::vector<Case> cases = {
        {"all zero", 2, 32, {}, true},
        {"one sample of 0.0001", 2, 32, {{5, 0.0001f}}, false},
        {"four samples of 0.00001 in one group", 2, 32, {{8, 1e-5f}, {9, 1e-5f}, {10, 1e-5f}, {11, 1e-5f}}, false},
        {"four samples of 0.00001 across two groups", 2, 32, {{6, 1e-5f}, {7, 1e-5f}, {8, 1e-5f}, {9, 1e-5f}}, true},
        {"one sample of 0.00003 alone", 2, 32, {{12, 3e-5f}}, true},
        {"a loud sample among the last three", 2, 31, {{30, 0.0002f}}, false},
        {"a negative loud sample", 1, 16, {{3, -0.001f}}, false},
        {"a loud sample in the second channel of the pair", 2, 32, {{1000 + 20, 0.001f}}, false},
        {"a loud sample in the lone third channel", 3, 32, {{2000 + 17, 0.001f}}, false},
        {"a loud sample beyond the tested length", 2, 16, {{20, 0.5f}}, true},
        {"an empty block", 2, 0, {}, true},
    };

    for (const auto& c : cases)
    {
        // Zeroed anew for each case, so no sample leaks into the next one. A row is 32 floats or
        // 128 bytes long, so aligning the array to 16 bytes aligns the start of every row as well.
        alignas(16) float data[3][32] = {};

        // The key splits into row and column: 1020 becomes channel 1, position 20. Channels must
        // stay below 3 and positions below 32, or the write leaves the array.
        for (const auto& s : c.samples)
            data[s.first / 1000][s.first % 1000] = s.second;

        // Three pointers are passed whatever the case; numChannels decides how many of them take
        // part.
        const float* channels[3] = {data[0], data[1], data[2]};
        EXPECT_EQ(EffectProcessor::isSilent(channels, c.numChannels, c.numSamples), c.expectSilent) << c.name;
    }
}

TEST(EffectSilenceTest, PositionsBeforeTheFirstAlignedOneAreTestedOneByOne)
{
    alignas(16) float data[40] = {};

    // seen from data + 1, the first three positions lie before the aligned
    // data + 4: each alone is below the threshold, together above it
    data[1] = data[2] = data[3] = 2e-5f;
    // The shifted pointer is 4 bytes past a 16-byte boundary. The 32 tested samples run from
    // data[1] to data[32], which is why the array holds more than 32 values.
    const float* misaligned[1] = {data + 1};
    EXPECT_TRUE(EffectProcessor::isSilent(misaligned, 1, 32));

    // At 4e-5 this sample is above the threshold on its own, so the positions before the aligned
    // part are shown to be tested and not merely skipped.
    data[2] = 4e-5f;
    EXPECT_FALSE(EffectProcessor::isSilent(misaligned, 1, 32));
}

// The only loud sample sits at position 100 of the second channel, so each range is silent or not
// depending on whether it covers that position. 64 to 127 does, while 0 to 63 and 101 to 127 do
// not.
TEST(EffectSilenceTest, BufferRangeIsTested)
{
    juce::AudioSampleBuffer b(2, 128);
    b.clear();
    b.setSample(1, 100, 0.01f);

    EXPECT_FALSE(EffectProcessor::isSilent(b, 0, 128));
    EXPECT_TRUE(EffectProcessor::isSilent(b, 0, 64));
    EXPECT_FALSE(EffectProcessor::isSilent(b, 64, 64));
    EXPECT_TRUE(EffectProcessor::isSilent(b, 101, 27));
    // 120 + 100 would end at 220 in a buffer of 128, so only the last 8 samples may be read.
    EXPECT_TRUE(EffectProcessor::isSilent(b, 120, 100)) << "the range is limited to the buffer";
}

//==============================================================================
// Preparation

class EffectPrepareTest : public EffectTest
{
};

TEST_F(EffectPrepareTest, SilenceBlockLimitAndRampSteps)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        int expectedLimit;
        int expectedSteps;
    };

    const Case cases[] = {
        {44100.0, 256, 86, 17},
        {44100.0, 512, 43, 8},
        {44100.0, 1024, 22, 4},
        {48000.0, 16, 500, 300}, // blocks shorter than 1 ms count as 1 ms
    };

    for (const auto& c : cases)
    {
        auto* fx = make<TestMasterGainEffect>("M");
        // The value before preparing equals the one for 44100 Hz and 256 samples, so the first
        // case alone could not show that prepareToPlay updates it; the later cases do.
        EXPECT_EQ(fx->getSilenceBlockLimit(), 86) << "before prepare";

        fx->prepareToPlay(c.sampleRate, c.blockSize);
        EXPECT_EQ(fx->getSilenceBlockLimit(), c.expectedLimit) << c.blockSize;
        EXPECT_EQ(fx->getNumRampSteps(), c.expectedSteps) << c.blockSize;
    }
}

// The gain modulation chain has to be in place as soon as the effect is made, without
// prepareToPlay. It counts both as a fixed chain and as child 0, and asking for a child past the
// end yields nullptr.
TEST_F(EffectPrepareTest, SetUpBuildsTheModulationChainsAsChildren)
{
    auto* fx = make<TestMasterGainEffect>("M");

    EXPECT_TRUE(fx->isChainSetupFinished());
    ASSERT_EQ(fx->getNumChildren(), 1);
    EXPECT_EQ(fx->getNumFixedChains(), 1);
    ASSERT_NE(fx->getChild(0), nullptr);
    EXPECT_EQ(fx->getChild(0)->getId(), "Gain Modulation");
    EXPECT_EQ(fx->getChild(0)->getParentProcessor(false), fx);
    EXPECT_EQ(fx->getChild(1), nullptr);
    EXPECT_EQ(fx->getColour(), juce::Colour(0xFF3A6666));
}

//==============================================================================
// Monophonic effects

class MonophonicEffectTest : public EffectTest
{
};

// A block is cut into pieces of 64 with the remainder last, so 200 samples become 64, 64, 64 and
// 8. The pieces are counted from startSample and not from multiples of 64 in the buffer: 100
// samples from position 16 give 64 and 36. An empty block yields no piece at all.
TEST_F(MonophonicEffectTest, RendersInPiecesOfAtMost64Samples)
{
    struct Case
    {
        int startSample;
        int numSamples;
        std::vector<int> expected;
    };

    const Case cases[] = {
        {0, 200, {64, 64, 64, 8}}, {0, 128, {64, 64}}, {0, 30, {30}}, {16, 100, {64, 36}}, {0, 0, {}},
    };

    for (const auto& c : cases)
    {
        auto* fx = make<TestMonoEffect>("N");
        fx->prepareToPlay(44100.0, 256);

        auto b = makeBuffer(1.0f, 256);
        fx->renderBlock(b, c.startSample, c.numSamples);

        // This has to abort on a mismatch, since the loop below reads one recorded length for each
        // expected piece.
        ASSERT_EQ(fx->numPieces, static_cast<int>(c.expected.size())) << c.numSamples;

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(fx->pieceLengths[i], c.expected[i]) << c.numSamples << " piece " << i;
    }
}

//==============================================================================
// Modulation of effects

class EffectModulationTest : public EffectTest
{
};

// The ramp gives 0.25 at sample 0 and 0.001 more per sample, so sample 100 of a buffer of ones
// must come out as 0.35. Checking both channels shows that they get the same modulation values.
TEST_F(EffectModulationTest, MasterEffectAppliesItsTimeVariantModulation)
{
    auto& c = makeChain();
    auto* fx = addEffect<TestMasterGainEffect>(c, "M");
    auto* ramp = new TestRampModulator(mc.get(), "Ramp", Modulation::GainMode, 0.25f, 0.001f);
    ramp->setIntensity(1.0f);
    fx->getModulationChain(0)->getHandler()->add(ramp, nullptr);
    c.prepareToPlay(44100.0, 256);

    auto b = makeBuffer(1.0f, 256);
    renderChainBlock(c, b);

    for (int i : {0, 1, 100, 255})
    {
        EXPECT_NEAR(b.getSample(0, i), 0.25f + 0.001f * static_cast<float>(i), 1e-5f) << i;
        EXPECT_NEAR(b.getSample(1, i), 0.25f + 0.001f * static_cast<float>(i), 1e-5f) << i;
    }

    // a bypassed chain stands for the neutral value
    fx->getModulationChain(0)->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    auto b2 = makeBuffer(1.0f, 256);
    renderChainBlock(c, b2);
    EXPECT_FLOAT_EQ(b2.getSample(0, 100), 1.0f);
}

// 200 samples are rendered as pieces of 64, 64, 64 and 8, while the ramp runs over the whole
// block. Sample 130 is the third one of the third piece and must read 0.002 x 130 = 0.26; reading
// from the start of the block again would give 0.004.
TEST_F(EffectModulationTest, MonophonicEffectSeesTheModulationOfEachPiece)
{
    auto* fx = make<TestMonoEffect>("N");
    auto* ramp = new TestRampModulator(mc.get(), "Ramp", Modulation::GainMode, 0.0f, 0.002f);
    ramp->setIntensity(1.0f);
    fx->getModulationChain(0)->getHandler()->add(ramp, nullptr);
    fx->prepareToPlay(44100.0, 256);

    auto b = makeBuffer(1.0f, 200);
    fx->renderBlock(b, 0, 200);

    // the pieces read the block's values at their own offsets
    for (int i : {0, 63, 64, 130, 199})
        EXPECT_NEAR(b.getSample(0, i), 0.002f * static_cast<float>(i), 1e-5f) << i;
}

TEST_F(EffectModulationTest, VoiceEffectUsesEachVoicesStartValue)
{
    auto* fx = make<TestVoiceEffect>("V", NumVoices);
    auto* vs = new TestVoiceStartModulator(mc.get(), "Velocity", NumVoices, Modulation::GainMode);
    vs->useVelocity = true;
    fx->getModulationChain(0)->getHandler()->add(vs, nullptr);
    fx->prepareToPlay(44100.0, 256);

    // the voice-start value comes from the note-on handled before the start
    for (auto [voice, velocity] : {std::pair<int, int>{0, 127}, {1, 32}})
    {
        auto e = makeNoteOn(60 + voice, velocity);
        fx->handleEvent(e);
        fx->startVoice(voice, e);
    }

    auto loud = makeBuffer(1.0f, 128);
    auto soft = makeBuffer(1.0f, 128);
    // Called once for the block before its voices are rendered, with the same start and length
    // that the voices get.
    fx->preRenderCallback(0, 128);
    fx->renderVoice(0, loud, 0, 128);
    fx->renderVoice(1, soft, 0, 128);

    EXPECT_NEAR(loud.getSample(0, 64), 1.0f, 1e-5f);
    EXPECT_NEAR(soft.getSample(1, 64), 32.0f / 127.0f, 1e-5f);
    EXPECT_EQ(fx->numApplied, 4) << "two pieces of 64 per voice";
    EXPECT_EQ(fx->lastVoice, 1);
}

// handleEvent passes the note on to the modulators of a chain. Once the chain is bypassed, the
// same event must leave the modulator's counter at 1.
TEST_F(EffectModulationTest, EventsReachOnlyActiveChains)
{
    auto* fx = make<TestMasterGainEffect>("M");
    auto* ramp = new TestRampModulator(mc.get(), "Ramp", Modulation::GainMode);
    fx->getModulationChain(0)->getHandler()->add(ramp, nullptr);

    auto e = makeNoteOn(60, 100);
    fx->handleEvent(e);
    EXPECT_EQ(ramp->numEvents, 1);

    fx->getModulationChain(0)->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    fx->handleEvent(e);
    EXPECT_EQ(ramp->numEvents, 1);
}

//==============================================================================
// Soft bypass of master effects

class MasterEffectBypassTest : public EffectTest
{
protected:
    // At 44100 Hz this length gives 8 fade steps, the number the loops over k rely on.
    static constexpr int BlockSize = 512;

    // The gain of 0.5 keeps the processed signal apart from the dry input of 1.0, so the first
    // sample of a block shows how far a fade has come.
    TestMasterGainEffect* makePreparedEffect(EffectProcessorChain& c)
    {
        auto* fx = addEffect<TestMasterGainEffect>(c, "M");
        fx->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
        c.prepareToPlay(44100.0, BlockSize);
        return fx;
    }

    // Renders one block of ones, which moves a running fade on by one step. The result is also
    // kept in lastBlock, for checks that need more than the first sample.
    float renderFirstSample(EffectProcessorChain& c)
    {
        auto b = makeBuffer(1.0f, BlockSize);
        renderChainBlock(c, b);
        lastBlock = b;
        return b.getSample(0, 0);
    }

    juce::AudioSampleBuffer lastBlock;
};

// Follows one effect from Active through Fading to Bypassed and back. A fade advances by one of
// its 8 steps per rendered block, so the loops render 8 blocks each way and the state is checked
// after the last one.
TEST_F(MasterEffectBypassTest, BypassFadesTheWetSignalAgainstTheDryOneOverTheRampSteps)
{
    auto& c = makeChain();
    auto* fx = makePreparedEffect(c);
    ASSERT_EQ(fx->getNumRampSteps(), 8);

    EXPECT_FLOAT_EQ(renderFirstSample(c), 0.5f);

    // The bypass flag changes at once, but the sound does not: the soft bypass state stays at
    // Fading until the steps have been rendered.
    fx->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    EXPECT_TRUE(fx->isBypassed());
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Fading);
    EXPECT_TRUE(fx->isFadingOut());

    for (int k = 1; k <= 8; ++k)
    {
        // wet 0.5 x g + dry x (1 - g), g starting at 1 - (k - 1) / 8
        const float g0 = 1.0f - static_cast<float>(k - 1) / 8.0f;
        // Block 1 still starts at 0.5, block 5 has g = 0.5 and starts at 0.75, and block 8 has g =
        // 0.125 and starts at 0.9375.
        EXPECT_NEAR(renderFirstSample(c), 0.5f * g0 + (1.0f - g0), 1e-5f) << "block " << k;
        // Voices are killed once, by the block that completes the fade out. Earlier would cut the
        // wet signal while it can still be heard.
        EXPECT_EQ(fx->numVoicesKilled, k == 8 ? 1 : 0) << "block " << k;

        // the output meters show the faded block until the effect is bypassed
        const auto shown = fx->getDisplayValues();
        EXPECT_FLOAT_EQ(shown.outL, k == 8 ? 0.0f : lastBlock.getMagnitude(0, 0, BlockSize)) << "block " << k;
        EXPECT_FLOAT_EQ(shown.outR, k == 8 ? 0.0f : lastBlock.getMagnitude(1, 0, BlockSize)) << "block " << k;
    }

    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Bypassed);
    // The gain also moves within a block. On a linear ramp from 0.125 to 0 over 512 samples, the
    // last sample has g of about 0.00024 and a value of about 0.9999, hence the wider tolerance.
    EXPECT_NEAR(lastBlock.getSample(1, BlockSize - 1), 1.0f, 0.001f) << "the fade ends on the dry signal";

    // Remembered so that the following blocks can prove that a bypassed effect is not run at all,
    // rather than run and then discarded.
    const int applied = fx->numApplied;

    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(renderFirstSample(c), 1.0f) << "bypassed blocks pass untouched";

    EXPECT_EQ(fx->numApplied, applied);
    EXPECT_EQ(fx->numVoicesKilled, 1);

    // and back in over the same number of blocks
    fx->setBypassed(false, dispatch::DispatchType::dontSendNotification);
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Fading);
    EXPECT_FALSE(fx->isFadingOut());

    for (int k = 1; k <= 8; ++k)
    {
        // The fade in mirrors the fade out: block 1 starts fully dry at 1.0 and block 8 starts at
        // 0.5 x 0.875 + 0.125 = 0.5625. The full 0.5 is reached only in the block after it.
        const float g0 = static_cast<float>(k - 1) / 8.0f;
        EXPECT_NEAR(renderFirstSample(c), 0.5f * g0 + (1.0f - g0), 1e-5f) << "fade in block " << k;
    }

    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Active);
    EXPECT_FLOAT_EQ(renderFirstSample(c), 0.5f);
    // Still 1 from the fade out, as fading in kills no voices.
    EXPECT_EQ(fx->numVoicesKilled, 1);
}

TEST_F(MasterEffectBypassTest, WithRampsSwitchedOffBypassActsAtTheNextBlock)
{
    auto& c = makeChain();
    auto* fx = makePreparedEffect(c);
    EXPECT_FLOAT_EQ(renderFirstSample(c), 0.5f);

    {
        // Ramps are off for as long as this object lives, so the braces are part of the test: the
        // checks after them need it to be destroyed.
        ScopedSoftBypassDisabler noRamps(mc.get());
        fx->setBypassed(true, dispatch::DispatchType::dontSendNotification);
        EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Bypassed);
        EXPECT_FLOAT_EQ(renderFirstSample(c), 1.0f);

        fx->setBypassed(false, dispatch::DispatchType::dontSendNotification);
        EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Active);
        EXPECT_FLOAT_EQ(renderFirstSample(c), 0.5f);
    }

    EXPECT_TRUE(mc->isSoftBypassEnabled());
    fx->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Fading) << "ramps are back after the scope";
}

// Drives the state directly, without rendering a block. In setRampedBypass the first argument is
// the target, true for bypassed, and the second one asks for a ramp. A call whose target is
// already reached leaves the state as it is, even when a ramp is asked for.
TEST_F(MasterEffectBypassTest, RampedBypassStateTransitions)
{
    auto* fx = make<TestMasterGainEffect>("M");
    fx->prepareToPlay(44100.0, 1024);
    ASSERT_EQ(fx->getNumRampSteps(), 4);

    fx->setRampedBypass(false, true);
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Active) << "already at the target";

    fx->setRampedBypass(true, false);
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Bypassed);
    // Without a ramp the wet share must drop to 0 together with the state, so that a later fade in
    // starts from silence of the wet signal.
    EXPECT_FLOAT_EQ(fx->getRampValue(), 0.0f);

    fx->setRampedBypass(true, true);
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Bypassed) << "already at the target";

    fx->setRampedBypass(false, true);
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Fading);

    // refreshing a module that is not bypassed keeps fading in
    fx->refreshRampedBypass();
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Fading);

    // a bypassed module is bypassed at once
    fx->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    fx->refreshRampedBypass();
    EXPECT_EQ(fx->getSoftBypassState(), MasterEffectProcessor::Bypassed);
    EXPECT_TRUE(fx->isSoftBypassed());
}

// With a single connected source, the left slot reports it whichever channel it is, and the right
// slot is -1. For source 1, only buffer channel 1 is halved and channel 0 keeps its 1.0.
TEST_F(MasterEffectBypassTest, WithoutTheStereoLimitOneOrNoSourceMayBeConnected)
{
    struct Case
    {
        int connectedSource;
        float expected0;
        float expected1;
        int expectedApplied;
    };

    // -1: nothing connected, so nothing is processed
    for (const auto& k : {Case{-1, 1.0f, 1.0f, 0}, Case{1, 1.0f, 0.5f, 1}})
    {
        auto& c = makeChain();
        auto* fx = makePreparedEffect(c);
        fx->getMatrix().setChannelLimit(16);
        // The connections present by default have to go first, or the effect would still process
        // both channels.
        fx->getMatrix().clearAllConnections();

        if (k.connectedSource >= 0)
            fx->getMatrix().addConnection(k.connectedSource, k.connectedSource);

        ASSERT_EQ(fx->getLeftSourceChannel(), k.connectedSource);
        ASSERT_EQ(fx->getRightSourceChannel(), -1);

        auto b = makeBuffer(1.0f, 512);
        renderChainBlock(c, b);

        EXPECT_FLOAT_EQ(b.getSample(0, 7), k.expected0) << k.connectedSource;
        EXPECT_FLOAT_EQ(b.getSample(1, 7), k.expected1) << k.connectedSource;
        EXPECT_EQ(fx->numApplied, k.expectedApplied) << k.connectedSource;

        // Drops the fixture's chain, so that the next pass starts with a new chain and effect
        // whose counters begin at zero.
        chain = nullptr;
    }
}

// With 2 and 3 routed onto themselves, the effect must change only those two channels of a
// four-channel buffer and leave 0 and 1 at 1.0.
TEST_F(MasterEffectBypassTest, RoutedChannelsAreTheEffectsInput)
{
    auto& c = makeChain();
    auto* fx = makePreparedEffect(c);
    auto& m = fx->getMatrix();
    m.setNumSourceChannels(4);
    m.setNumDestinationChannels(4);
    m.clearAllConnections();
    m.addConnection(2, 2);
    m.addConnection(3, 3);
    ASSERT_EQ(fx->getLeftSourceChannel(), 2);
    ASSERT_EQ(fx->getRightSourceChannel(), 3);

    auto b = makeBuffer(1.0f, 512, 4);
    renderChainBlock(c, b);

    EXPECT_FLOAT_EQ(b.getSample(0, 10), 1.0f);
    EXPECT_FLOAT_EQ(b.getSample(1, 10), 1.0f);
    EXPECT_FLOAT_EQ(b.getSample(2, 10), 0.5f);
    EXPECT_FLOAT_EQ(b.getSample(3, 10), 0.5f);

    // a host buffer without the routed channels is left alone
    auto narrow = makeBuffer(1.0f, 512, 2);
    renderChainBlock(c, narrow);
    EXPECT_FLOAT_EQ(narrow.getSample(0, 10), 1.0f);
}

//==============================================================================
// Suspension after silence

class EffectSuspensionTest : public EffectTest
{
};

// A length of 0 takes part because an empty block counts as silent and must lead to suspension
// just as a zeroed block does.
TEST_F(EffectSuspensionTest, MasterEffectStopsAfterItsSilenceLimitAndWakesOnInput)
{
    for (int numSamples : {512, 0})
    {
        auto& c = makeChain();
        auto* fx = addEffect<TestMasterGainEffect>(c, "M");
        fx->suspendable = true;
        c.prepareToPlay(44100.0, 512);
        ASSERT_EQ(fx->getSilenceBlockLimit(), 43);

        for (int k = 0; k < 60; ++k)
        {
            auto silent = makeBuffer(0.0f, numSamples);
            renderChainBlock(c, silent);
        }

        // The count has to exceed the limit of 43, so the 44th silent block is still processed and
        // the remaining 16 of 60 are skipped.
        EXPECT_EQ(fx->numApplied, 44) << numSamples;
        EXPECT_TRUE(fx->isSuspended()) << numSamples;
        EXPECT_FALSE(fx->isTailActive());

        auto loud = makeBuffer(0.5f, 512);
        renderChainBlock(c, loud);
        // The block that wakes the effect is itself processed, so 44 becomes 45 and no input is
        // lost.
        EXPECT_EQ(fx->numApplied, 45) << numSamples;
        EXPECT_FALSE(fx->isSuspended()) << numSamples;
        EXPECT_TRUE(fx->isTailActive());
        EXPECT_EQ(fx->getNumSilentBlocks(), 0);

        chain = nullptr;
    }
}

// 60 blocks go well past the limit of 43, so a single block lost to suspension would leave
// numApplied below 60.
TEST_F(EffectSuspensionTest, SilentOutputOfLoudInputIsProcessedUntilTheLimit)
{
    // the effect silences its input: the output counts, the input wakes it
    auto& c = makeChain();
    auto* fx = addEffect<TestMasterGainEffect>(c, "M");
    fx->suspendable = true;
    fx->setAttribute(0, 0.0f, dispatch::DispatchType::dontSendNotification);
    c.prepareToPlay(44100.0, 512);

    for (int k = 0; k < 60; ++k)
    {
        auto loud = makeBuffer(0.5f, 512);
        renderChainBlock(c, loud);
    }

    EXPECT_EQ(fx->numApplied, 60);
    EXPECT_FALSE(fx->isSuspended());
}

TEST_F(EffectSuspensionTest, BypassChangesAndPreparingClearTheSuspension)
{
    auto& c = makeChain();
    auto* fx = addEffect<TestMasterGainEffect>(c, "M");
    fx->suspendable = true;
    c.prepareToPlay(44100.0, 512);

    // 50 silent blocks are enough to suspend from a count of zero, since 44 are needed. The lambda
    // can therefore be used again after each reset.
    auto suspend = [&]
    {
        for (int k = 0; k < 50; ++k)
        {
            auto silent = makeBuffer(0.0f, 512);
            renderChainBlock(c, silent);
        }

        return fx->isSuspended();
    };

    ASSERT_TRUE(suspend());
    c.prepareToPlay(44100.0, 512);
    EXPECT_FALSE(fx->isSuspended());
    EXPECT_EQ(fx->getNumSilentBlocks(), 0);

    ASSERT_TRUE(suspend());
    // The effect is already active, so this call has no fade to start, yet it must still clear the
    // suspension and the silent block count.
    fx->setRampedBypass(false, true);
    EXPECT_FALSE(fx->isSuspended());
    EXPECT_EQ(fx->getNumSilentBlocks(), 0);
}

// Without the suspendable flag, 60 silent blocks are all processed, although the limit at this
// block size is 43. The tail is reported after a loud block only when the effect declares one.
TEST_F(EffectSuspensionTest, EffectsThatCannotSuspendTrackOnlyTheirTail)
{
    struct Case
    {
        bool tail;
        bool expectTailActive;
    };

    for (const auto& k : {Case{true, true}, Case{false, false}})
    {
        auto* fx = make<TestMasterGainEffect>("M");
        fx->tail = k.tail;
        fx->prepareToPlay(44100.0, 512);

        for (int i = 0; i < 60; ++i)
        {
            auto silent = makeBuffer(0.0f, 512);
            fx->processWholeBuffer(silent);
        }

        EXPECT_EQ(fx->numApplied, 60);
        EXPECT_FALSE(fx->isSuspended());

        auto loud = makeBuffer(0.5f, 512);
        fx->processWholeBuffer(loud);
        EXPECT_EQ(fx->isTailActive(), k.expectTailActive) << "tail " << k.tail;
    }
}

// Silence is counted per voice, and the effect as a whole is suspended when no active voice is
// left that sounds. That holds with no voice started, ends with startVoice, and holds again once
// voice 2 has been silent for long enough.
TEST_F(EffectSuspensionTest, VoiceEffectSkipsSilentVoicesAfterTheLimit)
{
    auto* fx = make<TestVoiceEffect>("V", NumVoices);
    fx->suspendable = true;
    fx->prepareToPlay(44100.0, 512);
    ASSERT_EQ(fx->getSilenceBlockLimit(), 43);

    EXPECT_TRUE(fx->isSuspended()) << "no voice is active";

    fx->startVoice(2, makeNoteOn(60, 100));
    EXPECT_TRUE(fx->isVoiceActive(2));
    EXPECT_FALSE(fx->isSuspended());

    for (int k = 0; k < 60; ++k)
    {
        auto silent = makeBuffer(0.0f, 512);
        fx->renderVoice(2, silent, 0, 512);
    }

    // 44 silent blocks are rendered (8 pieces each), the rest skipped
    EXPECT_EQ(fx->numApplied, 44 * 8);
    // Skips are counted per block, 60 - 44 = 16, whereas numApplied counts pieces, 512 / 64 = 8
    // for each block.
    EXPECT_EQ(fx->numSkipped, 16);
    EXPECT_TRUE(fx->isVoiceSilent(2));
    EXPECT_TRUE(fx->isSuspended());

    auto loud = makeBuffer(0.5f, 512);
    fx->renderVoice(2, loud, 0, 512);
    EXPECT_EQ(fx->numSkipped, 16);
    EXPECT_FALSE(fx->isVoiceSilent(2));
    EXPECT_EQ(fx->getNumSilentBlocks(2), 0);
    EXPECT_FALSE(fx->isSuspended());

    // Voice 2 was sounding again, so it is its removal from the active voices that suspends the
    // effect here.
    fx->reset(2);
    EXPECT_FALSE(fx->isVoiceActive(2));
    EXPECT_TRUE(fx->isSuspended());
}

// For an effect with a tail, the flag follows the block rendered last: a loud one sets it and a
// single silent one clears it, without waiting for the silence limit.
TEST_F(EffectSuspensionTest, VoiceEffectPostCheckSetsTheTail)
{
    auto* fx = make<TestVoiceEffect>("V", NumVoices);
    fx->tail = true;
    fx->prepareToPlay(44100.0, 512);

    auto loud = makeBuffer(0.5f, 128);
    fx->renderVoice(0, loud, 0, 128);
    EXPECT_TRUE(fx->isTailActive());

    auto silent = makeBuffer(0.0f, 128);
    fx->renderVoice(0, silent, 0, 128);
    EXPECT_FALSE(fx->isTailActive());
    EXPECT_FALSE(fx->isSuspended()) << "an effect that cannot suspend never is";
}

//==============================================================================
// State

class EffectStateTest : public EffectTest
{
};

// The routing is deliberately unlike the default, sources 2 and 3 going to 0 and 1, so the second
// effect can only match if it read the matrix from the tree. Comparing the saved trees also covers
// the order of the children, which isEquivalentTo takes into account.
TEST_F(EffectStateTest, MasterEffectRoundTripsWithItsMatrix)
{
    auto* a = make<TestMasterGainEffect>("M");
    a->setAttribute(0, 0.25f, dispatch::DispatchType::dontSendNotification);
    a->getMatrix().setNumSourceChannels(4);
    a->getMatrix().setNumDestinationChannels(4);
    a->getMatrix().clearAllConnections();
    a->getMatrix().addConnection(2, 0);
    a->getMatrix().addConnection(3, 1);

    const auto saved = a->saveToValueTree();
    ASSERT_TRUE(saved.getChildWithName("RoutingMatrix").isValid());
    EXPECT_EQ(saved.indexOf(saved.getChildWithName("RoutingMatrix")), saved.getNumChildren() - 1)
        << "the matrix follows the base children";

    auto* b = make<TestMasterGainEffect>("M");
    b->loadFromValueTree(saved);

    EXPECT_TRUE(b->saveToValueTree().isEquivalentTo(saved));
    EXPECT_EQ(b->getLeftSourceChannel(), 2);
    EXPECT_EQ(b->getRightSourceChannel(), 3);
    EXPECT_FLOAT_EQ(b->getAttribute(0), 0.25f);
}

TEST_F(EffectStateTest, TreeWithoutMatrixKeepsTheMatrix)
{
    auto* fx = make<TestMasterGainEffect>("M");
    fx->getMatrix().clearAllConnections();
    fx->getMatrix().addConnection(1, 1);

    auto v = fx->saveToValueTree();
    v.removeChild(v.getChildWithName("RoutingMatrix"), nullptr);

    auto* other = make<TestMasterGainEffect>("M");
    // Only 1 to 1 is connected here, which differs from the default. Had loading reset the matrix,
    // source 0 would be connected again instead of giving -1.
    other->getMatrix().clearAllConnections();
    other->getMatrix().addConnection(1, 1);
    other->loadFromValueTree(v);
    EXPECT_EQ(other->getMatrix().getConnectedDestination(0), -1);
    EXPECT_EQ(other->getMatrix().getConnectedDestination(1), 1);
}

TEST_F(EffectStateTest, RestoringABypassedMasterEffectWhileRampsAreOff)
{
    auto* a = make<TestMasterGainEffect>("M");
    a->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    const auto saved = a->saveToValueTree();

    auto* b = make<TestMasterGainEffect>("M");
    // Preparing gives this effect 8 ramp steps, so with ramps enabled the restored bypass would
    // begin as a fade.
    b->prepareToPlay(44100.0, 512);

    {
        ScopedSoftBypassDisabler noRamps(mc.get());
        b->loadFromValueTree(saved);
    }

    EXPECT_TRUE(b->isBypassed());
    // Checked after the scope has ended: switching ramps back on must not reopen a fade for a
    // state that was already reached.
    EXPECT_EQ(b->getSoftBypassState(), MasterEffectProcessor::Bypassed);
}

} // namespace test
} // namespace runa
