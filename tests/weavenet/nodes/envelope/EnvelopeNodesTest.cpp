/*
 * Checks the monophonic and 256-voice envelope nodes against small reference recursions and
 * against the states and output calls expected of them. Each test takes a node from the fixture's
 * make(), prepares it, sets parameters by index, then sends events and renders through runOnes(),
 * whose blocks of ones turn the node's gain into readable samples. prepare() comes before the
 * parameters, and on polyphonic nodes a ScopedVoiceSetter names the voice that the events and
 * blocks belong to. The references are gated by hand and advance one sample per tick(), so they
 * stay aligned only if ticked once for each rendered sample.
 */
#include "core/events/RunaEvent.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "tests/weavenet/nodes/envelope/EnvelopeNodeFixture.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/nodes/envelope/Ahdsr.h"
#include "weavenet/nodes/envelope/SimpleAr.h"
#include "weavenet/wrappers/Data.h"

#include <cmath>
#include <limits>

namespace weavenet
{
namespace test
{
namespace
{

using Ahdsr1 = wrap::data<envelope::ahdsr<1, parameter::dynamic_list>, data::dynamic::displaybuffer>;
using Ahdsr256 = wrap::data<envelope::ahdsr<256, parameter::dynamic_list>, data::dynamic::displaybuffer>;
using Ar1 = wrap::data<envelope::simple_ar<1, parameter::dynamic_list>, data::dynamic::displaybuffer>;
using Ar256 = wrap::data<envelope::simple_ar<256, parameter::dynamic_list>, data::dynamic::displaybuffer>;

constexpr double Rate = 44100.0;

/** The attack-hold-decay-sustain-release recursions sample by sample, as
    the envelope is specified: exponential attack of curve base c over N
    samples, hold, decay and release towards targets beyond their goal by
    r = 1e-7, ending within 0.001. */
struct ReferenceAhdsr
{
    enum Stage
    {
        Attack,
        Hold,
        Decay,
        Sustain,
        Release,
        Idle
    };

    ReferenceAhdsr(double attackMs, double level, double holdMs, double decayMs, double sustainLevel, double releaseMs)
        : attackLevel(static_cast<float>(level)), sustain(static_cast<float>(sustainLevel))
    {
        const float c = 1.2f; // the curve base of an attack curve of 0.5
        const auto n = static_cast<float>(Rate) * static_cast<float>(attackMs) / 1000.0f;
        // An attack shorter than 1 ms (44.1 samples) gets a coefficient of 0, and with the base of
        // 1 below the first tick lands on 1 at once.
        attackCoef = n >= static_cast<float>(Rate) / 1000.0f ? std::pow(c, 1.0f / n) : 0.0f;
        // With this base the recursion gives level * (c^(i/n) - 1) / (c - 1) after i samples,
        // which meets the level at i = n. For 10 ms, n is 441 and the coefficient 1.2^(1/441),
        // about 1.000413.
        attackBase = attackCoef != 0.0f ? (attackCoef / (c - 1.0f) - 1.0f / (c - 1.0f)) * attackLevel : 1.0f;
        holdSamples = static_cast<float>(Rate) / 1000.0f * static_cast<float>(holdMs);

        auto k = [](double ms)
        {
            // The distance to the target shrinks by the factor r / (1 + r) over the full time. For
            // 300 ms that is 13230 samples and a coefficient of about 0.99878.
            const float r = 1.0e-7f;
            return std::exp(-std::log((r + 1.0f) / r) / (static_cast<float>(Rate) * 0.001f * static_cast<float>(ms)));
        };

        decayCoef = k(decayMs);
        // The fixed point of the recursion is base / (1 - coef), here sustain - 1e-7, so the value
        // heads just past the sustain level instead of creeping up to it.
        decayBase = (sustain - 1.0e-7f) * (1.0f - decayCoef);
        releaseCoef = k(releaseMs);
        releaseBase = -1.0e-7f * (1.0f - releaseCoef);
    }

