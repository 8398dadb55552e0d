#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/objects/ControlledObject.h"
#include "core/threads/PooledUIUpdater.h"
#include "frontend/UserPresetStateManager.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace runa
{

class Modulator;

/** Routes the modulators of one global modulator container (the sources) to
    the modulation chains and parameters the script declares (the targets),
    each target bound to one interface component. Connections are user data:
    undoable, saved in user presets ("ModulationMatrix") and readable as text.

    The script thread edits; the message thread runs the display timers and
    the popups; parameter targets fold their connections on the audio thread. */
class ScriptingObjects::ScriptModulationMatrix : public ConstScriptingObject,
                                                 public ControlledObject,
                                                 public UserPresetStateManager
{
public:
    enum class ConnectionEvent
    {
        Add = 0,
        Delete,
        Update,
        Intensity,
        ValueMode,
        Rebuild
    };

    enum ValueMode
    {
        Default = 0,
        Scale,
        Unipolar,
        Bipolar,
        Undefined
    };

    /** "Default" .. "Undefined"; empty outside 0..4. */
    static juce::String valueModeToName(int mode);

    /** 0..3 for the first four names (exact), Undefined for anything else. */
    static int valueModeFromName(const juce::String& name);

    /** An entry's "Intensity": a number or a slider-data object's "Value";
        not finite numbers give 0. */
    static float readIntensityValue(const juce::var& entry);

    /** A list the editing threads replace whole and any thread reads without
        waiting: readers see one immutable snapshot, and a replaced snapshot
        is freed by the editor once no reader holds it. */
    template <typename T>
    class SnapshotList
    {
    public:
        using List = std::vector<T>;

        SnapshotList() = default;
        ~SnapshotList() { delete current.load(); }

        /** Calls f with the current list; never allocates or waits. */
        template <typename F>
        void read(F&& f) const
        {
            readers.fetch_add(1);

            if (auto* l = current.load())
                f(static_cast<const List&>(*l));

            readers.fetch_sub(1);
        }

        /** Copies the list, lets f change the copy and publishes it; editing
            threads only. */
        template <typename F>
        void modify(F&& f)
        {
            std::lock_guard<std::mutex> g(editLock);
            auto* old = current.load();
            auto next = std::make_unique<List>(old != nullptr ? *old : List());
            f(*next);
            current.store(next.release());

            while (readers.load() != 0)
                std::this_thread::yield();

            delete old;
        }

        List copy() const
        {
            List result;
            read([&result](const List& l) { result = l; });
            return result;
        }

        size_t size() const
        {
            size_t n = 0;
            read([&n](const List& l) { n = l.size(); });
            return n;
        }

    private:
        mutable std::atomic<int> readers{0};
        std::atomic<List*> current{nullptr};
        std::mutex editLock;

        JUCE_DECLARE_NON_COPYABLE(SnapshotList)
    };

    class TargetDataBase;
    class ParameterTargetData;
    class ParameterTargetCable;
    class ModulatorTargetData;
    class MatrixUndoAction;

    /** One modulator of the container's gain chain and the cable named after
        its id, to which the container sends its value. */
    struct SourceData : public ControlledObject
    {
        SourceData(MainController* mc, ScriptModulationMatrix& m, Processor* modulator);

        weavenet::routing::GlobalRoutingManager::Ptr manager;
        weavenet::routing::GlobalRoutingManager::Cable::Ptr cable;
        juce::WeakReference<ScriptModulationMatrix> matrix;
        juce::WeakReference<Processor> modulator;
        juce::String id;
    };

    ScriptModulationMatrix(ProcessorWithScriptingContent* p, const juce::String& containerId);
    ~ScriptModulationMatrix() override;

    juce::Identifier objectTypeId() const override { return "ScriptModulationMatrix"; }
    bool wrappedObjectExists() const override { return container.get() != nullptr; }

    // script methods
    void addModulatorTarget(const juce::var& description);
    void addParameterTarget(const juce::var& description);
    void setNumModulationSlots(const juce::var& counts);
    bool connect(const juce::String& source, const juce::String& target, bool add);
    float getModValue(const juce::var& component) const;
    juce::var getConnectionData(const juce::String& componentId) const;
    void fromBase64(const juce::String& state);
    juce::String toBase64() const;
    void setConnectionCallback(const juce::var& f);
    void updateConnectionData(const juce::var& entries);
    void setEditCallback(const juce::var& f);
    juce::var getSourceList() const;
    juce::var getTargetList() const;
    juce::var getIntensitySliderData(const juce::String& source, const juce::String& target) const;
    bool updateIntensity(const juce::String& source, const juce::String& target, float intensity);
    juce::var getValueModeData(const juce::String& source, const juce::String& target) const;
    bool updateValueMode(const juce::String& source, const juce::String& target, const juce::String& mode);
    juce::String getTargetId(const juce::String& componentId) const;
    juce::String getComponentId(const juce::String& targetId) const;
    bool canConnect(const juce::String& source, const juce::String& target) const;
    void clearAllConnections();
    void setUseUndoManager(bool shouldUse);

    // direct edits (the undo actions and the popups call them too)
    bool applyConnection(const juce::String& source, const juce::String& target, bool add);
    bool applyIntensity(const juce::String& source, const juce::String& target, float intensity);
    bool applyValueMode(const juce::String& source, const juce::String& target, const juce::String& mode);
    void applyConnectionData(const juce::var& entries);
    void clearAll();
    void sendConnectionEvent(const juce::String& source, const juce::String& target, ConnectionEvent e);
    void refreshConnections();

    int indexOfSource(const juce::String& sourceId) const;
    int indexOfTarget(const juce::String& targetId) const;
    Processor* getSourceModulator(int index) const;
    weavenet::routing::GlobalRoutingManager::Cable* getSourceCable(int index) const;
    juce::StringArray getSourceIds() const;
    int getNumSources() const noexcept { return static_cast<int>(sources.size()); }

    /** The container's id; empty without a container. */
    juce::String getContainerId() const;
    int getDefaultSlotCount(int family) const noexcept;
    const WeakCallbackHolder& getEditCallback() const noexcept { return editCallback; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }
    int getNumTargets() const { return static_cast<int>(targets.size()); }

    // user-preset state
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree(const juce::ValueTree& v) override;
    juce::Identifier getUserPresetStateId() const override { return "ModulationMatrix"; }
    void resetUserPresetState() override;
    juce::ValueTree saveToValueTree() const override { return exportAsValueTree(); }
    void loadFromValueTree(const juce::ValueTree& v) override { restoreFromValueTree(v); }

private:
    using TargetPtr = std::shared_ptr<TargetDataBase>;
    using TargetList = std::vector<TargetPtr>;

    bool checkOnInit() const;
    void addTarget(TargetPtr t, const juce::var& description);

    /** The first target with that id, or null. */
    TargetPtr findTarget(const juce::String& targetId) const;
    TargetList targetsWithId(const juce::String& targetId) const;

    juce::UndoManager* undoManager = nullptr;
    bool suspended = false;
    LambdaBroadcaster<juce::String, juce::String, ConnectionEvent> connectionBroadcaster;
    WeakCallbackHolder connectionCallback;
    WeakCallbackHolder editCallback;
    SnapshotList<TargetPtr> targets;
    std::vector<std::unique_ptr<SourceData>> sources;
    int defaultSlotCounts[3] = {0, 0, 0};
    juce::WeakReference<Processor> container;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptModulationMatrix)
    JUCE_DECLARE_NON_COPYABLE(ScriptModulationMatrix)
};

