/*
 * These tests drive RunaMidiSequence from both ends: a juce::MidiFile or ValueTree is loaded, or a
 * hand-made track is swapped in, and the result is read back as events, event lists, rectangles or
 * raw track pointers. makeTrack and makeSequence build the input for many of them. Positions are
 * in ticks at 960 per quarter note, so one 4/4 bar is 3840 ticks, and most expected numbers follow
 * from that. Loop points are fractions of the whole length. Playback is stateful: getNextEvent
 * moves a position inside the sequence, so the order of calls matters in the playback tests.
 */
#include "modules/midi/RunaMidiSequence.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Format = RunaMidiSequence::TimestampFormat;

// Each pair becomes a note-on at its tick and a note-off `length` ticks later, on channel 1.
// Nothing stops a note-off from landing beyond the bars given to makeSequence, and one test relies
// on that.
juce::MidiMessageSequence makeTrack(std::initializer_list<std::pair<int, double>> notes, double length)
{
    juce::MidiMessageSequence t;

    for (const auto& [note, tick] : notes)
    {
        // The cast picks the byte overload of noteOn. A plain int would be ambiguous, because JUCE
        // also has an overload that takes a float velocity.
        t.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<std::uint8_t>(100)), tick);
        t.addEvent(juce::MidiMessage::noteOff(1, note), tick + length);
    }

    // addEvent does not link a note-on to its note-off. Without this call noteOffObject would stay
    // null and the notes would have no length.
    t.updateMatchedPairs();
    return t;
}

// The length comes from numBars and not from the notes: one bar is 3840 ticks however long the
// track is. The track is copied, so the caller can go on using its own.
RunaMidiSequence::Ptr makeSequence(const juce::MidiMessageSequence& track, double numBars = 1.0)
{
    RunaMidiSequence::TimeSignature sig;
    sig.numBars = numBars;
    auto s = RunaMidiSequence::createEmpty(sig);
    s->swapCurrentTrack(std::make_unique<juce::MidiMessageSequence>(track));
    return s;
}

// With no track at all, asking for events must give nullptr or an empty list, and the length is 0
// although the signature already has a tempo and a loop.
TEST(RunaMidiSequenceTest, ANewSequenceIsEmptyFourFour)
{
    RunaMidiSequence s;
    const auto sig = s.getTimeSignature();

    EXPECT_EQ(sig.nominator, 4.0);
    EXPECT_EQ(sig.denominator, 4.0);
    EXPECT_EQ(sig.bpm, 120.0);
    EXPECT_EQ(sig.normalisedLoopStart, 0.0);
    EXPECT_EQ(sig.normalisedLoopEnd, 1.0);
    EXPECT_EQ(s.getNumTracks(), 0);
    EXPECT_EQ(s.getCurrentTrackIndex(), 0);
    EXPECT_EQ(s.getLength(), 0.0);
    EXPECT_EQ(s.getNextEvent({0.0, 1000.0}), nullptr);
    EXPECT_TRUE(s.getEventList(44100.0, 120.0).isEmpty());
}

