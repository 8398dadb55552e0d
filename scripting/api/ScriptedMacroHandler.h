#pragma once

#include "frontend/MacroControlBroadcaster.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_events/juce_events.h>

namespace runa
{

/** The connections of the eight macros as plain data ("MacroHandler"): one
    object per connection, macro by macro. Connection changes collapse on the
    message thread into one asynchronous call of the update callback. */
class ScriptingObjects::ScriptedMacroHandler : public ConstScriptingObject,
                                               public juce::AsyncUpdater,
                                               public MacroControlBroadcaster::MacroConnectionListener
{
public:
    explicit ScriptedMacroHandler(ProcessorWithScriptingContent* p);
    ~ScriptedMacroHandler() override;

    juce::Identifier objectTypeId() const override { return "MacroHandler"; }
    bool wrappedObjectExists() const override { return getBroadcaster() != nullptr; }

    juce::var getMacroDataObject() const;

    /** Replaces every connection; a value that is no array changes nothing. */
    void setMacroDataFromObject(const juce::var& list);

    /** Keeps a callable function and calls it at once with the data. */
    void setUpdateCallback(const juce::var& f);
    void setExclusiveMode(bool shouldBeExclusive);

    void macroConnectionUpdated(int macroIndex, Processor* p, int attributeIndex, bool wasAdded) override;
    void handleAsyncUpdate() override;

private:
    MacroControlBroadcaster* getBroadcaster() const;

    /** One element of the list; anything unusable is skipped. */
    void applyConnection(const juce::var& element);

    WeakCallbackHolder updateCallback;

    JUCE_DECLARE_NON_COPYABLE(ScriptedMacroHandler)
};

} // namespace runa
