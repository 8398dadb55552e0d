/*
 * Exercises the 16-byte RunaEvent value: its exact byte layout, the clamping of its setters, its
 * conversion from and to JUCE MIDI messages, and its text output. The time shares its last 32-bit
 * word with two flags, so many checks look at that raw word as well as at the accessors. MIDI
 * comes in through a constructor or through fromRawMidi(), which must agree, and goes out through
 * toMidiMessage(), where several kinds of message do not come back as they were. Small helpers
 * expose bytes and build events from plain ints.
 */
#include "core/events/RunaEvent.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace runa
{
namespace
{

using Type = RunaEvent::Type;

// Copies the object bytes out, so a test can check the layout without going through the accessors.
// The fixed 16 relies on the size that a static_assert below pins.
std::array<std::uint8_t, 16> bytesOf(const RunaEvent& e)
{
    std::array<std::uint8_t, 16> b{};
    std::memcpy(b.data(), &e, 16);
    return b;
}

// Reads the word at offset 12: bits 0 to 29 hold the time, bit 30 the ignored flag and bit 31 the
// artificial flag.
std::uint32_t wordOf(const RunaEvent& e)
{
    std::uint32_t w = 0;
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(&e) + 12, 4);
    return w;
}

// Comparing raw bytes leaves the time stamps of the messages out of the comparison.
std::vector<std::uint8_t> rawOf(const juce::MidiMessage& m)
{
    return {m.getRawData(), m.getRawData() + m.getRawDataSize()};
}

// Takes the status byte as it is, so a test can write a note-on with velocity 0 directly: 0x92,
// 64, 0 is one on channel 3.
juce::MidiMessage raw3(int b0, int b1, int b2, double t = 0.0)
{
    return juce::MidiMessage(b0, b1, b2, t);
}

// The values are cut to one byte each without a range check, and the type may lie outside the
// named ones, which the tests for undefined types use.
RunaEvent makeEvent(Type t, int number, int value, int channel)
{
    return RunaEvent(t, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                     static_cast<std::uint8_t>(channel));
}

} // namespace

TEST(RunaEvent, DefaultIsAllZeroAndEmpty)
{
    RunaEvent e;
    for (auto b : bytesOf(e))
        EXPECT_EQ(b, 0);
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.getType(), Type::Empty);
}

TEST(RunaEvent, FourByteConstructorLeavesTheRestZero)
{
    const RunaEvent e(Type::NoteOn, 60, 100, 3);
    const auto b = bytesOf(e);
    // The first byte is the numeric value of the type, which is 1 for NoteOn, followed by channel,
    // number and value.
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(b[2], 60);
    EXPECT_EQ(b[3], 100);
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(b[i], 0) << i;
}

TEST(RunaEvent, FieldsSitAtTheirFixedBytes)
{
    static_assert(sizeof(RunaEvent) == 16, "");
    // Each field gets a value of its own, so two fields that changed places would be noticed.
    RunaEvent e(Type::ProgramChange, 0x22, 0x33, 0x11);
    e.setTransposeAmount(-2);
    e.setGain(-3);
    e.setCoarseDetune(-4);
    e.setFineDetune(-5);
    e.setEventId(0xA1B2);
    e.setStartOffset(0xC3D4);
    e.setTimeStamp(0x01020304);
    e.ignoreEvent(true);
    e.setArtificial();

    const auto b = bytesOf(e);
    EXPECT_EQ(b[0], 13);
    EXPECT_EQ(b[1], 0x11);
    EXPECT_EQ(b[2], 0x22);
    EXPECT_EQ(b[3], 0x33);
    EXPECT_EQ(static_cast<std::int8_t>(b[4]), -2);
    EXPECT_EQ(static_cast<std::int8_t>(b[5]), -3);
    EXPECT_EQ(static_cast<std::int8_t>(b[6]), -4);
    EXPECT_EQ(static_cast<std::int8_t>(b[7]), -5);

    // The two 16-bit fields are copied out whole instead of byte by byte, so the check does not
    // depend on the byte order of the machine.
    std::uint16_t id = 0, offset = 0;
    std::memcpy(&id, b.data() + 8, 2);
    std::memcpy(&offset, b.data() + 10, 2);
    EXPECT_EQ(id, 0xA1B2);
    EXPECT_EQ(offset, 0xC3D4);
    // The time 0x01020304 with bits 30 and 31 added gives 0xC1020304.
    EXPECT_EQ(wordOf(e), 0xC1020304u);
}

