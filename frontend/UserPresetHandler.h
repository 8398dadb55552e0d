#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/objects/ControlledObject.h"
#include "core/objects/Dispatchable.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetStateManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace runa
{

class PluginParameterAudioProcessor;

/** The tags of every preset file below a root folder, shared by all
    handlers of the process. Used from the message thread only. */
class PresetTagCache
{
public:
    struct Entry
    {
        juce::int64 hash = 0;
        juce::Array<juce::Identifier> tags;
        bool shown = false;
    };

    /** A different folder makes the cache dirty. */
    void setRootDirectory(const juce::File& folder);
    const juce::File& getRootDirectory() const noexcept { return root; }

    void buildIfNeeded(bool force);

    /** Reads the tags of every preset file below the root. */
    void rebuild();

    bool isDirty() const noexcept { return dirty; }
    const juce::Array<Entry>& getEntries() const noexcept { return entries; }

    /** The tags of a preset file, as its "Tags" attribute lists them. */
    static juce::StringArray readTags(const juce::File& presetFile);

private:
    juce::File root;
    juce::Array<Entry> entries;
    bool dirty = true;
};

/** User presets: loading a preset tree into the running engine (on the
    sample-loading thread with audio suspended), the listeners told before
    and after, the current file, stepping through the preset files, undoable
    loads, the registry of preset state managers, the default preset and the
    custom automation data model. */
class MainController::UserPresetHandler : public Dispatchable
{
public:
    class CustomAutomationData;
    class CustomStateManager;
    class DefaultPresetManager;
    using CustomAutomationDataPtr = juce::ReferenceCountedObjectPtr<CustomAutomationData>;
    using CustomAutomationDataList = juce::ReferenceCountedArray<CustomAutomationData>;

    /** Everything that wants to know about presets; held by weak reference. */
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void onPresetLoaded(const juce::File& newPreset) = 0;
        virtual void onPresetSaved(const juce::File&) {}
        virtual void onPresetListChanged() = 0;

        /** The tree that is loaded instead of the given one. */
        virtual juce::ValueTree adjustPresetTree(const juce::ValueTree& v, const juce::File&) { return v; }

        virtual void loadCustomState(const juce::var&) {}
        virtual juce::var saveCustomState(const juce::String&) { return {}; }

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** What a preset load needs of a script processor module whose content
        may be the plug-in's interface; the script processor implements it. */
    class FrontInterfaceContent
    {
    public:
        virtual ~FrontInterfaceContent() = default;

        virtual bool isFrontInterface() const = 0;

        /** Gives the content the preset's child of this processor. */
        virtual void restoreAllControlsFromPreset(const juce::ValueTree& presetChild) = 0;

        /** The id of the content's component at the index, empty outside. */
        virtual juce::String getComponentId(int index) const = 0;

        /** The host parameter name the component at the index gives itself
            ("pluginParameterName"); empty when it gives none or outside. */
        virtual juce::String getPluginParameterName(int index) const
        {
            juce::ignoreUnused(index);
            return {};
        }

        /** The content's state for a preset: a "Content" tree, one child per
            component. */
        virtual juce::ValueTree exportContentAsValueTree() const { return juce::ValueTree("Content"); }

        /** Compiles the script once the module tree of a preset is built
            (from its connected file when it has one). */
        virtual void compileForModuleTree() {}

        /** Adds the host parameters of the front interface's components. */
        virtual void createPluginParameters(PluginParameterAudioProcessor& owner) { juce::ignoreUnused(owner); }

        /** Whether the module tree describes the host parameters, so that
            they exist before the script compiles. */
        virtual bool describesPluginParameters() const { return false; }

        /** Binds host parameters made before the compile to their
            components once it is done. */
        virtual void bindPluginParameters(PluginParameterAudioProcessor& owner) { juce::ignoreUnused(owner); }

        /** Tells the interface's unscaled size (width, height) as the script
            sets it, on the message thread; null when it has no content. */
        virtual LambdaBroadcaster<int, int>* getInterfaceSizeBroadcaster() { return nullptr; }

        /** The first module of the tree below root that is a front
            interface, or null. */
        static Processor* findFrontInterfaceProcessor(Processor* root);
    };

    /** Marks preset loads as internal (a host state restore) for its scope. */
    class ScopedInternalPresetLoadSetter : public ControlledObject
    {
    public:
        explicit ScopedInternalPresetLoadSetter(MainController* mc);
        ~ScopedInternalPresetLoadSetter() override;

    private:
        const bool previousValue;

        JUCE_DECLARE_NON_COPYABLE(ScopedInternalPresetLoadSetter)
    };

    /** The state before a preset load, taken by the load itself. */
    struct PresetSnapshot
    {
        juce::ValueTree get() const;
        void set(const juce::ValueTree& v);

        /** True once a tree was stored (a builder may give an invalid one). */
        bool isTaken() const;

    private:
        mutable juce::CriticalSection lock;
        juce::ValueTree tree;
        bool taken = false;
    };

    using PresetSnapshotPtr = std::shared_ptr<PresetSnapshot>;

    /** One preset load on the control undo manager. */
    class UndoableUserPresetLoad : public ControlledObject, public juce::UndoableAction
    {
    public:
        /** An invalid old tree is replaced by a preset of the state that the
            first perform() finds when its load runs: a load still queued
            before this one has then been applied, and the modules are read
            on the thread that changes them. */
        UndoableUserPresetLoad(MainController* mc, const juce::File& oldFile, const juce::File& newFile,
                               const juce::ValueTree& newPreset, const juce::ValueTree& oldPreset);

        bool perform() override;
        bool undo() override;
        juce::UndoableAction* createCoalescedAction(juce::UndoableAction* nextAction) override;
        int getSizeInUnits() override { return 10; }

    private:
        UndoableUserPresetLoad(MainController* mc, const juce::File& oldFile, const juce::File& newFile,
                               const juce::ValueTree& newPreset, PresetSnapshotPtr oldPreset);

        PresetSnapshotPtr oldPreset;
        juce::ValueTree newPreset;
        juce::File oldFile, newFile;
    };

    /** Builds the tree of the current state as a user preset; the preset
        files install it (an invalid tree until then). */
    using PresetTreeBuilder = std::function<juce::ValueTree(MainController&)>;

    /** Writes a tree of the current state to a preset file; the preset files
        install it. */
    using PresetSaver = std::function<void(MainController&, const juce::File&, bool notify)>;

    static void setPresetFileFunctions(PresetTreeBuilder builder, PresetSaver saver);

    static inline const juce::Identifier idMidiAutomation{"MidiAutomation"};
    static inline const juce::Identifier idMPEData{"MPEData"};
    static inline const juce::Identifier idCustomJSON{"CustomJSON"};
    static inline const juce::Identifier idModules{"Modules"};
    static inline const juce::Identifier idAdditionalStates{"AdditionalStates"};

    explicit UserPresetHandler(MainController& mc);
    ~UserPresetHandler() override;

    //==========================================================================
    // Loading and saving.

    /** Parses the file and loads its tree; a file that does not parse is
        ignored. */
    void loadUserPreset(const juce::File& file, bool useUndoManager = true);

    /** Lets the listeners adjust the tree, then loads it on the
        sample-loading thread with audio suspended. Returns what the
        kill-and-call step returns (true when the load already ran). */
    bool loadPresetTree(const juce::ValueTree& v, const juce::File& oldFile, const juce::File& newFile,
                        bool useUndoManager);

    /** Loads the next or previous preset file. */
    void stepUserPreset(bool forward, bool stayInDirectory = false);

    /** Saves the current file (or its sibling name + ".preset") 300 ms later
        on the message thread. */
    void scheduleSave(const juce::String& name);

    juce::File getCurrentlyLoadedFile() const;

    /** Sets the current file without loading anything (the plug-in state
        keeps its path). */
    void setCurrentlyLoadedFile(const juce::File& f);

    bool isReadOnly(const juce::File&) const { return false; }

    double getSecondsSinceLastPresetLoad() const;
    bool isInternalPresetLoad() const noexcept { return internalPresetLoad.load(); }

    /** True on the thread that runs a preset load, while it runs. */
    bool isCurrentlyLoadingPreset() const;

    void setUseUndoForPresetLoading(bool shouldUseUndo) noexcept { useUndoForPresetLoads = shouldUseUndo; }
    bool isUsingUndoForPresetLoading() const noexcept { return useUndoForPresetLoads; }

    //==========================================================================
    // Listeners and announcements.

    void addListener(Listener* l);
    void removeListener(Listener* l);
    int getNumListeners() const;

    /** Each listener still alive adjusts the tree in turn. */
    void preprocessPresetTree(juce::ValueTree& v);

    /** onPresetLoaded() on the message thread outside suspension. */
    void announcePresetLoad();

    /** onPresetListChanged() on the message thread outside suspension. */
    void announcePresetListChange();

    /** onPresetSaved() at once. */
    void announcePresetSaved();

    //==========================================================================
    // State managers.

    void addStateManager(UserPresetStateManager* manager);
    void removeStateManager(UserPresetStateManager* manager);
    int getNumStateManagers() const;

    /** Restores every manager with the id (or, for "AdditionalStates", every
        manager outside the four fixed ids) from the root's child of its
        type; a manager without a child is reset. */
    bool restoreStateManager(const juce::ValueTree& presetRoot, const juce::Identifier& id);

    /** Appends the valid export of every manager with the id to the root. */
    bool saveStateManager(juce::ValueTree& presetRoot, const juce::Identifier& id);

    //==========================================================================
    // Default preset.

    void initDefaultPresetManager(const juce::ValueTree& defaultPreset);
    DefaultPresetManager* getDefaultPresetManager() noexcept { return defaultPresetManager.get(); }

    //==========================================================================
    // Custom data model.

    /** Creates or deletes the custom state manager; the second argument is
        stored in every case. */
    void setUseCustomUserPresetModel(bool shouldUse, bool usePersistentObject);
    /** Safe from any thread: mirrors whether the custom state manager exists. */
    bool isUsingCustomUserPresetModel() const noexcept { return usingCustomModel.load(); }
    bool isUsingPersistentObject() const noexcept { return usePersistentObject; }

    /** Whether custom automation slots drive the host and MIDI learn: the
        custom data model is in use. */
    bool isUsingCustomDataModel() const noexcept { return isUsingCustomUserPresetModel(); }

    /** With the custom data model in use: installs the list, tells the
        automation-defined broadcaster's listeners (true, synchronously),
        forgets them and returns true. Otherwise (or when the audio lock is
        refused) changes nothing and returns false. The list is swapped under
        the audio lock; the old slots are released on the calling thread. */
    bool setCustomAutomationData(CustomAutomationDataList newList);

    int getNumCustomAutomationData() const noexcept { return customAutomationData.size(); }

    /** The slot at the index, or null outside the list. */
    CustomAutomationDataPtr getCustomAutomationData(int index) const;

    /** The first slot with the id, or null. */
    CustomAutomationDataPtr getCustomAutomationData(const juce::String& id) const;

    juce::StringArray getCustomAutomationIds() const;

    /** The index of the first slot with the id, or -1. */
    int getCustomAutomationIndex(const juce::String& id) const;

    /** Fired once (true) when a list is installed; components and parameters
        that refer to slots before the list exists listen to it. */
    LambdaBroadcaster<bool>& getAutomationDefinedBroadcaster() noexcept { return automationDefinedBroadcaster; }

    //==========================================================================
    PresetTagCache& getTagCache() noexcept { return *tagCache; }

    /** The tag names the preset browser offers, in order; any thread. A
        changed list is announced as a list change on the message thread. */
    void setTagList(const juce::StringArray& newTags);
    juce::StringArray getTagList() const;

    MainController& getMainController() noexcept { return mc; }

private:
    friend class CustomStateManager;

    /** loadPresetTree() without undo; a snapshot not taken yet gets the
        state just before the tree is applied. */
    bool loadPresetTreeTakingSnapshot(const juce::ValueTree& v, const juce::File& oldFile, const juce::File& newFile,
                                      PresetSnapshotPtr snapshot);

    /** The load of the tree; runs inside the kill-and-call step. */
    void runPresetLoad(const juce::ValueTree& preset, const PresetSnapshotPtr& snapshot);

    juce::Array<juce::WeakReference<Listener>> getListenersCopy() const;

    /** Drops managers that are gone and returns the ones left. */
    juce::Array<juce::WeakReference<UserPresetStateManager>> purgeAndCopyStateManagers();

    LambdaBroadcaster<bool> automationDefinedBroadcaster;
    // copied under the lock; the managers are called without it
    mutable juce::CriticalSection stateManagerLock;
    juce::Array<juce::WeakReference<UserPresetStateManager>> stateManagers;
    std::unique_ptr<DefaultPresetManager> defaultPresetManager;
    std::shared_ptr<PresetTagCache> tagCache;

    mutable juce::CriticalSection tagListLock;
    juce::StringArray tagList;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    mutable juce::CriticalSection fileLock;
    juce::File currentlyLoadedFile;
    juce::ValueTree pendingPreset; // the tree of the latest load; each job carries its own copy

    MainController& mc;
    bool useUndoForPresetLoads = false;
    std::unique_ptr<CustomStateManager> customStateManager;
    std::atomic<bool> usingCustomModel{false}; // customStateManager != nullptr, for other threads
    bool usePersistentObject = false;
    std::atomic<bool> internalPresetLoad{false};
    std::atomic<void*> loadingThread{nullptr};
    CustomAutomationDataList customAutomationData;
    std::atomic<juce::uint32> timeOfLastPresetLoad{0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(UserPresetHandler)
};

/** Stores the custom data model in presets by asking the handler's
    listeners ("CustomJSON"). */
class MainController::UserPresetHandler::CustomStateManager : public UserPresetStateManager
{
public:
    explicit CustomStateManager(UserPresetHandler& parent);

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree(const juce::ValueTree& v) override;
    juce::Identifier getUserPresetStateId() const override { return idCustomJSON; }
    void resetUserPresetState() override {}

    juce::ValueTree saveToValueTree() const override { return exportAsValueTree(); }
    void loadFromValueTree(const juce::ValueTree& v) override { restoreFromValueTree(v); }

private:
    UserPresetHandler& parent;
};

/** Keeps the project's default user preset for resets and for the default
    values of interface controls. */
class MainController::UserPresetHandler::DefaultPresetManager : public ControlledObject
{
public:
    explicit DefaultPresetManager(MainController* mc);

    /** Loads the default preset when there is one. */
    void resetToDefault();

    /** The "value" of the default preset's component with the id; empty
        without one. */
    juce::var getDefaultValue(const juce::String& componentId) const;

    /** The same for the front interface's component at the index. */
    juce::var getDefaultValue(int componentIndex) const;

    const juce::ValueTree& getDefaultPreset() const noexcept { return defaultPreset; }

    /** A valid tree becomes the default preset; an invalid one keeps it. */
    void setDefaultPreset(const juce::ValueTree& v);

    void setFrontInterface(Processor* p);

private:
    juce::File defaultFile;
    juce::WeakReference<Processor> frontInterface;
    juce::ValueTree defaultPreset;
};

} // namespace runa
