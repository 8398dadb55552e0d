// Sound generator voice management: sound collection, the voice limit with
// stealing and kill fades, retriggered notes and the voice lists.

#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/synth/UniformVoiceHandler.h"
#include "tests/modules/synth/TestSynths.h"

namespace runa
{
namespace test
{

namespace
{

/** A gate that keeps every started voice playing after its note-off, so
    released voices stay until they are stolen or killed. */
class HoldingEnvelope : public TestEnvelope
{
public:
    // Modulation is a virtual base, so the most derived class has to initialise it. The mode
    // TestEnvelope passes on to that base is ignored when this class is built.
    HoldingEnvelope(MainController* mc, int numVoices)
        : Modulation(Modulation::GainMode), TestEnvelope(mc, "Hold", numVoices, Modulation::GainMode)
    {
    }

    // The answer is the same for all voice indexes, so a note-off never ends a voice; only a reset
    // or a kill fade does.
    bool isPlaying(int) const override { return true; }
};

// The tests tell voices apart by index, which works because a free voice is taken from the lowest
// index up: the first note gets voice 0, the next voice 1. The helpers build on that and on start
// times that differ from note to note.
class SynthStealingTest : public SynthRenderTest
{
protected:
    /** A TestSynth of 8 voices with the given limit whose released voices
        keep playing; numSounds sounds make that many layers per note. */
    TestSynth* makeHoldingSynth(int voiceLimit, int numSounds = 1)
    {
        // The synth is made without its own envelope so that the holding one is the only envelope
        // in the gain chain. Both are given eight voices, since the envelope is asked about voices
        // by index.
        auto* s = make<TestSynth>("Synth", 8, false);
        s->getGainChain()->getHandler()->add(new HoldingEnvelope(mc.get(), 8), nullptr);

        // Counting starts at 1 because the synth already brings one sound along: numSounds = 2
        // adds a single further layer.
        for (int i = 1; i < numSounds; ++i)
            s->addSound(new TestSound());

        s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
        // The limit is an attribute apart from the size of the voice list, which stays at 8.
        // Values below 2 would be raised to 2.
        s->setAttribute(ModulatorSynth::VoiceLimit, static_cast<float>(voiceLimit),
                        dispatch::DispatchType::dontSendNotification);
        s->prepareToPlay(SampleRate, BlockSize);
        return s;
    }

    /** One note per block (ids from 1), so that start times differ. */
    void playNotes(TestSynth& s, int firstNote, int numNotes)
    {
        for (int i = 0; i < numNotes; ++i)
            render(s, {makeNote(true, firstNote + i, nextId++)});
    }

    static bool isKilled(TestSynth& s, int voice) { return s.getTestVoice(voice)->isBeingKilled(); }
    // A fading voice still counts as active here; it becomes inactive when the fade has ended or
    // the voice is reset.
    static bool isActive(TestSynth& s, int voice) { return !s.getTestVoice(voice)->isInactive(); }
    static int noteOf(TestSynth& s, int voice) { return s.getTestVoice(voice)->getCurrentlyPlayingNote(); }

