/*
 * Builds events from MIDI data or as engine-made fades and timers, and turns them back into MIDI
 * messages, frequencies and text. Both MIDI routes share fromRawMidi(), which picks the type from
 * the status byte; the message constructor then only adds the time. The fade and timer factories
 * reuse the MIDI bytes for their own data and set the artificial flag.
 */
#include "core/events/RunaEvent.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

namespace
{

std::uint32_t runaEventTimeStampFromDouble(double t) noexcept
{
    // Truncated to int, clamped to 0..0x3FFFFFFF; NaN and negatives give 0.
    if (!(t > 0.0))
        return 0;

    // Tested before the cast, because converting a double outside the int range is undefined.
    // Below the limit the fraction is dropped: 3.9 gives 3.
    if (t >= static_cast<double>(RunaEvent::maxWrittenTimeStamp))
        return RunaEvent::maxWrittenTimeStamp;

    return static_cast<std::uint32_t>(static_cast<int>(t));
}

} // namespace

RunaEvent RunaEvent::fromRawMidi(const std::uint8_t* data, int numBytes, int sampleTimeStamp) noexcept
{
    RunaEvent e;

    if (data == nullptr || numBytes < 1)
        return e;

    const auto status = data[0];
    const auto kind = static_cast<std::uint8_t>(status & 0xF0);
    // Missing bytes read as 0, which can change the type: a note-on cut off after its note number
    // has velocity 0 and becomes a NoteOff.
    const auto byte1 = numBytes > 1 ? data[1] : std::uint8_t(0);
    const auto byte2 = numBytes > 2 ? data[2] : std::uint8_t(0);

    // Tests in this order; the first that holds decides.
    if (kind == 0x90 && byte2 != 0)
        e.type = Type::NoteOn;
    else if (kind == 0x80 || kind == 0x90)
        e.type = Type::NoteOff;
    else if (kind == 0xE0)
        e.type = Type::PitchBend;
    else if (kind == 0xB0 && (byte1 == 123 || byte1 == 120))
        e.type = Type::AllNotesOff;
    else if (kind == 0xB0)
        e.type = Type::Controller;
    else if (kind == 0xD0 || kind == 0xA0)
        e.type = Type::Aftertouch;
    else if (kind == 0xC0)
        e.type = Type::ProgramChange;
    else
        return e; // system messages (and stray data bytes): all-zero Empty event

    // The low four bits count channels from 0, the event from 1: status 0x93 is a note-on for
    // channel 4.
    e.channel = static_cast<std::uint8_t>((status & 0x0F) + 1);
    e.number = byte1;
    e.value = kind == 0xD0 ? byte1 : byte2; // channel pressure: pressure in both bytes
    e.timeStamp = clampTimeStamp(sampleTimeStamp);
    return e;
}

RunaEvent::RunaEvent(const juce::MidiMessage& message) noexcept
{
    *this = fromRawMidi(message.getRawData(), message.getRawDataSize(), 0);

    // Unsupported messages skip this, so they stay all zero and compare equal to a default event.
    if (type != Type::Empty)
        timeStamp = runaEventTimeStampFromDouble(message.getTimeStamp());
}

// The fade time shares the 14 bits of the pitch wheel value, so it must lie in 0..16383 to read
// back unchanged. 1000 ms is stored as number 104 and value 7, since 7 * 128 + 104 = 1000.
RunaEvent RunaEvent::createVolumeFade(std::uint16_t eventId, int fadeTimeMs, std::int8_t targetGainDb) noexcept
{
    RunaEvent e(Type::VolumeFade, 0, 0, 1);
    e.eventId = eventId;
    e.setGain(targetGainDb);
    e.setPitchWheelValue(fadeTimeMs);
    // Writes the whole word: timestamp 0, not ignored, artificial.
    e.timeStamp = artificialFlag;
    return e;
}