TEST(RunaEvent, PlainAccessorsStoreUnchanged)
{
    RunaEvent e;
    // Channel, number and value take a full byte here, beyond the MIDI range. The limiting is done
    // by setters such as setNoteNumber() and setGain(), not by these.
    e.setChannel(200);
    e.setNumber(250);
    e.setValue(255);
    e.setTransposeAmount(-128);
    e.setCoarseDetune(127);
    e.setFineDetune(-128);
    e.setEventId(65535);
    e.setStartOffset(65535);
    e.setType(Type::TimerEvent);

    EXPECT_EQ(e.getChannel(), 200);
    EXPECT_EQ(e.getNumber(), 250);
    EXPECT_EQ(e.getNoteNumber(), 250);
    EXPECT_EQ(e.getValue(), 255);
    EXPECT_EQ(e.getVelocity(), 255);
    EXPECT_EQ(e.getTransposeAmount(), -128);
    EXPECT_EQ(e.getCoarseDetune(), 127);
    EXPECT_EQ(e.getFineDetune(), -128);
    EXPECT_EQ(e.getEventId(), 65535);
    EXPECT_EQ(e.getStartOffset(), 65535);
    EXPECT_TRUE(e.isTimerEvent());
}

TEST(RunaEvent, TimeStampWritesClampAndReadsThroughTheMask)
{
    // Stored and read values are listed apart because they can differ: writes limit the time to 30
    // bits, but reads return just the low 28. 0x10000005 is stored in full and comes back as 5.
    struct Case
    {
        int written;
        std::uint32_t lowBits; // bits 0..29 of the word
        int read;
    };

    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 1},
        {512, 512, 512},
        {0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFFF},
        {0x10000000, 0x10000000, 0},
        {0x10000005, 0x10000005, 5},
        {0x3FFFFFFF, 0x3FFFFFFF, 0x0FFFFFFF},
        {0x40000000, 0x3FFFFFFF, 0x0FFFFFFF},
        {INT_MAX, 0x3FFFFFFF, 0x0FFFFFFF},
        {-5, 0, 0},
        {INT_MIN, 0, 0},
    };

    for (const std::uint32_t flags :
         {0u, RunaEvent::ignoredFlag, RunaEvent::artificialFlag, RunaEvent::ignoredFlag | RunaEvent::artificialFlag})
    {
        for (const auto& c : cases)
        {
            RunaEvent e(Type::NoteOn, 60, 100, 1);
            // Starts from a time that is not zero, so bits left over from the old value would show
            // up after the second write.
            e.setTimeStamp(777);
            e.ignoreEvent((flags & RunaEvent::ignoredFlag) != 0);
            if (flags & RunaEvent::artificialFlag)
                e.setArtificial();

            // The write has to replace the low 30 bits alone. The checks below make sure that the
            // two flag bits set before it stay as they were.
            e.setTimeStamp(c.written);
            EXPECT_EQ(e.getTimeStamp(), c.read) << c.written;
            EXPECT_EQ(wordOf(e) & 0x3FFFFFFFu, c.lowBits) << c.written;
            EXPECT_EQ(wordOf(e) & 0xC0000000u, flags) << c.written;
            EXPECT_EQ(e.isIgnored(), (flags & RunaEvent::ignoredFlag) != 0);
            EXPECT_EQ(e.isArtificial(), (flags & RunaEvent::artificialFlag) != 0);
        }
    }
}

TEST(RunaEvent, AddToTimeStamp)
{
    RunaEvent e;
    e.setArtificial();
    e.setTimeStamp(40);
    // 40 - 100 is negative and ends at 0, without a borrow running into the flag bits above the
    // time.
    e.addToTimeStamp(-100);
    EXPECT_EQ(e.getTimeStamp(), 0);
    EXPECT_TRUE(e.isArtificial());

    e.addToTimeStamp(25);
    EXPECT_EQ(e.getTimeStamp(), 25);

    e.addToTimeStamp(INT_MAX); // no overflow: clamped to 0x3FFFFFFF, read through the mask
    EXPECT_EQ(wordOf(e), 0x80000000u | 0x3FFFFFFFu);
    EXPECT_EQ(e.getTimeStamp(), 0x0FFFFFFF);

    // the addition starts from the masked reading
    e.setTimeStamp(0x10000003);
    // The stored 0x10000003 reads as 3, so adding 1 stores 4 and bit 28 is gone for good.
    e.addToTimeStamp(1);
    EXPECT_EQ(wordOf(e) & 0x3FFFFFFFu, 4u);

    e.addToTimeStamp(INT_MIN);
    EXPECT_EQ(e.getTimeStamp(), 0);
}

