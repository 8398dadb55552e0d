/*
 * Checks how a modulation slot turns voice-start, time-variant and envelope modulators into a
 * constant, a monophonic buffer and a voice buffer. A typical test makes a slot, adds modulators
 * to its chain, calls prepareToPlay, then sends a note-on, starts the voice and calculates the
 * monophonic values before the voice values. That order matters because the voice result can take
 * in the monophonic one. Expectations then read either the buffers or, where no voice buffer
 * exists, the constant that stands in for it. The last two tests cover the collection that builds
 * slots and the memory behind them.
 */
#include "tests/modules/modulators/TestModulators.h"

#include <cmath>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

// Adds slot creation, null-tolerant buffer reading and the usual render sequence to the modulation
// fixture. A test that needs a different order or block range calls the slot methods itself
// instead of renderVoice.
class BufferedChainTest : public ModulationTest
{
protected:
    // Also the size passed to prepareToPlay, so sample 16 is the first one outside the prepared
    // range.
    static constexpr int BlockSize = 16;

    // The mode comes in as an int because the case tables store it that way, and it is cast back
    // here. The caller owns the slot, while the parent belongs to the fixture and has to outlive
    // it.
    std::unique_ptr<ModulatorChain::BufferedChain> makeSlot(int mode, int type = ModulatorChain::BufferedChain::Normal)
    {
        ModulatorChain::BufferedChain::Setup s;
        s.parent = parent;
        s.chainId = "Slot";
        s.type = type;
        s.mode = static_cast<Modulation::Mode>(mode);
        return std::make_unique<ModulatorChain::BufferedChain>(s);
    }

    static std::vector<float> read(const float* data, int n)
    {
        // Copying gives a snapshot that later calculations cannot change. A null pointer becomes
        // an empty vector, which expectAll reports as a failure instead of dereferencing it.
        return data != nullptr ? std::vector<float>(data, data + n) : std::vector<float>();
    }

    static void expectAll(const std::vector<float>& values, float expected, const char* what)
    {
        // Without this check an empty vector would pass, since the loop below would compare
        // nothing. The ASSERT leaves only this helper, so the calling test goes on.
        ASSERT_FALSE(values.empty()) << what;

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], expected, 1e-5f) << what << " at " << i;
    }

    /** Note-on, voice start and one monophonic and voice block. */
    void renderVoice(ModulatorChain::BufferedChain& slot, int voice, int start = 0, int n = BlockSize)
    {
        // The event goes first so that the voice-start modulators have seen the note before
        // startVoice asks for their value. The monophonic block follows, and the voice block comes
        // last because it may multiply, add or share the monophonic samples.
        slot.handleEvent(noteOn(60));
        slot.startVoice(voice);
        slot.calculateMonophonicValues(start, n);
        slot.calculateVoiceValues(voice, start, n);
    }
};

// One modulator of each kind with the expected results. In gain mode a modulator gives 1 -
// intensity + intensity * value, so the ramp of 0.5 at intensity 0.5 gives 0.75. In pitch and pan
// mode value and intensity are multiplied, and a bipolar value is first mapped from 0..1 to -1..1.
struct CombinedCase
{
    const char* name;
    int mode;
    bool includeMono;
    float voiceStartValue, voiceStartIntensity;
    bool voiceStartBipolar;
    float rampValue, rampIntensity;
    bool rampBipolar;
    float envelopeValue, envelopeIntensity;
    bool envelopeBipolar;
    float expectedVoice;
    float expectedMono;
};

