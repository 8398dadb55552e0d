#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/objects/UpdateDispatcher.h"
#include "core/util/ValueDisplayConverter.h"
#include "scripting/api/ScriptingApi.h"
#include "scripting/api/ValueTreeUpdateWatcher.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <unordered_map>

namespace runa
{

class Processor;

/** The interface of one script module: its components in creation order
    (the index is the module's attribute index), their property tree
    ("ContentProperties", one "Component" node per component, nested by
    parent) and the interface size.

    onInit adds components by type and name; a recompile keeps them and the
    next onInit finds them again by name and only moves them. After onInit
    the add functions create nothing. Deferred updates of the components go
    through the content's own update dispatcher, suspended until
    makeFrontInterface.
*/
class ScriptingApi::Content : public ConstScriptingObject, public ValueTreeUpdateWatcher::Listener
{
public:
    class ScriptComponent;
    class ScriptSlider;
    class ScriptButton;
    class ScriptComboBox;
    class ScriptPanel;
    class ScriptLabel;
    class ComplexDataScriptComponent;
    class ScriptTable;
    class ScriptSliderPack;
    class ScriptAudioWaveform;
    class ScriptImage;
    class ScriptedViewport;
    class ScriptWebView;
    class ScriptFloatingTile;
    class ScriptMultipageDialog;

    using Ptr = juce::ReferenceCountedObjectPtr<Content>;

    /** Whatever shows the content: told after a rebuild, asked for drags. */
    class RebuildListener
    {
    public:
        virtual ~RebuildListener();
        virtual void onContentRebuilt() = 0;
        virtual void onRebuildStateChanged(bool) {}

        /** Kinds: 0 start a drag, 2 refresh the drag image, 3 the component
            under the drag (written into data). */
        virtual bool onDragRequest(int kind, ScriptComponent* source, juce::var& data)
        {
            juce::ignoreUnused(kind, source, data);
            return false;
        }
        virtual void onRepaintRequest() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(RebuildListener)
    };

    /** Registered shader objects and the interface: screenshots and guides. */
    class ScreenshotListener
    {
    public:
        virtual ~ScreenshotListener();
        virtual void takeScreenshot(const juce::File&, juce::Rectangle<float>) {}
        virtual void prepareForScreenshot() {}
        virtual int waitUntilReady() { return 0; }
        virtual void onVisualGuidesChanged() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(ScreenshotListener)
    };

    /** One modal text-input request of the script; the interface shows it
        in a parent widget. */
    struct TextInputDataBase : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<TextInputDataBase>;

        /** Nothing once done. */
        virtual void show(juce::Component* parent) = 0;

        bool done = false;
        juce::String parentId;
        juce::var properties;
        std::unique_ptr<WeakCallbackHolder> callback;
        juce::Justification justification{juce::Justification::centred};
    };

    struct VisualGuide
    {
        juce::Rectangle<float> area;
        juce::Colour colour;
        int kind = 0; ///< 0 horizontal line, 1 vertical line, 2 rectangle
    };

    explicit Content(ProcessorWithScriptingContent* p);
    ~Content() override;

    juce::Identifier objectTypeId() const override { return "Content"; }
    bool wrappedObjectExists() const override { return true; }

    //==========================================================================
    int getNumComponents() const noexcept { return components.size(); }

    /** Null for -1 or an index out of range. */
    ScriptComponent* getComponent(int index) const;
    ScriptComponent* getComponentByIndex(int index) const { return getComponent(index); }
    ScriptComponent* getComponentWithName(const juce::Identifier& name) const;
    int getComponentIndex(const juce::Identifier& name) const;

    /** A name, or a component itself; anything else gives null. */
    ScriptComponent* getComponentFromVar(const juce::var& v) const;

    /** Adds a component of the type, or returns the one of that name (moved
        to x, y). Null after onInit or for another type of that name. */
    ScriptComponent* addComponent(const juce::Identifier& type, const juce::Identifier& name, int x, int y);

    /** The factory: does not add to the list; null for an unknown type. */
    ScriptComponent* createComponentFromValueTree(const juce::ValueTree& node);

    //==========================================================================
    // the property tree and control values

    juce::ValueTree getContentProperties() const noexcept { return contentProperties; }

    /** The node whose "id" equals the name, depth first, or an invalid tree. */
    juce::ValueTree getValueTreeForComponent(const juce::var& componentName) const;

    /** Replaces the property tree (module state) and, with rebuild set, builds
        the components from it again. An invalid tree changes nothing. */
    void installPropertyTree(const juce::ValueTree& newTree, bool rebuild = true);