TEST(RunaEvent, Flags)
{
    RunaEvent e(Type::NoteOn, 1, 2, 3);
    e.setTimeStamp(99);
    EXPECT_FALSE(e.isIgnored());
    EXPECT_FALSE(e.isArtificial());

    e.ignoreEvent(true);
    EXPECT_TRUE(e.isIgnored());
    EXPECT_EQ(wordOf(e), 0x40000000u | 99u);

    e.setArtificial();
    EXPECT_TRUE(e.isArtificial());
    EXPECT_EQ(wordOf(e), 0xC0000000u | 99u);

    // The ignored flag can be taken back through its argument, and doing so must leave the
    // artificial flag and the time alone.
    e.ignoreEvent(false);
    EXPECT_FALSE(e.isIgnored());
    EXPECT_TRUE(e.isArtificial());
    EXPECT_EQ(e.getTimeStamp(), 99);
}

TEST(RunaEvent, GainIsClamped)
{
    // The limits are -100 and 36. INT_MAX shows that clamping comes before the value is narrowed
    // to a byte: its low byte alone would read as -1.
    const std::pair<int, int> cases[] = {{-120, -100}, {-100, -100}, {-99, -99},    {0, 0},         {36, 36},
                                         {37, 36},     {50, 36},     {INT_MAX, 36}, {INT_MIN, -100}};
    for (auto [in, out] : cases)
    {
        RunaEvent e;
        e.setGain(in);
        EXPECT_EQ(e.getGain(), out) << in;
    }
}

TEST(RunaEvent, NoteNumberPitchWheelAndControllerNumber)
{
    RunaEvent e(Type::NoteOn, 0, 0, 1);
    // Unlike setNumber(), which stores 250 unchanged, this setter limits the number to 127.
    e.setNoteNumber(200);
    EXPECT_EQ(e.getNoteNumber(), 127);
    e.setNoteNumber(127);
    EXPECT_EQ(e.getNoteNumber(), 127);
    e.setNoteNumber(64);
    EXPECT_EQ(e.getNoteNumber(), 64);

    RunaEvent p(Type::PitchBend, 0, 0, 1);
    // The 14-bit value is split into two 7-bit halves, low half in the number and high half in the
    // value. 0x2ABC is 10940, which gives 60 and 85, and 85 * 128 + 60 is 10940 again.
    p.setPitchWheelValue(0x2ABC);
    EXPECT_EQ(p.getNumber(), 0x2ABC & 0x7F);
    EXPECT_EQ(p.getValue(), (0x2ABC >> 7) & 0x7F);
    EXPECT_EQ(p.getPitchWheelValue(), 0x2ABC);
    p.setPitchWheelValue(0x7FFFF); // bits above 13 are dropped
    EXPECT_EQ(p.getPitchWheelValue(), 0x3FFF);

    RunaEvent s(Type::SongPosition, 0, 0, 0);
    // Uses the same split as the pitch wheel: 1000 is 7 * 128 + 104, so the number is 104 and the
    // value 7.
    s.setSongPositionValue(1000);
    EXPECT_EQ(s.getNumber(), 1000 & 0x7F);
    EXPECT_EQ(s.getValue(), 1000 >> 7);
    EXPECT_EQ(s.getPitchWheelValue(), 1000);

    // Pitch bend and aftertouch report 128 and 129, just above the 0 to 127 that MIDI controllers
    // use, so they can share one number range. Other types return their number field.
    EXPECT_EQ(makeEvent(Type::PitchBend, 5, 6, 1).getControllerNumber(), 128);
    EXPECT_EQ(makeEvent(Type::Aftertouch, 5, 6, 1).getControllerNumber(), 129);
    EXPECT_EQ(makeEvent(Type::Controller, 5, 6, 1).getControllerNumber(), 5);
    EXPECT_EQ(makeEvent(Type::NoteOn, 70, 6, 1).getControllerNumber(), 70);
}

