#pragma once

#include "scripting/objects/DebugableObjectBase.h"
#include "ui/frontend/MacroControlledObject.h"
#include "ui/frontend/TouchAndHoldComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace runa
{

class FloatingTile;

/** The component of script panels and images: reports mouse, hover, drag and
    file-drop activity as small objects to its listeners, as far as its
    callback levels ask. It can also show a popup menu of given items, open a
    floating-tile layout as a popup, be dragged inside an area, and treats a
    long press on touch devices as a right click.

    Every message updates the kept object of its action (so properties a
    level does not set keep their last values); each listener gets a copy of
    it, which later messages leave alone. */
class MouseCallbackComponent : public juce::Component,
                               public MacroControlledObject,
                               public TouchAndHoldComponent,
                               public juce::FileDragAndDropTarget
{
public:
    enum class CallbackLevel
    {
        NoCallbacks = 0,
        PopupMenuOnly,
        ClicksOnly,
        ClicksAndEnter,
        Drag,
        AllCallbacks,
        numCallbackLevels
    };

    enum class FileCallbackLevel
    {
        NoCallbacks = 0,
        DropOnly,
        DropHover,
        AllCallbacks,
        numFileCallbackLevels
    };

    enum class Action
    {
        Moved = 0,
        Dragged,
        Clicked,
        DoubleClicked,
        MouseUp,
        Entered,
        FileMove,
        FileEnter,
        FileExit,
        FileDrop,
        Nothing,
        numActions = Nothing
    };

    enum class EnterState
    {
        Nothing = 0,
        Entered,
        Exited
    };

    class Listener
    {
    public:
        virtual ~Listener();

        virtual void mouseCallback(const juce::var& eventObject) = 0;
        virtual void fileDropCallback(const juce::var& eventObject) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Keeps a dragged component inside an area (when it has a size) and
        tells its listeners the corrected bounds. */
    class RectangleConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener();
            virtual void boundsChanged(const juce::Rectangle<int>& newBounds) = 0;

        private:
            JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
        };

        void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                         bool isStretchingBottom, bool isStretchingRight) override;

        void setDraggingArea(juce::Rectangle<int> area) noexcept { draggingArea = area; }

        /** Appends without a duplicate check. */
        void addListener(Listener* l);

        /** Removes every occurrence. */
        void removeListener(Listener* l);

    private:
        juce::Rectangle<int> draggingArea;
        juce::Array<juce::WeakReference<Listener>> listeners;
    };

    MouseCallbackComponent();
    ~MouseCallbackComponent() override;

    /** The display names of the levels ("No Callbacks" ...). */
    static juce::StringArray getCallbackLevels(bool forFiles);

    /** "NoCallbacks" ... "AllCallbacks"; empty outside the levels. */
    static juce::Identifier getCallbackLevelAsIdentifier(int level);

    /** "Moved" ... "Nothing"; empty outside the actions. */
    static juce::Identifier getActionAsIdentifier(int action);

    /** The 20 properties an event object can carry, in their fixed order. */
    static const juce::Array<juce::Identifier>& getCallbackPropertyNames();

    /** What the debugger and autocomplete show of the event object: one row
        per property, in the order of getCallbackPropertyNames(); not shown in
        the watch table. */
    class EventDebugObject : public DebugableObjectBase
    {
    public:
        juce::Identifier objectTypeId() const override { return "event"; }
        juce::Identifier instanceId() const override { return "event"; }
        int debugKind() const override { return 2; }
        bool debugWatchable() const override { return false; }
        int debugChildCount() const override;
        std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;
        std::shared_ptr<DebugInformationBase> memberInfo(const juce::String& memberName) const override;
    };

    /** Sets the properties of a script's event object that the callback level
        gives a mouse event on the component (the object of an action keeps
        what a level does not set): from "ClicksOnly" the click, button, place
        and key properties, from "ClicksAndEnter" "hover", from "Drag" the drag
        properties. */
    static void fillMouseCallbackObject(juce::DynamicObject& obj, const juce::Component& c, const juce::MouseEvent& e,
                                        int callbackLevel, Action action, EnterState state);

    /** By display name; an unknown name selects level 0. */
    void setCallbackLevel(const juce::String& displayName);
    int getCallbackLevel() const noexcept { return callbackLevel; }

    /** By display name, with the wildcard patterns (split at ";" and ",")
        the file's full path must match. Either text empty: level 0 and no
        patterns. An unknown name lets no file message through. */
    void setFileCallbackLevel(const juce::String& displayName, const juce::String& wildcards);
    int getFileCallbackLevel() const noexcept { return fileCallbackLevel; }
    const juce::StringArray& getFileExtensions() const noexcept { return fileExtensions; }

    void addMouseCallbackListener(Listener* l);
    void removeMouseCallbackListener(Listener* l);
    void removeAllMouseCallbackListeners();

    void setPopupMenuItems(const juce::StringArray& items) { popupMenuItems = items; }
    void setActivePopupItem(int zeroBasedIndex) noexcept { activePopupItem = zeroBasedIndex; }
    void setPopupOnRightClick(bool shouldOpenOnRightClick) noexcept { popupOnRightClick = shouldOpenOnRightClick; }
    void setAlignPopupToComponent(bool shouldAlign) noexcept { alignPopupToComponent = shouldAlign; }
    void setDraggable(bool shouldBeDraggable) noexcept { draggable = shouldBeDraggable; }
    void setIgnoreRightClicks(bool shouldIgnore) noexcept { ignoreRightClicks = shouldIgnore; }

    /** A floating-tile layout that a press opens as a popup: placed at the
        area's position, sized to its size. */
    void setPopupData(const juce::var& layout, juce::Rectangle<int> area);

    /** The popup opened by the last press, while it is shown. */
    juce::Component* getCurrentPopup() const noexcept { return currentPopup.getComponent(); }

    void setControlRange(juce::NormalisableRange<double> range) { controlRange = range; }

    /** Stores the area and appends the listener. */
    void setDraggingArea(juce::Rectangle<int> area, RectangleConstrainer::Listener* l);
    void addConstrainerListener(RectangleConstrainer::Listener* l) { constrainer.addListener(l); }
    void removeConstrainerListener(RectangleConstrainer::Listener* l) { constrainer.removeListener(l); }
    RectangleConstrainer& getConstrainer() noexcept { return constrainer; }

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    /** Repaints. */
    void refreshFromProcessor(juce::NotificationType n) override;
    juce::NormalisableRange<double> getControlRange() const override { return controlRange; }

    /** An inactive converter. */
    ValueDisplayConverter getValueConverter() const override;

    /** The long press: a right click at the position. */
    void touchAndHold(juce::Point<int> downPosition) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

