// The event-data modulators: slot rules, values of a note's event id at voice
// start and over the voice's life with the glide, records reused by a later
// event, and state.

#include "modules/modulators/EventDataModulator.h"
#include "modules/modulators/EventDataEnvelope.h"
#include "tests/modules/synth/TestSynths.h"
#include "weavenet/routing/GlobalRoutingManager.h"

namespace runa
{
namespace test
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;
using Manager = weavenet::routing::GlobalRoutingManager;

// Uses the synth fixture because the envelope is tested through rendered audio, while the
// voice-start modulator is called directly. Both read values that the tests write into the event
// data block.
class EventDataModulatorTest : public SynthRenderTest
{
protected:
    // Dereferences without a check, so an event-data modulator or envelope must have been
    // constructed first: that is what makes sure the block exists.
    Manager::EventDataBlock& block() { return *Manager::findEventDataBlock(mc.get()); }

    RunaEvent noteWithId(int id) { return makeNote(true, 60, id); }

    /** A held note's output level through an envelope in the gain chain. */
    TestSynth* synthWith(EventDataEnvelope*& envelope, std::initializer_list<std::pair<int, float>> attributes)
    {
        // The envelope sits in the gain chain and the synth's gain is 1, so an output sample can
        // be compared with the envelope's value directly. It comes back through the reference
        // argument for later attribute changes.
        auto* s = make<TestSynth>("Synth", 4, true);
        envelope = new EventDataEnvelope(mc.get(), "Data", 4, Modulation::GainMode);

        for (const auto& a : attributes)
            envelope->setAttribute(a.first, a.second, None);

        s->getGainChain()->getHandler()->add(envelope, nullptr);
        // The envelope's attributes were set above, before prepareToPlay, so the ramp length for
        // the sample rate is ready when the first note arrives.
        s->setAttribute(ModulatorSynth::Gain, 1.0f, None);
        s->prepareToPlay(44100.0, BlockSize);
        return s;
    }
};

TEST_F(EventDataModulatorTest, SlotIndexAndDefaultRules)
{
    EventDataModulator m(mc.get(), "M", 4, Modulation::GainMode);
    EventDataEnvelope e(mc.get(), "E", 4, Modulation::GainMode);
    ASSERT_NE(Manager::findEventDataBlock(mc.get()), nullptr) << "made sure at construction";

    struct Case
    {
        float in, slot;
    };

    // The index is cut to an integer, wrapped to 8 bits and then limited to 16, in that order. So
    // 260 becomes 260 - 256 = 4, while -3 wraps to 253 and ends at 16.
    for (const auto& c : {Case{3.9f, 3}, Case{16, 16}, Case{20, 16}, Case{-3, 16}, Case{260, 4}, Case{0, 0}})
    {
        m.setAttribute(EventDataModulator::SlotIndex, c.in, None);
        e.setAttribute(EventDataEnvelope::SlotIndex, c.in, None);
        EXPECT_EQ(m.getAttribute(EventDataModulator::SlotIndex), c.slot) << c.in;
        EXPECT_EQ(e.getAttribute(EventDataEnvelope::SlotIndex), c.slot) << c.in;
    }

    m.setAttribute(EventDataModulator::DefaultValue, 1.4f, None);
    EXPECT_EQ(m.getAttribute(EventDataModulator::DefaultValue), 1.0f);
    // An unknown index gives 0 here, unlike the -1 of the controller modulator.
    EXPECT_EQ(m.getAttribute(5), 0.0f);

    // the flags of the envelope stay off
    e.setAttribute(EnvelopeModulator::Monophonic, 1.0f, None);
    e.setAttribute(EnvelopeModulator::Retrigger, 1.0f, None);
    EXPECT_EQ(e.getAttribute(EnvelopeModulator::Monophonic), 0.0f);
    EXPECT_EQ(e.getAttribute(EnvelopeModulator::Retrigger), 0.0f);
    EXPECT_FALSE(e.isInMonophonicMode());
    // The envelope reports playing without a started voice, so it does not end a voice by itself;
    // another envelope or the synth has to do that.
    EXPECT_TRUE(e.isPlaying(0));

    // slot 16 reads slot 0
    block().setValue(9, 0, 0.25);
    m.setAttribute(EventDataModulator::SlotIndex, 16, None);
    // The default differs from the 0.25 in slot 0, so the result shows that index 16 is kept as an
    // attribute but wraps to 0 when reading.
    m.setAttribute(EventDataModulator::DefaultValue, 0.5f, None);
    EXPECT_EQ(m.calculateVoiceStartValue(noteWithId(9)), 0.25f);
}

TEST_F(EventDataModulatorTest, VoiceStartValuesOfTheNotesEventId)
{
    EventDataModulator m(mc.get(), "M", 4, Modulation::GainMode);
    m.setAttribute(EventDataModulator::DefaultValue, 0.2f, None);

    // Arguments are event id, slot and value. The 1.5 is stored as it is and clamped only when the
    // voice-start value is calculated.
    block().setValue(7, 2, 0.7);
    block().setValue(8, 2, 1.5);

    struct Case
    {
        const char* name;
        int id, slot;
        float value;
    };

    // Ids 7 and 1031 share their low 10 bits and so the same record. The record also keeps the
    // full id, so 1031 finds that it belongs to event 7 and gets the default of 0.2.
    for (const auto& c :
         {Case{"written slot", 7, 2, 0.7f}, Case{"another slot", 7, 3, 0.2f}, Case{"clamped to 1", 8, 2, 1.0f},
          Case{"event 0", 0, 2, 0.2f}, Case{"a sharing id never written", 7 + 1024, 2, 0.2f}})
    {
        m.setAttribute(EventDataModulator::SlotIndex, static_cast<float>(c.slot), None);
        EXPECT_FLOAT_EQ(m.calculateVoiceStartValue(noteWithId(c.id)), c.value) << c.name;
    }

    // a newer event with the same low bits takes the record
    block().setValue(7 + 1024, 2, 0.9);
    m.setAttribute(EventDataModulator::SlotIndex, 2, None);
    // Writing for 1031 takes the record over, and the older event 7 falls back to the default
    // instead of reading the newer event's 0.9.
    EXPECT_FLOAT_EQ(m.calculateVoiceStartValue(noteWithId(7)), 0.2f);
    EXPECT_FLOAT_EQ(m.calculateVoiceStartValue(noteWithId(7 + 1024)), 0.9f);
}

TEST_F(EventDataModulatorTest, EnvelopeFollowsTheSlotAndGlides)
{
    EventDataEnvelope* e = nullptr;
    auto* s = synthWith(e, {{EventDataEnvelope::SlotIndex, 2},
                            {EventDataEnvelope::DefaultValue, 0.1f},
                            {EventDataEnvelope::SmoothingTime, 10.0f}});
    // 10 ms at 44100 Hz are 441 samples.
    EXPECT_EQ(e->getState(0)->rampSteps, 441);

    // The value is written before the note starts, so the voice glides towards it from its first
    // block.
    block().setValue(5, 2, 1.5);
    auto out = render(*s, {makeNote(true, 60, 5)});

    // unclamped, gliding from 0 over 441 samples
    EXPECT_FLOAT_EQ(out.getSample(0, 0), 0.0f);
    EXPECT_NEAR(out.getSample(0, 220), 1.5f * 220.0f / 441.0f, 1e-4f);
    EXPECT_NEAR(out.getSample(0, 441), 1.5f, 1e-4f);
    EXPECT_NEAR(out.getSample(0, BlockSize - 1), 1.5f, 1e-4f);

    // a new value reaches the voice at its next block
    block().setValue(5, 2, 0.5);
    // No event is passed, so the note is still held and its voice looks up the slot again. The
    // glide leaves from the 1.5 reached before: sample 220 is 1.5 - 0.499 = 1.001.
    out = render(*s);
    EXPECT_NEAR(out.getSample(0, 0), 1.5f, 1e-4f);
    EXPECT_NEAR(out.getSample(0, 220), 1.5f - 220.0f / 441.0f, 1e-4f);
    EXPECT_NEAR(out.getSample(0, BlockSize - 1), 0.5f, 1e-4f);
    render(*s);

    // the record taken by event 5 + 1024 gives the default at the next block
    e->setAttribute(EventDataEnvelope::SmoothingTime, 0.0f, None);
    block().setValue(5 + 1024, 2, 0.9);
    out = render(*s);
    // The held note keeps id 5 and must not pick up the 0.9 written for id 1029.
    EXPECT_FLOAT_EQ(out.getSample(0, 0), 0.1f);
    EXPECT_FLOAT_EQ(out.getSample(0, BlockSize - 1), 0.1f);
}

TEST_F(EventDataModulatorTest, State)
{
    EventDataEnvelope e(mc.get(), "E", 4, Modulation::GainMode);
    e.setAttribute(EventDataEnvelope::SlotIndex, 5, None);
    e.setAttribute(EventDataEnvelope::DefaultValue, 0.3f, None);
    e.setAttribute(EventDataEnvelope::SmoothingTime, 25.0f, None);

    EventDataEnvelope copy(mc.get(), "E", 4, Modulation::GainMode);
    copy.loadFromValueTree(e.saveToValueTree());

    for (int i : {EventDataEnvelope::SlotIndex, EventDataEnvelope::DefaultValue, EventDataEnvelope::SmoothingTime})
        EXPECT_EQ(copy.getAttribute(i), e.getAttribute(i)) << i;

    EventDataModulator m(mc.get(), "M", 4, Modulation::GainMode);
    m.setAttribute(EventDataModulator::SlotIndex, 4, None);
    m.setAttribute(EventDataModulator::DefaultValue, 0.6f, None);
    auto v = m.saveToValueTree();
    EventDataModulator other(mc.get(), "M", 4, Modulation::GainMode);
    // A value of 0.9 is set first so that the load has something to overwrite: the missing
    // property must give 0, neither the 0.9 held here nor the 0.6 of the saved modulator.
    other.setAttribute(EventDataModulator::DefaultValue, 0.9f, None);
    v.removeProperty("DefaultValue", nullptr);
    other.loadFromValueTree(v);
    EXPECT_EQ(other.getAttribute(EventDataModulator::SlotIndex), 4.0f);
    EXPECT_EQ(other.getAttribute(EventDataModulator::DefaultValue), 0.0f);
}

} // namespace
} // namespace test
} // namespace runa