TEST(RunaEvent, VolumeFade)
{
    // The second argument is kept in the same 14 bits as a pitch wheel value, so 20000 loses its
    // top bit and becomes 20000 - 16384 = 3616, or 28 * 128 + 32.
    const auto e = RunaEvent::createVolumeFade(1234, 20000, -12);
    EXPECT_EQ(e.getType(), Type::VolumeFade);
    EXPECT_TRUE(e.isVolumeFade());
    EXPECT_EQ(e.getChannel(), 1);
    EXPECT_EQ(e.getEventId(), 1234);
    EXPECT_EQ(e.getGain(), -12);
    EXPECT_EQ(e.getNumber(), 32);
    EXPECT_EQ(e.getValue(), 28);
    EXPECT_EQ(e.getPitchWheelValue(), 3616);
    EXPECT_EQ(e.getTransposeAmount(), 0);
    EXPECT_EQ(e.getCoarseDetune(), 0);
    EXPECT_EQ(e.getFineDetune(), 0);
    EXPECT_EQ(e.getStartOffset(), 0);
    EXPECT_EQ(wordOf(e), 0x80000000u);
    EXPECT_TRUE(e.isArtificial());
    EXPECT_EQ(e.getTimeStamp(), 0);

    // The factory applies the same gain limits as setGain(), from -100 to 36.
    EXPECT_EQ(RunaEvent::createVolumeFade(1, 100, -128).getGain(), -100);
    EXPECT_EQ(RunaEvent::createVolumeFade(1, 100, 127).getGain(), 36);
    // 16383 is the largest second argument that comes back unchanged.
    EXPECT_EQ(RunaEvent::createVolumeFade(1, 16383, 0).getPitchWheelValue(), 16383);
}

TEST(RunaEvent, PitchFade)
{
    const auto e = RunaEvent::createPitchFade(77, 500, -7, 33);
    EXPECT_EQ(e.getType(), Type::PitchFade);
    EXPECT_EQ(e.getChannel(), 1);
    EXPECT_EQ(e.getEventId(), 77);
    EXPECT_EQ(e.getPitchWheelValue(), 500);
    // The two detune fields carry the pitch target here, while gain and transpose stay 0. In a
    // volume fade it is the gain that is filled in.
    EXPECT_EQ(e.getCoarseDetune(), -7);
    EXPECT_EQ(e.getFineDetune(), 33);
    EXPECT_EQ(e.getTransposeAmount(), 0);
    EXPECT_EQ(e.getGain(), 0);
    EXPECT_EQ(e.getStartOffset(), 0);
    EXPECT_EQ(wordOf(e), 0x80000000u);
}

TEST(RunaEvent, TimerEvent)
{
    // The time of -1 is clamped to 0 and must not spill into the flags, so the word holds the
    // artificial bit and nothing else.
    const auto e = RunaEvent::createTimerEvent(2, -1);
    EXPECT_EQ(e.getType(), Type::TimerEvent);
    EXPECT_EQ(e.getChannel(), 2);
    EXPECT_EQ(e.getTimeStamp(), 0);
    EXPECT_TRUE(e.isArtificial());
    EXPECT_FALSE(e.isIgnored());
    EXPECT_EQ(wordOf(e), 0x80000000u);
    const auto b = bytesOf(e);
    // Bytes 2 to 11 lie between the channel and the time word, and a timer leaves them at zero.
    for (int i = 2; i < 12; ++i)
        EXPECT_EQ(b[i], 0) << i;

    const auto late = RunaEvent::createTimerEvent(3, INT_MAX);
    EXPECT_EQ(wordOf(late), 0x80000000u | 0x3FFFFFFFu);
    EXPECT_EQ(RunaEvent::createTimerEvent(0, 480).getTimeStamp(), 480);
}