TEST_F(BufferedChainTest, VoiceValuesCombineAllThreeKinds)
{
    // Pitch values are octaves turned into factors: the voice start gives 1 octave (2.0), the
    // bipolar ramp 2 * 0.75 - 1 = 0.5 octave (1.414) and the envelope 0.5 octave (1.414), together
    // 4.0. Pan sums its parts: 0.5 + 0.1 + 0.25 = 0.85.
    const std::vector<CombinedCase> cases = {
        {"gain multiplies", Modulation::GainMode, true, 0.5f, 1.0f, false, 0.5f, 0.5f, false, 0.8f, 1.0f, false,
         0.5f * 0.8f * 0.75f, 0.75f},
        {"gain without monophonic values", Modulation::GainMode, false, 0.5f, 1.0f, false, 0.5f, 0.5f, false, 0.8f,
         1.0f, false, 0.4f, 0.75f},
        {"pitch factors multiply", Modulation::PitchMode, true, 1.0f, 1.0f, true, 0.75f, 1.0f, true, 1.0f, 0.5f, false,
         4.0f, std::sqrt(2.0f)},
        {"pan adds", Modulation::PanMode, true, 0.75f, 1.0f, true, 0.2f, 0.5f, false, 1.0f, 0.25f, true, 0.85f, 0.1f},
    };

    for (const auto& c : cases)
    {
        auto slot = makeSlot(c.mode);
        // Leaving out the monophonic part changes only the voice result: 0.5 * 0.8 = 0.4 in place
        // of 0.3. The monophonic buffer still holds 0.75, which is why the expectations below read
        // both.
        slot->setIncludeMonophonicValues(c.includeMono);
        auto& chain = *slot->getChain();

        addVoiceStart(chain, c.voiceStartValue, c.voiceStartIntensity, c.voiceStartBipolar);
        addRamp(chain, c.rampValue, 0.0f, c.rampIntensity, c.rampBipolar);
        addEnvelope(chain, c.envelopeValue, c.envelopeIntensity, c.envelopeBipolar);
        slot->prepareToPlay(44100.0, BlockSize);

        renderVoice(*slot, 3);

        expectAll(read(slot->getVoiceValues(0), BlockSize), c.expectedVoice, c.name);
        expectAll(read(slot->getMonophonicValues(0), BlockSize), c.expectedMono, c.name);
        EXPECT_NEAR(slot->getFirstMonophonicValue(), c.expectedMono, 1e-5f) << c.name;
    }
}

// With no envelope and the monophonic values left out, nothing varies within a voice block, so the
// slot offers no voice buffer and callers have to use the constant.
TEST_F(BufferedChainTest, ConstantFallbackWithoutVoiceData)
{
    struct Case
    {
        const char* name;
        int mode;
        bool withRamp;
        bool withVoiceStart;
        float expectedConstant;
    };

    // The same voice-start value of 0.5 at intensity 0.5 gives 1 - 0.5 + 0.25 = 0.75 in gain mode,
    // but 0.5 * 0.5 = 0.25 in pan mode.
    for (const auto& c :
         {Case{"empty gain slot", Modulation::GainMode, false, false, 1.0f},
          Case{"pan slot with only time-variant modulators excluded", Modulation::PanMode, true, false, 1.0f},
          Case{"gain slot with only a voice-start value", Modulation::GainMode, false, true, 0.75f},
          Case{"pan slot with only a voice-start value", Modulation::PanMode, false, true, 0.25f}})
    {
        auto slot = makeSlot(c.mode);
        slot->setIncludeMonophonicValues(false);

        if (c.withRamp)
            addRamp(*slot->getChain(), 0.9f, 0.0f, 1.0f);

        if (c.withVoiceStart)
            addVoiceStart(*slot->getChain(), 0.5f, 0.5f, false);

        slot->prepareToPlay(44100.0, BlockSize);
        renderVoice(*slot, 0);

        EXPECT_EQ(slot->getVoiceValues(0), nullptr) << c.name;
        EXPECT_NEAR(slot->getConstantValue(), c.expectedConstant, 1e-6f) << c.name;
        // Index 5 is arbitrary: without a voice buffer getValueAt returns the constant for a
        // sample position.
        EXPECT_NEAR(slot->getValueAt(5), c.expectedConstant, 1e-6f) << c.name;
    }
}

// A jump of the voice-start factor between two blocks would be heard as a click, so a large enough
// change is spread over the next block, while a tiny one is applied flat.
TEST_F(BufferedChainTest, ChangedVoiceConstantRampsFromThePreviousValue)
{
    struct Case
    {
        const char* name;
        float newIntensity; // of the 0.5 voice-start value, first at intensity 1
        std::vector<float> expected;
        float newConstant;
    };

    // From 0.5 to 1.0 over 4 samples the step is 0.125, so the block ends at 0.875, one step short
    // of the target that the constant already holds. Intensity 0.99 gives 0.01 + 0.99 * 0.5 =
    // 0.505, a change too small to ramp.
    for (const auto& c : {Case{"0.5 to 1.0 ramps", 0.0f, {0.5f, 0.625f, 0.75f, 0.875f}, 1.0f},
                          Case{"a change of 0.005 is flat", 0.99f, {0.505f, 0.505f, 0.505f, 0.505f}, 0.505f}})
    {
        auto slot = makeSlot(Modulation::GainMode);
        auto* vs = addVoiceStart(*slot->getChain(), 0.5f, 1.0f);
        addEnvelope(*slot->getChain(), 1.0f, 1.0f); // a factor of 1 that makes voice data
        slot->prepareToPlay(44100.0, BlockSize);

        renderVoice(*slot, 1, 0, 4);
        expectAll(read(slot->getVoiceValues(0), 4), 0.5f, c.name);

        // The voice is not started again: the new intensity applies to the value captured at voice
        // start, and the next calculateVoiceValues call picks it up.
        vs->setIntensity(c.newIntensity);
        // The block starts at offset 4, directly after the first, and is read back from the same
        // offset. Offsets count from the start of the slot's buffer, not from the start of the
        // block.
        slot->calculateVoiceValues(1, 4, 4);

        const auto values = read(slot->getVoiceValues(4), 4);
        ASSERT_EQ(values.size(), 4u) << c.name;

        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-6f) << c.name << " at " << i;

        EXPECT_NEAR(slot->getConstantValue(), c.newConstant, 1e-6f) << c.name;
    }
}

