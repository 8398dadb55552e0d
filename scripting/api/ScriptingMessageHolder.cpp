/*
 * Implements a script object that holds one event by value and lets scripts read, edit, copy and
 * print it. Setters are reached through one template adapter that converts the argument to an
 * integer and calls the chosen member function; most getters read from a copy of the event.
 * Integers are cut to the width of the event's field instead of being clamped. The event's current
 * type decides how a controller value is stored and read, so scripts must set the type, or the
 * controller number that implies it, before the value.
 */
#include "scripting/api/ScriptingMessageHolder.h"

#include "scripting/interpreter/VarKind.h"

namespace runa
{

namespace message_holder_cpp
{

// Keeps the low eight bits, so out-of-range values wrap: 60 stays 60, 316 also becomes 60, and -1
// becomes 255. There is no limit at 127.
std::uint8_t lowByte(int v) noexcept
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

// Reads the low eight bits as a signed number. Values from -128 to 127 survive: -12 becomes the
// byte 244 and then -12 again. Beyond that the sign flips, so 200 becomes -56.
std::int8_t lowSignedByte(int v) noexcept
{
    return static_cast<std::int8_t>(lowByte(v));
}

struct Wrapper
{
    using H = ScriptingObjects::ScriptingMessageHolder;

    static H& self(ApiClass* o) { return *static_cast<H*>(o); }
    // Returns a copy, so a change made to it does not reach the holder unless it is written back
    // with setEvent().
    static const RunaEvent ev(ApiClass* o) { return self(o).getEvent(); }

    // The setter is a template argument, so each registered name gets its own plain static
    // function without a hand-written adapter. The noexcept belongs to the pointer type: a setter
    // declared without it will not compile here.
    template <void (H::*setter)(int) noexcept>
    static juce::var set(ApiClass* o, juce::var v)
    {
        (self(o).*setter)(VarKind::toInt(v));
        return juce::var::undefined();
    }

    static juce::var setPolyAfterTouch(ApiClass* o, juce::var n, juce::var v)
    {
        self(o).setPolyAfterTouchNoteNumberAndPressureValue(VarKind::toInt(n), VarKind::toInt(v));
        return juce::var::undefined();
    }

    static juce::var ignoreEvent(ApiClass* o, juce::var v)
    {
        // Edits a copy and stores it back; without the setEvent() call the flag would be lost with
        // the local variable.
        auto e = ev(o);
        e.ignoreEvent(static_cast<bool>(v));
        self(o).setEvent(e);
        return juce::var::undefined();
    }

    static juce::var getControllerNumber(ApiClass* o) { return ev(o).getControllerNumber(); }
    static juce::var getControllerValue(ApiClass* o) { return self(o).getControllerValue(); }
    static juce::var getNumber(ApiClass* o) { return static_cast<int>(ev(o).getNumber()); }
    static juce::var getValue(ApiClass* o) { return static_cast<int>(ev(o).getValue()); }
    static juce::var getEventId(ApiClass* o) { return static_cast<int>(ev(o).getEventId()); }
    static juce::var getChannel(ApiClass* o) { return static_cast<int>(ev(o).getChannel()); }
    static juce::var getGain(ApiClass* o) { return static_cast<int>(ev(o).getGain()); }
    static juce::var isAftertouch(ApiClass* o) { return ev(o).isAftertouch(); }
    static juce::var getTransposeAmount(ApiClass* o) { return static_cast<int>(ev(o).getTransposeAmount()); }
    static juce::var getCoarseDetune(ApiClass* o) { return static_cast<int>(ev(o).getCoarseDetune()); }
    static juce::var getFineDetune(ApiClass* o) { return static_cast<int>(ev(o).getFineDetune()); }
    static juce::var getTimestamp(ApiClass* o) { return ev(o).getTimeStamp(); }
    static juce::var isNoteOn(ApiClass* o) { return ev(o).isNoteOn(); }
    static juce::var isNoteOff(ApiClass* o) { return ev(o).isNoteOff(); }

    // Pitch bends and aftertouch count as controllers too, in line with setControllerNumber(),
    // where 128 and 129 select those two types.
    static juce::var isController(ApiClass* o)
    {
        const auto e = ev(o);
        return e.isController() || e.isPitchWheel() || e.isAftertouch();
    }