TEST(RunaEvent, FromMidiForEveryMessageType)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        Type type;
        int channel, number, value;
    };

    // Some rows change more than the layout. A note-on with velocity 0 becomes a NoteOff,
    // controllers 120 and 123 become AllNotesOff but keep their number, 121 stays a Controller,
    // and channel pressure puts its one data byte in both number and value.
    const Case cases[] = {
        {"note on", juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), Type::NoteOn, 1, 60, 100},
        {"note on ch16", juce::MidiMessage::noteOn(16, 127, (juce::uint8)1), Type::NoteOn, 16, 127, 1},
        {"note on velocity 0", raw3(0x92, 64, 0), Type::NoteOff, 3, 64, 0},
        {"note off", juce::MidiMessage::noteOff(4, 61, (juce::uint8)64), Type::NoteOff, 4, 61, 64},
        {"pitch wheel", juce::MidiMessage::pitchWheel(2, 0x2ABC), Type::PitchBend, 2, 0x2ABC & 0x7F, 0x2ABC >> 7},
        {"all notes off", juce::MidiMessage::allNotesOff(5), Type::AllNotesOff, 5, 123, 0},
        {"all sound off", juce::MidiMessage::allSoundOff(6), Type::AllNotesOff, 6, 120, 0},
        {"controller 7", juce::MidiMessage::controllerEvent(1, 7, 100), Type::Controller, 1, 7, 100},
        {"reset controllers", juce::MidiMessage::allControllersOff(7), Type::Controller, 7, 121, 0},
        {"channel pressure", juce::MidiMessage::channelPressureChange(8, 90), Type::Aftertouch, 8, 90, 90},
        {"poly aftertouch", juce::MidiMessage::aftertouchChange(9, 60, 33), Type::Aftertouch, 9, 60, 33},
        {"program change", juce::MidiMessage::programChange(10, 42), Type::ProgramChange, 10, 42, 0},
    };

    for (const auto& c : cases)
    {
        const RunaEvent e(c.message);
        EXPECT_EQ(e.getType(), c.type) << c.name;
        EXPECT_EQ(e.getChannel(), c.channel) << c.name;
        EXPECT_EQ(e.getNumber(), c.number) << c.name;
        EXPECT_EQ(e.getValue(), c.value) << c.name;
        EXPECT_EQ(e.getTransposeAmount(), 0) << c.name;
        EXPECT_EQ(e.getGain(), 0) << c.name;
        EXPECT_EQ(e.getEventId(), 0) << c.name;
        EXPECT_EQ(e.getStartOffset(), 0) << c.name;
        // A zero word means time 0 and no flags: events that come from MIDI are not marked as
        // artificial.
        EXPECT_EQ(wordOf(e), 0u) << c.name;
    }
}

TEST(RunaEvent, UnsupportedMidiGivesAnAllZeroEmptyEvent)
{
    const juce::uint8 sysexData[] = {0x7E, 0x7F, 0x09, 0x01};

    const juce::MidiMessage cases[] = {
        juce::MidiMessage::midiClock(),
        juce::MidiMessage::midiStart(),
        juce::MidiMessage::midiStop(),
        juce::MidiMessage::midiContinue(),
        juce::MidiMessage::songPositionPointer(100),
        juce::MidiMessage::quarterFrame(1, 2),
        juce::MidiMessage::createSysExMessage(sysexData, 4),
        juce::MidiMessage(0xFE), // active sense
        juce::MidiMessage(0xFF), // reset
        juce::MidiMessage::tempoMetaEvent(500000),
        juce::MidiMessage(), // JUCE's empty sysex
    };

    for (const auto& m : cases)
    {
        auto msg = m;
        // The message gets a time that is not zero, to show that an unsupported message passes on
        // nothing at all, not even its time.
        msg.setTimeStamp(77.0);
        const RunaEvent e(msg);
        EXPECT_EQ(e, RunaEvent()) << m.getDescription();
        for (auto b : bytesOf(e))
            EXPECT_EQ(b, 0);
    }
}

TEST(RunaEvent, FromMidiTimeStamp)
{
    // The time arrives as a double. Fractions are cut off, so 123.9 becomes 123, negative values
    // become 0, and 1e12 is limited to 0x3FFFFFFF instead of overflowing the conversion.
    const std::pair<double, std::uint32_t> cases[] = {
        {0.0, 0},
        {123.9, 123},
        {-4.0, 0},
        {-0.5, 0},
        {1e12, 0x3FFFFFFF},
        {double(0x3FFFFFFF), 0x3FFFFFFF},
        {double(0x10000002), 0x10000002},
    };

    for (auto [t, expected] : cases)
    {
        const RunaEvent e(raw3(0x90, 60, 100, t));
        EXPECT_EQ(wordOf(e), expected) << t;
        // The accessor returns the low 28 bits, so 0x10000002 is stored in full but read as 2.
        EXPECT_EQ(e.getTimeStamp(), static_cast<int>(expected & 0x0FFFFFFF)) << t;
        EXPECT_FALSE(e.isArtificial());
        EXPECT_FALSE(e.isIgnored());
    }
}

