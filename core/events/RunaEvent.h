#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace juce
{
class MidiMessage;
class String;
} // namespace juce

namespace runa
{

/** The single unit of all note, controller, transport, fade and timer traffic
    inside the engine.

    A plain 16-byte value type without virtual functions: the event buffers copy,
    compare and clear it as one 16-byte unit. Besides the MIDI data it carries a
    per-note identity (event id), per-note transpose, gain and detune, a start
    offset and a timestamp word that also holds two flags:

    - bits 0..29: timestamp in samples. Every writer clamps to 0..0x3FFFFFFF and
      replaces these 30 bits only;
    - bits 0..27 are what every reader sees (word & 0x0FFFFFFF): a written
      timestamp of 0x10000000 or more reads back modulo 2^28 (intended);
    - bit 30: ignored flag (filtered iteration skips the event);
    - bit 31: artificial flag (created inside the engine, not received as MIDI).

    An event whose type byte is 0 is empty.
*/
class RunaEvent
{
public:
    enum class Type : std::uint8_t
    {
        Empty = 0,
        NoteOn = 1,
        NoteOff = 2,
        Controller = 3,
        PitchBend = 4,
        Aftertouch = 5,
        AllNotesOff = 6,
        SongPosition = 7,
        MidiStart = 8,
        MidiStop = 9,
        VolumeFade = 10,
        PitchFade = 11,
        TimerEvent = 12,
        ProgramChange = 13
    };

    /** Largest timestamp a writer stores (bits 0..29). */
    static constexpr std::uint32_t maxWrittenTimeStamp = 0x3FFFFFFFu;
    /** The mask through which every reader sees the timestamp (bits 0..27). */
    static constexpr std::uint32_t timeStampReadMask = 0x0FFFFFFFu;
    /** The bits a timestamp writer replaces. */
    static constexpr std::uint32_t timeStampWriteMask = 0x3FFFFFFFu;
    static constexpr std::uint32_t ignoredFlag = 0x40000000u;
    static constexpr std::uint32_t artificialFlag = 0x80000000u;

    static constexpr int minGainDb = -100;
    static constexpr int maxGainDb = 36;

    //==========================================================================
    /** All 16 bytes zero: an Empty event. */
    constexpr RunaEvent() noexcept = default;

    /** Stores the four bytes; everything else (including the whole timestamp
        word) is 0. */
    constexpr RunaEvent(Type t, std::uint8_t noteOrControllerNumber, std::uint8_t velocityOrValue,
                        std::uint8_t midiChannel) noexcept
        : type(t), channel(midiChannel), number(noteOrControllerNumber), value(velocityOrValue)
    {
    }

    /** Conversion from a MIDI message. Unsupported messages (system exclusive,
        clock, any other system message) give the all-zero Empty event. */
    explicit RunaEvent(const juce::MidiMessage& message) noexcept;

    constexpr RunaEvent(const RunaEvent&) noexcept = default;
    constexpr RunaEvent& operator=(const RunaEvent&) noexcept = default;

    /** Conversion from the raw bytes of one MIDI message, the same algorithm as
        the constructor from a juce::MidiMessage but without building one (so no
        allocation for long system-exclusive data). Data bytes missing from a
        truncated channel message read as 0. The timestamp is sampleTimeStamp
        clamped to 0..0x3FFFFFFF. */
    static RunaEvent fromRawMidi(const std::uint8_t* data, int numBytes, int sampleTimeStamp) noexcept;

    /** type VolumeFade, channel 1, gain = targetGainDb clamped to -100..36, the
        fade time split into number (low 7 bits) and value (next 7 bits),
        timestamp word 0x80000000. */
    static RunaEvent createVolumeFade(std::uint16_t eventId, int fadeTimeMs, std::int8_t targetGainDb) noexcept;

    /** type PitchFade, channel 1, the fade time split as for volume fades, the
        given semitones and cents, timestamp word 0x80000000. */
    static RunaEvent createPitchFade(std::uint16_t eventId, int fadeTimeMs, std::int8_t semitones,
                                     std::int8_t cents) noexcept;

    /** type TimerEvent, channel = timerIndex, timestamp = offset clamped to
        0..0x3FFFFFFF, artificial flag set, everything else 0. */
    static RunaEvent createTimerEvent(std::uint8_t timerIndex, int offset) noexcept;

    //==========================================================================
    /** Clamps a timestamp to the writable range 0..0x3FFFFFFF. */
    static constexpr std::uint32_t clampTimeStamp(long long t) noexcept
    {
        return t < 0 ? 0u
                     : (t > static_cast<long long>(maxWrittenTimeStamp) ? maxWrittenTimeStamp
                                                                        : static_cast<std::uint32_t>(t));
    }