    // Returns the envelope value of one sample. The test moves the stage to Attack or Release
    // itself; the other changes of stage happen in here.
    float tick()
    {
        switch (stage)
        {
        case Attack:
            value = attackCoef * value + attackBase;

            // Hold and decay only make sense when there is a level to fall from. If the sustain is
            // as high as the attack level or higher, the attack runs on to the sustain and stays
            // there.
            if (attackLevel > sustain && value >= attackLevel)
            {
                value = attackLevel;
                // Cleared on each entry to Hold, or a second note would find its hold already used
                // up.
                counter = 0;
                stage = Hold;
            }
            else if (attackLevel <= sustain && value >= sustain)
            {
                value = sustain;
                stage = Sustain;
            }
            break;
        case Hold:
            // The count goes up before the test, so a hold of 882 samples (20 ms) gives 881 ticks
            // at the level and the 882nd is already the first of the decay. A hold of 0 decays on
            // its first tick.
            if (static_cast<float>(++counter) >= holdSamples)
            {
                stage = Decay;
                return decay();
            }
            value = attackLevel;
            break;
        case Decay:
            return decay();
        case Sustain:
            value = sustain;
            break;
        case Release:
            value = releaseCoef * value + releaseBase;

            // The release aims at -1e-7 and is cut to exactly 0 once below 0.001, so Idle then
            // returns silence.
            if (std::abs(value) < 0.001f)
            {
                value = 0.0f;
                stage = Idle;
            }
            break;
        default:
            break;
        }

        return value;
    }

    // Also called from Hold, so that the sample that ends the hold is not spent on repeating the
    // level.
    float decay()
    {
        value = decayCoef * value + decayBase;

        // The stage changes but the value is left as it is: with a sustain of 0 the reference
        // idles at the last value below 0.001, not at 0. From 1 to 0.5 over 300 ms this is reached
        // after about 5100 of the 13230 samples.
        if (std::abs(value - sustain) < 0.001f)
            stage = sustain == 0.0f ? Idle : Sustain;

        return value;
    }

    float attackLevel, sustain;
    float attackCoef, attackBase, holdSamples, decayCoef, decayBase, releaseCoef, releaseBase;
    float value = 0.0f;
    int counter = 0;
    Stage stage = Idle;
};

// Describes the buffer without copying it, so the buffer and the events must outlive the result.
// The const_cast only fits JUCE's constant array of channel pointers to the float** that
// ProcessData takes.
ProcessData block(juce::AudioBuffer<float>& b, runa::RunaEvent* events = nullptr, int numEvents = 0)
{
    ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = b.getNumChannels();
    d.numSamples = b.getNumSamples();
    d.events = events;
    d.numEvents = numEvents;
    return d;
}

/** Runs one block of ones through the node: the block holds the envelope. */
template <class Node>
juce::AudioBuffer<float> runOnes(Node& node, int numSamples, int numChannels = 1)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), 1.0f, numSamples);

    auto d = block(b);
    node.process(d);
    return b;
}

runa::RunaEvent note(bool on, int number = 60)
{
    return runa::RunaEvent(on ? runa::RunaEvent::Type::NoteOn : runa::RunaEvent::Type::NoteOff,
                           static_cast<std::uint8_t>(number), on ? 100 : 0, 1);
}

// Controller 64 is the MIDI sustain pedal; 127 is down and 0 is up.
runa::RunaEvent pedal(bool down)
{
    return runa::RunaEvent(runa::RunaEvent::Type::Controller, 64, down ? 127 : 0, 1);
}

class EnvelopeNodesTest : public EnvelopeNodeTest
{
};

