// The table envelope: attack and release tables, their chains, one-shot
// tables, the monophonic glide, negative times and its state.

#include "modules/modulators/TableEnvelope.h"
#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "tests/modules/modulators/TestModulators.h"

#include <algorithm>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;

class TableEnvelopeTest : public ModulationTest
{
protected:
    // 100 ms are 4410 samples at this rate and 10 ms are 441, the lengths used throughout these
    // tests.
    static constexpr double Rate = 44100.0;

    std::unique_ptr<TableEnvelope> makeEnvelope(float attackMs = 100.0f, float releaseMs = 100.0f)
    {
        auto e = std::make_unique<TableEnvelope>(mc.get(), "Env", NumVoices, Modulation::GainMode);
        e->setAttribute(TableEnvelope::Attack, attackMs, None);
        e->setAttribute(TableEnvelope::Release, releaseMs, None);
        e->prepareToPlay(Rate, 512);
        return e;
    }

    // Returns the raw envelope values of n samples: gain modulation multiplies into a destination
    // of ones and so leaves them unchanged.
    static std::vector<float> render(TableEnvelope& e, int voice, int n)
    {
        std::vector<float> destination(static_cast<size_t>(n), 1.0f), scratch(static_cast<size_t>(n));
        e.render(voice, destination.data(), scratch.data(), 0, n);
        return destination;
    }

    // Replaces the whole curve at once, so a test lists each point it wants, the end points
    // included.
    static void setPoints(Table& t, std::initializer_list<Table::CurvePoint> points)
    {
        juce::Array<Table::CurvePoint> p;

        for (const auto& x : points)
            p.add(x);

        t.replacePoints(p);
    }
};

TEST_F(TableEnvelopeTest, TheAttackTablePlaysInTheAttackTime)
{
    struct Case
    {
        const char* name;
        float chainValue; // 1: no chain modulator
        int samplesToTop;
    };

    // The chain value scales the attack time: 0.5 x 4410 = 2205 samples. At 0.0005 only about two
    // samples would remain, and the envelope is expected to start at the top instead.
    for (const auto& c : {Case{"100 ms: 4410 samples", 1.0f, 4410}, Case{"a chain value of 0.5 halves it", 0.5f, 2205},
                          Case{"0.0005 skips the attack", 0.0005f, 0}})
    {
        auto e = makeEnvelope();

        if (c.chainValue != 1.0f)
        {
            e->getAttackChain().getHandler()->add(
                new TestVoiceStartModulator(mc.get(), "Scale", NumVoices, Modulation::GainMode, c.chainValue), nullptr);
            // The voice-start modulator computes its value from the note-on, so the event has to
            // come before startVoice. Without a modulator no event is needed.
            e->handleEvent(noteOn(60));
        }

        const float first = e->startVoice(0);

        if (c.samplesToTop == 0)
        {
            EXPECT_EQ(first, 1.0f) << c.name;
            continue;
        }

        EXPECT_EQ(first, 0.0f) << c.name << ": the table's first point";
        const auto v = render(*e, 0, 5000);
        // Half the samples must give half the height, which checks the path through the table and
        // not just its end. For 2205 samples the index is 1102, slightly under the middle but
        // within the tolerance.
        EXPECT_NEAR(v[static_cast<size_t>(c.samplesToTop / 2)], 0.5f, 2e-3f) << c.name << ": a straight line";
        EXPECT_NEAR(v[static_cast<size_t>(c.samplesToTop)], 1.0f, 2e-3f) << c.name;
        EXPECT_EQ(v.back(), v[static_cast<size_t>(c.samplesToTop) + 10]) << c.name << ": then it holds";
    }
}

TEST_F(TableEnvelopeTest, ReleasesScaleFromTheValueReached)
{
    // a note-off half way up releases from 0.5 along the falling release table
    auto e = makeEnvelope();
    e->startVoice(0);
    // 2204 of 4410 samples bring the attack to about 0.5.
    render(*e, 0, 2204);
    e->stopVoice(0);

    const auto release = render(*e, 0, 5000);
    EXPECT_NEAR(release[0], 0.5f, 2e-3f);
    // Half way through the release the table reads 0.5, and scaled by the 0.5 reached before it
    // gives 0.25. Index 4500 below lies past the 4410 samples, so it must be exactly 0.
    EXPECT_NEAR(release[2204], 0.25f, 2e-3f);
    EXPECT_EQ(release[4500], 0.0f);
    EXPECT_FALSE(e->isPlaying(0));

    // an attack table that ends at 0 is a one-shot: it releases on its own
    auto oneShot = makeEnvelope(10.0f, 10.0f);
    // The curve rises to 1 at half the attack time and returns to 0 at its end. Attack and release
    // last 441 samples each, so 2000 samples cover both without any stopVoice.
    setPoints(*oneShot->getTableUnchecked(0), {{0.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}});
    oneShot->startVoice(1);
    render(*oneShot, 1, 2000);
    EXPECT_FALSE(oneShot->isPlaying(1));

    // a voice started during the release starts the attack again
    auto again = makeEnvelope();
    again->startVoice(2);
    render(*again, 2, 5000);
    again->stopVoice(2);
    // 100 samples into a release of 4410 the voice is still near the top. A start value of 0
    // therefore shows a new attack, not a continuation from the current level.
    render(*again, 2, 100);
    EXPECT_EQ(again->startVoice(2), 0.0f);
}