TEST(RunaEvent, RawConversionMatchesTheMidiMessageConversion)
{
    // These are the status bytes of the channel messages: seven kinds on 16 channels. Together
    // with the data values below that makes 112 * 8 * 4 = 3584 comparisons.
    for (int status = 0x80; status <= 0xEF; ++status)
    {
        // The list includes 120, 121 and 123, where a controller message may or may not turn into
        // AllNotesOff.
        for (int d1 : {0, 1, 7, 64, 120, 121, 123, 127})
        {
            for (int d2 : {0, 1, 100, 127})
            {
                // Program change and channel pressure are two bytes long. The third array element
                // is then outside the message, and both conversions have to leave it out.
                const int size = juce::MidiMessage::getMessageLengthFromFirstByte((juce::uint8)status);
                const juce::uint8 bytes[] = {(juce::uint8)status, (juce::uint8)d1, (juce::uint8)d2};
                const juce::MidiMessage m(bytes, size, 42.0);
                RunaEvent fromMessage(m);
                const auto fromRaw = RunaEvent::fromRawMidi(bytes, size, 42);
                EXPECT_EQ(fromMessage, fromRaw) << status << " " << d1 << " " << d2;
                EXPECT_FALSE(fromRaw.isEmpty());
                EXPECT_EQ(fromRaw.getChannel(), (status & 0x0F) + 1);
                EXPECT_EQ(fromRaw.getTimeStamp(), 42);
            }
        }
    }

    // system messages, stray data bytes, truncated and missing data
    const juce::uint8 clock[] = {0xF8};
    EXPECT_TRUE(RunaEvent::fromRawMidi(clock, 1, 5).isEmpty());
    const juce::uint8 data[] = {0x40, 0x40};
    EXPECT_EQ(RunaEvent::fromRawMidi(data, 2, 5), RunaEvent());
    EXPECT_EQ(RunaEvent::fromRawMidi(nullptr, 3, 5), RunaEvent());
    const juce::uint8 truncated[] = {0x91, 60};
    // 0x91 is a note-on on channel 2. Its missing velocity counts as 0, which makes it a NoteOff,
    // and the time of -9 is clamped to 0.
    const auto t = RunaEvent::fromRawMidi(truncated, 2, -9);
    EXPECT_EQ(t.getType(), Type::NoteOff); // missing velocity reads as 0
    EXPECT_EQ(t.getChannel(), 2);
    EXPECT_EQ(t.getNumber(), 60);
    EXPECT_EQ(t.getTimeStamp(), 0);
    // A length of 0 gives an empty event even though the pointer is valid.
    EXPECT_EQ(RunaEvent::fromRawMidi(truncated, 0, 0), RunaEvent());
}

TEST(RunaEvent, ToMidiForEveryType)
{
    struct Case
    {
        const char* name;
        RunaEvent event;
        juce::MidiMessage expected;
    };

    // The transpose amount is added to the number on the way out: 60 - 12 gives 48 for this
    // note-on and 60 + 5 gives 65 for the note-off below.
    auto transposed = makeEvent(Type::NoteOn, 60, 100, 2);
    transposed.setTransposeAmount(-12);
    // A value of 200 would not fit in a MIDI data byte, so the output is limited to 127.
    auto loud = makeEvent(Type::NoteOn, 60, 200, 1);
    // The value 77 shows that note-offs are sent with velocity 0, whatever the event holds.
    auto transposedOff = makeEvent(Type::NoteOff, 60, 77, 3);
    transposedOff.setTransposeAmount(5);
    auto bend = makeEvent(Type::PitchBend, 0, 0, 4);
    bend.setPitchWheelValue(0x1234);

    // Types without a case of their own in the conversion, including an undefined type of 200,
    // give the same bytes as a default JUCE message. An AllNotesOff with number 120 is sent as the
    // standard message with 123.
    const Case cases[] = {
        {"note on", makeEvent(Type::NoteOn, 64, 90, 1), juce::MidiMessage::noteOn(1, 64, (juce::uint8)90)},
        {"note on transposed", transposed, juce::MidiMessage::noteOn(2, 48, (juce::uint8)100)},
        {"velocity limited", loud, juce::MidiMessage::noteOn(1, 60, (juce::uint8)127)},
        {"note off", transposedOff, juce::MidiMessage::noteOff(3, 65, (juce::uint8)0)},
        {"controller", makeEvent(Type::Controller, 7, 99, 16), juce::MidiMessage::controllerEvent(16, 7, 99)},
        {"pitch bend", bend, juce::MidiMessage::pitchWheel(4, 0x1234)},
        {"aftertouch", makeEvent(Type::Aftertouch, 60, 33, 5), juce::MidiMessage::aftertouchChange(5, 60, 33)},
        {"all notes off", makeEvent(Type::AllNotesOff, 120, 0, 6), juce::MidiMessage::allNotesOff(6)},
        {"program change", makeEvent(Type::ProgramChange, 42, 0, 7), juce::MidiMessage::programChange(7, 42)},
        {"empty", RunaEvent(), juce::MidiMessage()},
        {"song position", makeEvent(Type::SongPosition, 1, 2, 0), juce::MidiMessage()},
        {"midi start", makeEvent(Type::MidiStart, 0, 0, 0), juce::MidiMessage()},
        {"midi stop", makeEvent(Type::MidiStop, 0, 0, 0), juce::MidiMessage()},
        {"volume fade", RunaEvent::createVolumeFade(1, 100, -6), juce::MidiMessage()},
        {"pitch fade", RunaEvent::createPitchFade(1, 100, 2, 0), juce::MidiMessage()},
        {"timer", RunaEvent::createTimerEvent(1, 10), juce::MidiMessage()},
        {"undefined", makeEvent(static_cast<Type>(200), 1, 2, 3), juce::MidiMessage()},
    };

    for (const auto& c : cases)
        EXPECT_EQ(rawOf(c.event.toMidiMessage()), rawOf(c.expected)) << c.name;
}

