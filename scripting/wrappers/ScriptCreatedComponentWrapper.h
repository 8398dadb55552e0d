#pragma once

#include "core/objects/AsyncValueTreePropertyListener.h"
#include "core/objects/ControlledObject.h"
#include "scripting/components/ScriptComponent.h"
#include "ui/frontend/ObjectWithDefaultProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace runa
{

class ScriptContentComponent;

/** The key object of key-press callbacks: "isFocusChange", "character",
    "specialKey", "isWhitespace", "isLetter", "isDigit", "keyCode",
    "description", "shift", "cmd", "alt". */
juce::var makeKeyPressObject(const juce::KeyPress& key);

/** The live widget of one script component on a content component: applies
    the component's properties to the widget (each change once per pending
    period, on the message thread), follows its z-level, focus, fade and
    repaint requests, routes its mouse listeners and shows the value popup.

    Derived wrappers construct the base, create the widget, hand it over
    with setWidget() and call applyAllProperties(). */
class ScriptCreatedComponentWrapper : public AsyncValueTreePropertyListener,
                                      public ScriptingApi::Content::ScriptComponent::ZLevelListener,
                                      public juce::KeyListener,
                                      public juce::FocusChangeListener
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    /** The value popup: the wrapper's text, refreshed every 30 ms. */
    class ValuePopup : public juce::Component, public juce::Timer
    {
    public:
        /** The popup style of one content component. */
        class Properties : public ObjectWithDefaultProperties,
                           public ControlledObject,
                           public juce::ReferenceCountedObject
        {
        public:
            using Ptr = juce::ReferenceCountedObjectPtr<Properties>;

            enum Id
            {
                fontName,
                fontSize,
                borderSize,
                borderRadius,
                margin,
                bgColour,
                itemColour,
                itemColour2,
                textColour,
                numIds
            };

            Properties(MainController* mc, const juce::var& data);

            /** Reads the values, then resolves the font again. */
            void fromDynamicObject(const juce::var& object) override;

            /** borderRadius, borderSize, margin. */
            std::array<float, 3> getBorderValues() const;
            juce::Colour getColour(Id id) const;
            float getFloat(Id id) const { return static_cast<float>(static_cast<double>(values[id].getValue())); }

            juce::Font font;
            juce::Array<juce::Value> values;
        };

        explicit ValuePopup(ScriptCreatedComponentWrapper& parent);
        ~ValuePopup() override;

        void updateText();
        void timerCallback() override { updateText(); }
        void paint(juce::Graphics& g) override;

        const juce::String& getCurrentText() const noexcept { return currentText; }

    private:
        ScriptCreatedComponentWrapper& parent;
        juce::String currentText;
        std::unique_ptr<juce::DropShadower> shadower;
    };

    /** Routes the widget's mouse events to one mouse listener of the
        component by its callback level. */
    class AdditionalMouseCallback : public juce::MouseListener
    {
    public:
        AdditionalMouseCallback(juce::Component* widget, ScriptComponent* sc,
                                const ScriptComponent::MouseListenerEntry& entry);
        ~AdditionalMouseCallback() override;

        void mouseMove(const juce::MouseEvent& e) override;
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;

        /** Now, or after the entry's delay while this callback still lives. */
        void sendMessage(const juce::MouseEvent& e, int action, int enterState, int menuIndex = -1);
        /** Calls the listener with the component and, but for the context menu's
            level, the event object of the action: filled as a panel fills its
            own, then with the properties of the first
            ComponentWithAdditionalMouseProperties among the event's component
            and its parents. */
        void callListener(const juce::MouseEvent& e, int action, int enterState, int menuIndex);

        /** Shows the context menu at the component (the widget when it is null). */
        void showPopupMenu(const juce::MouseEvent& e, juce::Component* at);

        /** False once the listener or the component's entry is gone. */
        bool entryIsLive() const;

        /** The context-menu texts with their marks, and the ticked item numbers. */
        juce::StringArray getMenuTexts(juce::Array<int>& tickedItems) const;

        /** The menu the texts describe: "**" headers, "__" separators, "~~"
            disabled items, "Sub::Item" submenus; item ids from 1. */
        static juce::PopupMenu buildMenu(const juce::StringArray& texts, const juce::Array<int>& tickedItems);

    private:
        /** callListener for an event on the source, which is null once it is gone. */
        void deliver(const juce::MouseEvent& e, juce::Component* source, int action, int enterState, int menuIndex);

        juce::Component::SafePointer<juce::Component> widget;
        ScriptComponent::WeakPtr scriptComponent;
        ScriptComponent::MouseListenerEntry entry;
        std::array<juce::var, 10> eventObjects;

        JUCE_DECLARE_WEAK_REFERENCEABLE(AdditionalMouseCallback)
    };

    ScriptCreatedComponentWrapper(ScriptContentComponent* content, int index);
    ScriptCreatedComponentWrapper(ScriptContentComponent* content, ScriptComponent* sc);
    ~ScriptCreatedComponentWrapper() override;

    juce::Component* getComponent() const noexcept { return component.get(); }
    ScriptComponent* getScriptComponent() const noexcept { return scriptComponent.get(); }
    ScriptContentComponent* getContentComponent() const noexcept { return contentComponent; }
    int getIndex() const noexcept { return index; }

    ScriptingApi::Content* getContent() const;
    ProcessorWithScriptingContent* getProcessor() const;

    //==========================================================================
    /** Applies one changed property; derived versions call this first. */
    virtual void refreshWidget(int propertyIndex, const juce::var& newValue);
    virtual void refreshWidget() = 0;
    virtual void refreshWidgetValue(const juce::var& newValue) { juce::ignoreUnused(newValue); }
    virtual juce::Point<int> getValuePopupPosition(juce::Rectangle<int> widgetArea) const
    {
        juce::ignoreUnused(widgetArea);
        return {};
    }
    virtual juce::String getTextForValuePopup() { return {}; }
    virtual void updateComplexDataConnection() {}

    /** false while the widget must stay disabled whatever "enabled" says. */
    virtual bool canBeEnabled() const { return true; }

    /** Everything the component holds, into a new widget: id, mouse
        listeners, key handling, each property but "parentComponent" in
        index order, allPropertiesRefreshed(), then the component's own look
        and feel. */
    void applyAllProperties();

    /** Whether applyAllProperties() is handing over the properties one by one. */
    bool isApplyingAllProperties() const noexcept { return applyingAll; }

    /** Called once applyAllProperties() has handed over every property, for
        what several properties feed and a wrapper sets only once then. */
    virtual void allPropertiesRefreshed() {}

    /** The cursor a control takes from the panels above it; false for none. */
    static bool findCursorInParentPanels(ScriptComponent* sc, juce::MouseCursor& cursor);

    void showValuePopup();
    void updatePopupPosition();
    void closeValuePopupAfterDelay();
    ValuePopup* getValuePopup() const noexcept { return currentPopup.get(); }

    juce::LookAndFeel* getLocalLookAndFeel() const noexcept { return localLookAndFeel.get(); }
    bool hasFocus() const noexcept { return focused; }

    //==========================================================================
    void handlePropertyChange(juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeParentChanged(juce::ValueTree& tree) override;
    void zOrderLevelChanged(int newLevel) override;
    void focusReleaseRequested() override;
    void focusGrabRequested() override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originator) override;
    void globalFocusChanged(juce::Component* focusedComponent) override;

protected:
    /** Takes ownership of the widget; its component name is the script
        component's name. */
    void setWidget(juce::Component* newWidget);

private:
    class ValuePopupHandler : public juce::Timer
    {
    public:
        explicit ValuePopupHandler(ScriptCreatedComponentWrapper& p) : parent(p) {}
        void timerCallback() override;

    private:
        ScriptCreatedComponentWrapper& parent;
    };

    void registerAtComponent(bool zLevelFirst);

    /** Hands the component's manual pseudo-state to a widget drawn from
        style sheets (with onlyWhenSet, only a state other than none). */
    void writeManualPseudoState(bool onlyWhenSet);

    std::unique_ptr<juce::Component> component;
    ScriptContentComponent* contentComponent;
    std::unique_ptr<juce::LookAndFeel> localLookAndFeel;
    juce::LookAndFeel* packLookAndFeel = nullptr;
    juce::OwnedArray<AdditionalMouseCallback> mouseCallbacks;
    bool focused = false;
    bool applyingAll = false;
    ValuePopupHandler popupHandler{*this};
    std::unique_ptr<ValuePopup> currentPopup;
    ScriptComponent::Ptr scriptComponent;
    const int index;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptCreatedComponentWrapper)
    JUCE_DECLARE_NON_COPYABLE(ScriptCreatedComponentWrapper)
};

namespace ScriptCreatedComponentWrappers
{

/** The widget of a component type whose own wrapper does not exist yet: an
    empty component that is placed, shown and nested like any other. */
class PlaceholderWrapper : public ScriptCreatedComponentWrapper
{
public:
    PlaceholderWrapper(ScriptContentComponent* content, int index);
    void refreshWidget() override {}
    using ScriptCreatedComponentWrapper::refreshWidget;
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
