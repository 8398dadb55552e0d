/*
 * Exercises the attack/release envelope sample by sample, its preview curve, its link to a ring
 * buffer, and the voice manager's editor. The helpers voice and gate put a voice_state into a
 * known state, and the tests then tick it against values worked out by hand or from a separate
 * follower. Further down, a fake voice resetter is attached through a PolyHandler, so that the
 * text and the panic button of the editor can be checked without a synth.
 */
#include "weavenet/core/SimpleArBase.h"

#include "tests/AllocationCounting.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/core/VoiceManagerBase.h"
#include "weavenet/kolt/VoiceResetter.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace weavenet
{
namespace envelope
{
namespace pimpl
{
namespace
{

/** A voice at 44.1 kHz with the times and curve, as a node sets it up. */
simple_ar_base::voice_state voice(float attackMs, float releaseMs, float curve)
{
    simple_ar_base::voice_state v;
    v.follower = runa::AttackReleaseFollower(attackMs, releaseMs);
    v.follower.setSampleRate(44100.0);
    // The ramp steps come from the times and the sample rate, so they are recalculated after both
    // are set: 100 ms at 44.1 kHz gives 4410 samples.
    v.recalculateDeltas();
    v.curve = curve;
    return v;
}

// Sets the target and wakes the voice. Without the active flag, tick would treat the envelope as
// resting and return the target at once.
void gate(simple_ar_base::voice_state& v, bool on)
{
    v.targetValue = on ? 1.0f : 0.0f;
    v.active = true;
}

//==============================================================================
TEST(SimpleArBase, TheCurveBlendsTheFollowerAndTheRamp)
{
    // 0.5: the ramp rises 1/4410 a sample and stays at 1 once reached
    auto linear = voice(100.0f, 100.0f, 0.5f);
    gate(linear, true);

    for (int i = 1; i <= 4410; ++i)
    {
        // The output is a float and gets a wider tolerance than the ramp, which is checked to
        // 1e-12.
        ASSERT_NEAR(linear.tick(), i / 4410.0, 1e-7) << i;
        ASSERT_NEAR(linear.linearRamp, i / 4410.0, 1e-12) << i;
    }

    // The two flags differ after the attack: active ends when the ramp arrives, while playing
    // holds until the release has reached 0.
    EXPECT_FALSE(linear.active);
    EXPECT_TRUE(linear.playing);
    EXPECT_EQ(linear.tick(), 1.0f);

    // the release starts at 1 and falls 0.9/4410 a sample: 4900 samples to 0
    gate(linear, false);
    EXPECT_NEAR(linear.tick(), 1.0 - 0.9 / 4410.0, 1e-7);
    // Starts at 1 because the tick above already took the first release sample. 4410 / 0.9 then
    // gives the 4900 expected below.
    int n = 1;

    while (linear.active)
    {
        linear.tick();
        ++n;
    }

    EXPECT_EQ(n, 4900);
    EXPECT_FALSE(linear.playing);
    EXPECT_EQ(linear.tick(), 0.0f);

    // 0: the follower alone; 1: the ramp to the power of pi
    auto follower = voice(30.0f, 30.0f, 0.0f);
    auto power = voice(30.0f, 30.0f, 1.0f);
    runa::AttackReleaseFollower reference(30.0f, 30.0f);
    reference.setSampleRate(44100.0);
    gate(follower, true);
    gate(power, true);

    // 30 ms are 1323 samples, so 500 ticks stay within the attack and the ramp ends near 0.378.
    // The reference must advance once for each tick to stay in step.
    for (int i = 1; i <= 500; ++i)
    {
        ASSERT_FLOAT_EQ(follower.tick(), reference.process(1.0f)) << i;
        const auto ramp = static_cast<float>(juce::jmin(1.0, i * power.attackDelta));
        ASSERT_FLOAT_EQ(power.tick(), std::pow(ramp, 3.1415927f)) << i;
    }

    // a zero time jumps in one sample
    auto instant = voice(0.0f, 0.0f, 0.25f);
    EXPECT_EQ(instant.attackDelta, 1.0);
    EXPECT_EQ(instant.releaseDelta, 1.0);
    gate(instant, true);
    EXPECT_EQ(instant.tick(), 1.0f);
    EXPECT_FALSE(instant.active);

    // an envelope at rest returns its target
    simple_ar_base::voice_state rest;
    rest.targetValue = 1.0f;
    EXPECT_EQ(rest.tick(), 1.0f);
}

TEST(SimpleArBase, PreviewShowsTheAttackThenTheRelease)
{
    using P = simple_ar_base::PropertyObject;
    // Both results fit 512 / (attack + release + 0.1) with the times in seconds: 512 / 0.1 = 5120,
    // and 512 / (0.1 + 0.3 + 0.1) = 1024.
    EXPECT_DOUBLE_EQ(P::getPreviewSampleRate(0.0, 0.0), 5120.0);
    EXPECT_DOUBLE_EQ(P::getPreviewSampleRate(100.0, 300.0), 512.0 / 0.5);

    // no times: a step up and a step down
    std::vector<float> steps(1024, -1.0f);
    P::renderPreview(steps.data(), 1024, 0.0, 0.0, 0.5);
    EXPECT_EQ(steps[0], 1.0f);
    EXPECT_EQ(steps[1], 1.0f);

    for (size_t i = 2; i < steps.size(); ++i)
        ASSERT_EQ(steps[i], 0.0f) << i;

    // long times take about half of the buffer
    std::vector<float> slow(1024);
    P::renderPreview(slow.data(), 1024, 500.0, 500.0, 0.5);
    const auto peak = std::max_element(slow.begin(), slow.end()) - slow.begin();
    // The rate is 512 / 1.1, about 465.5 Hz, so an attack of 0.5 s peaks near sample 232.7.
    EXPECT_NEAR(static_cast<double>(peak), 1024.0 * 0.5 / 1.1 * 0.5, 4.0);
    EXPECT_EQ(slow[1023], 0.0f);
}

TEST(SimpleArBase, RingBufferPropertiesAndDisplayValues)
{
    auto e = std::make_unique<simple_ar_base>();
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    e->setExternalData(kolt::ExternalData(rb.get(), 0), 0);
    runa::SimpleRingBuffer::refreshPropertyObject(rb.get());

    auto po = rb->getPropertyObject();
    ASSERT_NE(po, nullptr);
    EXPECT_EQ(po->getClassIndex(), 2001);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 1024);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);

    int length = 512;
    // The length is passed by reference: validateInt returns true and replaces 512 with the fixed
    // 1024.
    EXPECT_TRUE(po->validateInt("BufferLength", length));
    EXPECT_EQ(length, 1024);
    // A request for two channels and 512 samples leaves the buffer at one channel and 1024
    // samples.
    rb->setRingBufferSize(2, 512);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 1024);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);

    // the gate is a display value; the times and the curve are stored
    e->setDisplayValue(simple_ar_base::GateValue, 1.0);
    EXPECT_EQ(rb->getUpdater().getLastDisplayValue(), 1.0f);
    // Zero times turn the preview into the bare step, which makes samples 0 and 2 predictable
    // below.
    e->setDisplayValue(simple_ar_base::AttackTimeValue, 0.0);
    e->setDisplayValue(simple_ar_base::ReleaseTimeValue, 0.0);
    e->setDisplayValue(simple_ar_base::AttackCurveValue, 0.5);
    EXPECT_EQ(e->getDisplayValue(simple_ar_base::AttackCurveValue), 0.5);
    EXPECT_EQ(e->getDisplayValue(simple_ar_base::GateValue), 0.0);

    juce::AudioSampleBuffer b(1, 1024);
    b.clear();
    po->transformReadBuffer(b);
    EXPECT_EQ(b.getSample(0, 0), 1.0f);
    EXPECT_EQ(b.getSample(0, 2), 0.0f);

    // gone: the buffer stays as it is
    e.reset();
    // Cleared again so that a magnitude of 0 proves that the property object, which outlives the
    // envelope here, wrote nothing.
    b.clear();
    po->transformReadBuffer(b);
    EXPECT_EQ(b.getMagnitude(0, 0, 1024), 0.0f);
}