TEST_F(TableEnvelopeTest, NegativeAndZeroTimes)
{
    struct Case
    {
        const char* name;
        float attack, release;
        float firstValue;
        int releaseSamples; // until idle
    };

    // Negative times act as 0. Without an attack the voice starts at 1, and without a release it
    // is silent from index 1 of the release block.
    for (const auto& c : {Case{"a negative attack skips it", -50.0f, 100.0f, 1.0f, 4410},
                          Case{"a negative release ends in a sample", 100.0f, -50.0f, 0.0f, 1},
                          Case{"zero release", 100.0f, 0.0f, 0.0f, 1}})
    {
        auto e = makeEnvelope(c.attack, c.release);
        EXPECT_EQ(e->getAttribute(TableEnvelope::Attack), juce::jmax(0.0f, c.attack)) << c.name;
        EXPECT_EQ(e->startVoice(0), c.firstValue) << c.name;

        render(*e, 0, 5000);
        e->stopVoice(0);
        const auto v = render(*e, 0, 5000);

        // Every sample is checked because a bad time could push the table position out of range
        // and show up as a stray value in mid-block. ASSERT stops at the first one instead of
        // reporting thousands.
        for (float x : v)
            ASSERT_TRUE(x >= 0.0f && x <= 1.0f) << c.name;

        EXPECT_EQ(v[static_cast<size_t>(c.releaseSamples)], 0.0f) << c.name;
        EXPECT_FALSE(e->isPlaying(0)) << c.name;
    }
}

TEST_F(TableEnvelopeTest, MonophonicRetriggerGlidesToTheAttackStart)
{
    auto e = makeEnvelope(10.0f, 10.0f);
    e->setAttribute(EnvelopeModulator::Monophonic, 1.0f, None);

    e->handleEvent(noteOn(60));
    e->startVoice(0);
    const float reached = render(*e, 0, 1000).back();

    e->handleEvent(noteOn(62));
    // startVoice already takes the first glide step, so from a level of 1 it returns 0.995 and not
    // the level itself.
    EXPECT_NEAR(e->startVoice(1), reached - 0.005f, 1e-6f) << "0.005 per sample towards the table's start";

    const auto glide = render(*e, 1, 400);
    // The search needs an exact 0, so the glide has to land on the table's start without stepping
    // over it. If it never does, the index is 400 and the next check fails.
    const auto atStart = std::find(glide.begin(), glide.end(), 0.0f) - glide.begin();
    // From a level of 1 the glide takes 200 steps of 0.005, one of them spent in startVoice, so
    // the start is expected near index 199. About 200 samples of the 441-sample attack then
    // follow, which lifts the last value above 0.
    EXPECT_NEAR(static_cast<double>(atStart), reached / 0.005f - 1.0f, 2.0) << "then the attack replays from its start";
    EXPECT_GT(glide.back(), 0.0f);

    e->handleEvent(noteOff(60));
    e->stopVoice(0);
    // Key 62 is still held, so stopping the first voice must not release the shared envelope. Only
    // the second note-off does.
    EXPECT_TRUE(e->isPlaying(0));
    e->handleEvent(noteOff(62));
    e->stopVoice(1);
    EXPECT_EQ(render(*e, 1, 2000).back(), 0.0f);
}

TEST_F(TableEnvelopeTest, TextsAndState)
{
    auto e = makeEnvelope(20.0f, 30.0f);
    // The converter turns a table position into a time: 0.5 of the 20 ms attack reads 10 ms, and
    // the full 30 ms release reads 30 ms.
    EXPECT_EQ(e->getAttackChain().getTableValueConverter()(0.5f), "10 ms");
    EXPECT_EQ(e->getTableUnchecked(1)->formatX(1.0f), "30 ms");
    EXPECT_EQ(e->getChild(1)->getId(), "ReleaseTime Modulation");
    EXPECT_EQ(e->getAttribute(4), -1.0f);
    EXPECT_EQ(e->getDefaultAttribute(4), -1.0f);

    // the release table falls from 1 to 0
    EXPECT_NEAR(e->getTableUnchecked(1)->readData()[0], 1.0f, 1e-3f);

    // A curve starting at 0.2 differs from the default, which starts at 0, so the first value of
    // the copy reveals which table it uses.
    setPoints(*e->getTableUnchecked(0), {{0.0f, 0.2f, 0.5f}, {1.0f, 0.8f, 0.5f}});
    const auto tree = e->saveToValueTree();

    auto copy = makeEnvelope();
    copy->loadFromValueTree(tree);
    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(tree));
    EXPECT_NEAR(copy->startVoice(0), 0.2f, 1e-3f) << "the attack table came along";

    // The copy held 20 ms from the previous tree. A tree without the key sets 0, so neither the
    // old value nor the default of 20 survives.
    juce::ValueTree bare("Processor");
    copy->loadFromValueTree(bare);
    EXPECT_EQ(copy->getAttribute(TableEnvelope::Attack), 0.0f) << "missing keys read 0";

    EnvelopeModulatorFactoryType f(NumVoices, Modulation::GainMode, parent);
    std::unique_ptr<Processor> created(f.createProcessor(juce::Identifier("TableEnvelope"), "T"));
    ASSERT_NE(dynamic_cast<TableEnvelope*>(created.get()), nullptr);
    EXPECT_EQ(created->getAttribute(TableEnvelope::Attack), 20.0f);
    EXPECT_EQ(created->getAttribute(TableEnvelope::Release), 20.0f);

    // a converter of a deleted envelope shows nothing
    const auto converter = e->getReleaseChain().getTableValueConverter();
    e = nullptr;
    EXPECT_EQ(converter(0.5f), "");
}

} // namespace
} // namespace test
} // namespace runa