// With a ramp alone the voice result equals the monophonic one. By default of the second case the
// slot then hands out the monophonic pointer itself, so a caller that writes into the voice values
// would alter them for the other voices too; copying avoids that.
TEST_F(BufferedChainTest, MonophonicValuesAreCopiedOrShared)
{
    for (bool copy : {true, false})
    {
        auto slot = makeSlot(Modulation::PitchMode);
        slot->setCopyMonophonicValues(copy);
        addRamp(*slot->getChain(), 1.0f, 0.0f, 1.0f, false); // one octave up
        slot->prepareToPlay(44100.0, BlockSize);

        renderVoice(*slot, 0);

        const float* voice = slot->getVoiceValues(0);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice == slot->getMonophonicValues(0), !copy) << "copy " << copy;
        expectAll(read(voice, BlockSize), 2.0f, copy ? "copied" : "shared");
        // The octave lives only in the buffer. The constant stays at the neutral pitch factor, so
        // applying both does not count it twice.
        EXPECT_EQ(slot->getConstantValue(), 1.0f);
    }
}

// A block is flattened only if it is both narrow and close to the neutral 1. Being constant is not
// enough, as the block at 0.9 shows.
TEST_F(BufferedChainTest, MonophonicBlockNearTheConstantIsFlattenedOverTheTestedRange)
{
    struct Case
    {
        const char* name;
        float start, step;
        bool flattened;
    };

    // Over 4 samples the first ramp runs from 0.9995 to 1.0004, a spread of 0.0009. The last runs
    // from 0.999 to 1.0005, a spread of 0.0015, and keeps its samples.
    for (const auto& c : {Case{"within 0.001 around 1", 0.9995f, 0.0003f, true},
                          Case{"flat but away from the constant", 0.9f, 0.0f, false},
                          Case{"around 1 but too wide", 0.999f, 0.0005f, false}})
    {
        auto slot = makeSlot(Modulation::GainMode);
        addRamp(*slot->getChain(), c.start, c.step, 1.0f);
        slot->prepareToPlay(44100.0, BlockSize);

        // Two blocks are rendered so that only the second is offered for flattening; samples 0 to
        // 3 must keep their exact values.
        slot->calculateMonophonicValues(0, 4);
        slot->calculateMonophonicValues(4, 4);
        const auto before = read(slot->getMonophonicValues(0), 8);

        slot->collapseConstantMonophonicValues(4, 4);
        const auto after = read(slot->getMonophonicValues(0), 8);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << c.name << ": untested part";

        // A flattened block takes its own first sample, here the ramp's start value, and not
        // exactly 1.
        for (int i = 4; i < 8; ++i)
            EXPECT_FLOAT_EQ(after[static_cast<size_t>(i)], c.flattened ? c.start : before[static_cast<size_t>(i)])
                << c.name << " at " << i;
    }
}