    /** The timestamp word & 0x0FFFFFFF. */
    int getTimeStamp() const noexcept { return static_cast<int>(timeStamp & timeStampReadMask); }

    /** Clamps t to 0..0x3FFFFFFF and replaces bits 0..29; the flags are kept. */
    void setTimeStamp(int t) noexcept { writeTimeStamp(clampTimeStamp(t)); }

    /** getTimeStamp() + delta, then as setTimeStamp (0 at least). */
    void addToTimeStamp(int delta) noexcept
    {
        writeTimeStamp(clampTimeStamp(static_cast<long long>(getTimeStamp()) + delta));
    }

    /** Sets or clears the ignored flag (bit 30). */
    void ignoreEvent(bool shouldBeIgnored) noexcept
    {
        timeStamp = shouldBeIgnored ? (timeStamp | ignoredFlag) : (timeStamp & ~ignoredFlag);
    }

    bool isIgnored() const noexcept { return (timeStamp & ignoredFlag) != 0; }

    /** Sets the artificial flag (bit 31). */
    void setArtificial() noexcept { timeStamp |= artificialFlag; }

    bool isArtificial() const noexcept { return (timeStamp & artificialFlag) != 0; }

    //==========================================================================
    Type getType() const noexcept { return type; }
    void setType(Type t) noexcept { type = t; }

    bool isEmpty() const noexcept { return type == Type::Empty; }
    bool isNoteOn() const noexcept { return type == Type::NoteOn; }
    bool isNoteOff() const noexcept { return type == Type::NoteOff; }
    bool isNoteOnOrOff() const noexcept { return type == Type::NoteOn || type == Type::NoteOff; }
    bool isController() const noexcept { return type == Type::Controller; }
    bool isPitchWheel() const noexcept { return type == Type::PitchBend; }
    bool isAftertouch() const noexcept { return type == Type::Aftertouch; }
    bool isAllNotesOff() const noexcept { return type == Type::AllNotesOff; }
    bool isProgramChange() const noexcept { return type == Type::ProgramChange; }
    bool isSongPositionPointer() const noexcept { return type == Type::SongPosition; }
    bool isVolumeFade() const noexcept { return type == Type::VolumeFade; }
    bool isTimerEvent() const noexcept { return type == Type::TimerEvent; }

    /** Plain byte accessors: stored unchanged, no clamping. */
    std::uint8_t getChannel() const noexcept { return channel; }
    void setChannel(std::uint8_t c) noexcept { channel = c; }

    std::uint8_t getNumber() const noexcept { return number; }
    void setNumber(std::uint8_t n) noexcept { number = n; }

    std::uint8_t getValue() const noexcept { return value; }
    void setValue(std::uint8_t v) noexcept { value = v; }

    /** The number byte read as a note number (no transpose applied). */
    std::uint8_t getNoteNumber() const noexcept { return number; }
    /** number = min(n, 127). */
    void setNoteNumber(std::uint8_t n) noexcept { number = n > 127 ? std::uint8_t(127) : n; }

    /** The value byte read as a velocity. */
    std::uint8_t getVelocity() const noexcept { return value; }
    void setVelocity(std::uint8_t v) noexcept { value = v; }

    std::int8_t getTransposeAmount() const noexcept { return transpose; }
    void setTransposeAmount(std::int8_t semitonesToAdd) noexcept { transpose = semitonesToAdd; }

    std::int8_t getCoarseDetune() const noexcept { return semitones; }
    void setCoarseDetune(std::int8_t s) noexcept { semitones = s; }

    std::int8_t getFineDetune() const noexcept { return cents; }
    void setFineDetune(std::int8_t c) noexcept { cents = c; }

    std::uint16_t getEventId() const noexcept { return eventId; }
    void setEventId(std::uint16_t id) noexcept { eventId = id; }

    std::uint16_t getStartOffset() const noexcept { return startOffset; }
    void setStartOffset(std::uint16_t offset) noexcept { startOffset = offset; }

    /** Gain in decibels, kept in -100..36. */
    std::int8_t getGain() const noexcept { return gain; }
    /** gain = dB clamped to -100..36. */
    void setGain(int dB) noexcept
    {
        gain = static_cast<std::int8_t>(dB < minGainDb ? minGainDb : (dB > maxGainDb ? maxGainDb : dB));
    }

    /** value << 7 | number (also the 14-bit fade time of fade events). */
    int getPitchWheelValue() const noexcept { return (static_cast<int>(value) << 7) | static_cast<int>(number); }

