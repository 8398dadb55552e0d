#pragma once

#include "core/dispatch/Listener.h"
#include "core/objects/UpdateDispatcher.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "core/util/IdentifierCache.h"
#include "scripting/api/Content.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace runa
{

class ScriptContentComponent;
class ScriptCreatedComponentWrapper;

/** One interface component. Its properties live in its node of the
    content's property tree; only values that differ from the type default
    are stored there (the four position properties stay once written).
    Reading falls back to the type default, then to undefined.

    The 27 base properties have fixed indexes; each type appends its own.
    The value is guarded by a spin lock, so a reader on another thread never
    sees a half-replaced object. Change messages and `changed` calls made
    off the script thread are delivered once per pending period through the
    content's update dispatcher.
*/
class ScriptingApi::Content::ScriptComponent : public ConstScriptingObject,
                                               public AssignableObject,
                                               public SafeChangeBroadcaster,
                                               public UpdateDispatcher::Listener,
                                               public dispatch::ListenerOwner
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptComponent>;
    using WeakPtr = juce::WeakReference<ScriptComponent>;

    enum Properties
    {
        text = 0,
        visible,
        enabled,
        locked,
        x,
        y,
        width,
        height,
        min,
        max,
        defaultValue,
        tooltip,
        bgColour,
        itemColour,
        itemColour2,
        textColour,
        macroControl,
        saveInPreset,
        isPluginParameter,
        pluginParameterName,
        isMetaParameter,
        linkedTo,
        automationID,
        useUndoManager,
        parentComponent,
        processorId,
        parameterId,
        numProperties
    };

    /** Told of the z-order level and of focus requests (the widgets). */
    class ZLevelListener
    {
    public:
        virtual ~ZLevelListener();
        virtual void zOrderLevelChanged(int newLevel) = 0;
        virtual void focusReleaseRequested() {}
        virtual void focusGrabRequested() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(ZLevelListener)
    };

    /** Told of child panels added or removed while the interface runs. */
    class SubComponentListener
    {
    public:
        virtual ~SubComponentListener();
        virtual void childComponentAdded(ScriptComponent* newComponent) = 0;
        virtual void childComponentRemoved(ScriptComponent* componentToBeRemoved) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(SubComponentListener)
    };

    /** A mouse listener registration: the widget calls the listener with
        the component and an event object for the events of its level. */
    struct MouseListenerEntry
    {
        juce::WeakReference<WeakCallbackHolder::CallableObject> listener;
        int callbackLevel = 0; ///< 0 "NoCallbacks" .. 5 "AllCallbacks"
        std::function<bool(int)> tickedFunction;
        std::function<bool(int)> enabledFunction;
        std::function<juce::var(int)> textFunction;
        std::function<juce::StringArray()> itemsFunction;
        int popupModifiers = 0;
        int delay = 0;
        int id = 0; ///< given by addMouseListenerEntry
    };

    ScriptComponent(ProcessorWithScriptingContent* p, Content* parentContent, const juce::Identifier& name,
                    int numConstants = 0);
    ~ScriptComponent() override;

    juce::Identifier objectTypeId() const override { return getObjectName(); }
    bool wrappedObjectExists() const override { return true; }

    /** The debugger shows the component's name and its value as text, and
        its type name as the data type (the completion finds its methods by it). */
    juce::String debugNameText() const override { return name.toString(); }
    juce::String debugDataTypeText() const override { return getObjectName().toString(); }
    juce::String debugValueText() const override { return getValue().toString(); }

    /** The type name: "ScriptSlider", "ScriptButton" and so on. */
    virtual juce::Identifier getObjectName() const = 0;

    //==========================================================================
    // properties

    const juce::Identifier& getName() const noexcept { return name; }
    Content* getParentContent() const noexcept { return parent; }
    juce::ValueTree getPropertyValueTree() const noexcept { return propertyTree; }

    juce::Identifier getIdFor(int index) const;
    int getNumIds() const noexcept { return propertyIds.size(); }
    int getIndexOf(const juce::Identifier& id) const { return propertyIds.indexOf(id); }
    bool hasPropertyId(const juce::Identifier& id) const { return propertyIds.contains(id); }
    bool isPropertyDeactivated(const juce::Identifier& id) const { return deactivatedProperties.contains(id); }
    static bool isPositionProperty(const juce::Identifier& id);

    /** Stored value, else type default, else void. */
    juce::var getPropertyValue(const juce::Identifier& id) const;
    juce::var getPropertyValueAt(int index) const { return getPropertyValue(getIdFor(index)); }
    juce::var getScriptObjectProperty(const juce::Identifier& id) const { return getPropertyValue(id); }

    /** The raw store: a value equal to the type default is removed (except
        for positions) while the remove-defaults switch is on. */
    void setPropertyValueAt(int index, const juce::var& newValue, bool notify);

    void setDefaultValue(int index, const juce::var& v);
    juce::var getDefaultValue(const juce::Identifier& id) const;

    /** The checked setter: runs the property's side effect, then stores. */
    virtual void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify);
    void setPropertyAt(int index, const juce::var& newValue) { setPropertyChecked(getIdFor(index), newValue, true); }

    /** Passes the current value once more through the checked setter. */
    void initPropertyFromTreeOrDefault(int index, bool onlyMark = false);

    virtual juce::StringArray getPropertyOptions(const juce::Identifier& id) const;

    /** The script's `set`: silent while onInit runs; unknown ids are ignored. */
    void setPropertyFromScript(const juce::String& propertyName, const juce::var& newValue);
    juce::var getPropertyFromScript(const juce::String& propertyName) const;
    juce::var getAllPropertyIds() const;

    /** Applies the priority ids first, then every id in index order. */
    void setPropertiesFromJSON(const juce::var& json);
    juce::var getNonDefaultProperties() const;
    juce::String getNonDefaultPropertiesAsJSON() const;

    /** (index, value) pairs a link takes over; a void value is copied from
        the link target. */
    virtual juce::Array<std::pair<int, juce::var>> getLinkedPropertyPairs() const;
    void applyLinkState();

    juce::Rectangle<int> getPosition() const;
    bool hasParentComponent() const;
    ScriptComponent* getParentScriptComponent() const;
    juce::var getParentComponentId() const;
    virtual bool isShowing(bool checkParents = true) const;
    juce::Array<ScriptComponent*> getChildComponents() const;

    int getGlobalPositionX() const;
    int getGlobalPositionY() const;
    juce::var getLocalBounds(float reduceAmount) const;

    void setColour(int colourId, int colourAs32bitHex);
    void setPosition(int newX, int newY, int newWidth, int newHeight);

    /** The editor's locate request: a script assignment of this property
        throws "Here...". */
    void setSearchedProperty(const juce::Identifier& id) { searchedProperty = id; }
    void checkLocateRequest(const juce::Identifier& id) const;

    struct ScopedLocateCheckSuspender
    {
        explicit ScopedLocateCheckSuspender(ScriptComponent& c) : component(c), previous(c.trackingEnabled)
        {
            c.trackingEnabled = false;
        }
        ~ScopedLocateCheckSuspender() { component.trackingEnabled = previous; }
        ScriptComponent& component;
        const bool previous;
    };

    // key assignment (component["visible"] = false): raw and silent
    int resolveIndex(const juce::var& key) const override;
    void assignByIndex(int index, const juce::var& newValue) override;
    juce::var readByIndex(int index) const override;

    //==========================================================================
    // value, callbacks and notifications

    virtual juce::var getValue() const;
    virtual void setValue(const juce::var& newValue);
    virtual void setValueNormalized(double normalizedValue) { setValue(normalizedValue); }
    virtual double getValueNormalized() const { return static_cast<double>(getValue()); }
    virtual void resetValueToDefault() { setValue(0); }

    /** Runs the control path: at once on the script thread, else once per
        pending period through the content's update dispatcher. Does nothing
        before onInit has ended. */
    virtual void changed();

    void setValueWithUndo(const juce::var& newValue);

    /** Counts the restores of the value from a preset or a plug-in state: a
        control callback queued before a restore is superseded by it. */
    void noteValueRestored() noexcept { valueRestores.fetch_add(1); }
    std::uint32_t getNumValueRestores() const noexcept { return valueRestores.load(); }

    /** Takes an inline function of two parameters; undefined clears it;
        anything else keeps the previous callback. */
    void setControlCallback(const juce::var& f);
    const juce::var& getCustomControlCallback() const noexcept { return customControlCallback; }

    virtual juce::ValueTree exportAsValueTree() const;
    virtual void restoreFromValueTree(const juce::ValueTree& v);

    virtual void sendRepaintMessage();

    /** Redraws what the component's script draws: a panel repaints, other types do nothing. */
    virtual void repaintScriptDrawing() {}

    /** The record of a modulation matrix target bound to this component
        (a MacroControlledObject::ModulationPopupData); replaces an earlier one. */
    void setModulationPopupData(juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> data)
    {
        modulationPopupData = std::move(data);
    }
    juce::ReferenceCountedObject* getModulationPopupData() const noexcept { return modulationPopupData.get(); }

    /** Hands the value to the modulation record's value function; false
        when there is no record or it has no value function. */
    bool sendValueToModulationData(double v) const;

    void fadeComponent(bool shouldBeVisible, int milliseconds);

    /** (visible, milliseconds) of each fade; (true) of each repaint message. */
    LambdaBroadcaster<bool, int>& getFadeBroadcaster() noexcept { return fadeBroadcaster; }
    LambdaBroadcaster<bool>& getRepaintBroadcaster() noexcept { return repaintBroadcaster; }

    /** The widget of this component on a content component; the base
        shows a plain placeholder. */
    virtual ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index);

    /** Returns the entry's id, which removes it again. */
    int addMouseListenerEntry(const MouseListenerEntry& e);
    void removeMouseListenerEntry(int entryId);
    bool hasMouseListenerEntry(int entryId) const;
    juce::Array<MouseListenerEntry> getMouseListeners() const;

    int getRepaintRequests() const noexcept { return repaintRequests.load(); }

    bool setZLevel(const juce::String& levelName);
    void addZLevelListener(ZLevelListener* l);
    void removeZLevelListener(ZLevelListener* l);

    void addSubComponentListener(SubComponentListener* l);
    void removeSubComponentListener(SubComponentListener* l);

    /** Synchronous delivery runs on the calling thread; otherwise the
        listeners hear of it on the message thread. */
    void sendSubComponentChangeMessage(ScriptComponent* sub, bool wasAdded, juce::NotificationType n);
    void loseFocus();
    void grabFocus();

    void setKeyPressCallback(const juce::var& f);
    void setConsumedKeyPresses(const juce::var& keys);
    bool hasKeyPressCallback() const { return keyCallback != nullptr && static_cast<bool>(*keyCallback); }

    /** The key is handed to the callback as `keyCode`, modifiers and text. */
    bool handleKeyPress(const juce::KeyPress& k);
    void handleFocusChange(bool hasFocus);

    /** A script look-and-feel reaches this component and all below it; any
        other value clears this component's own. */
    void setLocalLookAndFeel(const juce::var& laf);
    const juce::var& getLocalLookAndFeel() const noexcept { return localLookAndFeel; }

    /** The look for a widget of this component: a style-sheet look when the
        script look-and-feel holds a sheet, else one drawing through its
        functions, null without one. */
    std::unique_ptr<juce::LookAndFeel> createLocalLookAndFeel(ScriptContentComponent* contentComponent,
                                                              juce::Component* widget);

    void setStyleSheetClass(const juce::String& classes);
    void setStyleSheetProperty(const juce::String& variableName, const juce::var& value, const juce::String& type);
    void setStyleSheetPseudoState(const juce::String& state);
    int getStyleSheetPseudoState() const noexcept { return pseudoState; }
    juce::ValueTree getStyleSheetProperties() const noexcept { return styleSheetProperties; }

    /** A dot and the component's type in lower case. */
    juce::String getTypeSelector() const;

    /** Cancels a pending deferred control callback and drops the local look and feel. */
    virtual void resetForRecompile();

    virtual bool acceptsClicks() const { return static_cast<bool>(getPropertyValue(getIdFor(enabled))); }

    /** Types that can be host parameters: knobs, buttons, combo boxes and panels. */
    virtual bool isAutomatable() const { return false; }
    bool canBeAutomated() const { return isAutomatable(); }

    virtual ValueToTextConverter getValueToTextConverter() const { return {}; }

    /** The panel stops its timer. */
    virtual void stopPendingCalls() {}

    /** Delivery of the deferred change message. */
    void handleAsyncUpdate() override;

    //==========================================================================
    // connections

    int getMacroIndex() const noexcept { return macroIndex; }
    void addToMacroControl(int index) noexcept { macroIndex = index; }
    bool isMacroGuarded() const noexcept { return macroGuard; }
    void setMacroGuard(bool shouldGuard) noexcept { macroGuard = shouldGuard; }

    Processor* getConnectedProcessor() const;
    int getConnectedParameterIndex() const noexcept { return connectedParameterIndex; }
    bool isConnectedToProcessor() const { return getConnectedProcessor() != nullptr && connectedParameterIndex != -1; }
    void updateValueFromProcessorConnection();

    bool isConnectedToGlobalCable() const;
    void sendValueToGlobalCable(const juce::var& v);
    juce::String getGlobalCableTargetId() const;

    void updateValueFromCustomAutomation(int slotIndex, float newValue);

    /** Whether `automationID` names a slot this component follows. */
    bool isConnectedToCustomAutomation() const noexcept { return automationConnection != nullptr; }

    ScriptComponent* getLinkedComponent() const { return linkTarget.get(); }