// Files are brought to 960 ticks per quarter, so a last tick of 1440 at 480 per quarter becomes
// 2880, and 2880 / 3840 gives 0.75 bars. The SMPTE row keeps its 1000 ticks. That is just over one
// quarter note, and 0.5 bars, two quarters, are expected. Its tempo of 2000 is expected to come
// back as 1000.
TEST(RunaMidiSequenceTest, LoadingAFileScalesTicksAndReadsTempoAndBars)
{
    struct Case
    {
        const char* name;
        int division; // positive: ticks per quarter; 0: SMPTE timing
        double lastTick;
        double tempoBpm;
        double expectedTick;
        double expectedBars;
        double expectedBpm;
    };

    const Case cases[] = {
        {"480 per quarter doubles", 480, 480.0 * 3.0, 90.0, 960.0 * 3.0, 0.75, 90.0},
        {"960 per quarter keeps", 960, 960.0 * 4.0, 120.0, 960.0 * 4.0, 1.0, 120.0},
        {"SMPTE keeps ticks", 0, 1000.0, 2000.0, 1000.0, 0.5, 1000.0},
    };

    for (const auto& c : cases)
    {
        juce::MidiFile file;

        if (c.division > 0)
            file.setTicksPerQuarterNote(c.division);
        else
            file.setSmpteTimeFormat(25, 40);

        juce::MidiMessageSequence track;
        // The event stores whole microseconds per quarter note. 60000000 / 90 is cut to 666666,
        // which reads back as slightly more than 90 bpm, hence the tolerance of 0.01 below.
        track.addEvent(juce::MidiMessage::tempoMetaEvent(static_cast<int>(60000000.0 / c.tempoBpm)), 0.0);
        track.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)), 0.0);
        track.addEvent(juce::MidiMessage::noteOff(1, 60), c.lastTick);
        file.addTrack(track);

        RunaMidiSequence s;
        s.loadFrom(file);

        ASSERT_EQ(s.getNumTracks(), 1) << c.name;
        // the tempo meta event is gone
        ASSERT_EQ(s.getNumEvents(), 2) << c.name;
        EXPECT_DOUBLE_EQ(s.getReadPointer()->getEndTime(), c.expectedTick) << c.name;
        EXPECT_NEAR(s.getTimeSignature().numBars, c.expectedBars, 1e-9) << c.name;
        EXPECT_NEAR(s.getTimeSignature().bpm, c.expectedBpm, 0.01) << c.name;
    }
}

// The denominator is a power of two in a byte: the toolkit's reader shifted
// by 52 for the byte 52.
TEST(RunaMidiSequenceTest, TimeSignaturesWithImpossiblePowersAreIgnored)
{
    struct Case
    {
        std::uint8_t numerator, power;
        double expectedNominator, expectedDenominator;
    };

    // Power 3 gives a denominator of 2 to the 3rd, which is 8. In the two bad rows the whole event
    // is dropped, not just the bad half: 5 with power 52 leaves the nominator at 4 too, and a
    // numerator of 0 also leaves 4/4.
    for (const auto& c : {Case{3, 3, 3.0, 8.0}, Case{5, 52, 4.0, 4.0}, Case{0, 2, 4.0, 4.0}})
    {
        // The message is put together from raw bytes because JUCE's own helper takes the
        // denominator as an int, which could not express a power of 52.
        const std::uint8_t bytes[] = {0xff, 0x58, 0x04, c.numerator, c.power, 24, 8};
        juce::MidiMessageSequence track;
        track.addEvent(juce::MidiMessage(bytes, static_cast<int>(sizeof(bytes))), 0.0);
        track.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)), 0.0);

        juce::MidiFile file;
        file.setTicksPerQuarterNote(960);
        file.addTrack(track);

        RunaMidiSequence s;
        s.loadFrom(file);
        // The power is a byte, so it would be printed as a character without the conversion to
        // int.
        EXPECT_EQ(s.getTimeSignature().nominator, c.expectedNominator) << int(c.power);
        EXPECT_EQ(s.getTimeSignature().denominator, c.expectedDenominator) << int(c.power);
    }
}

