/*
 * Lets a script read and change the event whose callback is running. Script calls enter through
 * static wrappers; getters read the read-only event and setters change the writable one, so with
 * only a read-only event the setters have no effect. Making an event artificial pairs note-ons and
 * note-offs through a table of event ids by note number and the controller's event handler. The
 * last note-on taken from that handler is remembered, so that ignoring its note-off can put it
 * back.
 */
#include "scripting/api/Message.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

namespace message_api_cpp
{

struct Wrapper
{
    // The cast is unchecked and relies on the Message constructor registering these wrappers on
    // the object itself.
    static ScriptingApi::Message& self(ApiClass* o) { return *static_cast<ScriptingApi::Message*>(o); }

    static juce::var getNoteNumber(ApiClass* o) { return self(o).getNoteNumber(); }
    static juce::var getVelocity(ApiClass* o) { return self(o).getVelocity(); }
    static juce::var getControllerNumber(ApiClass* o) { return self(o).getControllerNumber(); }
    static juce::var getChannel(ApiClass* o) { return self(o).getChannel(); }
    static juce::var getEventId(ApiClass* o) { return self(o).getEventId(); }

    static juce::var getGain(ApiClass* o) { return self(o).getGain(); }
    static juce::var getTransposeAmount(ApiClass* o) { return self(o).getTransposeAmount(); }
    static juce::var getCoarseDetune(ApiClass* o) { return self(o).getCoarseDetune(); }
    static juce::var getFineDetune(ApiClass* o) { return self(o).getFineDetune(); }
    static juce::var getTimestamp(ApiClass* o) { return self(o).getTimestamp(); }
    static juce::var getStartOffset(ApiClass* o) { return self(o).getStartOffset(); }
    static juce::var getProgramChangeNumber(ApiClass* o) { return self(o).getProgramChangeNumber(); }
    static juce::var isProgramChange(ApiClass* o) { return self(o).isProgramChange(); }
    static juce::var isAftertouch(ApiClass* o) { return self(o).isAftertouch(); }
    static juce::var isArtificial(ApiClass* o) { return self(o).isArtificial(); }
    static juce::var getControllerValueVar(ApiClass* o) { return self(o).getControllerValueVar(); }

    // The setter is a template argument, so each use gives a plain static function with the same
    // signature as the handwritten wrappers. It fits any setter that takes one int and returns
    // nothing.
    template <void (ScriptingApi::Message::*setter)(int)>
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
        self(o).ignoreEvent(static_cast<bool>(v));
        return juce::var::undefined();
    }

    static juce::var makeArtificial(ApiClass* o) { return self(o).makeArtificial(); }
    static juce::var makeArtificialOrLocal(ApiClass* o) { return self(o).makeArtificialOrLocal(); }

    static juce::var sendToMidiOut(ApiClass* o)
    {
        self(o).sendToMidiOut();
        return juce::var::undefined();
    }

    static juce::var store(ApiClass* o, juce::var holder)
    {
        self(o).store(holder);
        return juce::var::undefined();
    }

    static juce::var setAllNotesOffCallback(ApiClass* o, juce::var f)
    {
        self(o).setAllNotesOffCallback(f);
        return juce::var::undefined();
    }
};

} // namespace message_api_cpp