    static juce::var clone(ApiClass* o) { return self(o).clone(); }
    static juce::var dump(ApiClass* o) { return self(o).dump(); }
};

} // namespace message_holder_cpp

ScriptingObjects::ScriptingMessageHolder::ScriptingMessageHolder(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 14)
{
    using W = message_holder_cpp::Wrapper;
    using H = ScriptingMessageHolder;

    // The position in this list is the constant's value, from Empty = 0 to ProgramChange = 13, and
    // scripts pass that value to setType(). The order must therefore match RunaEvent::Type, and
    // the count of 14 appears both in the base class call and in the loop.
    static const char* const typeNames[] = {"Empty",      "NoteOn",      "NoteOff",      "Controller",   "PitchBend",
                                            "Aftertouch", "AllNotesOff", "SongPosition", "MidiStart",    "MidiStop",
                                            "VolumeFade", "PitchFade",   "TimerEvent",   "ProgramChange"};

    for (int i = 0; i < 14; ++i)
        addConstant(typeNames[i], i);

    addFunction(RUNA_API_NAME("setNoteNumber"), W::set<&H::setNoteNumber>);
    addFunction(RUNA_API_NAME("setVelocity"), W::set<&H::setVelocity>);
    addFunction(RUNA_API_NAME("setControllerNumber"), W::set<&H::setControllerNumber>);
    addFunction(RUNA_API_NAME("setControllerValue"), W::set<&H::setControllerValue>);
    addFunction(RUNA_API_NAME("setChannel"), W::set<&H::setChannel>);
    addFunction(RUNA_API_NAME("setGain"), W::set<&H::setGain>);
    addFunction(RUNA_API_NAME("setType"), W::set<&H::setType>);
    addFunction(RUNA_API_NAME("setTransposeAmount"), W::set<&H::setTransposeAmount>);
    addFunction(RUNA_API_NAME("setFineDetune"), W::set<&H::setFineDetune>);
    addFunction(RUNA_API_NAME("setCoarseDetune"), W::set<&H::setCoarseDetune>);
    addFunction(RUNA_API_NAME("setTimestamp"), W::set<&H::setTimestamp>);
    addFunction(RUNA_API_NAME("setStartOffset"), W::set<&H::setStartOffset>);
    addFunction(RUNA_API_NAME("getControllerNumber"), W::getControllerNumber);
    addFunction(RUNA_API_NAME("getControllerValue"), W::getControllerValue);
    // Several script names share one adapter because the event has a single number and a single
    // value field. Note number and aftertouch note both read the number; velocity and both
    // aftertouch pressures read the value.
    addFunction(RUNA_API_NAME("getNoteNumber"), W::getNumber);
    addFunction(RUNA_API_NAME("getVelocity"), W::getValue);
    addFunction(RUNA_API_NAME("ignoreEvent"), W::ignoreEvent);
    addFunction(RUNA_API_NAME("getEventId"), W::getEventId);
    addFunction(RUNA_API_NAME("getChannel"), W::getChannel);
    addFunction(RUNA_API_NAME("getGain"), W::getGain);
    // This name and isPolyAftertouch run the same test on the event type, so they give the same
    // answer for a given event.
    addFunction(RUNA_API_NAME("isMonophonicAfterTouch"), W::isAftertouch);
    addFunction(RUNA_API_NAME("getMonophonicAftertouchPressure"), W::getValue);
    addFunction(RUNA_API_NAME("setMonophonicAfterTouchPressure"), W::set<&H::setVelocity>);
    addFunction(RUNA_API_NAME("isPolyAftertouch"), W::isAftertouch);
    addFunction(RUNA_API_NAME("getPolyAfterTouchNoteNumber"), W::getNumber);
    addFunction(RUNA_API_NAME("getPolyAfterTouchPressureValue"), W::getValue);
    addFunction(RUNA_API_NAME("setPolyAfterTouchNoteNumberAndPressureValue"), W::setPolyAfterTouch);
    addFunction(RUNA_API_NAME("getTransposeAmount"), W::getTransposeAmount);
    addFunction(RUNA_API_NAME("getCoarseDetune"), W::getCoarseDetune);
    addFunction(RUNA_API_NAME("getFineDetune"), W::getFineDetune);
    addFunction(RUNA_API_NAME("getTimestamp"), W::getTimestamp);
    addFunction(RUNA_API_NAME("isNoteOn"), W::isNoteOn);
    addFunction(RUNA_API_NAME("isNoteOff"), W::isNoteOff);
    addFunction(RUNA_API_NAME("isController"), W::isController);
    addFunction(RUNA_API_NAME("clone"), W::clone);
    addFunction(RUNA_API_NAME("dump"), W::dump);
}

ScriptingObjects::ScriptingMessageHolder::~ScriptingMessageHolder() = default;

// Accepts any script value: one without an object gives a null pointer, and the cast turns an
// object of another class into null, so callers have to check the result. The pointer is not
// owned; the script value keeps the holder alive.
ScriptingObjects::ScriptingMessageHolder* ScriptingObjects::ScriptingMessageHolder::fromVar(const juce::var& v)
{
    return dynamic_cast<ScriptingMessageHolder*>(v.getObject());
}

void ScriptingObjects::ScriptingMessageHolder::setNoteNumber(int n) noexcept
{
    e.setNoteNumber(message_holder_cpp::lowByte(n));
}

void ScriptingObjects::ScriptingMessageHolder::setVelocity(int v) noexcept
{
    e.setValue(message_holder_cpp::lowByte(v));
}

void ScriptingObjects::ScriptingMessageHolder::setControllerNumber(int n) noexcept
{
    // The two special numbers change the type and leave the stored number alone. Any other number
    // leaves the type alone, so a pitch bend that is given number 7 remains a pitch bend and
    // setControllerValue() still writes its wheel value.
    if (n == 128)
        e.setType(RunaEvent::Type::PitchBend);
    else if (n == 129)
        e.setType(RunaEvent::Type::Aftertouch);
    else
        e.setNumber(message_holder_cpp::lowByte(n));
}

void ScriptingObjects::ScriptingMessageHolder::setControllerValue(int v) noexcept
{
    // The type must be right before this runs. After setControllerNumber(128), 8192 is stored as
    // the wheel value; on a plain controller the same 8192 is cut to its low byte, which is 0.
    if (e.isPitchWheel())
        e.setPitchWheelValue(v);
    else
        e.setValue(message_holder_cpp::lowByte(v));
}

void ScriptingObjects::ScriptingMessageHolder::setChannel(int c) noexcept
{
    e.setChannel(message_holder_cpp::lowByte(c));
}

void ScriptingObjects::ScriptingMessageHolder::setType(int t) noexcept
{
    // Tested before the cast so that no number outside the enumeration becomes a type: -1 and 14
    // leave the event as it was.
    if (t >= 0 && t <= static_cast<int>(RunaEvent::Type::ProgramChange))
        e.setType(static_cast<RunaEvent::Type>(t));
}

void ScriptingObjects::ScriptingMessageHolder::setTransposeAmount(int t) noexcept
{
    e.setTransposeAmount(message_holder_cpp::lowSignedByte(t));
}

void ScriptingObjects::ScriptingMessageHolder::setFineDetune(int cents) noexcept
{
    e.setFineDetune(message_holder_cpp::lowSignedByte(cents));
}

void ScriptingObjects::ScriptingMessageHolder::setCoarseDetune(int semitones) noexcept
{
    e.setCoarseDetune(message_holder_cpp::lowSignedByte(semitones));
}

void ScriptingObjects::ScriptingMessageHolder::setPolyAfterTouchNoteNumberAndPressureValue(int noteNumber,
                                                                                           int pressure) noexcept
{
    // Writes the two fields only and does not make the event an aftertouch;
    // setControllerNumber(129) does that.
    e.setNumber(message_holder_cpp::lowByte(noteNumber));
    e.setValue(message_holder_cpp::lowByte(pressure));
}

// Mirrors the choice in setControllerValue(), so a value is read from the field it was written to
// as long as the type has not changed in between.
int ScriptingObjects::ScriptingMessageHolder::getControllerValue() const noexcept
{
    return e.isPitchWheel() ? e.getPitchWheelValue() : static_cast<int>(e.getValue());
}

juce::var ScriptingObjects::ScriptingMessageHolder::clone() const
{
    auto* copy = new ScriptingMessageHolder(getScriptProcessor());
    // Assigns the whole event, so the copy has the same event id and timestamp as this one. Later
    // edits to either holder do not affect the other.
    copy->setEvent(e);
    return juce::var(copy);
}

juce::String ScriptingObjects::ScriptingMessageHolder::dump() const
{
    juce::String s;
    s << "Type: " << e.getTypeAsString() << ", ";
    s << "Channel: " << static_cast<int>(e.getChannel()) << ", ";

    // A pitch bend's value is in the wheel field, so the number and value bytes are left out. One
    // on channel 1 with wheel value 8192 at time 0 prints "Channel: 1, Value: 8192, Timestamp: 0,
    // " after its type.
    if (e.isPitchWheel())
    {
        s << "Value: " << e.getPitchWheelValue() << ", ";
    }
    else
    {
        s << "Number: " << static_cast<int>(e.getNumber()) << ", ";
        s << "Value: " << static_cast<int>(e.getValue()) << ", ";
        s << "EventId: " << static_cast<int>(e.getEventId()) << ", ";
    }

    // The closing comma and space are part of the documented format, so code that splits the text
    // at commas gets an extra blank last piece.
    s << "Timestamp: " << e.getTimeStamp() << ", ";
    return s;
}

} // namespace runa
