#include "scripting/api/Message.h"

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
    if (messageHolder != nullptr)
        messageHolder->ignoreEvent(shouldBeIgnored);
}

void ScriptingApi::Message::setAllNotesOffCallback(const juce::var& f)
{
    allNotesOffCallback = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), f, 0);
    allNotesOffCallback->retainFunction();
}

} // namespace runa