TEST(SimpleArBase, TicksAllocateNothing)
{
    auto v = voice(3.0f, 7.0f, 0.8f);
    // Counting starts after the voice is built, so its setup does not enter the result.
    runa::test::ScopedAllocationCounter counter;

    for (int round = 0; round < 8; ++round)
    {
        gate(v, round % 2 == 0);

        // 1000 samples are about 22.7 ms, longer than the ramp needs in either direction (about
        // 133 samples up, 343 down), so moving and resting ticks are both covered.
        for (int i = 0; i < 1000; ++i)
            v.tick();
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

//==============================================================================
struct Resetter : public kolt::Types::VoiceResetter
{
    // Records each call in order, so a test can check how many resets came and with which
    // arguments.
    void onVoiceReset(bool allVoices, std::int32_t voiceIndex) override { resets.push_back({allVoices, voiceIndex}); }
    std::int32_t getNumActiveVoices() const override { return numActive; }
    bool isVoiceResetActive() const override { return true; }

    int numActive = 0;
    std::vector<std::pair<bool, int>> resets;
};

TEST(VoiceManagerBase, EditorShowsTheActiveVoicesAndSendsAPanic)
{
    voice_manager_base node;
    // Declared before the editor, so the editor is destroyed first and its pointers to the node
    // and the updater stay valid for its whole life.
    runa::PooledUIUpdater updater;
    voice_manager_base::editor editor(&node, &updater);
    EXPECT_EQ(editor.getWidth(), 256);
    EXPECT_EQ(editor.getHeight(), 42);
    EXPECT_EQ(editor.getPanicButton().getBounds(), juce::Rectangle<int>(4, 4, 24, 24));
    EXPECT_EQ(editor.getPanicButton().getTooltip(), "Send a reset message for all active voices");

    // nothing to reset yet
    editor.timerCallback();
    EXPECT_EQ(editor.getText(), "    Add a WeavenetVoiceKillerEnvelope.");
    // The node has not been prepared and knows no handler, so this call must pass without effect.
    editor.sendPanic();

    runa::PolyHandler handler(true);
    Resetter resetter;
    handler.setVoiceResetter(&resetter);
    node.prepare({44100.0, 512, 2, &handler});

    // The singular applies to exactly one voice; zero takes the plural. timerCallback is called
    // directly, so the test need not wait for a timer.
    for (const auto& [count, text] :
         {std::pair{0, "0 active voices"}, std::pair{1, "1 active voice"}, std::pair{3, "3 active voices"}})
    {
        resetter.numActive = count;
        editor.timerCallback();
        EXPECT_EQ(editor.getText(), text);
    }

    editor.getPanicButton().triggerClick();
    // triggerClick posts a message instead of clicking at once, so the message loop has to run
    // before the reset can arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(resetter.resets.size(), 1u);
    // The pair means all voices, with -1 in place of a voice index.
    EXPECT_EQ(resetter.resets[0], std::make_pair(true, -1));

    const auto img = editor.createComponentSnapshot(editor.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE(weavenet::test::writePng(img, "VoiceManagerEditor.png"));
}

} // namespace
} // namespace pimpl
} // namespace envelope
} // namespace weavenet
