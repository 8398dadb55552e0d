#pragma once

#include "core/events/RunaEvent.h"
#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <memory>

namespace runa
{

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

    void setAllNotesOffCallback(const juce::var& f);
    WeakCallbackHolder* getAllNotesOffCallback() noexcept { return allNotesOffCallback.get(); }

private:
    RunaEvent* messageHolder = nullptr;
    const RunaEvent* constMessageHolder = nullptr;
    std::unique_ptr<WeakCallbackHolder> allNotesOffCallback;

    JUCE_DECLARE_NON_COPYABLE(Message)
};

} // namespace runa