TEST(RunaMidiSequenceTest, SavedStateRestoresTracksAndSignature)
{
    auto s = makeSequence(makeTrack({{60, 0.0}, {64, 960.0}, {67, 2880.0}}, 480.0), 2.0);
    s->setId("Groove");
    s->getTimeSignaturePointer()->normalisedLoopStart = 0.25;

    RunaMidiSequence restored;
    restored.loadFromValueTree(s->saveToValueTree());

    EXPECT_EQ(restored.getId(), juce::Identifier("Groove"));
    EXPECT_EQ(restored.getLength(), s->getLength());
    EXPECT_EQ(restored.getTimeSignature().normalisedLoopStart, 0.25);

    // Comparing in ticks keeps tempo and sample rate rounding out of the comparison.
    const auto a = s->getEventList(44100.0, 120.0, Format::Ticks);
    const auto b = restored.getEventList(44100.0, 120.0, Format::Ticks);
    // Three notes give six events. The size checks must stop the test here, since JUCE's Array
    // returns a default element for an index past its end and the loop would compare those.
    ASSERT_EQ(a.size(), 6);
    ASSERT_EQ(b.size(), a.size());

    for (int i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(b[i].getTimeStamp(), a[i].getTimeStamp()) << i;
        EXPECT_EQ(b[i].getNumber(), a[i].getNumber()) << i;
        EXPECT_EQ(b[i].getType(), a[i].getType()) << i;
    }
}

// All cases load into the same sequence, one after the other, so each must leave the track, its
// two events and the length as they were.
TEST(RunaMidiSequenceTest, BrokenStateLeavesTheSequenceAlone)
{
    auto s = makeSequence(makeTrack({{60, 0.0}}, 480.0));
    const double length = s->getLength();

    struct Case
    {
        const char* name;
        juce::ValueTree state;
    };

    juce::ValueTree noData("MidiFile");
    // A valid signature of 8 bars without any data. If it were applied on its own, the length
    // would grow from one bar to eight, which the length check would catch.
    noData.addChild(juce::ValueTree("TimeSignature").setProperty("NumBars", 8.0, nullptr), -1, nullptr);

    // JUCE's base 64 text starts with the byte count and a dot, so these strings fail at different
    // places: no dot, a negative count, a count that exceeds a signed 32-bit int, and bytes that
    // are not valid UTF-8.
    const Case cases[] = {
        {"no data", noData},
        {"not base 64", juce::ValueTree("MidiFile").setProperty("Data", "%%% garbage", nullptr)},
        {"negative count", juce::ValueTree("MidiFile").setProperty("Data", "-2.", nullptr)},
        {"huge count", juce::ValueTree("MidiFile").setProperty("Data", "4000000000.AB", nullptr)},
        {"broken UTF-8",
         juce::ValueTree("MidiFile").setProperty("Data", juce::String::fromUTF8("\xff\xff\xff\xff/", 5), nullptr)},
    };

    for (const auto& c : cases)
    {
        s->loadFromValueTree(c.state);
        EXPECT_EQ(s->getNumTracks(), 1) << c.name;
        EXPECT_EQ(s->getNumEvents(), 2) << c.name;
        EXPECT_EQ(s->getLength(), length) << c.name;
    }

    // data that decodes but is no MIDI file empties the sequence
    juce::MemoryBlock junk("abcdefgh", 8);
    // Unlike the cases above, this text decodes without error and only the MIDI parser rejects the
    // eight bytes. By then the old content is given up, so the sequence ends with no tracks.
    s->loadFromValueTree(juce::ValueTree("MidiFile").setProperty("Data", junk.toBase64Encoding(), nullptr));
    EXPECT_EQ(s->getNumTracks(), 0);
}

TEST(RunaMidiSequenceTest, EventsLaterThanAFileCanHoldAreDropped)
{
    juce::MidiFile file;
    // At 960 the ticks are not scaled, so the limit applies to the numbers exactly as written
    // below.
    file.setTicksPerQuarterNote(960);
    juce::MidiMessageSequence t;
    t.addEvent(juce::MidiMessage::controllerEvent(1, 1, 5), 100.0);
    // 268435455 is 2 to the 28th minus 1, the largest value the variable-length times of a MIDI
    // file can hold. It is the last tick that is kept.
    t.addEvent(juce::MidiMessage::controllerEvent(1, 1, 6), 268435455.0);
    t.addEvent(juce::MidiMessage::controllerEvent(1, 1, 7), 268435456.0 + 20000.0);
    file.addTrack(t);

    RunaMidiSequence s;
    s.loadFrom(file);
    ASSERT_EQ(s.getNumEvents(), 2);

    // what is left survives a save
    RunaMidiSequence restored;
    restored.loadFromValueTree(s.saveToValueTree());
    EXPECT_EQ(restored.getNumEvents(), 2);
}