/** What both kinds of targets share: the description's ids, the component
    and its range, the display timer and the popup record. */
class ScriptingObjects::ScriptModulationMatrix::TargetDataBase : public PooledUIUpdater::SimpleTimer
{
public:
    explicit TargetDataBase(ScriptModulationMatrix& m);
    ~TargetDataBase() override;

    void timerCallback() override;

    virtual float getDisplayValue() const = 0;

    /** Reads ID, Target and Component and takes the range from the component. */
    virtual void initFromJSON(const juce::var& description);

    /** The popup record with the query, toggle and edit functions. */
    virtual juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> createPopupData();

    virtual bool canConnect(const juce::String& source) const = 0;
    virtual bool connect(const juce::String& source, bool add) = 0;
    virtual bool setIntensity(const juce::String& source, float intensity) = 0;
    virtual juce::var getIntensitySliderData(const juce::String& source) const = 0;
    virtual juce::var getValueModeData(const juce::String& source) const = 0;
    virtual bool setValueMode(const juce::String& source, int mode) = 0;
    virtual void removeAllConnections() = 0;
    virtual bool queryConnection(int sourceIndex, bool connected) const = 0;
    virtual bool isConnected(const juce::String& source) = 0;
    virtual bool restoreConnection(const juce::var& entry) = 0;
    virtual juce::var getConnectionList() const = 0;

    const juce::String& getId() const noexcept { return id; }
    const juce::String& getComponentId() const noexcept { return componentId; }
    const ParameterRange& getRange() const noexcept { return range; }
    Processor* getTargetModule() const { return targetModule.get(); }
    ScriptModulationMatrix* getMatrix() const { return matrix.get(); }
    ScriptingApi::Content::ScriptComponent* getComponent() const;
    float getBaseValue() const noexcept { return baseValue.load(); }

    /** Repaints the component at once, off the audio thread. */
    void repaintComponent();

    /** Only sets a flag, which the display timer turns into a repaint. */
    void requestRepaint() noexcept { repaintPending.store(true); }

protected:
    juce::WeakReference<Processor> targetModule;
    int index = -1;
    juce::String id;
    juce::WeakReference<ScriptModulationMatrix> matrix;
    juce::String componentId;
    juce::var component;
    float lastDisplayValue = 0.0f;
    std::atomic<float> baseValue{0.0f};
    ParameterRange range;
    std::atomic<bool> repaintPending{false};

    /** Hands the popup record to the component. */
    void setPopupDataOnComponent();

    JUCE_DECLARE_WEAK_REFERENCEABLE(TargetDataBase)
};

/** One undoable matrix edit; holds the matrix weakly. */
class ScriptingObjects::ScriptModulationMatrix::MatrixUndoAction : public juce::UndoableAction
{
public:
    enum Type
    {
        ClearAll = 0,
        Connect,
        Disconnect,
        Intensity,
        Mode,
        ConnectionData
    };

    MatrixUndoAction(ScriptModulationMatrix& m, int type, const juce::var& oldValue, const juce::var& newValue,
                     const juce::String& source, const juce::String& target);

    bool perform() override;
    bool undo() override;

private:
    juce::WeakReference<ScriptModulationMatrix> matrix;
    int type;
    juce::var oldValue;
    juce::var newValue;
    juce::String sourceId;
    juce::String targetId;
};

} // namespace runa