TEST(RunaEvent, MidiRoundTrip)
{
    // These messages survive both conversions byte for byte. The note-off needs velocity 0 for
    // that, because the way out drops the release velocity.
    const juce::MidiMessage sameBack[] = {
        juce::MidiMessage::noteOn(1, 60, (juce::uint8)100),
        juce::MidiMessage::noteOff(2, 61, (juce::uint8)0),
        juce::MidiMessage::controllerEvent(3, 1, 64),
        juce::MidiMessage::pitchWheel(4, 0),
        juce::MidiMessage::pitchWheel(4, 0x3FFF),
        juce::MidiMessage::aftertouchChange(5, 70, 80),
        juce::MidiMessage::allNotesOff(6),
        juce::MidiMessage::programChange(7, 127),
    };

    for (const auto& m : sameBack)
        EXPECT_EQ(rawOf(RunaEvent(m).toMidiMessage()), rawOf(m)) << m.getDescription();

    // the conversions that change the message kind
    EXPECT_EQ(rawOf(RunaEvent(juce::MidiMessage::channelPressureChange(8, 90)).toMidiMessage()),
              rawOf(juce::MidiMessage::aftertouchChange(8, 90, 90)));
    EXPECT_EQ(rawOf(RunaEvent(raw3(0x90, 60, 0)).toMidiMessage()),
              rawOf(juce::MidiMessage::noteOff(1, 60, (juce::uint8)0)));
    // All sound off arrives as AllNotesOff, and there is just one way out for that type, so 120
    // turns into 123.
    EXPECT_EQ(rawOf(RunaEvent(juce::MidiMessage::allSoundOff(9)).toMidiMessage()),
              rawOf(juce::MidiMessage::allNotesOff(9)));
    EXPECT_EQ(rawOf(RunaEvent(juce::MidiMessage::noteOff(1, 60, (juce::uint8)64)).toMidiMessage()),
              rawOf(juce::MidiMessage::noteOff(1, 60, (juce::uint8)0)));
}

TEST(RunaEvent, PitchFactorAndFrequency)
{
    RunaEvent e(Type::NoteOn, 69, 100, 1);
    // With both detunes at 0 the factor has to be exactly 1, so this is not a comparison with a
    // tolerance.
    EXPECT_EQ(e.getPitchFactor(), 1.0);
    EXPECT_DOUBLE_EQ(e.getFrequency(), 440.0);

    e.setNoteNumber(60);
    // Transposing changes the note and not the factor: 60 - 12 is note 48, at about 130.81 Hz.
    e.setTransposeAmount(-12);
    EXPECT_NEAR(e.getFrequency(), 130.81, 0.005);
    EXPECT_DOUBLE_EQ(e.getFrequency(), juce::MidiMessage::getMidiNoteInHertz(48));

    // Twelve semitones of coarse detune double the factor, and the frequency of note 48 doubles
    // with it to about 261.63 Hz, although the note itself stays 48.
    e.setCoarseDetune(12);
    EXPECT_DOUBLE_EQ(e.getPitchFactor(), 2.0);
    EXPECT_NEAR(e.getFrequency(), 261.63, 0.005);

    e.setCoarseDetune(0);
    e.setFineDetune(100);
    EXPECT_DOUBLE_EQ(e.getPitchFactor(), std::pow(2.0, 1.0 / 12.0));

    e.setCoarseDetune(1);
    // 1 semitone less 50 cents is half a semitone. A division of whole numbers would turn -50 /
    // 100 into 0 and give a full semitone.
    e.setFineDetune(-50); // cents divide as real numbers
    EXPECT_DOUBLE_EQ(e.getPitchFactor(), std::pow(2.0, 0.5 / 12.0));

    e.setCoarseDetune(-12);
    e.setFineDetune(0);
    EXPECT_DOUBLE_EQ(e.getPitchFactor(), 0.5);
}