// The block is compared with the value expected from the voice start. If the samples are constant
// and equal to it, the buffer is dropped and the value moves into the constant.
TEST_F(BufferedChainTest, ConstantVoiceBlockCollapsesToAValue)
{
    struct Case
    {
        const char* name;
        float envelopeStart;
        float step;
        bool collapsed;
    };

    // The envelope renders 0.5 in all cases, plus the step per sample, while its start value sets
    // the expectation. A start of 1.0 therefore keeps the buffer although the block is flat, and a
    // step of 0.01 keeps it because sample 3 is already 0.53.
    for (const auto& c :
         {Case{"block equals the expected start", 0.5f, 0.0f, true},
          Case{"block away from the expected start", 1.0f, 0.0f, false}, Case{"block varies", 0.5f, 0.01f, false}})
    {
        auto slot = makeSlot(Modulation::GainMode);
        slot->setCheckForConstantValues(true);
        auto* env = addEnvelope(*slot->getChain(), 0.5f, 1.0f);
        env->startValue = c.envelopeStart;
        env->step = c.step;
        slot->prepareToPlay(44100.0, BlockSize);

        renderVoice(*slot, 2);
        // The voice buffer has to exist before the collapse, otherwise the null check below would
        // also hold for a slot that never rendered.
        ASSERT_NE(slot->getVoiceValues(0), nullptr) << c.name;
        slot->collapseConstantVoiceValues(2, 0, BlockSize);

        EXPECT_EQ(slot->getVoiceValues(0) == nullptr, c.collapsed) << c.name;
        // Without a collapse the constant stays at 1 because the envelope's value is still in the
        // buffer. After it the constant carries 0.5 alone, so the factor is counted once either
        // way.
        EXPECT_FLOAT_EQ(slot->getConstantValue(), c.collapsed ? 0.5f : 1.0f) << c.name;
        EXPECT_FLOAT_EQ(slot->getValueAt(3), c.collapsed ? 0.5f : 0.5f + 3.0f * c.step) << c.name;
    }
}

// Such a slot gets its whole result from startVoice. The calculate calls stay valid but yield no
// buffers, so a caller can treat both slot types alike as long as it handles null.
TEST_F(BufferedChainTest, VoiceStartOnlySlotHasNoBuffer)
{
    auto slot = makeSlot(Modulation::GainMode, ModulatorChain::BufferedChain::VoiceStartOnly);
    EXPECT_TRUE(slot->getChain()->isVoiceStartChain());
    EXPECT_EQ(slot->getChain()->getFactoryType()->getNumTypes(), 9);
    EXPECT_EQ(slot->getChain()->getOutputValue(), 1.0f);

    addVoiceStart(*slot->getChain(), 0.5f, 1.0f);
    slot->prepareToPlay(44100.0, BlockSize);
    EXPECT_EQ(slot->getScratchBuffer(), nullptr);

    slot->handleEvent(noteOn(60));
    EXPECT_FLOAT_EQ(slot->startVoice(0), 0.5f);

    slot->calculateMonophonicValues(0, BlockSize);
    slot->calculateVoiceValues(0, 0, BlockSize);
    EXPECT_EQ(slot->getVoiceValues(0), nullptr);
    EXPECT_EQ(slot->getMonophonicValues(0), nullptr);
    EXPECT_FLOAT_EQ(slot->getConstantValue(), 0.5f);
}

// An envelope in monophonic mode is rendered once with the monophonic values, using voice index 0
// whatever voice is playing.
TEST_F(BufferedChainTest, MonophonicEnvelopesRenderAsVoiceZero)
{
    auto slot = makeSlot(Modulation::GainMode);
    auto* mono = addEnvelope(*slot->getChain(), 0.25f, 1.0f);
    // The mode is set before prepareToPlay and before the note, so the envelope counts as
    // monophonic from its first block.
    mono->setAttribute(EnvelopeModulator::Monophonic, 1.0f, dispatch::DispatchType::dontSendNotification);
    slot->prepareToPlay(44100.0, BlockSize);

    renderVoice(*slot, 6);

    EXPECT_EQ(mono->lastRenderedVoice, 0);
    // The current voice is set back to -1 after rendering, so no stale voice index remains outside
    // a calculation.
    EXPECT_EQ(mono->getCurrentVoice(), -1);
    expectAll(read(slot->getMonophonicValues(0), BlockSize), 0.25f, "monophonic buffer");
    // A result of 0.25 and not 0.0625 shows that the envelope is not applied a second time for
    // voice 6.
    expectAll(read(slot->getVoiceValues(0), BlockSize), 0.25f, "shared with the voice");
}

