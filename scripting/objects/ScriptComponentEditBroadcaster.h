#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "scripting/components/ScriptComponent.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace runa
{

class Processor;
class ScriptComponentEditBroadcaster;

/** The description of a node parameter that a connection target takes over. */
struct ParameterConnectionData
{
    juce::String processorId;
    juce::String parameterId;
    double value = 0.0;
    juce::String name;
    double min = 0.0;
    double max = 1.0;
    double skew = 1.0;
    juce::String modeName;
    juce::StringArray itemNames;
};

/** An editing view told of the selection and property changes of the
    processor it edits. It does not unregister itself: the broadcaster drops
    dead entries on its next message. */
class ScriptComponentEditListener
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    explicit ScriptComponentEditListener(Processor* p);
    virtual ~ScriptComponentEditListener();

    virtual void onSelectionChanged() = 0;
    virtual void onPropertyChanged(ScriptComponent* c, const juce::Identifier& id, const juce::var& newValue) = 0;
    virtual void onUndoRedo() {}

    void registerAtBroadcaster();
    void unregisterFromBroadcaster();
    ScriptComponentEditBroadcaster* getEditBroadcaster() const noexcept { return broadcaster; }
    Processor* getEditedProcessor() const;

private:
    juce::WeakReference<Processor> processor;
    ScriptComponentEditBroadcaster* broadcaster = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptComponentEditListener)
    JUCE_DECLARE_NON_COPYABLE(ScriptComponentEditListener)
};

/** The selection of script components that an interface editor works on,
    the undo history of their property changes, the edit listeners and the
    parameter-connection target. Message thread only; it takes no lock. */
class ScriptComponentEditBroadcaster
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;
    using ComponentList = juce::ReferenceCountedArray<ScriptComponent>;

    static constexpr int UndoManagerUnits = 30000;
    static constexpr int UndoManagerTransactions = 30;

    /** One property set on a list of components; never merged with others. */
    class PropertyChange : public juce::UndoableAction
    {
    public:
        PropertyChange(ScriptComponentEditBroadcaster* b, ScriptComponent* c, const juce::Identifier& id,
                       const juce::var& newValue, bool notify);
        PropertyChange(ScriptComponentEditBroadcaster* b, ComponentList& list, const juce::Identifier& id,
                       const juce::var& newValue, bool notify);

        bool perform() override;
        bool undo() override;

    private:
        juce::Array<ScriptComponent::Ptr> components;
        ScriptComponentEditBroadcaster* broadcaster;
        juce::Identifier id;
        juce::Array<juce::var> oldValues;
        juce::var newValue;
        bool notify;
    };

    /** A cursor over the non-empty entries of the selection. */
    class SelectionIterator
    {
    public:
        explicit SelectionIterator(ScriptComponentEditBroadcaster* b) : broadcaster(b) {}
        ScriptComponent* next();

    private:
        ScriptComponentEditBroadcaster* broadcaster;
        int index = 0;
    };

    /** A JSON editor to show at a component: the edited value, the editor's
        name and what an edit does. */
    struct JSONPopup
    {
        juce::Component* target = nullptr;
        juce::var value;
        juce::String name;
        std::function<void(const juce::var&)> callback;
        bool fireOnEveryChange = false;
    };

    /** Shows the editor; false when it could not. The script layer has no
        editor of its own: the interface layer installs the shower. */
    using JSONPopupShower = std::function<bool(const JSONPopup&)>;

    /** Returns the shower installed before. */
    static JSONPopupShower setJSONPopupShower(JSONPopupShower f);

    ScriptComponentEditBroadcaster();
    ~ScriptComponentEditBroadcaster();

    // selection
    void selectComponent(ScriptComponent* c, bool notify);
    void deselectComponent(ScriptComponent* c, bool notify);
    void deselectAll(bool notify);
    void selectOnly(ScriptComponent* c, bool notify);
    void replaceSelection(ComponentList& list, bool notify);
    void selectWithModifiers(ScriptComponent* c, juce::ModifierKeys mods, bool notify);
    void selectAndSortByContentOrder(ScriptComponent* c);

    bool isInSelection(ScriptComponent* c) const;
    bool isFirstSelected(ScriptComponent* c) const;
    ComponentList copySelection() const { return selection; }
    int countSelected() const noexcept { return selection.size(); }
    int getNumSelected() const noexcept { return selection.size(); }
    ScriptComponent* firstSelected() const { return selection.getFirst().get(); }
    bool isEditing(Processor* p) const;

    static bool isCoordinateProperty(const juce::Identifier& id);

    // property changes
    void changeProperty(ScriptComponent* c, const juce::Identifier& id, const juce::var& newValue, bool notify);
    void changePropertyOfSelection(const juce::Identifier& id, const juce::var& newValue, bool notify);
    void offsetProperty(ScriptComponent* c, const juce::Identifier& id, const juce::var& delta, bool notify);
    void offsetPropertyOfSelection(const juce::Identifier& id, const juce::var& delta, bool notify);
    void changePropertyWithoutUndo(ScriptComponent* c, const juce::Identifier& id, const juce::var& value, bool notify);

    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    /** Undoes or redoes under the suspended tree watcher of the edited
        script processor's content; nothing without one. */
    void undoOrRedo(bool shouldUndo);

    /** An editor of the selection's component trees as an array of objects;
        each edit replaces the trees of the components it has an element for. */
    void editSelectionAsJSON(juce::Component* t);

    /** An editor of the first selected panel's data object or viewport's
        table rows, applied on commit; false for other components. */
    bool editFirstSelectedData(juce::Component* t);

    /** What an edit of editSelectionAsJSON does; a value that is no array changes nothing. */
    void replaceSelectionTrees(const juce::var& newValue);

    static juce::String describePropertyChange(ScriptComponent* c, const juce::Identifier& id,
                                               const juce::var& newValue);

    // listeners
    void addEditListener(ScriptComponentEditListener* l);
    void removeEditListener(ScriptComponentEditListener* l);
    void notifySelectionListeners();
    void notifyPropertyListeners(ScriptComponent* c, const juce::Identifier& id, const juce::var& value);

    // parameter connection
    void setConnectionMode(bool on);
    bool isConnectionModeOn() const noexcept { return connectionMode; }
    void setConnectionTarget(ScriptComponent* c);
    ScriptComponent* getConnectionTarget() const { return connectionTarget.get(); }
    LambdaBroadcaster<ScriptComponent*>& getConnectionTargetBroadcaster() noexcept { return targetBroadcaster; }
    void connectTargetToParameter(const ParameterConnectionData& d);

private:
    static juce::var currentValue(ScriptComponent* c, const juce::Identifier& id);
    void sendSelectionMessage(bool notify);

    /** Drops gone listeners and calls f for each one editing the edited processor. */
    void callListenersOfEditedProcessor(const std::function<void(ScriptComponentEditListener&)>& f);

    bool connectionMode = false;
    juce::WeakReference<ScriptComponent> connectionTarget;
    LambdaBroadcaster<ScriptComponent*> targetBroadcaster;
    juce::WeakReference<Processor> editedProcessor;
    juce::UndoManager undoManager;
    juce::Array<juce::WeakReference<ScriptComponentEditListener>> listeners;
    ComponentList selection;

    JUCE_DECLARE_NON_COPYABLE(ScriptComponentEditBroadcaster)
};

} // namespace runa
