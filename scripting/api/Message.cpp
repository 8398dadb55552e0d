#include "scripting/api/Message.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"

namespace runa
{

namespace message_api_cpp
{

struct Wrapper
{
    static ScriptingApi::Message& self(ApiClass* o) { return *static_cast<ScriptingApi::Message*>(o); }

    static juce::var getNoteNumber(ApiClass* o) { return self(o).getNoteNumber(); }
    static juce::var getVelocity(ApiClass* o) { return self(o).getVelocity(); }
    static juce::var getControllerNumber(ApiClass* o) { return self(o).getControllerNumber(); }
    static juce::var getControllerValue(ApiClass* o) { return self(o).getControllerValue(); }
    static juce::var getChannel(ApiClass* o) { return self(o).getChannel(); }
    static juce::var getEventId(ApiClass* o) { return self(o).getEventId(); }

    static juce::var ignoreEvent(ApiClass* o, juce::var v)
    {
        self(o).ignoreEvent(static_cast<bool>(v));
        return {};
    }

    static juce::var makeArtificial(ApiClass* o) { return self(o).makeArtificial(); }
    static juce::var makeArtificialOrLocal(ApiClass* o) { return self(o).makeArtificialOrLocal(); }

    static juce::var setAllNotesOffCallback(ApiClass* o, juce::var f)
    {
        self(o).setAllNotesOffCallback(f);
        return {};
    }
};

} // namespace message_api_cpp

ScriptingApi::Message::Message(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(0)
{
    using W = message_api_cpp::Wrapper;

    addFunction("getNoteNumber", W::getNoteNumber);
    addFunction("getVelocity", W::getVelocity);
    addFunction("getControllerNumber", W::getControllerNumber);
    addFunction("getControllerValue", W::getControllerValue);
    addFunction("getChannel", W::getChannel);
    addFunction("getEventId", W::getEventId);
    addFunction("ignoreEvent", W::ignoreEvent);
    addFunction("setAllNotesOffCallback", W::setAllNotesOffCallback);
    addFunction("makeArtificial", W::makeArtificial);
    addFunction("makeArtificialOrLocal", W::makeArtificialOrLocal);
}

ScriptingApi::Message::~Message() = default;

int ScriptingApi::Message::getNoteNumber() const
{
    return constMessageHolder != nullptr ? constMessageHolder->getNoteNumber() : -1;
}

int ScriptingApi::Message::getVelocity() const
{
    return constMessageHolder != nullptr ? constMessageHolder->getVelocity() : -1;
}

int ScriptingApi::Message::getControllerNumber() const
{
    return constMessageHolder != nullptr ? constMessageHolder->getControllerNumber() : -1;
}

int ScriptingApi::Message::getControllerValue() const
{
    return constMessageHolder != nullptr ? static_cast<int>(constMessageHolder->getValue()) : -1;
}

int ScriptingApi::Message::getChannel() const
{
    return constMessageHolder != nullptr ? constMessageHolder->getChannel() : -1;
}

int ScriptingApi::Message::getEventId() const
{
    return constMessageHolder != nullptr ? constMessageHolder->getEventId() : -1;
}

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
            artificialNoteOnIds[lastRestoredNoteOn.getNoteNumber() & 127] =
                static_cast<std::int16_t>(lastRestoredNoteOn.getEventId());
        }
    }

    messageHolder->ignoreEvent(shouldBeIgnored);
}

MainController* ScriptingApi::Message::getMainController() const
{
    auto* p = getProcessor();
    return p != nullptr ? p->getMainController() : nullptr;
}

int ScriptingApi::Message::makeArtificialInternal(bool makeLocal)
{
    lastRestoredNoteOn = RunaEvent();
    auto* mc = getMainController();

    if (messageHolder == nullptr || mc == nullptr)
        return 0;

    RunaEvent copy(*messageHolder);

    if (!makeLocal && copy.isArtificial())
        return copy.getEventId();

    copy.setArtificial();
    auto& handler = mc->getEventHandler();

    if (copy.isNoteOn())
    {
        handler.storeArtificialNoteOn(copy);
        artificialNoteOnIds[copy.getNoteNumber() & 127] = static_cast<std::int16_t>(copy.getEventId());
    }
    else if (copy.isNoteOff())
    {
        auto& id = artificialNoteOnIds[copy.getNoteNumber() & 127];
        lastRestoredNoteOn = handler.takeArtificialNoteOn(static_cast<std::uint16_t>(id));

        if (lastRestoredNoteOn.isEmpty())
        {
            id = 0;
            copy.ignoreEvent(true);
        }

        copy.setEventId(static_cast<std::uint16_t>(id));
    }

    *messageHolder = copy;
    return copy.getEventId();
}

void ScriptingApi::Message::setAllNotesOffCallback(const juce::var& f)
{
    allNotesOffCallback = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), f, 0);
    allNotesOffCallback->retainFunction();
}

} // namespace runa