TEST_F(EnvelopeNodesTest, AhdsrFollowsTheReferenceSampleBySampleMonoAndInEveryVoice)
{
    struct Case
    {
        double attack, level, hold, decay, sustain, release;
    };

    // The second case has no hold, and the third a sustain of 0, so that its decay ends in Idle
    // while the gate is still open.
    const Case cases[] = {
        {10.0, 1.0, 20.0, 300.0, 0.5, 20.0}, {3.0, 0.8, 0.0, 40.0, 0.2, 60.0}, {5.0, 1.0, 1.0, 30.0, 0.0, 10.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attack);

        // Generic, because the mono and the polyphonic node are different types. A new reference
        // per call lets each voice start from zero.
        auto check = [&](auto& node, runa::PolyHandler* handler, int voice)
        {
            ReferenceAhdsr ref(c.attack, c.level, c.hold, c.decay, c.sustain, c.release);
            runa::PolyHandler::ScopedVoiceSetter sv(handler, voice);

            auto on = note(true);
            node.handleRunaEvent(on);
            ref.stage = ReferenceAhdsr::Attack;

            // The spare 200 samples let each stage finish before the next begins. In the first
            // case the gate spans 14553 + 200 samples.
            const int gateLength = static_cast<int>(Rate * (c.attack + c.hold + c.decay) / 1000.0) + 200;
            const int total = gateLength + static_cast<int>(Rate * c.release / 1000.0) + 200;
            int maxErrorIndex = -1;
            float maxError = 0.0f;

            for (int i = 0; i < total; i += 32)
            {
                // Events are sent between blocks, so the gate length is rounded down to a multiple
                // of 32: 14753 becomes 14752. Without the rounding this index would not be met.
                if (i == (gateLength / 32) * 32)
                {
                    auto off = note(false);
                    node.handleRunaEvent(off);

                    // An envelope that has already decayed to nothing has no release to run;
                    // forcing the stage would take the reference out of Idle.
                    if (ref.stage != ReferenceAhdsr::Idle)
                        ref.stage = ReferenceAhdsr::Release;
                }

                const auto b = runOnes(node, 32);

                for (int k = 0; k < 32; ++k)
                {
                    const auto e = std::abs(b.getSample(0, k) - ref.tick());

                    // Only the worst sample is kept, so a mismatch gives one message with its
                    // position, not one for each of thousands of samples.
                    if (e > maxError)
                        maxError = e, maxErrorIndex = i + k;
                }
            }

            EXPECT_LT(maxError, 5.0e-4f) << "voice " << voice << " at sample " << maxErrorIndex;
            EXPECT_EQ(ref.stage, ReferenceAhdsr::Idle);
            EXPECT_EQ(node.getVoiceState(voice).current_state, envelope::pimpl::ahdsr_base::Idle);
        };

        auto setUp = [&](auto& node)
        {
            setParameters(
                node,
                {{0, c.attack}, {1, c.level}, {2, c.hold}, {3, c.decay}, {4, c.sustain}, {5, c.release}, {6, 0.5}});
        };

        auto& mono = make<Ahdsr1>("envelope.ahdsr").obj;
        mono.prepare({Rate, 32, 1, nullptr});
        setUp(mono);
        check(mono, nullptr, 0);

        auto& poly = make<Ahdsr256>("envelope.ahdsr", true).obj;
        runa::PolyHandler handler(true);
        poly.prepare({Rate, 32, 1, &handler});
        setUp(poly);

        // The first voice, one in between and the last of the 256, all on the same node after a
        // single setUp().
        for (int voice : {0, 17, 255})
            check(poly, &handler, voice);
    }
}

TEST_F(EnvelopeNodesTest, GateChangesSendGtThenACvOfZero)
{
    for (bool ar : {false, true})
    {
        SCOPED_TRACE(ar ? "simple_ar" : "ahdsr");
        log.clear();

        auto run = [&](auto& node)
        {
            node.prepare({Rate, 64, 1, nullptr});
            record(node.getParameter());
            // The release is parameter 1 of simple_ar and parameter 5 of ahdsr. Whatever record()
            // and the setters send is dropped by the clear() below, so the log starts with the
            // note.
            setParameters(node, {{0, 1.0}, {ar ? 1 : 5, 1.0}});
            log.clear();

            auto on = note(true);
            node.handleRunaEvent(on);
            runOnes(node, 64);
            // The entries are indexed next, so a wrong count has to stop here. ASSERT returns from
            // this lambda only, and the loop still goes on to the other node.
            ASSERT_EQ(log.size(), 3u);
            EXPECT_EQ(log[0].first, 0); // CV while it runs
            EXPECT_GT(log[0].second, 0.0);
            EXPECT_EQ(log[1], std::make_pair(1, 1.0));
            EXPECT_EQ(log[2], std::make_pair(0, 0.0));

            log.clear();
            // With the gate unchanged, a block sends the CV and nothing else.
            runOnes(node, 64);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].first, 0);

            auto off = note(false);
            node.handleRunaEvent(off);

            // 6400 samples, about 145 ms, leave ample room for a release of 1 ms.
            for (int i = 0; i < 100; ++i)
                runOnes(node, 64);

            // How many CV calls the release itself makes is left open; only the last two entries
            // are fixed, which also demands that nothing follows the closing pair.
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ(log[log.size() - 2], std::make_pair(1, 0.0));
            EXPECT_EQ(log.back(), std::make_pair(0, 0.0));

            log.clear();
            // reset() sends the closing pair again although the gate is already closed.
            node.reset();
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0], std::make_pair(1, 0.0));
            EXPECT_EQ(log[1], std::make_pair(0, 0.0));
        };

        if (ar)
            run(make<Ar1>("envelope.simple_ar").obj);
        else
            run(make<Ahdsr1>("envelope.ahdsr").obj);
    }
}