private:
    /** False when a listener deleted the component. */
    bool sendMessage(const juce::MouseEvent& e, Action action, EnterState state);
    void sendFileMessage(Action action, const juce::String& file, juce::Point<int> position);
    void showPopupMenu(const juce::MouseEvent& e);
    void togglePopup();

    /** False when a listener deleted the component. */
    template <typename F>
    bool callListeners(F&& f);

    std::array<juce::var, static_cast<size_t>(Action::numActions)> eventObjects;

    int fileCallbackLevel = 0;
    juce::StringArray fileExtensions;

    juce::var popupData;
    juce::Rectangle<int> popupArea;
    juce::Component::SafePointer<juce::Component> currentPopup;

    bool touchAndHoldFired = false;
    juce::NormalisableRange<double> controlRange{0.0, 1.0};
    bool ignoreRightClicks = false;
    const juce::StringArray callbackLevelNames;
    int callbackLevel = 0;

    juce::StringArray popupMenuItems;
    bool popupOnRightClick = true;
    bool alignPopupToComponent = false;
    bool draggable = false;
    int activePopupItem = 0;

    RectangleConstrainer constrainer;
    juce::ComponentDragger dragger;
    std::unique_ptr<juce::LookAndFeel> menuLookAndFeel;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE(MouseCallbackComponent)
};

} // namespace runa
