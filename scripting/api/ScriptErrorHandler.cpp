#include "scripting/api/ScriptErrorHandler.h"

#include "frontend/MainController.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace error_handler_cpp
{

using Handler = ScriptingObjects::ScriptErrorHandler;

struct Wrapper
{
    static Handler& self(ApiClass* o) { return *static_cast<Handler*>(o); }

    static juce::var setErrorCallback(ApiClass* o, juce::var f)
    {
        self(o).setErrorCallback(f);
        return {};
    }

    static juce::var setCustomMessageToShow(ApiClass* o, juce::var state, juce::var message)
    {
        self(o).setCustomMessageToShow(VarKind::toInt(state), message.toString());
        return {};
    }

    static juce::var clearErrorLevel(ApiClass* o, juce::var state)
    {
        self(o).clearErrorLevel(VarKind::toInt(state));
        return {};
    }

    static juce::var clearAllErrors(ApiClass* o)
    {
        self(o).clearAllErrors();
        return {};
    }

    static juce::var getErrorMessage(ApiClass* o) { return self(o).getErrorMessage(); }
    static juce::var getNumActiveErrors(ApiClass* o) { return self(o).getNumActiveErrors(); }
    static juce::var getCurrentErrorLevel(ApiClass* o) { return self(o).getCurrentErrorLevel(); }

    static juce::var simulateErrorEvent(ApiClass* o, juce::var state)
    {
        self(o).simulateErrorEvent(VarKind::toInt(state));
        return {};
    }
};

} // namespace error_handler_cpp

ScriptingObjects::ScriptErrorHandler::ScriptErrorHandler(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 7), ControlledObject(p != nullptr ? p->getMainController() : nullptr),
      errorCallback(p, this, juce::var(), 2)
{
    using W = error_handler_cpp::Wrapper;
    using B = OverlayMessageBroadcaster;

    for (int i = 0; i < NumStates; ++i)
        customMessages.add({});

    addConstant("AppDataDirectoryNotFound", B::AppDataDirectoryNotFound);
    addConstant("CriticalCustomErrorMessage", B::CriticalCustomErrorMessage);
    addConstant("SamplesNotInstalled", B::SamplesNotInstalled);
    addConstant("SamplesNotFound", B::SamplesNotFound);
    addConstant("IllegalBufferSize", B::IllegalBufferSize);
    addConstant("CustomErrorMessage", B::CustomErrorMessage);
    addConstant("CustomInformation", B::CustomInformation);

    addFunction(RUNA_API_NAME("setErrorCallback"), W::setErrorCallback);
    addFunction(RUNA_API_NAME("setCustomMessageToShow"), W::setCustomMessageToShow);
    addFunction(RUNA_API_NAME("clearErrorLevel"), W::clearErrorLevel);
    addFunction(RUNA_API_NAME("clearAllErrors"), W::clearAllErrors);
    addFunction(RUNA_API_NAME("getErrorMessage"), W::getErrorMessage);
    addFunction(RUNA_API_NAME("getNumActiveErrors"), W::getNumActiveErrors);
    addFunction(RUNA_API_NAME("getCurrentErrorLevel"), W::getCurrentErrorLevel);
    addFunction(RUNA_API_NAME("simulateErrorEvent"), W::simulateErrorEvent);

    if (auto* mc = getMainController())
    {
        mc->registerOverlayListener(this);
        mc->setShowDefaultOverlay(false);
    }
}

ScriptingObjects::ScriptErrorHandler::~ScriptErrorHandler()
{
    if (auto* mc = getMainController())
        mc->unregisterOverlayListener(this);
}

void ScriptingObjects::ScriptErrorHandler::overlayChanged(int newState, const juce::String& message)
{
    // states outside the bit set are not kept
    if (!juce::isPositiveAndBelow(newState, static_cast<int>(activeStates.size())))
        return;

    {
        const juce::SpinLock::ScopedLockType sl(stateLock);
        activeStates.set(static_cast<size_t>(newState));

        using B = OverlayMessageBroadcaster;

        if (newState == B::CriticalCustomErrorMessage || newState == B::CustomErrorMessage ||
            newState == B::CustomInformation)
            customMessages.set(newState, message);
    }

    sendErrorForCurrentLevel();
}

void ScriptingObjects::ScriptErrorHandler::setErrorCallback(const juce::var& f)
{
    if (!RunaJavascriptEngine::isCallableValue(f))
        return;

    errorCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 2);
    errorCallback.retainFunction();
    errorCallback.setHighPriority(true);
    errorCallback.registerCallSource(this, "onErrorCallback");
}

void ScriptingObjects::ScriptErrorHandler::setCustomMessageToShow(int state, const juce::String& message)
{
    if (state < 0)
        return;

    const juce::SpinLock::ScopedLockType sl(stateLock);

    if (state < customMessages.size())
        customMessages.set(state, message);
    else
        customMessages.add(message);
}

void ScriptingObjects::ScriptErrorHandler::clearErrorLevel(int state)
{
    bool remaining = false;

    {
        const juce::SpinLock::ScopedLockType sl(stateLock);

        if (juce::isPositiveAndBelow(state, static_cast<int>(activeStates.size())))
            activeStates.reset(static_cast<size_t>(state));

        remaining = activeStates.any();
    }

    if (remaining)
        sendErrorForCurrentLevel();
}

void ScriptingObjects::ScriptErrorHandler::clearAllErrors()
{
    const juce::SpinLock::ScopedLockType sl(stateLock);
    activeStates.reset();
}

int ScriptingObjects::ScriptErrorHandler::currentLevelLocked() const noexcept
{
    for (size_t i = 0; i < activeStates.size(); ++i)
        if (activeStates.test(i))
            return static_cast<int>(i);

    return -1;
}

juce::String ScriptingObjects::ScriptErrorHandler::getErrorMessage() const
{
    const juce::SpinLock::ScopedLockType sl(stateLock);
    const auto level = currentLevelLocked();

    if (level == -1)
        return {};

    const auto custom = customMessages[level];
    return custom.isNotEmpty() ? custom : OverlayMessageBroadcaster::getStateText(level);
}

int ScriptingObjects::ScriptErrorHandler::getNumActiveErrors() const
{
    const juce::SpinLock::ScopedLockType sl(stateLock);
    return static_cast<int>(activeStates.count());
}

int ScriptingObjects::ScriptErrorHandler::getCurrentErrorLevel() const
{
    const juce::SpinLock::ScopedLockType sl(stateLock);
    return currentLevelLocked();
}

void ScriptingObjects::ScriptErrorHandler::simulateErrorEvent(int state)
{
    if (auto* mc = getMainController())
        mc->sendOverlayMessage(state, {});
}

void ScriptingObjects::ScriptErrorHandler::sendErrorForCurrentLevel()
{
    if (!errorCallback)
        return;

    juce::var args[2] = {getCurrentErrorLevel(), getErrorMessage()};
    errorCallback.call(args, 2);
}

} // namespace runa