    /** number = v & 0x7F, value = (v >> 7) & 0x7F. */
    void setPitchWheelValue(int v) noexcept
    {
        number = static_cast<std::uint8_t>(v & 0x7F);
        value = static_cast<std::uint8_t>((v >> 7) & 0x7F);
    }

    /** The same split as setPitchWheelValue. */
    void setSongPositionValue(int v) noexcept { setPitchWheelValue(v); }

    /** 128 for PitchBend, 129 for Aftertouch, else the number byte. */
    int getControllerNumber() const noexcept
    {
        return type == Type::PitchBend ? 128 : (type == Type::Aftertouch ? 129 : static_cast<int>(number));
    }

    /** 2^((cents / 100 + semitones) / 12); exactly 1.0 without detune. */
    double getPitchFactor() const noexcept
    {
        if (semitones == 0 && cents == 0)
            return 1.0;

        return std::exp2((static_cast<double>(cents) / 100.0 + static_cast<double>(semitones)) / 12.0);
    }

    /** 440 * 2^((number + transpose - 69) / 12) times getPitchFactor(). */
    double getFrequency() const noexcept;

    //==========================================================================
    /** All 16 bytes equal. */
    bool operator==(const RunaEvent& other) const noexcept { return std::memcmp(this, &other, sizeof(RunaEvent)) == 0; }
    bool operator!=(const RunaEvent& other) const noexcept { return !(*this == other); }

    /** Same type, same number + transpose and same value byte (channel, id and
        timestamp are not compared). */
    bool isSameNote(const RunaEvent& other) const noexcept
    {
        return type == other.type &&
               static_cast<int>(number) + transpose == static_cast<int>(other.number) + other.transpose &&
               value == other.value;
    }

    /** Exchanges the 16 bytes. */
    void swapWith(RunaEvent& other) noexcept
    {
        RunaEvent t = other;
        other = *this;
        *this = t;
    }

    /** Conversion to MIDI through the library's message factories; types
        without a MIDI form give a default-constructed message. */
    juce::MidiMessage toMidiMessage() const;

    /** The name of the type, "Undefined" for a value outside the table. */
    const char* getTypeAsString() const noexcept { return getTypeString(type); }
    static const char* getTypeString(Type t) noexcept;

    /** "<Type>, Number: n, Value: v, Channel: c, Timestamp: t, Event ID: id"
        followed by ", artficial" and ", ignored" when those flags are set. */
    juce::String toDebugString() const;

    /** The field offsets of the layout; checked by a static_assert below. */
    static constexpr bool hasExpectedLayout() noexcept;

private:
    void writeTimeStamp(std::uint32_t clamped) noexcept
    {
        timeStamp = (timeStamp & ~timeStampWriteMask) | (clamped & timeStampWriteMask);
    }

    Type type = Type::Empty;       // 0
    std::uint8_t channel = 0;      // 1
    std::uint8_t number = 0;       // 2
    std::uint8_t value = 0;        // 3
    std::int8_t transpose = 0;     // 4
    std::int8_t gain = 0;          // 5
    std::int8_t semitones = 0;     // 6
    std::int8_t cents = 0;         // 7
    std::uint16_t eventId = 0;     // 8
    std::uint16_t startOffset = 0; // 10
    std::uint32_t timeStamp = 0;   // 12
};

constexpr bool RunaEvent::hasExpectedLayout() noexcept
{
    return offsetof(RunaEvent, type) == 0 && offsetof(RunaEvent, channel) == 1 && offsetof(RunaEvent, number) == 2 &&
           offsetof(RunaEvent, value) == 3 && offsetof(RunaEvent, transpose) == 4 && offsetof(RunaEvent, gain) == 5 &&
           offsetof(RunaEvent, semitones) == 6 && offsetof(RunaEvent, cents) == 7 &&
           offsetof(RunaEvent, eventId) == 8 && offsetof(RunaEvent, startOffset) == 10 &&
           offsetof(RunaEvent, timeStamp) == 12;
}

static_assert(sizeof(RunaEvent) == 16, "RunaEvent must be exactly 16 bytes");
static_assert(std::is_standard_layout<RunaEvent>::value, "RunaEvent must be standard layout");
static_assert(std::is_trivially_copyable<RunaEvent>::value, "RunaEvent must be trivially copyable");
static_assert(std::is_trivially_destructible<RunaEvent>::value, "RunaEvent must be trivially destructible");
static_assert(!std::is_polymorphic<RunaEvent>::value, "RunaEvent must not have virtual functions");
static_assert(RunaEvent::hasExpectedLayout(), "RunaEvent fields are not at their fixed offsets");

} // namespace runa