TEST_F(EnvelopeNodesTest, SustainLevelsDecideWhereTheAttackEnds)
{
    auto& node = make<Ahdsr1>("envelope.ahdsr").obj;
    node.prepare({Rate, 64, 1, nullptr});

    // a full sustain under a full attack level skips hold and decay
    setParameters(node, {{0, 2.0}, {1, 1.0}, {2, 100.0}, {4, 1.0}});
    auto on = note(true);
    node.handleRunaEvent(on);
    // 256 samples cover the attack of 2 ms (88 samples) but not the hold of 100 ms (4410), so
    // Sustain can only be seen here if the hold was skipped.
    runOnes(node, 256);
    EXPECT_EQ(node.getState().current_state, envelope::pimpl::ahdsr_base::Sustain);
    EXPECT_FLOAT_EQ(runOnes(node, 1).getSample(0, 0), 1.0f);

    // a sustain of 0 ends in idle after the decay with the gate still open
    node.reset();
    setParameters(node, {{2, 0.0}, {3, 5.0}, {4, 0.0}});
    node.handleRunaEvent(on);
    // The attack of 2 ms and the decay of 5 ms take about 310 samples, well inside this block.
    runOnes(node, 4096);
    EXPECT_EQ(node.getState().current_state, envelope::pimpl::ahdsr_base::Idle);
    EXPECT_LT(runOnes(node, 1).getSample(0, 0), 0.001f) << "idle keeps the value the decay ended at";
}

TEST_F(EnvelopeNodesTest, KeysAndThePedalHoldTheMonophonicGate)
{
    auto& node = make<Ahdsr1>("envelope.ahdsr").obj;
    node.prepare({Rate, 64, 1, nullptr});
    setParameters(node, {{0, 1.0}, {2, 0.0}, {3, 1.0}, {4, 0.5}, {5, 1.0}});
    using S = envelope::pimpl::ahdsr_base;

    // Takes the event by value to have a modifiable copy to pass on. The 1024 samples, about 23
    // ms, outlast each 1 ms stage, so the returned state is a settled one.
    auto send = [&](runa::RunaEvent e)
    {
        node.handleRunaEvent(e);
        runOnes(node, 1024);
        return node.getState().current_state;
    };

    EXPECT_EQ(send(note(true, 60)), S::Sustain);
    EXPECT_EQ(send(note(true, 62)), S::Sustain) << "a second key changes nothing";
    EXPECT_EQ(send(pedal(true)), S::Sustain);
    EXPECT_EQ(send(note(false, 60)), S::Sustain);
    EXPECT_EQ(send(note(false, 62)), S::Sustain) << "the pedal holds both";
    EXPECT_EQ(send(pedal(false)), S::Idle) << "no key is left when the pedal rises";

    // a key still down when the pedal rises keeps the envelope
    send(note(true, 60));
    send(pedal(true));
    send(note(false, 60));
    send(note(true, 64));
    EXPECT_EQ(send(pedal(false)), S::Sustain);
    // Key 60 was let go under the pedal and drops out as it rises; only 64 still counts.
    EXPECT_EQ(node.keyCounter, 1);
    EXPECT_EQ(send(note(false, 64)), S::Idle);

    // retrigger restarts the attack from the current value
    setParameters(node, {{envelope::ahdsr<1, parameter::dynamic_list>::Retrigger, 1.0}});
    send(note(true, 60));
    // Sent without send(), whose block would run past the Retrigger state before it could be read.
    // Dereferencing the pointer gives an lvalue, and the event lives to the end of the statement.
    node.handleRunaEvent(*std::make_unique<runa::RunaEvent>(note(true, 61)));
    EXPECT_EQ(node.getState().current_state, S::Retrigger);

    runa::RunaEvent allOff(runa::RunaEvent::Type::AllNotesOff, 0, 0, 1);
    // Two keys, 60 and 61, are down at this point, and one event has to clear both.
    EXPECT_EQ(send(allOff), S::Idle);
    EXPECT_EQ(node.keyCounter, 0);
}

