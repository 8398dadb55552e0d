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

    void setAllNotesOffCallback(const juce::var& f);
    WeakCallbackHolder* getAllNotesOffCallback() noexcept { return allNotesOffCallback.get(); }

private:
    int makeArtificialInternal(bool makeLocal);
    MainController* getMainController() const;

    RunaEvent* messageHolder = nullptr;
    const RunaEvent* constMessageHolder = nullptr;
    std::unique_ptr<WeakCallbackHolder> allNotesOffCallback;

    // ids of the note-ons made artificial here, by note number
    std::int16_t artificialNoteOnIds[128] = {};
    RunaEvent lastRestoredNoteOn;

    JUCE_DECLARE_NON_COPYABLE(Message)
};

} // namespace runa