TEST_F(BufferedChainTest, EnvelopeCallbackSeesEachPolyphonicEnvelope)
{
    auto slot = makeSlot(Modulation::GainMode);
    auto* a = addEnvelope(*slot->getChain(), 0.5f, 1.0f);
    auto* b = addEnvelope(*slot->getChain(), 0.25f, 1.0f);
    slot->prepareToPlay(44100.0, BlockSize);

    struct Call
    {
        int voice;
        EnvelopeModulator* envelope;
        float firstValue;
        int start, n;
    };

    std::vector<Call> calls;
    slot->setEnvelopeCallback(
        [&calls](int voice, EnvelopeModulator* e, const float* scratch, int start, int n) {
            // The scratch pointer refers to the start of the buffer, hence the index start and not
            // 0. The sample is stored by value because the scratch memory is reused by the next
            // envelope.
            calls.push_back({voice, e, scratch[start], start, n});
        });

    renderVoice(*slot, 4, 2, 8);

    // One call per envelope, in the order they were added, although both cover the same block of
    // samples 2 to 9.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].envelope, a);
    EXPECT_EQ(calls[1].envelope, b);
    EXPECT_EQ(calls[1].voice, 4);
    EXPECT_EQ(calls[1].start, 2);
    EXPECT_EQ(calls[1].n, 8);
    EXPECT_FLOAT_EQ(calls[0].firstValue, 0.5f) << "the gain factor written back into the scratch buffer";
    expectAll(read(slot->getVoiceValues(2), 8), 0.125f, "both envelopes");
}

// Several voices render in turn but the chain has a single display value, so only the voice
// started last may write it.
TEST_F(BufferedChainTest, DisplayValueFollowsTheLastStartedVoice)
{
    auto slot = makeSlot(Modulation::PanMode);
    auto* env = addEnvelope(*slot->getChain(), 0.0f, 0.5f, false);
    slot->prepareToPlay(44100.0, BlockSize);

    env->setVoiceValue(1, 0.8f);
    env->setVoiceValue(2, 0.2f);

    renderVoice(*slot, 1);
    renderVoice(*slot, 2);
    // Voice 2 gives 0.2 * 0.5 = 0.1, and the pan range -1..1 is mapped to 0..1 for display: 0.55.
    // Voice 1 would show 0.4 * 0.5 + 0.5 = 0.7.
    EXPECT_NEAR(slot->getChain()->getOutputValue(), 0.1f * 0.5f + 0.5f, 1e-6f) << "pan shown around the centre";

    slot->calculateVoiceValues(1, 0, BlockSize);
    EXPECT_NEAR(slot->getChain()->getOutputValue(), 0.1f * 0.5f + 0.5f, 1e-6f) << "voice 1 is not the last started";
    EXPECT_EQ(slot->getChain()->getCurrentVoice(), -1);
}

TEST_F(BufferedChainTest, BypassedChainGivesTheNeutralFallback)
{
    auto slot = makeSlot(Modulation::GainMode);
    addVoiceStart(*slot->getChain(), 0.5f, 1.0f);
    addRamp(*slot->getChain(), 0.5f, 0.0f, 1.0f);
    auto* env = addEnvelope(*slot->getChain(), 0.5f, 1.0f);
    slot->prepareToPlay(44100.0, BlockSize);
    // Bypassing comes after prepareToPlay, so the buffers are prepared and the null pointers below
    // result from the bypass alone.
    slot->getChain()->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    renderVoice(*slot, 0);

    EXPECT_EQ(env->numStarts, 0);
    EXPECT_EQ(slot->getVoiceValues(0), nullptr);
    EXPECT_EQ(slot->getMonophonicValues(0), nullptr);
    EXPECT_EQ(slot->getConstantValue(), 1.0f);

    slot->stopVoice(0);
    // Since the bypassed chain never started the envelope, the stop is not passed on either.
    EXPECT_EQ(env->numStops, 0);
}

TEST_F(BufferedChainTest, ResetAndClear)
{
    auto slot = makeSlot(Modulation::PanMode);
    auto* env = addEnvelope(*slot->getChain(), 0.5f, 1.0f);
    slot->prepareToPlay(44100.0, BlockSize);
    renderVoice(*slot, 0);

    slot->resetVoice(0);
    EXPECT_EQ(env->numResets, 1);

    slot->clear();
    EXPECT_EQ(slot->getVoiceValues(0), nullptr);
    EXPECT_EQ(slot->getConstantValue(), 0.0f) << "the neutral value of pan";

    auto plain = makeSlot(Modulation::GainMode);
    addVoiceStart(*plain->getChain(), 0.5f, 1.0f);
    plain->resetVoice(0);                    // no envelopes: nothing to reset
    // Index 300 must be dropped before it reaches per-voice storage; the call has no visible
    // result to compare.
    plain->setExpectedStartValue(300, 1.0f); // outside the voices: ignored
}