    // Ids run on across calls within a test, so some tests can name a note by its number in the
    // sequence: the third note played has id 3.
    int nextId = 1;
};

// The limit is what runs out, not the list: voices 4 to 7 are idle. One voice is reset to make
// room now and another fades, so that a place is free again for the next note.
TEST_F(SynthStealingTest, WithNoFreeVoiceTheOldestIsResetAndTheNextOldestFades)
{
    auto* s = makeHoldingSynth(4);
    playNotes(*s, 60, 4);
    ASSERT_EQ(s->getNumActiveVoices(), 4);

    render(*s, {makeNote(true, 64, nextId++)});

    // voice 0 was reset at once and takes the new note; voice 1 fades
    EXPECT_TRUE(isActive(*s, 0));
    // Voice 0 is inactive after its reset and has the lowest index, so it is reused before the
    // idle voices 4 to 7.
    EXPECT_EQ(noteOf(*s, 0), 64);
    EXPECT_FALSE(isKilled(*s, 0));
    EXPECT_TRUE(isKilled(*s, 1));
    EXPECT_FALSE(isKilled(*s, 2));
    EXPECT_FALSE(isKilled(*s, 3));
    // Three full voices and one fading voice: a voice in its kill fade still takes up a place
    // within the limit.
    EXPECT_EQ(s->getNumActiveVoices(), 4);
    EXPECT_EQ(s->getLastStartedVoice(), s->getTestVoice(0));
}

// With three of four places used the new note fits without a reset, so nothing is cut off. The
// oldest voice is faded early to keep a place ready.
TEST_F(SynthStealingTest, WithOneFreeVoiceTheOldestFadesWhileTheNewNoteSounds)
{
    auto* s = makeHoldingSynth(4);
    playNotes(*s, 60, 3);

    auto out = render(*s, {makeNote(true, 63, nextId++)});

    EXPECT_TRUE(isKilled(*s, 0));
    EXPECT_FALSE(isKilled(*s, 1));
    EXPECT_EQ(noteOf(*s, 3), 63);
    EXPECT_EQ(s->getNumActiveVoices(), 4);

    // four voices sound during the fade: three at 1.0 and one falling from 1.0
    const float f = s->getTestVoice(0)->getKillFadeFactor();
    // The fade multiplies by the factor from the first sample on. At 48 kHz and 20 ms it is about
    // 0.9928, so the last sample of the block holds 3 + 0.9928^512, about 3.03.
    EXPECT_NEAR(out.getSample(0, 0), 3.0f + f, 1e-5f);
    EXPECT_LT(out.getSample(0, BlockSize - 1), 3.9f);
    EXPECT_GT(out.getSample(0, BlockSize - 1), 3.0f);

    // 20 ms at 48 kHz: after 960 samples the killed voice has ended
    render(*s);
    // Two blocks are 1024 samples, more than the fade's 960, so the voice has ended within the
    // second block.
    EXPECT_FALSE(isActive(*s, 0));
    EXPECT_EQ(s->getNumActiveVoices(), 3);
}

// Being released outranks age: voice 2 is the youngest but goes first, and the held voices 0 and 1
// are left alone.
TEST_F(SynthStealingTest, AReleasedVoiceIsStolenBeforeAnOlderHeldOne)
{
    auto* s = makeHoldingSynth(4);
    playNotes(*s, 60, 3);

    // the newest note is released, the older ones are held
    render(*s, {makeNote(false, 62, 3)});
    // The holding envelope matters here. With a normal gate the released voice could have ended by
    // itself, and there would be nothing left to prefer.
    ASSERT_TRUE(s->getTestVoice(2)->hasReceivedNoteOff());

    render(*s, {makeNote(true, 70, nextId++)});

    EXPECT_TRUE(isKilled(*s, 2));
    EXPECT_FALSE(isKilled(*s, 0));
    EXPECT_FALSE(isKilled(*s, 1));
}

// Layers belong together through the event that started them, not through their voice indexes.
// Stealing just one layer would leave half of a note sounding.
TEST_F(SynthStealingTest, LayersOfOneNoteAreStolenTogether)
{
    auto* s = makeHoldingSynth(4, 2);
    playNotes(*s, 60, 2);

    ASSERT_EQ(s->getNumActiveVoices(), 4);
    ASSERT_EQ(s->getTestVoice(0)->getCurrentEvent(), s->getTestVoice(1)->getCurrentEvent());

    // no free voice: both layers of the first note are reset (2), then both of
    // the second fade (2); the new note takes voices 0 and 1
    render(*s, {makeNote(true, 70, nextId++)});

    EXPECT_EQ(noteOf(*s, 0), 70);
    EXPECT_EQ(noteOf(*s, 1), 70);
    EXPECT_TRUE(isKilled(*s, 2));
    EXPECT_TRUE(isKilled(*s, 3));

    // stealing by hand counts both layers
    EXPECT_EQ(s->killLastVoice(true), 2);
    EXPECT_TRUE(isKilled(*s, 0));
    EXPECT_TRUE(isKilled(*s, 1));
}

// Three sounds want three voices but the limit allows 2. The surplus layer is left out; it does
// not steal from the note that is just starting.
TEST_F(SynthStealingTest, ALimitBelowTheNumberOfSoundsStartsOnlyThatMany)
{
    auto* s = makeHoldingSynth(2, 3);

    render(*s, {makeNote(true, 60, nextId++)});

    EXPECT_EQ(s->getNumActiveVoices(), 2);
    EXPECT_FALSE(isActive(*s, 2));
}

// A repeated note kills its predecessor when the option is on and both share a channel. With MPE,
// where each finger has a channel of its own, the channel is no longer compared.
TEST_F(SynthStealingTest, RetriggeredNotesAreKilledAccordingToTheOptionAndMpe)
{
    struct Case
    {
        const char* name;
        bool killOption;
        bool mpe;
        int secondChannel;
        bool expectKilled;
    };

    const Case cases[] = {
        {"same channel, option on", true, false, 1, true},
        {"same channel, option off", false, false, 1, false},
        {"other channel without MPE", true, false, 2, false},
        {"other channel with MPE", true, true, 2, true},
    };

    auto& mpe = mc->getMidiAutomationHandler()->getMPEData();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* s = makeHoldingSynth(8);
        s->setKillRetriggeredNote(c.killOption);
        // The flag belongs to data shared by the synths of this test, so each case sets it again
        // and the end of the test turns it off.
        mpe.setMpeEnabled(c.mpe);

        render(*s, {makeNote(true, 60, 1)});
        render(*s, {makeNote(true, 60, 2, 0, 127, c.secondChannel)});

        EXPECT_EQ(isKilled(*s, 0), c.expectKilled);
        EXPECT_TRUE(isActive(*s, 1));
        // The new voice plays the same note number, so a search that did not leave it out would
        // kill the note that was just started.
        EXPECT_FALSE(isKilled(*s, 1));

        s->resetAllVoices();
    }

