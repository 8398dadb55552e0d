#pragma once

#include "core/threads/SafeChangeBroadcaster.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"

namespace runa
{

class MidiControllerAutomationHandler;

/** The MIDI-learn assignments as plain data ("MidiAutomationHandler"): one
    object per assigned controller. Every change of the assignments calls
    the update callback asynchronously with the new list. */
class ScriptingObjects::ScriptedMidiAutomationHandler : public ConstScriptingObject, public SafeChangeListener
{
public:
    explicit ScriptedMidiAutomationHandler(ProcessorWithScriptingContent* p);
    ~ScriptedMidiAutomationHandler() override;

    juce::Identifier objectTypeId() const override { return "MidiAutomationHandler"; }
    bool wrappedObjectExists() const override { return handler != nullptr; }

    juce::var getAutomationDataObject() const;

    /** Replaces every assignment; a value that is no array clears them. */
    void setAutomationDataFromObject(const juce::var& list);

    /** Controller numbers outside 0..127 are ignored. */
    void setControllerNumbersInPopup(const juce::var& numbers);

    void setExclusiveMode(bool shouldBeExclusive);
    void setConsumeAutomatedControllers(bool shouldConsume);
    void setControllerNumberNames(const juce::String& label, const juce::var& names);

    /** Keeps a callable function and calls it at once with the data. */
    void setUpdateCallback(const juce::var& f);

    void changeListenerCallback(SafeChangeBroadcaster* b) override;

private:
    MidiControllerAutomationHandler* handler = nullptr;
    WeakCallbackHolder updateCallback;

    JUCE_DECLARE_NON_COPYABLE(ScriptedMidiAutomationHandler)
};

} // namespace runa