    /** Keeps the values, rebuilds the list from the tree, restores them. */
    void recreateComponentsFromTree();

    void createComponentsFromValueTree(const juce::ValueTree& root);
    /** Makes the component of one node; false when the node names none or the making fails. */
    bool createComponentFromNode(const juce::ValueTree& node);

    /** Turns the numeric layout properties into 32-bit floats, 0 when not finite. */
    static void sanitiseNumberProperties(juce::ValueTree v);

    /** "Content" with one "Control" per component saved in presets. */
    juce::ValueTree exportAsValueTree() const;
    void restoreFromValueTree(const juce::ValueTree& v);

    /** Restores the values and runs each component's control path. */
    void restoreAllControlsFromPreset(const juce::ValueTree& v);

    /** "JSON..." texts parsed, label texts kept, everything else a number. */
    static juce::var convertStoredValue(const juce::var& stored, bool isLabel);

    /** The value of a stored "JSON..." text, given without its prefix: void
        for text that is no JSON or nests deeper than a script file may. */
    static juce::var parseStoredJSON(const juce::String& json);

    juce::StringArray getMacroControlNames() const;

    /** Writes the values into a "Preset" file; a relative name lives in the
        project's user-preset folder and may not leave it. */
    juce::Result storeAllControlsAsPreset(const juce::String& fileName);
    juce::Result restoreAllControlsFromPreset(const juce::String& fileName);

    void setPropertiesFromJSON(const juce::Identifier& componentName, const juce::var& json);

    //==========================================================================
    // the onInit window and compile cycle

    void beginInitialization();
    void endInitialization();
    bool isAllowedToCreateComponents() const noexcept { return allowComponentCreation; }
    bool isInitialised() const noexcept { return initialised; }

    /** Drops every script reference of the components before a recompile. */
    void releaseScriptReferences();

    /** Components a state gave values before the script created them are
        answered from here by name. */
    juce::Identifier getPropertyTreeId(int index) const;

    /** "Component" nodes at every depth. */
    int getNumPropertyEntries() const;

    /** Sizes the processor's attributes to the component count. */
    void refreshParameterSlots();
    void restoreSavedValue(const juce::Identifier& name);

    //==========================================================================
    // the interface

    void makeFrontInterface(int newWidth, int newHeight);
    void makeFullScreenInterface();
    void setWidth(int newWidth);
    void setHeight(int newHeight);
    int getContentWidth() const noexcept { return width; }
    int getContentHeight() const noexcept { return height; }
    juce::Colour getColour() const noexcept { return colour; }
    const juce::String& getName() const noexcept { return name; }
    bool usesHighResolutionForPanels() const noexcept { return useHighResolution; }
    const juce::var& getValuePopupData() const noexcept { return valuePopupData; }
    void setValuePopupData(const juce::var& v) { valuePopupData = v; }
    void setUseHighResolutionForPanels(bool shouldUse) noexcept { useHighResolution = shouldUse; }
    void setContentName(const juce::String& n) { name = n; }
    void setContentTooltipText(const juce::String& t) { tooltip = t; }

    /** ".*" takes all; otherwise names that contain a match of the pattern. */
    juce::var getAllComponents(const juce::String& pattern) const;

    UpdateDispatcher* getUpdateDispatcher() const noexcept { return updateDispatcher.get(); }

    /** Watches the property tree outside the onInit window; null inside it. */
    ValueTreeUpdateWatcher* getUpdateWatcher() const noexcept { return updateWatcher.get(); }

    /** Structural changes of the property tree need nothing of the content itself. */
    void valueTreeNeedsUpdate() override {}
    LambdaBroadcaster<int, int>& getInterfaceSizeBroadcaster() noexcept { return interfaceSizeBroadcaster; }
    LambdaBroadcaster<TextInputDataBase::Ptr>& getTextInputBroadcaster() noexcept { return textInputBroadcaster; }

    void addRebuildListener(RebuildListener* l);
    void removeRebuildListener(RebuildListener* l);
    void postRebuildMessage();
    void addScreenshotListener(ScreenshotListener* l);

    void addPanelPopup(ScriptPanel* panel, bool closeOthers);

    //==========================================================================
    // interaction services

    void showModalTextInput(const juce::var& properties, const juce::var& callback);
    void setKeyPressCallback(const juce::var& key, const juce::var& callback);
    const juce::Array<std::pair<juce::KeyPress, juce::var>>& getKeyPressCallbacks() const noexcept
    {
        return keyPressCallbacks;
    }
    void setSuspendTimerCallback(const juce::var& f);