RunaEvent RunaEvent::createPitchFade(std::uint16_t eventId, int fadeTimeMs, std::int8_t semitoneTarget,
                                     std::int8_t centTarget) noexcept
{
    RunaEvent e(Type::PitchFade, 0, 0, 1);
    e.eventId = eventId;
    e.setPitchWheelValue(fadeTimeMs);
    // Unlike the gain of a volume fade, semitones and cents are stored without clamping.
    e.semitones = semitoneTarget;
    e.cents = centTarget;
    e.timeStamp = artificialFlag;
    return e;
}

RunaEvent RunaEvent::createTimerEvent(std::uint8_t timerIndex, int offset) noexcept
{
    RunaEvent e(Type::TimerEvent, 0, 0, timerIndex);
    // Replaces only the timestamp bits, so it does not disturb the flags.
    e.setTimeStamp(offset);
    e.setArtificial();
    return e;
}

double RunaEvent::getFrequency() const noexcept
{
    // Transpose moves the note and detune scales the result: number 69 with transpose 12 gives 880
    // Hz, and a coarse detune of -12 brings it back to 440 Hz.
    return juce::MidiMessage::getMidiNoteInHertz(static_cast<int>(number) + transpose, 440.0) * getPitchFactor();
}

// Transpose is applied to note-ons and note-offs only; a controller number goes out as stored.
// Event id, gain, detune, start offset, timestamp and flags are not carried over, so an ignored
// event converts like any other.
juce::MidiMessage RunaEvent::toMidiMessage() const
{
    const int ch = channel;
    const int note = static_cast<int>(number) + transpose;

    switch (type)
    {
    case Type::NoteOn:
        return juce::MidiMessage::noteOn(ch, note, static_cast<juce::uint8>(value));
    case Type::NoteOff:
        // The stored value byte is not used; note-offs go out with velocity 0.
        return juce::MidiMessage::noteOff(ch, note, static_cast<juce::uint8>(0));
    case Type::Controller:
        return juce::MidiMessage::controllerEvent(ch, number, value);
    case Type::PitchBend:
        return juce::MidiMessage::pitchWheel(ch, getPitchWheelValue());
    case Type::Aftertouch:
        return juce::MidiMessage::aftertouchChange(ch, number, value);
    case Type::AllNotesOff:
        return juce::MidiMessage::allNotesOff(ch);
    case Type::ProgramChange:
        return juce::MidiMessage::programChange(ch, number);
    case Type::Empty:
    case Type::SongPosition:
    case Type::MidiStart:
    case Type::MidiStop:
    case Type::VolumeFade:
    case Type::PitchFade:
    case Type::TimerEvent:
    default:
        return juce::MidiMessage();
    }
}

const char* RunaEvent::getTypeString(Type t) noexcept
{
    switch (t)
    {
    case Type::Empty:
        return "Empty";
    case Type::NoteOn:
        return "NoteOn";
    case Type::NoteOff:
        return "NoteOff";
    case Type::Controller:
        return "Controller";
    case Type::PitchBend:
        return "PitchBend";
    case Type::Aftertouch:
        return "Aftertouch";
    case Type::AllNotesOff:
        return "AllNotesOff";
    case Type::SongPosition:
        return "SongPosition";
    case Type::MidiStart:
        return "MidiStart";
    case Type::MidiStop:
        return "MidiStop";
    case Type::VolumeFade:
        return "VolumeFade";
    case Type::PitchFade:
        return "PitchFade";
    case Type::TimerEvent:
        return "TimerEvent";
    case Type::ProgramChange:
        return "ProgramChange";
    // The type is a plain byte that can hold values outside the enum, which end here.
    default:
        return "Undefined";
    }
}

// Prints the number without transpose and the timestamp through its 28-bit read mask, so a stored
// 0x10000000 shows as 0. Transpose, gain, detune and start offset are left out of the text.
juce::String RunaEvent::toDebugString() const
{
    juce::String s;
    s << getTypeAsString();
    s << ", Number: " << static_cast<int>(number);
    s << ", Value: " << static_cast<int>(value);
    s << ", Channel: " << static_cast<int>(channel);
    s << ", Timestamp: " << getTimeStamp();
    s << ", Event ID: " << static_cast<int>(eventId);

    if (isArtificial())
        s << ", artficial";

    if (isIgnored())
        s << ", ignored";

    return s;
}

} // namespace runa
