#pragma once

#include "core/events/RunaEvent.h"
#include "scripting/api/ScriptingObjects.h"

namespace runa
{

/** A script object that owns one event ("MessageHolder"): scripts read and
    edit it field by field, copy it and pass it on. The setters store the low
    bits of their argument; only setType() and setControllerNumber() with 128
    or 129 change the event's type, and nothing here touches the event id.
*/
class ScriptingObjects::ScriptingMessageHolder : public ConstScriptingObject
{
public:
    explicit ScriptingMessageHolder(ProcessorWithScriptingContent* p);
    ~ScriptingMessageHolder() override;

    juce::Identifier objectTypeId() const override { return "MessageHolder"; }
    juce::String debugValueText() const override { return dump(); }

    /** The holder a script value holds, or null for any other value. */
    static ScriptingMessageHolder* fromVar(const juce::var& v);

    RunaEvent getEvent() const noexcept { return e; }
    void setEvent(const RunaEvent& newEvent) noexcept { e = newEvent; }

    void setNoteNumber(int n) noexcept;
    void setVelocity(int v) noexcept;
    /** 128 makes a pitch bend, 129 an aftertouch event. */
    void setControllerNumber(int n) noexcept;
    /** The 14-bit wheel value for a pitch bend. */
    void setControllerValue(int v) noexcept;
    void setChannel(int c) noexcept;
    void setGain(int dB) noexcept { e.setGain(dB); }
    /** 0 to 13; any other value leaves the type. */
    void setType(int t) noexcept;
    void setTransposeAmount(int t) noexcept;
    void setFineDetune(int cents) noexcept;
    void setCoarseDetune(int semitones) noexcept;
    void setTimestamp(int t) noexcept { e.setTimeStamp(t); }
    void setStartOffset(int offset) noexcept { e.setStartOffset(static_cast<std::uint16_t>(offset & 0xFFFF)); }
    void setPolyAfterTouchNoteNumberAndPressureValue(int noteNumber, int pressure) noexcept;

    int getControllerValue() const noexcept;

    /** A new holder of the same script processor with a copy of the event. */
    juce::var clone() const;

    /** "Type: <name>, Channel: c, Number: n, Value: v, EventId: id,
        Timestamp: t, " (a pitch bend shows its wheel value, no number and
        no id). */
    juce::String dump() const;

private:
    RunaEvent e;

    JUCE_DECLARE_NON_COPYABLE(ScriptingMessageHolder)
};

} // namespace runa