    /** A key description text, or an object with "keyCode", "shift", "cmd"
        or "ctrl", "alt" and "character"; anything else gives an empty key. */
    static juce::KeyPress keyPressFromVar(const juce::var& v);

    /** Tells the script, then suspends or resumes every panel timer; a
        resumed panel repaints if it skipped a repaint while suspended. */
    void suspendPanelTimers(bool shouldBeSuspended);

    void callAfterDelay(int milliseconds, const juce::var& f, const juce::var& thisObject);
    bool refreshDragImage();
    juce::String getComponentUnderDrag();

    /** Offers a drag request to the rebuild listeners in order; true once
        one takes it. */
    bool sendDragRequest(int kind, ScriptComponent* source, juce::var& data);
    void createScreenshot(const juce::var& area, const juce::var& directory, const juce::String& fileName);
    void addVisualGuide(const juce::var& data, const juce::var& guideColour);
    const juce::Array<VisualGuide>& getVisualGuides() const noexcept { return visualGuides; }

    /** [x, y, w, h] of the primary display from the snapshot the message
        thread keeps; never waits for the message thread. */
    juce::var getScreenBounds(bool totalArea) const;

    /** Called on the message thread: refreshes the display snapshot. */
    static void updateDisplaySnapshot();

    /** Failures the content detects. Builds that show script errors see the
        last text; the plug-in discards it. */
    void reportScriptError(const juce::String& message) const;
    const juce::String& getLastReportedError() const noexcept { return lastReportedError; }

private:
    class AsyncRebuildMessageBroadcaster : public juce::AsyncUpdater
    {
    public:
        explicit AsyncRebuildMessageBroadcaster(Content& c) : content(c) {}
        void handleAsyncUpdate() override { content.postRebuildMessage(); }
        void notify();

    private:
        Content& content;
    };

    void sendInterfaceSize();
    juce::File getUserPresetFolder() const;

    LambdaBroadcaster<TextInputDataBase::Ptr> textInputBroadcaster;
    LambdaBroadcaster<int, int> interfaceSizeBroadcaster;
    juce::Array<VisualGuide> visualGuides;
    std::unique_ptr<WeakCallbackHolder> suspendTimerCallback;
    juce::Array<std::pair<juce::KeyPress, juce::var>> keyPressCallbacks;
    juce::Array<juce::WeakReference<ScreenshotListener>> screenshotListeners;
    bool rebuilding = false;
    std::unique_ptr<UpdateDispatcher> updateDispatcher;
    juce::ReferenceCountedArray<ScriptPanel> popupPanels;
    bool initialised = false;
    juce::Array<juce::WeakReference<RebuildListener>> rebuildListeners;
    juce::var valuePopupData;
    bool useHighResolution = false;
    juce::ValueTree contentProperties;
    std::unique_ptr<ValueTreeUpdateWatcher> updateWatcher;

    /** The first node of each name while a rebuild walks the tree. */
    const std::unordered_map<juce::String, juce::ValueTree>* nodeIndex = nullptr;
    bool allowComponentCreation = true;
    int width = 600;
    int height = 50;
    juce::ReferenceCountedArray<ScriptComponent> components;
    juce::Colour colour{0xff777777};
    juce::String name;
    juce::String tooltip;
    AsyncRebuildMessageBroadcaster asyncRebuildBroadcaster{*this};
    mutable juce::String lastReportedError;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Content)
    JUCE_DECLARE_NON_COPYABLE(Content)
};

/** Operations on single nodes of a "ContentProperties" tree. */
namespace contenttree
{

/** (0, 0) for the root, else the node's "x" and "y". */
juce::Point<int> getLocalPosition(const juce::ValueTree& node);

/** Adds the positions of the component nodes above the node; true when its
    parent is a component node. */
bool addParentOffsets(const juce::ValueTree& node, juce::Point<int>& point);

/** Stores a - b as the node's position. */
void setLocalPosition(juce::ValueTree node, juce::Point<int> a, juce::Point<int> b);

/** False when the node or a component node above it reads "visible" false. */
bool isVisibleInTree(const juce::ValueTree& node);

/** Moves the node to the end of the new parent; fails for a parent inside the node. */
juce::Result setParent(juce::ValueTree newParent, juce::ValueTree node);

void removeFromParent(juce::ValueTree node);

} // namespace contenttree

} // namespace runa