TEST_F(EnvelopeNodesTest, PolyphonicEnvelopesGateEachVoiceByItsNote)
{
    auto& node = make<Ahdsr256>("envelope.ahdsr", true).obj;
    runa::PolyHandler handler(true);
    node.prepare({Rate, 64, 1, &handler});
    setParameters(node, {{0, 1.0}, {2, 0.0}, {3, 1.0}, {5, 1.0}});
    using S = envelope::pimpl::ahdsr_base;

    for (int voice : {3, 200})
    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, voice);
        auto on = note(true);
        node.handleRunaEvent(on);
        runOnes(node, 512);
    }

    EXPECT_EQ(node.getVoiceState(3).current_state, S::Sustain);
    EXPECT_EQ(node.getVoiceState(200).current_state, S::Sustain);
    // A neighbour that never got a note shows that the events stayed with the voice they were sent
    // in.
    EXPECT_EQ(node.getVoiceState(4).current_state, S::Idle);

    {
        // The same note number sounds in voices 3 and 200, so only the voice scope tells which of
        // them is released.
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, 3);
        auto off = note(false);
        node.handleRunaEvent(off);
        runOnes(node, 1024);
    }

    EXPECT_EQ(node.getVoiceState(3).current_state, S::Idle);
    EXPECT_EQ(node.getVoiceState(200).current_state, S::Sustain);
}

TEST_F(EnvelopeNodesTest, AhdsrSettersReplaceNonFiniteValuesAndShowLevelsInDecibels)
{
    auto& node = make<Ahdsr1>("envelope.ahdsr").obj;
    node.prepare({Rate, 64, 1, nullptr});

    // 1e-40 is an ordinary double, but as a float it lies below the smallest normal value of about
    // 1.2e-38. It has to end as 0 just like NaN and infinity.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e-40})
    {
        setParameters(node, {{0, bad}, {1, bad}, {2, bad}, {3, bad}, {4, bad}, {5, bad}, {6, bad}});

        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(std::isfinite(node.getDisplayValue(i))) << i;

        EXPECT_EQ(node.getDisplayValue(0), 0.0f);
        // A level of 0 has no finite value in decibels; the display stops at -100.
        EXPECT_EQ(node.getDisplayValue(1), -100.0f);
        EXPECT_EQ(node.getState().attackLevel, 0.0f);
    }

    setParameters(node, {{1, 0.5}, {4, 1.0}, {0, 25.0}});
    // 20 * log10(0.5) is -6.0206, and a level of 1 shows as 0 dB.
    EXPECT_NEAR(node.getDisplayValue(1), -6.0206f, 1e-3f);
    EXPECT_EQ(node.getDisplayValue(4), 0.0f);
    EXPECT_FLOAT_EQ(node.getState().attackTime, 25.0f) << "2 x value x 0.5";

    auto on = note(true);
    node.handleRunaEvent(on);
    const auto b = runOnes(node, 4096);

    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE(std::isfinite(b.getSample(0, i)));
}

/** A reference attack-release envelope, written apart from the node: a
    one-pole with the time constant exp(ln 0.01 / samples), a linear ramp
    and their blend by k. */
struct ReferenceAr
{
    ReferenceAr(double attackMs, double releaseMs, float curve) : k(curve)
    {
        auto c = [](double ms)
        {
            const double n = ms * Rate * 0.001;
            // After n samples 1% of the distance is left: 20 ms are 882 samples and give about
            // 0.99479. A time of 0 gives 0, which puts the pole on its target in one sample.
            return n > 0.0 ? std::exp(std::log(0.01) / n) : 0.0;
        };

        up = c(attackMs);
        down = c(releaseMs);
        attackStep = attackMs > 0.0 ? 1.0 / (attackMs * 0.001 * Rate) : 1.0;
        // The falling ramp is slower than the rising one by 1 / 0.9: a release of 30 ms (1323
        // samples) needs 1470 samples from 1 to 0.
        releaseStep = releaseMs > 0.0 ? 0.9 / (releaseMs * 0.001 * Rate) : 1.0;
    }

