#pragma once

#include "core/dispatch/SingleValueSource.h"
#include "core/objects/ControlledObject.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/UserPresetHandler.h"
#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <atomic>

namespace runa
{

/** The script's part in preset loads and saves ("UserPresetHandler"). Each
    handler listens to the controller's user-preset service from its
    construction to its destruction.

    The pre-load callback runs synchronously on the thread that starts the
    load, before audio stops; the custom model's load and save callbacks run
    synchronously under the script lock; the post-load and post-save
    callbacks are low-priority jobs of the script thread. */
class ScriptUserPresetHandler : public ConstScriptingObject,
                                public ControlledObject,
                                public MainController::UserPresetHandler::Listener
{
public:
    explicit ScriptUserPresetHandler(ProcessorWithScriptingContent* p);
    ~ScriptUserPresetHandler() override;

    juce::Identifier objectTypeId() const override { return "UserPresetHandler"; }
    bool wrappedObjectExists() const override { return true; }

    /** Two rows: the pre-load and the post-load callback. */
    int debugChildCount() const override { return 2; }
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    /** True when the version (letters "v" removed, exactly three parts,
        otherwise 0.0.0) is older than the product's. */
    static bool isOldVersion(const juce::String& version);

    bool isInternalPresetLoad() const;
    bool isCurrentlyLoadingPreset() const;

    /** A value that is no function switches the callback off. */
    void setPreCallback(const juce::var& f);
    void setPostCallback(const juce::var& f);
    void setPostSaveCallback(const juce::var& f);

    void setEnableUserPresetPreprocessing(bool processBeforeLoading, bool shouldUnpackComplexData);

    /** Nothing unless both are functions; the model stays on afterwards. */
    void setUseCustomUserPresetModel(const juce::var& loadCallback, const juce::var& saveCallback,
                                     bool usePersistentObject);

    /** The "id"/"value" entries of the components saved in presets. */
    juce::var createObjectForSaveInPresetComponents() const;
    void updateSaveInPresetComponents(const juce::var& obj);
    void updateConnectedComponentsFromModuleState();

    void setUseUndoForPresetLoading(bool shouldUseUndoManager);
    double getSecondsSinceLastPresetLoad() const;
    void resetToDefaultUserPreset();

    /** Save, load and save of the custom model; true when both saves match
        (also true without the model, which calls nothing). */
    bool runTest();

    //==========================================================================
    // Custom automation.

    using AutomationData = MainController::UserPresetHandler::CustomAutomationData;

    /** A script function following one slot: called at once on the thread
        that changes the slot (synchronous and high-priority kinds) or queued
        on the script thread (asynchronous kind), with the slot's index and
        value. */
    class AttachedCallback : public dispatch::ListenerOwner, public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<AttachedCallback>;

        AttachedCallback(ScriptUserPresetHandler& parent, AutomationData::Ptr slot, const juce::var& f,
                         dispatch::DispatchType kind);
        ~AttachedCallback() override;

        AutomationData::Ptr data;

    private:
        void onValueChange(int index, float value);

        dispatch::SingleValueSource<float>::Listener listener;
        WeakCallbackHolder asyncCallback, syncCallback;
        const dispatch::DispatchType kind;
    };

    /** The kind a script argument names: 911 sync, 912 async, 913 async high
        priority, otherwise true sync and false the fallback. */
    static dispatch::DispatchType readNotificationKind(const juce::var& v, dispatch::DispatchType whenFalse);

    /** The script value of a kind (911, 912, 913 or false). */
    static juce::var notificationKindToVar(dispatch::DispatchType kind);

    /** Builds the slots; with the custom data model on they replace the
        service's slots, otherwise they are dropped. */
    void setCustomAutomation(const juce::var& automationData);

    void attachAutomationCallback(const juce::String& automationId, const juce::var& updateCallback,
                                  const juce::var& isSynchronous);
    void clearAttachedCallbacks();
    int getNumAttachedCallbacks() const noexcept { return attachedCallbacks.size(); }

    /** -1 unless the custom data model is on and a slot has the id. */
    int getAutomationIndex(const juce::String& automationId) const;

    bool setAutomationValue(int automationIndex, float newValue);

    /** An integer re-reads every slot from that connection; a list of
        {id, value} objects sets those slots (the list is sorted by slot
        index in place), on the undo manager when asked. */
    void updateAutomationValues(const juce::var& data, const juce::var& sendMessage, bool useUndoManager);

    /** {id, value} of every slot, in slot order. */
    juce::var createObjectForAutomationValues() const;

    /** The preset object of a "Preset" or "ControlData" tree. */
    static juce::var createPresetObject(const juce::ValueTree& preset, bool unpackComplexData);

    /** A copy of the tree carrying the object's interface values and module
        children; the tree itself for a value that is no object. */
    static juce::ValueTree applyPresetObject(const juce::ValueTree& preset, const juce::var& obj,
                                             bool unpackComplexData);

    // Listener
    void onPresetLoaded(const juce::File& newPreset) override;
    void onPresetSaved(const juce::File& f) override;
    void onPresetListChanged() override {}
    juce::ValueTree adjustPresetTree(const juce::ValueTree& v, const juce::File& f) override;
    void loadCustomState(const juce::var& obj) override;
    juce::var saveCustomState(const juce::String& presetName) override;

private:
    void setCallback(WeakCallbackHolder& target, const juce::var& f, const juce::String& sourceName, bool withThis);
    ScriptingApi::Content* getContent() const;

    /** Queues the callback with a file object, or undefined for no file. */
    void callWithFile(WeakCallbackHolder& callback, const juce::File& f);

    // set by the script, read by the thread that starts a load
    std::atomic<bool> processBeforeLoading{false};
    std::atomic<bool> unpackComplexData{false};
    WeakCallbackHolder preCallback, postCallback, postSaveCallback;
    WeakCallbackHolder customLoadCallback, customSaveCallback;
    juce::ReferenceCountedArray<AttachedCallback> attachedCallbacks;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptUserPresetHandler)
    JUCE_DECLARE_NON_COPYABLE(ScriptUserPresetHandler)
};

} // namespace runa