protected:
    /** Adds `isPluginParameter`; types change the list in their override. */
    virtual void applyTypeDeactivations();

    void addPropertyId(const juce::Identifier& id) { propertyIds.add(id); }
    void addPropertyId(const char* id) { propertyIds.add(IdentifierCache::get(id)); }
    void addPriorityProperty(const juce::Identifier& id) { priorityProperties.addIfNotAlreadyThere(id); }
    void deactivate(const juce::Identifier& id) { deactivatedProperties.addIfNotAlreadyThere(id); }
    void activate(const juce::Identifier& id) { deactivatedProperties.removeAllInstancesOf(id); }
    void clearDeactivations() { deactivatedProperties.clearQuick(); }
    void setValueUnchecked(const juce::var& newValue);

    /** The type constructors suspend default removal around their set-up. */
    bool removeDefaults = true;

private:
    /** Delivers `changed` calls made off the script thread. */
    class AsyncControlCallbackSender : public UpdateDispatcher::Listener
    {
    public:
        AsyncControlCallbackSender(ScriptComponent& c, UpdateDispatcher* d) : Listener(d), component(c) {}
        void handleAsyncUpdate() override { deliver(); }
        void deliver();
        void cancel()
        {
            cancelPendingUpdate();
            pendingCall.store(false);
        }

        std::atomic<bool> pendingCall{false};

    private:
        ScriptComponent& component;
    };

    class GlobalCableConnection;
    class AutomationConnection;

    void setProcessorConnection(const juce::String& processorIdText);
    void connectToCustomAutomation(const juce::String& slotId);
    void setParameterConnection(const juce::String& parameterIdText);
    void removeFromLinkTarget();
    void setParentComponentTree(const juce::String& parentId);
    void repaintPanelsBelow();

    Content* parent;
    const juce::Identifier name;
    juce::ValueTree propertyTree;

    juce::Array<juce::Identifier> propertyIds;
    juce::NamedValueSet defaultValues;
    juce::Array<juce::Identifier> deactivatedProperties;
    juce::Array<juce::Identifier> priorityProperties;

    juce::Identifier searchedProperty;
    bool trackingEnabled = true;

    juce::var value{0.0};
    mutable ReadWriteSpinLock valueLock;

    AsyncControlCallbackSender callbackSender;
    juce::var customControlCallback;

    std::atomic<int> repaintRequests{0};
    std::atomic<std::uint32_t> valueRestores{0};
    std::pair<bool, int> lastFade{false, 0};
    LambdaBroadcaster<bool, int> fadeBroadcaster;
    LambdaBroadcaster<bool> repaintBroadcaster;
    juce::Array<MouseListenerEntry> mouseListeners;
    int lastMouseListenerId = 0;
    mutable juce::SpinLock mouseListenerLock;

    int zLevel = 1;
    juce::Array<juce::WeakReference<ZLevelListener>> zLevelListeners;

    class SubComponentNotifier : public juce::AsyncUpdater
    {
    public:
        explicit SubComponentNotifier(ScriptComponent& p) : parent(p) {}
        ~SubComponentNotifier() override { cancelPendingUpdate(); }
        void add(ScriptComponent* sub, bool wasAdded);
        void handleAsyncUpdate() override;

    private:
        juce::SpinLock lock;
        // strong: the script thread may drop a child before it is delivered
        std::vector<std::pair<juce::ReferenceCountedObjectPtr<ScriptComponent>, bool>> pending;
        ScriptComponent& parent;
    };

    juce::Array<juce::WeakReference<SubComponentListener>> subComponentListeners;
    SubComponentNotifier subComponentNotifier{*this};

    std::unique_ptr<WeakCallbackHolder> keyCallback;
    bool consumedKeysSet = false;
    int keyCatchMode = 1;
    juce::Array<juce::KeyPress> consumedKeys;

    juce::var localLookAndFeel;
    juce::ValueTree styleSheetProperties;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> modulationPopupData;
    int pseudoState = 0;

    WeakPtr linkTarget;
    juce::Array<WeakPtr> linkedComponents;
    int macroIndex = -1;
    bool macroGuard = false;
    juce::WeakReference<Processor> connectedProcessor;
    int connectedParameterIndex = -1;
    std::unique_ptr<GlobalCableConnection> cableConnection;
    std::unique_ptr<AutomationConnection> automationConnection;
    std::atomic<bool> waitingForAutomationModel{false};

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptComponent)
    JUCE_DECLARE_NON_COPYABLE(ScriptComponent)
};

} // namespace runa