    mpe.setMpeEnabled(false);
}

// A reset and the removal from the list are separate steps. Counts go by the state of the voice
// and are right at once (8 - 1 = 7 free), while the list keeps the stale entry until the next
// block.
TEST_F(SynthStealingTest, AResetVoiceCountsAsInactiveBeforeTheCleanUp)
{
    auto* s = makeHoldingSynth(8);
    playNotes(*s, 60, 2);

    EXPECT_EQ(s->killLastVoice(false), 1);
    EXPECT_EQ(s->getNumActiveVoices(), 1);
    EXPECT_EQ(s->getActiveVoices().size(), 2);
    EXPECT_EQ(s->getNumFreeVoices(), 7);

    render(*s);
    EXPECT_EQ(s->getActiveVoices().size(), 1);
    EXPECT_EQ(s->getNumActiveVoices(), 1);
}

// The last started voice must be forgotten along with the lists, or it would still point to a
// voice that plays nothing.
TEST_F(SynthStealingTest, ResetAllVoicesClearsTheListsAndTheLastStartedVoice)
{
    auto* s = makeHoldingSynth(8);
    playNotes(*s, 60, 3);

    EXPECT_EQ(s->getLastStartedVoice(), s->getTestVoice(2));
    EXPECT_TRUE(s->isLastStartedVoice(s->getTestVoice(2)));
    EXPECT_TRUE(s->hasActiveVoicesOrTail());

    s->resetAllVoices();

    EXPECT_EQ(s->getLastStartedVoice(), nullptr);
    EXPECT_EQ(s->getNumActiveVoices(), 0);
    EXPECT_FALSE(s->hasActiveVoicesOrTail());

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(isActive(*s, i)) << i;
}

// Nothing is rendered between the calls and the checks, so the flags are seen before a fade can
// end. Voice 3 never played and must stay unflagged.
TEST_F(SynthStealingTest, KillingAllVoicesOrOneNoteSetsTheKillFlag)
{
    auto* s = makeHoldingSynth(8);
    playNotes(*s, 60, 3);

    s->killVoicesOfNote(61);
    EXPECT_FALSE(isKilled(*s, 0));
    EXPECT_TRUE(isKilled(*s, 1));
    EXPECT_FALSE(isKilled(*s, 2));

    s->killAllVoices();

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(isKilled(*s, i)) << i;

    EXPECT_FALSE(isKilled(*s, 3));
}

// With a handler, the voice index is dictated by the note's entry. One index cannot serve two
// layers, so a synth with two sounds starts no voice at all, with or without an entry.
TEST_F(SynthStealingTest, ASharedVoiceIndexChoosesTheVoiceAndForbidsLayers)
{
    struct Case
    {
        const char* name;
        int numSounds;
        bool noteHoldsAnEntry;
        juce::Array<int> expectedVoices;
    };

    // the handler gives the second note index 1
    const Case cases[] = {
        {"one sound, entry held", 1, true, {1}},
        {"one sound, no entry", 1, false, {0}},
        {"two sounds, entry held", 2, true, {}},
        {"two sounds, no entry", 2, false, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* s = makeHoldingSynth(8, c.numSounds);

        // The handler lives on the stack of one loop pass while the synth lives on, so it has to
        // be detached before the pass ends.
        UniformVoiceHandler h(s);
        s->setUniformVoiceHandler(true, &h);

        const auto first = makeNote(true, 60, 1);
        const auto second = makeNote(true, 62, 2);

        if (c.noteHoldsAnEntry)
        {
            // Indexes are handed out in event order: the first note takes 0 and the second 1. The
            // synth never plays the first note, so voice 0 is free and only the entry can explain
            // voice 1.
            RunaEventBuffer b;
            b.addEvent(first);
            b.addEvent(second);
            h.processEvents(b);
            ASSERT_EQ(h.getIndexForEvent(second), 1);
        }

        s->handleNoteOn(second);

        EXPECT_EQ(s->getActiveVoiceIndexes(), c.expectedVoices);

        // Starting a voice is counted in the handler under the voice's index, also for a note that
        // had no entry.
        for (int i : c.expectedVoices)
            EXPECT_EQ(h.getVoiceCounter(i), 1) << i;

        s->setUniformVoiceHandler(false, nullptr);
        s->resetAllVoices();
    }
}

TEST_F(SynthStealingTest, VelocityIsPassedToTheSoundAsAMidiValue)
{
    auto* s = makeHoldingSynth(8);

    s->noteOn(1, 60, 0.5f);
    // 0.5 * 127 is 63.5, and the fraction is cut off rather than rounded up to 64.
    EXPECT_EQ(s->sound->lastVelocity, 63);
    EXPECT_EQ(s->getTestVoice(0)->getCurrentEvent().getVelocity(), 63);
}

// The presence of an envelope is not enough: it has to be in a gain chain that is not bypassed.
// The third synth shows that the same note does start a voice under normal conditions.
TEST_F(SynthStealingTest, NoVoiceStartsWithoutAGainEnvelope)
{
    auto* plain = makeSynth(4, false, "Plain");
    render(*plain, {makeNote(true, 60, 1)});
    EXPECT_EQ(plain->getNumActiveVoices(), 0);

    auto* bypassed = makeSynth(4, true, "Bypassed");
    bypassed->getGainChain()->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    render(*bypassed, {makeNote(true, 60, 1)});
    EXPECT_EQ(bypassed->getNumActiveVoices(), 0);

    auto* gated = makeSynth(4, true, "Gated");
    render(*gated, {makeNote(true, 60, 1)});
    EXPECT_EQ(gated->getNumActiveVoices(), 1);
}

} // namespace
} // namespace test
} // namespace runa