TEST(RunaEvent, TypeNames)
{
    // The position in the list is the numeric value of the type, so a type inserted in the middle
    // would shift the later names and the type bytes checked above.
    const char* names[] = {"Empty",      "NoteOn",      "NoteOff",      "Controller",   "PitchBend",
                           "Aftertouch", "AllNotesOff", "SongPosition", "MidiStart",    "MidiStop",
                           "VolumeFade", "PitchFade",   "TimerEvent",   "ProgramChange"};

    for (int i = 0; i < 14; ++i)
    {
        EXPECT_STREQ(RunaEvent::getTypeString(static_cast<Type>(i)), names[i]);
        EXPECT_STREQ(makeEvent(static_cast<Type>(i), 0, 0, 0).getTypeAsString(), names[i]);
    }

    // 14 is the first value after the named types; it and the other unknown values share one text
    // instead of reading past a table.
    EXPECT_STREQ(RunaEvent::getTypeString(static_cast<Type>(14)), "Undefined");
    EXPECT_STREQ(RunaEvent::getTypeString(static_cast<Type>(255)), "Undefined");
    EXPECT_STREQ(makeEvent(static_cast<Type>(99), 0, 0, 0).getTypeAsString(), "Undefined");
}

TEST(RunaEvent, DebugString)
{
    RunaEvent e(Type::NoteOn, 60, 127, 1);
    e.setTimeStamp(512);
    e.setEventId(42);
    // The full text is compared, so a change to the order, the separators or the wording has to be
    // made here as well.
    EXPECT_EQ(e.toDebugString(),
              juce::String("NoteOn, Number: 60, Value: 127, Channel: 1, Timestamp: 512, Event ID: 42"));

    e.setArtificial();
    EXPECT_EQ(e.toDebugString(),
              juce::String("NoteOn, Number: 60, Value: 127, Channel: 1, Timestamp: 512, Event ID: 42, artficial"));

    // With both flags set, the artificial marker comes before the ignored one.
    e.ignoreEvent(true);
    EXPECT_TRUE(e.toDebugString().endsWith(", artficial, ignored"));

    RunaEvent ignoredOnly(Type::Controller, 1, 2, 3);
    ignoredOnly.ignoreEvent(true);
    EXPECT_EQ(ignoredOnly.toDebugString(),
              juce::String("Controller, Number: 1, Value: 2, Channel: 3, Timestamp: 0, Event ID: 0, ignored"));

    // The 20000 appears split as 32 and 28, and the gain is not part of the text.
    const auto fade = RunaEvent::createVolumeFade(65535, 20000, -100);
    EXPECT_EQ(fade.toDebugString(),
              juce::String("VolumeFade, Number: 32, Value: 28, Channel: 1, Timestamp: 0, Event ID: 65535, artficial"));
}

TEST(RunaEvent, EqualitySameNoteAndSwap)
{
    RunaEvent a(Type::NoteOn, 60, 100, 1);
    RunaEvent b = a;
    EXPECT_EQ(a, b);

    b.setTimeStamp(1);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.isSameNote(b)); // timestamp not compared

    b.setChannel(5);
    // Channel and id may differ too: the match rests on type, value and the number with its
    // transpose added.
    b.setEventId(9);
    EXPECT_TRUE(a.isSameNote(b));

    b.setNumber(61);
    EXPECT_FALSE(a.isSameNote(b));
    // The sum is what counts, so different numbers can still be the same note.
    b.setTransposeAmount(-1); // 61 - 1 == 60 + 0
    EXPECT_TRUE(a.isSameNote(b));

    b.setValue(99);
    EXPECT_FALSE(a.isSameNote(b));
    b.setValue(100);
    // A note-on and a note-off with equal number and value are not the same note.
    b.setType(Type::NoteOff);
    EXPECT_FALSE(a.isSameNote(b));

    RunaEvent c = a;
    c.ignoreEvent(true);
    EXPECT_NE(a, c); // flags are part of the 16 bytes

    // Both values are saved first. They differ in several fields by now, so a swap that did
    // nothing or copied one way would fail.
    const RunaEvent oldA = a, oldB = b;
    a.swapWith(b);
    EXPECT_EQ(a, oldB);
    EXPECT_EQ(b, oldA);
}

} // namespace runa