// The requested range is checked against the prepared size, so an oversized request cannot write
// past the buffer.
TEST_F(BufferedChainTest, BlocksBeyondThePreparedSizeStayInTheBuffer)
{
    struct Case
    {
        const char* name;
        int start, n;
        bool hasVoiceData;
    };

    // Start 8 with 16 samples is cut to the 8 that fit. A negative start is skipped as a whole and
    // not trimmed to samples 0 to 3, and the skipped cases leave no voice data behind.
    for (const auto& c : {Case{"a block running past the end is cut", 8, BlockSize, true},
                          Case{"a block starting at the end is skipped", BlockSize, 4, false},
                          Case{"a negative start is skipped", -4, 8, false}})
    {
        auto slot = makeSlot(Modulation::GainMode);
        addRamp(*slot->getChain(), 0.5f, 0.0f, 1.0f);
        addEnvelope(*slot->getChain(), 0.25f, 1.0f);
        slot->prepareToPlay(44100.0, BlockSize);

        slot->handleEvent(noteOn(60));
        slot->startVoice(0);
        slot->calculateMonophonicValues(0, BlockSize);
        slot->calculateVoiceValues(0, c.start, c.n);

        // The monophonic block was rendered in full beforehand and must be unchanged by the odd
        // voice range.
        expectAll(read(slot->getMonophonicValues(0), BlockSize), 0.5f, c.name);
        EXPECT_EQ(slot->getVoiceValues(0) != nullptr, c.hasVoiceData) << c.name;

        if (c.hasVoiceData)
            expectAll(read(slot->getVoiceValues(c.start), BlockSize - c.start), 0.125f, c.name);
    }
}

// Setups are only recorded until build creates the slots, and the index of a slot is the position
// of its setup. Code that refers to slots by index depends on this order.
TEST_F(BufferedChainTest, CollectionBuildsSlotsInSetupOrder)
{
    ModulatorChain::BufferedChain::Collection empty;
    empty.build();
    // Built is a state of its own and not derived from the size: an empty collection counts as
    // built too.
    EXPECT_TRUE(empty.isBuilt());
    EXPECT_EQ(empty.size(), 0);

    ModulatorChain::BufferedChain::Collection c;
    c.addSetup({parent, "GainModulation", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    c.addSetup({parent, "PitchModulation", ModulatorChain::BufferedChain::Normal, Modulation::PitchMode});
    c.addSetup({parent, "Velocity", ModulatorChain::BufferedChain::VoiceStartOnly, Modulation::GainMode});
    EXPECT_FALSE(c.isBuilt());

    c.build();
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].getChain()->getId(), "GainModulation");
    EXPECT_EQ(c[1].getChain()->getMode(), Modulation::PitchMode);
    EXPECT_EQ(c[2].getType(), ModulatorChain::BufferedChain::VoiceStartOnly);
    EXPECT_EQ(c[1].getChain()->getVoiceCount(), NumVoices);

    int n = 0;

    for (auto& slot : c)
    {
        slot.prepareToPlay(44100.0, BlockSize);
        ++n;
    }

    EXPECT_EQ(n, 3);

    c.destroyAll();
    EXPECT_EQ(c.size(), 0);
}

TEST_F(BufferedChainTest, BufferGrowsOnlyForLargerBlocks)
{
    // The voice, monophonic and scratch views follow one another in memory, each aligned to 16
    // bytes. Padding may widen the gaps, so the distances are tested as at least the requested
    // size.
    ModulatorChain::BufferedChain::Buffer b;
    b.setMaxSize(64);
    auto* first = b.voiceValues;

    for (auto* view : {b.voiceValues, b.monoValues, b.scratchBuffer})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(view) % 16u, 0u);

    EXPECT_GE(b.monoValues - b.voiceValues, 64);
    EXPECT_GE(b.scratchBuffer - b.monoValues, 64);

    b.setMaxSize(32);
    // Pointers into the buffer stay valid when a smaller size is asked for, and the reported
    // maximum remains 64. Growing may move the memory, so views have to be fetched again
    // afterwards.
    EXPECT_EQ(b.voiceValues, first) << "a smaller size keeps the allocation";
    EXPECT_EQ(b.getMaxSize(), 64);

    b.setMaxSize(512);
    EXPECT_EQ(b.getMaxSize(), 512);
    EXPECT_GE(b.scratchBuffer - b.monoValues, 512);
}

} // namespace
} // namespace test
} // namespace runa