TEST(RunaMidiSequenceTest, NextEventsWrapAtTheLoopEndWithoutANoteOffFirst)
{
    // one bar of 3840 ticks, looped from 960 to 2880
    juce::MidiMessageSequence t;
    const auto on = [&t](int note, double tick)
    { t.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<std::uint8_t>(100)), tick); };
    const auto off = [&t](int note, double tick) { t.addEvent(juce::MidiMessage::noteOff(1, note), tick); };

    on(40, 500.0);
    off(40, 700.0);
    off(50, 960.0); // at the loop start: never the first event after a wrap
    on(52, 1000.0);
    on(54, 2800.0);
    off(52, 2850.0);
    on(56, 3000.0); // past the loop end
    off(56, 3100.0);
    t.updateMatchedPairs();

    auto s = makeSequence(t);
    // 0.25 * 3840 is 960 and 0.75 * 3840 is 2880.
    s->getTimeSignaturePointer()->normalisedLoopStart = 0.25;
    s->getTimeSignaturePointer()->normalisedLoopEnd = 0.75;
    s->setPlaybackPosition(2700.0 / 3840.0);

    // as the player asks: until an event comes back a second time
    juce::Array<const void*> seen;
    juce::Array<double> ticks;
    // The range runs 220 ticks past the loop end at 2880, so its rest wraps to 960 up to 1180.
    // That covers the note-on at 1000. The events at 3000 and 3100 lie inside the plain range but
    // must not come up, since they are beyond the loop.
    const juce::Range<double> range(2700.0, 3100.0);

    while (auto* e = s->getNextEvent(range))
    {
        // The size limit ends the loop even if a repeat is never recognised, so a fault shows as a
        // failed comparison and not as a hang.
        if (seen.contains(e) || seen.size() > 8)
            break;

        seen.add(e);
        ticks.add(e->message.getTimeStamp());
    }

    EXPECT_EQ(ticks, juce::Array<double>({2800.0, 2850.0, 1000.0}));
}

TEST(RunaMidiSequenceTest, EventListsAndEditsConvertTime)
{
    // The second note starts at 3830 and ends at 4790, which is 950 ticks beyond the single bar.
    auto s = makeSequence(makeTrack({{60, 960.0}, {62, 3840.0 - 10.0}}, 960.0));

    const auto samples = s->getEventList(44100.0, 120.0, Format::Samples);
    ASSERT_EQ(samples.size(), 4);
    // At 120 bpm a quarter note lasts half a second, so 960 ticks are 22050 samples at 44100 Hz.
    EXPECT_EQ(samples[0].getTimeStamp(), 22050);
    // Both halves of a note carry the same event id, which is what setEvents uses to bring them
    // together again.
    EXPECT_EQ(samples[0].getEventId(), samples[1].getEventId());

    // the last note-off lies past the end: moved to length - 1
    const auto ticks = s->getEventList(44100.0, 120.0, Format::Ticks);
    EXPECT_EQ(ticks.getLast().getTimeStamp(), 3839);

    // an edit in samples lands at the same ticks; a late event is held at the end
    juce::Array<RunaEvent> edit;
    RunaEvent on(RunaEvent::Type::NoteOn, 60, 100, 0), off(RunaEvent::Type::NoteOff, 60, 0, 0);
    on.setEventId(7);
    off.setEventId(7);
    // Only the note-on is given the transpose. The note-off gets its 12 semitones through the
    // shared id 7; otherwise it would end note 60 while 72 kept sounding.
    on.setTransposeAmount(12);
    on.setTimeStamp(22050);
    // Ten quarters are 9600 ticks, far past the end. An edit holds it at the length itself, 3840,
    // whereas reading a list stops one tick earlier at 3839.
    off.setTimeStamp(22050 * 10);
    edit.add(on, off);
    // setEvents takes the tempo before the sample rate, getEventList the other way round. Both are
    // plain numbers, so a mix-up compiles.
    s->setEvents(edit, 120.0, 44100.0, Format::Samples);

    const auto* track = s->getReadPointer();
    ASSERT_EQ(track->getNumEvents(), 2);
    EXPECT_DOUBLE_EQ(track->getEventPointer(0)->message.getTimeStamp(), 960.0);
    EXPECT_DOUBLE_EQ(track->getEventPointer(1)->message.getTimeStamp(), 3840.0);
    // the transpose goes into both notes, channel 0 becomes 1
    EXPECT_EQ(track->getEventPointer(0)->message.getNoteNumber(), 72);
    EXPECT_EQ(track->getEventPointer(1)->message.getNoteNumber(), 72);
    EXPECT_EQ(track->getEventPointer(0)->message.getChannel(), 1);
    EXPECT_NE(track->getEventPointer(0)->noteOffObject, nullptr);
}

