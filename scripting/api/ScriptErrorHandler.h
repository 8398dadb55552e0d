#pragma once

#include "core/objects/ControlledObject.h"
#include "frontend/OverlayMessageBroadcaster.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <bitset>

namespace runa
{

/** Lets a script show the engine's error states instead of the built-in
    overlay: it collects the active states and calls a script function with
    the most important one (the lowest number) and its message. The states
    and messages arrive on the message thread and are read by scripts, so
    they sit behind one lock. */
class ScriptingObjects::ScriptErrorHandler : public ConstScriptingObject,
                                             public ControlledObject,
                                             public OverlayMessageBroadcaster::Listener
{
public:
    static constexpr int NumStates = 14;

    explicit ScriptErrorHandler(ProcessorWithScriptingContent* p);
    ~ScriptErrorHandler() override;

    juce::Identifier objectTypeId() const override { return "ErrorHandler"; }

    void overlayChanged(int newState, const juce::String& message) override;

    void setErrorCallback(const juce::var& f);
    void setCustomMessageToShow(int state, const juce::String& message);
    void clearErrorLevel(int state);
    void clearAllErrors();
    juce::String getErrorMessage() const;
    int getNumActiveErrors() const;
    int getCurrentErrorLevel() const;
    void simulateErrorEvent(int state);

private:
    int currentLevelLocked() const noexcept;
    void sendErrorForCurrentLevel();

    mutable juce::SpinLock stateLock;
    juce::StringArray customMessages;
    std::bitset<64> activeStates;
    WeakCallbackHolder errorCallback;

    JUCE_DECLARE_NON_COPYABLE(ScriptErrorHandler)
};

} // namespace runa