    float tick()
    {
        // Once stopped, the exact target is returned while ramp and pole keep their last values,
        // and the next gate change goes on from those.
        if (!running)
            return target;

        ramp = target == 1.0f ? std::min(1.0, ramp + attackStep) : std::max(0.0, ramp - releaseStep);
        pole = (pole - target) * (pole < target ? up : down) + target;
        const auto r = static_cast<float>(ramp);
        const auto p = static_cast<float>(pole);
        float out = r;

        // k = 0 is the pure one-pole, 0.5 the plain ramp and 1 the ramp to the power of pi; 0.25
        // mixes pole and ramp in equal parts.
        if (k < 0.5f)
            out = (1.0f - 2.0f * k) * p + 2.0f * k * r;
        else if (k > 0.5f)
            out = (k - 0.5f) * 2.0f * std::pow(r, 3.1415927f) + (1.0f - (k - 0.5f) * 2.0f) * r;

        running = std::abs(static_cast<double>(target) - out) > 0.0001;
        return out;
    }

    float k, target = 0.0f;
    double up, down, attackStep, releaseStep, ramp = 0.0, pole = 0.0;
    bool running = false;
};

TEST_F(EnvelopeNodesTest, AttackReleaseCurvesFollowTheReference)
{
    for (float curve : {0.0f, 0.5f, 1.0f})
    {
        for (bool poly : {false, true})
        {
            SCOPED_TRACE(juce::String(curve) + (poly ? " poly" : " mono"));
            ReferenceAr ref(20.0, 30.0, curve);

            auto check = [&](auto& node, runa::PolyHandler* h)
            {
                node.prepare({Rate, 64, 1, h});
                runa::PolyHandler::ScopedVoiceSetter sv(h, 9);
                setParameters(node, {{0, 20.0}, {1, 30.0}, {3, curve}});

                auto on = note(true);
                node.handleRunaEvent(on);
                ref.target = 1.0f;
                ref.running = true;
                float maxError = 0.0f;

                // 30 blocks, or 1920 samples, go to each direction. The slowest attack, the
                // one-pole, comes within 0.0001 of 1 after about 1764 samples, so the release
                // starts from a finished attack.
                for (int i = 0; i < 60; ++i)
                {
                    if (i == 30)
                    {
                        auto off = note(false);
                        node.handleRunaEvent(off);
                        ref.target = 0.0f;
                        ref.running = true;
                    }

                    const auto b = runOnes(node, 64);

                    for (int s = 0; s < 64; ++s)
                        maxError = std::max(maxError, std::abs(b.getSample(0, s) - ref.tick()));
                }

                EXPECT_LT(maxError, 1.0e-5f);
            };

            if (poly)
            {
                runa::PolyHandler h(true);
                check(make<Ar256>("envelope.simple_ar", true).obj, &h);
            }
            else
            {
                check(make<Ar1>("envelope.simple_ar").obj, nullptr);
            }
        }
    }
}

TEST_F(EnvelopeNodesTest, AnAttackOfZeroRisesInOneSample)
{
    auto& node = make<Ar1>("envelope.simple_ar").obj;
    node.prepare({Rate, 64, 1, nullptr});
    setParameters(node, {{0, 0.0}, {1, 10.0}, {3, 0.0}});
    auto on = note(true);
    node.handleRunaEvent(on);
    const auto b = runOnes(node, 4);
    // Curve 0 is the one-pole alone, and with a coefficient of 0 its first step is (0 - 1) * 0 + 1
    // = 1.
    EXPECT_FLOAT_EQ(b.getSample(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(b.getSample(0, 3), 1.0f);
}

TEST_F(EnvelopeNodesTest, ASwitchOfTheDisplayBufferKeepsTheEnvelopeRunning)
{
    auto& node = make<Ar1>("envelope.simple_ar").obj;
    node.prepare({Rate, 64, 1, nullptr});
    setParameters(node, {{0, 1.0}, {1, 100.0}});
    auto on = note(true);
    node.handleRunaEvent(on);
    runOnes(node, 512);
    // The switch below proves nothing unless the envelope has reached the top first, hence ASSERT.
    ASSERT_NEAR(node.getState().value, 1.0f, 1e-3f);

    // The named pointer holds a reference, so the buffer is still there when its sample rate is
    // read.
    runa::SimpleRingBuffer::Ptr other = new runa::SimpleRingBuffer();
    node.setExternalData(kolt::ExternalData(other.get(), 0), 0);
    EXPECT_EQ(other->getSamplerate(), Rate) << "the new buffer is sized for the node";
    EXPECT_TRUE(node.getState().playing) << "the voice is not cleared";
    EXPECT_NEAR(runOnes(node, 1).getSample(0, 0), 1.0f, 1e-3f);
}

} // namespace
} // namespace test
} // namespace weavenet