TEST(RunaMidiSequenceTest, EditsAreTransposedAndOrderedInOnePass)
{
    // 100000 bars leave room for the 400000 ticks used further down, so no event is held at the
    // end.
    auto s = makeSequence(makeTrack({}, 960.0), 100000.0);

    const auto event = [](RunaEvent::Type type, int id, int transpose, int tick)
    {
        RunaEvent e(type, 60, type == RunaEvent::Type::NoteOn ? 100 : 0, 1);
        // In the large run the ids wrap after 65535, so several note-ons share one. No note-off is
        // present there, so this changes nothing.
        e.setEventId(static_cast<std::uint16_t>(id));
        e.setTransposeAmount(static_cast<std::int8_t>(transpose));
        e.setTimeStamp(tick);
        return e;
    };

    // of two note-ons before a note-off of their id, the later one's
    // transpose goes into it; events of one tick keep their order
    using T = RunaEvent::Type;
    // The controller is last in the list but earliest in time, so it must move to the front. The
    // first note-off takes the 5 of the later note-on (60 + 5 = 65) and uses up the id; the second
    // finds no open note-on and stays at 60.
    juce::Array<RunaEvent> edit{event(T::NoteOn, 3, 2, 10), event(T::NoteOn, 3, 5, 10), event(T::NoteOff, 3, 0, 20),
                                event(T::NoteOff, 3, 0, 20), event(T::Controller, 0, 0, 5)};
    s->setEvents(edit, 120.0, 44100.0, Format::Ticks);

    const auto* track = s->getReadPointer();
    ASSERT_EQ(track->getNumEvents(), 5);
    EXPECT_TRUE(track->getEventPointer(0)->message.isController());
    EXPECT_EQ(track->getEventPointer(1)->message.getNoteNumber(), 62);
    EXPECT_EQ(track->getEventPointer(2)->message.getNoteNumber(), 65);
    EXPECT_EQ(track->getEventPointer(3)->message.getNoteNumber(), 65);
    EXPECT_EQ(track->getEventPointer(4)->message.getNoteNumber(), 60);

    // transposed note-ons without a note-off, latest first: searching on for
    // a note-off of each, and placing each at the front, takes minutes here
    constexpr int n = 400000;
    edit.clear();

    for (int i = 0; i < n; ++i)
        edit.add(event(T::NoteOn, i, 1, n - i));

    s->setEvents(edit, 120.0, 44100.0, Format::Ticks);
    track = s->getReadPointer();
    // All note-ons have the same pitch and channel. When JUCE matches pairs, it inserts a note-off
    // wherever a note starts again before it has ended, so every note but the last gets one: n +
    // (n - 1) events.
    ASSERT_EQ(track->getNumEvents(), 2 * n - 1);
    EXPECT_DOUBLE_EQ(track->getEventPointer(0)->message.getTimeStamp(), 1.0);
    EXPECT_DOUBLE_EQ(track->getEventPointer(2 * n - 2)->message.getTimeStamp(), n);
    EXPECT_EQ(track->getEventPointer(0)->message.getNoteNumber(), 61);
}

