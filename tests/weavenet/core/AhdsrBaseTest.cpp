#include "weavenet/core/AhdsrBase.h"

#include "tests/AllocationCounting.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "ui/data/AhdsrGraph.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace weavenet
{
namespace envelope
{
namespace pimpl
{
namespace
{

using State = ahdsr_base::EnvelopeState;

/** A voice of an envelope at 44.1 kHz with the given settings applied as an
    owner does: envelope setters, then the voice's rates. */
struct Voice
{
    Voice(float attackMs, float attackLevel, float holdMs, float decayMs, float sustain, float releaseMs,
          float attackCurve = 0.0f)
    {
        e.setAttackTime(attackMs);
        e.setHoldTime(holdMs);
        e.setDecayTime(decayMs);
        e.setSustainLevel(sustain);
        e.setReleaseTime(releaseMs);
        e.setAttackCurve(attackCurve);
        v.envelope = &e;
        v.attackLevel = attackLevel;
        v.setAttackRate(e.attack);
        v.setDecayRate(e.decay);
        v.setReleaseRate(e.release);
    }

    void start() { v.current_state = State::Attack; }

    /** Ticks until the state differs from the one at the start; the ticks taken. */
    int tickThrough(int limit = 1000000)
    {
        const auto s = v.current_state;

        for (int n = 1; n <= limit; ++n)
        {
            v.tick();

            if (v.current_state != s)
                return n;
        }

        return -1;
    }

    ahdsr_base e;
    ahdsr_base::voice_state v;
};

//==============================================================================
TEST(AhdsrBase, SettersAndCoefficients)
{
    ahdsr_base e;

    // construction: 300 ms and 20 ms at 44.1 kHz for a ratio of 1e-7
    EXPECT_EQ(e.targetRatioDR, 1.0e-7f);
    EXPECT_EQ(e.holdTimeSamples, 441.0f);
    EXPECT_EQ(e.attackBase, 0.01f);
    EXPECT_EQ(e.decayCoef, e.calcCoefficient(300.0f, 1.0e-7f));
    EXPECT_EQ(e.releaseBase, -1.0e-7f * (1.0f - e.releaseCoef));
    EXPECT_EQ(e.decayBase, (1.0f - 1.0e-7f) * (1.0f - e.decayCoef));

    // k^N = r / (r + 1) over the samples of the time
    EXPECT_NEAR(std::pow(e.decayCoef, 0.3f * 44100.0f), 1.0e-7 / (1.0 + 1.0e-7), 1e-9);

    struct Case
    {
        const char* name;
        std::function<void(ahdsr_base&)> set;
        std::function<float(const ahdsr_base&)> read;
        float expected;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"hold clamped", [](ahdsr_base& a) { a.setHoldTime(40000.0f); }, [](auto& a) { return a.hold; }, 30000.0f},
        {"hold in samples", [](ahdsr_base& a) { a.setHoldTime(40000.0f); }, [](auto& a) { return a.holdTimeSamples; },
         44.1f * 30000.0f},
        {"attack clamped", [](ahdsr_base& a) { a.setAttackTime(-5.0f); }, [](auto& a) { return a.attack; }, 0.0f},
        {"decay at least 1 ms", [&](ahdsr_base& a) { a.setDecayTime(nan); }, [](auto& a) { return a.decay; }, 1.0f},
        {"release clamped", [](ahdsr_base& a) { a.setReleaseTime(1.0e6f); }, [](auto& a) { return a.release; },
         30000.0f},
        {"sustain clamped", [](ahdsr_base& a) { a.setSustainLevel(2.0f); }, [](auto& a) { return a.sustain; }, 1.0f},
        {"curve 0.5", [](ahdsr_base& a) { a.setAttackCurve(0.5f); }, [](auto& a) { return a.attackBase; }, 1.2f},
        {"curve 0.4999", [](ahdsr_base& a) { a.setAttackCurve(0.4999f); }, [](auto& a) { return a.attackBase; },
         1.0f / ((1.0f - 2.0f * 0.4999f) * 100.0f)},
        {"curve 0.5001", [](ahdsr_base& a) { a.setAttackCurve(0.5001f); }, [](auto& a) { return a.attackBase; },
         (0.5001f - 0.5f) * 2.0f * 100.0f},
        {"curve 1", [](ahdsr_base& a) { a.setAttackCurve(1.0f); }, [](auto& a) { return a.attackBase; }, 100.0f},
        {"curve NaN", [&](ahdsr_base& a) { a.setAttackCurve(nan); }, [](auto& a) { return a.attackBase; }, 0.01f},
        {"curve 2, clamped", [](ahdsr_base& a) { a.setAttackCurve(2.0f); }, [](auto& a) { return a.attackCurve; },
         1.0f},
        {"curve 2, base unclamped", [](ahdsr_base& a) { a.setAttackCurve(2.0f); }, [](auto& a) { return a.attackBase; },
         300.0f},
        {"decay curve 1", [](ahdsr_base& a) { a.setDecayCurve(1.0f); }, [](auto& a) { return a.targetRatioDR; },
         1.0e-4f},
        {"decay curve 0", [](ahdsr_base& a) { a.setDecayCurve(0.0f); }, [](auto& a) { return a.targetRatioDR; },
         1.0e-7f},
        {"ratio floor", [](ahdsr_base& a) { a.setTargetRatioDR(0.0f); }, [](auto& a) { return a.targetRatioDR; },
         1.0e-7f},
    };

    for (const auto& c : cases)
    {
        ahdsr_base a;
        c.set(a);
        EXPECT_FLOAT_EQ(c.read(a), c.expected) << c.name;
    }

    // the bases of the curve edge cases, as the envelopes round them
    EXPECT_NEAR(e.attackBase, 0.01f, 1e-9f);
    ahdsr_base b;
    b.setAttackCurve(0.4999f);
    EXPECT_NEAR(b.attackBase, 50.0f, 0.01f);
    b.setAttackCurve(0.5001f);
    EXPECT_NEAR(b.attackBase, 0.02f, 1e-5f);

    // a new curve recomputes the coefficients, a new ratio only the bases
    b.setDecayCurve(1.0f);
    EXPECT_EQ(b.decayCoef, b.calcCoefficient(300.0f, 1.0e-4f));
    const auto coefficient = b.releaseCoef;
    b.setTargetRatioDR(1.0e-5f);
    EXPECT_EQ(b.releaseCoef, coefficient);
    EXPECT_EQ(b.releaseBase, -1.0e-5f * (1.0f - coefficient));
}

TEST(AhdsrBase, AttackFollowsItsCurveAndHoldsForTheHoldTime)
{
    // attack 10 ms = 441 samples towards a peak above the sustain
    Voice a(10.0f, 1.0f, 10.0f, 100.0f, 0.5f, 50.0f);
    a.start();

    const float c = a.e.attackBase;
    const float n = 441.0f;

    for (int i = 1; i <= 440; ++i)
    {
        const auto value = a.v.tick();
        ASSERT_EQ(a.v.current_state, State::Attack) << i;
        EXPECT_NEAR(value, (std::pow(c, static_cast<float>(i) / n) - 1.0f) / (c - 1.0f), 2e-4f) << i;
    }

    // the peak, clamped to the attack level, within a sample of N
    const int peak = a.tickThrough(3);
    EXPECT_GE(peak, 1);
    EXPECT_EQ(a.v.current_value, 1.0f);
    EXPECT_EQ(a.v.current_state, State::Hold);

    // the hold is left on the 441st tick after the peak
    for (int i = 1; i < 441; ++i)
    {
        EXPECT_EQ(a.v.tick(), 1.0f);
        ASSERT_EQ(a.v.current_state, State::Hold) << i;
    }

    EXPECT_LT(a.v.tick(), 1.0f);
    EXPECT_EQ(a.v.current_state, State::Decay);

    // the decay ends within 0.001 of the sustain level, which then holds
    a.tickThrough();
    EXPECT_EQ(a.v.current_state, State::Sustain);
    EXPECT_NEAR(a.v.lastSustainValue, 0.5f, 0.001f);
    EXPECT_EQ(a.v.tick(), 0.5f);

    // release to exactly 0, then idle
    a.v.current_state = State::Release;
    a.tickThrough();
    EXPECT_EQ(a.v.current_state, State::Idle);
    EXPECT_EQ(a.v.current_value, 0.0f);
    EXPECT_EQ(a.v.tick(), 0.0f);
    EXPECT_FALSE(a.v.active);
}

TEST(AhdsrBase, TransitionsInOneTick)
{
    struct Case
    {
        const char* name;
        float attack, attackLevel, sustain;
        std::vector<State> states; // after each tick, from the start
        float firstValue;
    };

    const Case cases[] = {
        // defaults: straight from the attack to the sustain on reaching 1
        {"level at the sustain", 5.0f, 1.0f, 1.0f, {State::Attack}, -1.0f},
        // the first tick is at the level and in the hold
        {"no attack", 0.0f, 0.8f, 0.5f, {State::Hold}, 0.8f},
        {"level below the sustain", 5.0f, 0.3f, 0.6f, {State::Attack}, -1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Voice a(c.attack, c.attackLevel, 10.0f, 100.0f, c.sustain, 50.0f);
        a.start();

        const auto v = a.v.tick();
        EXPECT_EQ(a.v.current_state, c.states[0]);

        if (c.firstValue >= 0.0f)
        {
            EXPECT_EQ(v, c.firstValue);
            EXPECT_EQ(a.v.holdCounter, 1);
            continue;
        }

        // the attack ends in the sustain, never passing hold or decay
        for (int i = 0; i < 10000 && a.v.current_state == State::Attack; ++i)
            a.v.tick();

        EXPECT_EQ(a.v.current_state, State::Sustain);
        a.v.tick();
        EXPECT_EQ(a.v.current_value, c.sustain);
    }

    // a level below the sustain that a curve below 0.5 cannot rise past
    // still reaches the sustain, after the attack time
    Voice low(10.0f, 0.3f, 10.0f, 100.0f, 0.6f, 50.0f, 0.2f);
    low.start();
    const int n = low.tickThrough(10000);
    EXPECT_NEAR(n, 441, 2);
    EXPECT_EQ(low.v.current_state, State::Sustain);
    EXPECT_EQ(low.v.tick(), 0.6f);

    // sustain 0: the decay ends in idle once within 0.001 of 0
    Voice zero(0.0f, 1.0f, 0.0f, 20.0f, 0.0f, 20.0f);
    zero.start();
    zero.v.tick();
    EXPECT_EQ(zero.v.current_state, State::Decay);
    zero.tickThrough();
    EXPECT_EQ(zero.v.current_state, State::Idle);
    EXPECT_LT(std::abs(zero.v.current_value), 0.001f);

    // a retrigger continues from the current value
    Voice r(100.0f, 1.0f, 0.0f, 20.0f, 0.5f, 20.0f);
    r.v.current_state = State::Retrigger;
    r.v.current_value = 0.4f;
    const auto next = r.v.tick();
    EXPECT_EQ(r.v.current_state, State::Attack);
    EXPECT_TRUE(r.v.active);
    EXPECT_GT(next, 0.4f);
}

TEST(AhdsrBase, VoiceFactorsAndPositions)
{
    Voice a(100.0f, 1.0f, 50.0f, 200.0f, 0.5f, 400.0f);

    // an attack factor of 0 jumps to the level in the next tick
    a.v.modValues[ahdsr_base::AttackTimeMod] = 0.0f;
    a.v.setAttackRate(100.0f);
    EXPECT_EQ(a.v.attackCoef, 0.0f);
    EXPECT_EQ(a.v.attackBase, 1.0f);

    // a decay factor of 0 lands on the sustain level
    a.v.modValues[ahdsr_base::DecayTimeMod] = 0.0f;
    a.v.setDecayRate(200.0f);
    EXPECT_EQ(a.v.decayCoef, 0.0f);
    EXPECT_EQ(a.v.decayBase, 0.5f);

    // both factors 1 take the envelope's; a half factor halves the time
    a.v.modValues[ahdsr_base::DecayTimeMod] = 1.0f;
    a.v.setDecayRate(200.0f);
    EXPECT_EQ(a.v.decayCoef, a.e.decayCoef);
    a.v.modValues[ahdsr_base::DecayTimeMod] = 0.5f;
    a.v.setDecayRate(200.0f);
    EXPECT_EQ(a.v.decayTime, 100.0f);
    EXPECT_EQ(a.v.decayCoef, a.e.calcCoefficient(100.0f, a.e.targetRatioDR));

    a.v.modValues[ahdsr_base::ReleaseTimeMod] = 0.25f;
    a.v.setReleaseRate(400.0f);
    EXPECT_EQ(a.v.releaseTime, 100.0f);
    EXPECT_EQ(a.v.releaseBase, -a.e.targetRatioDR * (1.0f - a.v.releaseCoef));

    // the display position: state number plus progress
    a.v.attackTime = 100.0f;
    const std::pair<State, float> positions[] = {
        {State::Attack, 0.25f},    {State::Hold, 1.5f},     {State::Decay, 2.25f}, {State::Sustain, 3.0f},
        {State::Retrigger, 4.25f}, {State::Release, 5.25f}, {State::Idle, -1.0f}};

    for (const auto& [state, expected] : positions)
    {
        a.v.current_state = state;
        EXPECT_FLOAT_EQ(a.v.getUIPosition(25.0), expected) << state;
    }

    a.v.current_state = State::Attack;
    a.v.attackTime = 0.0f;
    EXPECT_EQ(a.v.getUIPosition(10.0), 0.0f);
}

TEST(AhdsrBase, TicksAllocateNothing)
{
    Voice a(5.0f, 1.0f, 5.0f, 5.0f, 0.5f, 5.0f, 0.7f);
    runa::test::ScopedAllocationCounter counter;

    for (int round = 0; round < 4; ++round)
    {
        a.v.current_state = round % 2 == 0 ? State::Attack : State::Retrigger;

        for (int i = 0; i < 2000; ++i)
            a.v.tick();

        a.v.current_state = State::Release;

        for (int i = 0; i < 2000; ++i)
            a.v.tick();
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

//==============================================================================
TEST(AhdsrBase, TheDisplayDrawsItsOutline)
{
    auto e = std::make_unique<ahdsr_base>();
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    e->setExternalData(kolt::ExternalData(rb.get(), 0), 0);
    runa::SimpleRingBuffer::refreshPropertyObject(rb.get());

    ASSERT_NE(rb->getPropertyObject(), nullptr);
    EXPECT_EQ(rb->getPropertyObject()->getClassIndex(), 2002);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 9);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);

    // the owner's display values: levels in dB
    const float values[] = {120.0f, -3.0f, 80.0f, 600.0f, -12.0f, 900.0f, 0.3f, 0.0f, 1.0f};

    for (int i = 0; i < 9; ++i)
        e->setDisplayValue(i, values[i]);

    runa::AhdsrGraph graph;
    graph.setColour(runa::RingBufferComponentBase::bgColour, juce::Colour(0xff262626));
    graph.setSize(300, 140);
    graph.setComplexDataUIBase(rb.get());
    rb->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, 0);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rb->getReadBuffer().getSample(0, i), values[i]) << i;

    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_FALSE(graph.getEnvelopePath().isEmpty());
    rb->getUpdater().sendDisplayValueMessage(2.4f, juce::sendNotificationSync, true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    const auto img = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(weavenet::test::writePng(img, "AhdsrOutline.png"));

    // an envelope that is gone leaves the buffer as it was
    e.reset();
    juce::AudioSampleBuffer copy(1, 9);
    copy.clear();
    rb->getPropertyObject()->transformReadBuffer(copy);
    EXPECT_EQ(copy.getMagnitude(0, 0, 9), 0.0f);
}

TEST(AhdsrBase, DisplayValuesChangeWhileTheDisplayReads)
{
    runa::PooledUIUpdater updater;
    ahdsr_base e;
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->attachUpdater(&updater);
    e.setExternalData(kolt::ExternalData(rb.get(), 0), 0);
    runa::SimpleRingBuffer::refreshPropertyObject(rb.get());

    runa::AhdsrGraph graph;
    graph.setSize(200, 100);
    graph.setComplexDataUIBase(rb.get());

    // the owner sets values on its own thread, the graph reads them
    std::atomic<bool> done{false};
    std::thread owner(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                e.setDisplayValue(i % ahdsr_base::NumDisplayValues, static_cast<float>(i % 100));

            done = true;
        });

    while (!done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);

    owner.join();
    e.setDisplayValue(ahdsr_base::AttackTimeValue, 250.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(rb->getReadBuffer().getSample(0, 0), 250.0f);
}

} // namespace
} // namespace pimpl
} // namespace envelope
} // namespace weavenet
