#pragma once

#include "core/events/RunaEvent.h"
#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <memory>

namespace runa
{

class MainController;

/** The script namespace "Message": the script's view of the event whose
    callback runs. The processor sets a writable and a read-only event; the
    setters do nothing without a writable one (deferred callbacks see a
    read-only copy). */
class ScriptingApi::Message : public ScriptingObject, public ApiClass
{
public:
    explicit Message(ProcessorWithScriptingContent* p);
    ~Message() override;

    juce::Identifier objectTypeId() const override { return "Message"; }

    void setMessage(RunaEvent* writable, const RunaEvent* readOnly) noexcept
    {
        messageHolder = writable;
        constMessageHolder = readOnly;
    }

    int getNoteNumber() const;
    int getVelocity() const;
    int getControllerNumber() const;
    int getControllerValue() const;
    int getChannel() const;
    int getEventId() const;
    int getGain() const;
    int getTransposeAmount() const;
    int getCoarseDetune() const;
    int getFineDetune() const;
    int getTimestamp() const;
    int getStartOffset() const;
    int getProgramChangeNumber() const;
    bool isProgramChange() const;
    bool isAftertouch() const;
    bool isArtificial() const;

    /** The controller value, the 14-bit wheel value of a pitch bend;
        undefined for other types or without an event. */
    juce::var getControllerValueVar() const;

    // The setters change only a writable event; the byte fields take the low
    // bits of the argument.
    void setNoteNumber(int n);
    void setVelocity(int v);
    void setControllerNumber(int n);
    void setControllerValue(int v);
    void setChannel(int c);
    void setGain(int dB);
    void setTransposeAmount(int t);
    void setCoarseDetune(int semitones);
    void setFineDetune(int cents);
    /** Offsets above 65535 are stored as 65535, negative ones as 0. */
    void setStartOffset(int offset);
    void delayEvent(int samples);
    void setPolyAfterTouchNoteNumberAndPressureValue(int noteNumber, int pressure);
    void ignoreEvent(bool shouldBeIgnored);

    /** Makes the current event artificial and returns its event id; an event
        that is artificial already keeps its id. A note-on gets a new id, a
        note-off takes the id of the note-on this object made artificial on
        its note number (or is ignored with id 0 when there is none). 0
        without a writable event. */
    int makeArtificial() { return makeArtificialInternal(false); }

    /** As makeArtificial(), but always a fresh id, also for an artificial
        event. */
    int makeArtificialOrLocal() { return makeArtificialInternal(true); }

    /** makeArtificial(), then a copy of the event goes to the controller's
        outgoing MIDI buffer. Nothing without a writable event. */
    void sendToMidiOut();

    /** Copies the current event into a message holder; nothing for another
        value or without an event. */
    void store(const juce::var& messageHolder) const;

    void setAllNotesOffCallback(const juce::var& f);
    WeakCallbackHolder* getAllNotesOffCallback() noexcept { return allNotesOffCallback.get(); }

private:
    int makeArtificialInternal(bool makeLocal);

    template <typename F>
    void change(F&& f)
    {
        if (messageHolder != nullptr)
            f(*messageHolder);
    }

    template <typename F>
    int read(F&& f) const
    {
        return constMessageHolder != nullptr ? static_cast<int>(f(*constMessageHolder)) : 0;
    }

    MainController* getMainController() const;

    RunaEvent* messageHolder = nullptr;
    const RunaEvent* constMessageHolder = nullptr;
    std::unique_ptr<WeakCallbackHolder> allNotesOffCallback;

    // ids of the note-ons made artificial here, by note number
    std::uint16_t artificialNoteOnIds[128] = {};
    RunaEvent lastRestoredNoteOn;

    JUCE_DECLARE_NON_COPYABLE(Message)
};

} // namespace runa
