#pragma once

#include "core/objects/ControlledObject.h"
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

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptUserPresetHandler)
    JUCE_DECLARE_NON_COPYABLE(ScriptUserPresetHandler)
};

} // namespace runa