TEST(RunaMidiSequenceTest, EachNoteGetsARectangleOfItsOwn)
{
    // notes of one pitch that overlap keep their own rectangles
    juce::MidiMessageSequence t;
    t.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)), 0.0);
    // The second note is on another channel because JUCE pairs notes by channel and pitch. On one
    // channel the first note would be cut off where this one starts.
    t.addEvent(juce::MidiMessage::noteOn(2, 60, static_cast<std::uint8_t>(100)), 960.0);
    t.addEvent(juce::MidiMessage::noteOff(1, 60), 2880.0);
    t.addEvent(juce::MidiMessage::noteOff(2, 60), 3840.0);
    t.updateMatchedPairs();
    // A width of 4 for 3840 ticks makes one unit 960 ticks. The notes therefore span 0 to 3 and 1
    // to 4, overlapping by two units.
    const auto rects = makeSequence(t)->getRectangleList({0.0f, 0.0f, 4.0f, 128.0f});
    ASSERT_EQ(rects.getNumRectangles(), 2);
    EXPECT_FLOAT_EQ(rects.getRectangle(0).getWidth(), 3.0f);
    EXPECT_FLOAT_EQ(rects.getRectangle(1).getX(), 1.0f);
    EXPECT_FLOAT_EQ(rects.getRectangle(1).getWidth(), 3.0f);

    // a list that merges each rectangle into the ones before it took minutes here
    constexpr int n = 400000;
    juce::MidiMessageSequence many;

    for (int i = 0; i < n; ++i)
    {
        // Each note lasts one tick and is followed by a gap of one, so no note touches the next.
        many.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)), i * 2.0);
        many.addEvent(juce::MidiMessage::noteOff(1, 60), i * 2.0 + 1.0);
    }

    many.updateMatchedPairs();
    // 800000 ticks are about 208.3 bars. The extra bar keeps the last notes clear of the end.
    EXPECT_EQ(makeSequence(many, 2 * n / 3840.0 + 1.0)->getRectangleList({0.0f, 0.0f, 100.0f, 100.0f}).getNumRectangles(),
              n);
}

TEST(RunaMidiSequenceTest, ATrackSwitchKeepsThePlaybackTime)
{
    auto s = makeSequence(makeTrack({{60, 0.0}, {62, 960.0}}, 100.0));
    // The new track becomes the current one, so the swap below fills it and leaves the first track
    // untouched.
    s->createEmptyTrack();
    s->swapCurrentTrack(
        std::make_unique<juce::MidiMessageSequence>(makeTrack({{70, 500.0}, {72, 1500.0}, {74, 2000.0}}, 100.0)));

    s->setCurrentTrackIndex(0);
    ASSERT_NE(s->getNextEvent({0.0, 970.0}), nullptr); // 60 on
    ASSERT_NE(s->getNextEvent({0.0, 970.0}), nullptr); // 60 off
    ASSERT_NE(s->getNextEvent({0.0, 970.0}), nullptr); // 62 on at 960
    // The switch carries over the time of the last event handed out, 960, and not its index, which
    // would mean something else on a track with other notes.
    s->setCurrentTrackIndex(1);

    // the first event at or after 960 on the new track: 72 on at 1500
    EXPECT_EQ(s->getLastPlayedIndex(), 2);
    EXPECT_DOUBLE_EQ(s->getReadPointer()->getEventPointer(2)->message.getTimeStamp(), 1500.0);

    // past the track count nothing changes
    s->setCurrentTrackIndex(5);
    EXPECT_EQ(s->getCurrentTrackIndex(), 1);
}

} // namespace
} // namespace runa