// The 11 equals the number of constants added at the end of this constructor, so the two change
// together.
ScriptingApi::Message::Message(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(11)
{
    using W = message_api_cpp::Wrapper;

    addFunction(RUNA_API_NAME("getNoteNumber"), W::getNoteNumber);
    addFunction(RUNA_API_NAME("getVelocity"), W::getVelocity);
    addFunction(RUNA_API_NAME("getControllerNumber"), W::getControllerNumber);
    // The script gets the var version, which can answer undefined, and not the int version, which
    // would answer 0.
    addFunction(RUNA_API_NAME("getControllerValue"), W::getControllerValueVar);
    addFunction(RUNA_API_NAME("getChannel"), W::getChannel);
    addFunction(RUNA_API_NAME("getEventId"), W::getEventId);
    addFunction(RUNA_API_NAME("ignoreEvent"), W::ignoreEvent);
    addFunction(RUNA_API_NAME("setAllNotesOffCallback"), W::setAllNotesOffCallback);
    addFunction(RUNA_API_NAME("makeArtificial"), W::makeArtificial);
    addFunction(RUNA_API_NAME("makeArtificialOrLocal"), W::makeArtificialOrLocal);
    addFunction(RUNA_API_NAME("sendToMidiOut"), W::sendToMidiOut);
    addFunction(RUNA_API_NAME("store"), W::store);
    addFunction(RUNA_API_NAME("getGain"), W::getGain);
    addFunction(RUNA_API_NAME("getTransposeAmount"), W::getTransposeAmount);
    addFunction(RUNA_API_NAME("getCoarseDetune"), W::getCoarseDetune);
    addFunction(RUNA_API_NAME("getFineDetune"), W::getFineDetune);
    addFunction(RUNA_API_NAME("getTimestamp"), W::getTimestamp);
    addFunction(RUNA_API_NAME("getStartOffset"), W::getStartOffset);
    addFunction(RUNA_API_NAME("getProgramChangeNumber"), W::getProgramChangeNumber);
    addFunction(RUNA_API_NAME("isProgramChange"), W::isProgramChange);
    // This name and the next run the same test, so they give the same answer for any event.
    addFunction(RUNA_API_NAME("isMonophonicAfterTouch"), W::isAftertouch);
    addFunction(RUNA_API_NAME("isPolyAftertouch"), W::isAftertouch);
    addFunction(RUNA_API_NAME("isArtificial"), W::isArtificial);
    // The pressure and poly aftertouch names reuse the velocity and note number getters, so a
    // change to those getters also reaches these script names.
    addFunction(RUNA_API_NAME("getMonophonicAftertouchPressure"), W::getVelocity);
    addFunction(RUNA_API_NAME("getPolyAfterTouchNoteNumber"), W::getNoteNumber);
    addFunction(RUNA_API_NAME("getPolyAfterTouchPressureValue"), W::getVelocity);

    using M = ScriptingApi::Message;
    addFunction(RUNA_API_NAME("setNoteNumber"), W::set<&M::setNoteNumber>);
    addFunction(RUNA_API_NAME("setVelocity"), W::set<&M::setVelocity>);
    addFunction(RUNA_API_NAME("setControllerNumber"), W::set<&M::setControllerNumber>);
    addFunction(RUNA_API_NAME("setControllerValue"), W::set<&M::setControllerValue>);
    // Shares its setter with setControllerValue, so it writes the value of any event type, unlike
    // setPolyAfterTouchNoteNumberAndPressureValue, which tests for aftertouch.
    addFunction(RUNA_API_NAME("setMonophonicAfterTouchPressure"), W::set<&M::setControllerValue>);
    addFunction(RUNA_API_NAME("setChannel"), W::set<&M::setChannel>);
    addFunction(RUNA_API_NAME("setGain"), W::set<&M::setGain>);
    addFunction(RUNA_API_NAME("setTransposeAmount"), W::set<&M::setTransposeAmount>);
    addFunction(RUNA_API_NAME("setCoarseDetune"), W::set<&M::setCoarseDetune>);
    addFunction(RUNA_API_NAME("setFineDetune"), W::set<&M::setFineDetune>);
    addFunction(RUNA_API_NAME("setStartOffset"), W::set<&M::setStartOffset>);
    addFunction(RUNA_API_NAME("delayEvent"), W::set<&M::delayEvent>);
    addFunction(RUNA_API_NAME("setPolyAfterTouchNoteNumberAndPressureValue"), W::setPolyAfterTouch);

    // 128 and 129 lie just above the MIDI controller range of 0 to 127, so they can't clash with a
    // real controller number. Scripts use these names and numbers directly, so changing one
    // changes what existing scripts do.
    addConstant("PITCH_BEND_CC", 128);
    addConstant("AFTERTOUC_CC", 129);
    addConstant("Empty ", 0);
    addConstant("NoteOn", 1);
    addConstant("NoteOff", 2);
    addConstant("Controller", 3);
    addConstant("PitchBend", 4);
    addConstant("Aftertouch", 5);
    addConstant("AllNotesOff", 6);
    addConstant("VolumeFade", 10);
    addConstant("PitchFade", 11);
}

ScriptingApi::Message::~Message() = default;

// Like the other getters built on read, this gives 0 when no event is set, so a 0 alone doesn't
// prove that an event is there.
int ScriptingApi::Message::getNoteNumber() const
{
    return read([](const RunaEvent& e) { return e.getNoteNumber(); });
}

int ScriptingApi::Message::getVelocity() const
{
    return read([](const RunaEvent& e) { return e.getVelocity(); });
}

int ScriptingApi::Message::getControllerNumber() const
{
    return read([](const RunaEvent& e) { return e.getControllerNumber(); });
}

int ScriptingApi::Message::getControllerValue() const
{
    // A pitch bend keeps its position in the wheel value, which needs more than one byte, so it
    // has its own getter.
    return read([](const RunaEvent& e) { return e.isPitchWheel() ? e.getPitchWheelValue() : e.getValue(); });
}

juce::var ScriptingApi::Message::getControllerValueVar() const
{
    // The event is checked here because read would turn a missing event into 0, which is also a
    // valid controller value.
    if (constMessageHolder == nullptr || !(constMessageHolder->isController() || constMessageHolder->isPitchWheel() ||
                                           constMessageHolder->isAftertouch()))
        return juce::var::undefined();

    return getControllerValue();
}

int ScriptingApi::Message::getChannel() const
{
    return read([](const RunaEvent& e) { return e.getChannel(); });
}

// makeArtificial writes its id to the writable event, so the new id shows up here only if both
// pointers refer to the same event.
int ScriptingApi::Message::getEventId() const
{
    return read([](const RunaEvent& e) { return e.getEventId(); });
}

int ScriptingApi::Message::getGain() const
{
    return read([](const RunaEvent& e) { return e.getGain(); });
}

int ScriptingApi::Message::getTransposeAmount() const
{
    return read([](const RunaEvent& e) { return e.getTransposeAmount(); });
}

int ScriptingApi::Message::getCoarseDetune() const
{
    return read([](const RunaEvent& e) { return e.getCoarseDetune(); });
}

int ScriptingApi::Message::getFineDetune() const
{
    return read([](const RunaEvent& e) { return e.getFineDetune(); });
}

int ScriptingApi::Message::getTimestamp() const
{
    return read([](const RunaEvent& e) { return e.getTimeStamp(); });
}

int ScriptingApi::Message::getStartOffset() const
{
    return read([](const RunaEvent& e) { return e.getStartOffset(); });
}

int ScriptingApi::Message::getProgramChangeNumber() const
{
    // The answer is -1 because 0 is a valid program number.
    if (constMessageHolder == nullptr || !constMessageHolder->isProgramChange())
        return -1;

    return constMessageHolder->getNumber();
}

bool ScriptingApi::Message::isProgramChange() const
{
    // read returns an int, so the flag comes back as 0 or 1 and is compared with 0. Without an
    // event the answer is false.
    return read([](const RunaEvent& e) { return e.isProgramChange(); }) != 0;
}

bool ScriptingApi::Message::isAftertouch() const
{
    return read([](const RunaEvent& e) { return e.isAftertouch(); }) != 0;
}

bool ScriptingApi::Message::isArtificial() const
{
    return read([](const RunaEvent& e) { return e.isArtificial(); }) != 0;
}

namespace
{
// Keeps the low eight bits and doesn't clamp: 300 gives 44 and -1 gives 255.
std::uint8_t lowByte(int v) noexcept
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

// The same low byte read as signed, so -128 to 127 pass unchanged while 200 gives -56.
std::int8_t lowSignedByte(int v) noexcept
{
    return static_cast<std::int8_t>(lowByte(v));
}
} // namespace

// The test looks at bit 7 alone: 60 passes unchanged, 200 has the bit set and gives 127, and 300
// has it clear and gives its low byte, 44.
void ScriptingApi::Message::setNoteNumber(int n)
{
    // 128..255 and negative numbers give 127
    change([n](RunaEvent& e) { e.setNoteNumber((n & 0x80) != 0 ? std::uint8_t(127) : lowByte(n)); });
}

void ScriptingApi::Message::setVelocity(int v)
{
    change([v](RunaEvent& e) { e.setVelocity(lowByte(v)); });
}

void ScriptingApi::Message::setControllerNumber(int n)
{
    change([n](RunaEvent& e) { e.setNumber(lowByte(n)); });
}

void ScriptingApi::Message::setControllerValue(int v)
{
    change([v](RunaEvent& e) { e.setValue(lowByte(v)); });
}

void ScriptingApi::Message::setChannel(int c)
{
    change([c](RunaEvent& e) { e.setChannel(lowByte(c)); });
}

// The gain is handed on as a full int, without the narrowing that the byte setters do.
void ScriptingApi::Message::setGain(int dB)
{
    change([dB](RunaEvent& e) { e.setGain(dB); });
}

// The signed byte is needed so that a downward transposition survives: -12 becomes the byte 244
// and is read back as -12.
void ScriptingApi::Message::setTransposeAmount(int t)
{
    change([t](RunaEvent& e) { e.setTransposeAmount(lowSignedByte(t)); });
}

void ScriptingApi::Message::setCoarseDetune(int semitones)
{
    change([semitones](RunaEvent& e) { e.setCoarseDetune(lowSignedByte(semitones)); });
}

void ScriptingApi::Message::setFineDetune(int cents)
{
    change([cents](RunaEvent& e) { e.setFineDetune(lowSignedByte(cents)); });
}

void ScriptingApi::Message::setStartOffset(int offset)
{
    // Clamping must come before the cast, which would otherwise wrap 65536 round to 0.
    change([offset](RunaEvent& e) { e.setStartOffset(static_cast<std::uint16_t>(juce::jlimit(0, 65535, offset))); });
}

// The argument is added to the current timestamp and doesn't replace it, so repeated calls add up.
void ScriptingApi::Message::delayEvent(int samples)
{
    change([samples](RunaEvent& e) { e.addToTimeStamp(samples); });
}

void ScriptingApi::Message::setPolyAfterTouchNoteNumberAndPressureValue(int noteNumber, int pressure)
{
    change(
        [=](RunaEvent& e)
        {
            // Other event types stay as they are, because number and value mean something else for
            // them, such as the controller number and its value.
            if (e.isAftertouch())
            {
                e.setNumber(lowByte(noteNumber));
                e.setValue(lowByte(pressure));
            }
        });
}

// Has more to do than set the flag: makeArtificial on a note-off takes the matching note-on out of
// the event handler, and ignoring that note-off would leave the note without its entry. A later
// note-off can find the note-on again once it is restored.
void ScriptingApi::Message::ignoreEvent(bool shouldBeIgnored)
{
    if (messageHolder == nullptr)
        return;

    // dropping a note-off made artificial gives its note-on back
    if (shouldBeIgnored && messageHolder->isArtificial() && messageHolder->isNoteOff() &&
        lastRestoredNoteOn.isNoteOn() && messageHolder->getEventId() == lastRestoredNoteOn.getEventId())
    {
        if (auto* mc = getMainController())
        {
            mc->getEventHandler().restoreArtificialNoteOn(lastRestoredNoteOn);
            // The id goes back into the table too, since the next note-off looks up its note-on
            // through this entry.
            artificialNoteOnIds[lastRestoredNoteOn.getNoteNumber() & 127] = lastRestoredNoteOn.getEventId();
        }
    }

    messageHolder->ignoreEvent(shouldBeIgnored);
}

// Gives null when there is no processor, so callers test one pointer for both cases.
MainController* ScriptingApi::Message::getMainController() const
{
    auto* p = getProcessor();
    return p != nullptr ? p->getMainController() : nullptr;
}

int ScriptingApi::Message::makeArtificialInternal(bool makeLocal)
{
    // Cleared before any early return, so ignoreEvent can only restore a note-on taken by the
    // latest call.
    lastRestoredNoteOn = RunaEvent();
    auto* mc = getMainController();

    if (messageHolder == nullptr || mc == nullptr)
        return 0;

    // The changes are made on a copy and written back at the end, after the handler and the table
    // have been updated.
    RunaEvent copy(*messageHolder);

    // An event that is already artificial is returned untouched, so repeated calls don't store a
    // note-on twice. With makeLocal the work is done again, and a note-on's table entry then holds
    // the newer id.
    if (!makeLocal && copy.isArtificial())
        return copy.getEventId();

    copy.setArtificial();
    auto& handler = mc->getEventHandler();

    // Other event types, such as controllers, only get the artificial flag; neither branch touches
    // their id.
    if (copy.isNoteOn())
    {
        handler.storeArtificialNoteOn(copy);
        // The id is read after the store because the handler gives the note-on its new id there.
        // The mask keeps the index inside the 128 entries. The entry depends on the note number at
        // this moment, so a script that transposes before this call has to transpose the note-off
        // in the same way.
        artificialNoteOnIds[copy.getNoteNumber() & 127] = copy.getEventId();
    }
    else if (copy.isNoteOff())
    {
        // A reference, so resetting id below also resets the table entry. If note-on 60 was given
        // id 5, entry 60 holds 5, and the note-off on 60 takes that note-on and receives id 5 as
        // well.
        auto& id = artificialNoteOnIds[copy.getNoteNumber() & 127];
        lastRestoredNoteOn = handler.takeArtificialNoteOn(id);

        // The handler had no note-on for this id, for example because an earlier note-off took it.
        // The note-off is then ignored and carries id 0, so it can't end some other note.
        if (lastRestoredNoteOn.isEmpty())
        {
            id = 0;
            copy.ignoreEvent(true);
        }

        copy.setEventId(id);
    }

    *messageHolder = copy;
    return copy.getEventId();
}

void ScriptingApi::Message::sendToMidiOut()
{
    auto* mc = getMainController();

    // Tested here as well as in makeArtificial, because the event is dereferenced after that call.
    if (messageHolder == nullptr || mc == nullptr)
        return;

    // This changes the event itself, so the script's current event is artificial afterwards and
    // not just the one sent out. A note-off without a matching note-on is passed on with its
    // ignored flag set.
    makeArtificial();
    mc->sendToMidiOut(*messageHolder);
}

void ScriptingApi::Message::store(const juce::var& holder) const
{
    // Uses the read-only event, so storing also works in callbacks that have no writable one.
    if (auto* h = ScriptingObjects::ScriptingMessageHolder::fromVar(holder);
        h != nullptr && constMessageHolder != nullptr)
        h->setEvent(*constMessageHolder);
}

void ScriptingApi::Message::setAllNotesOffCallback(const juce::var& f)
{
    // The 0 means that the function is called without arguments. A new holder replaces the old one
    // and destroys it, so a pointer from getAllNotesOffCallback must not be kept across this call.
    allNotesOffCallback = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), f, 0);
    allNotesOffCallback->retainFunction();
}

} // namespace runa
