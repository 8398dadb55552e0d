#pragma once

#include "dialogs/Dialog.h"
#include "dialogs/RadioGroups.h"
#include "ui/frontend/SubmenuComboBox.h"
#include "ui/laf/ScrollbarFader.h"

namespace runa::multipage
{

/** A dialog written in code that offers the autocomplete items of its
    elements; an embedding application implements it. */
class HardcodedDialogWithStateBase
{
public:
    virtual ~HardcodedDialogWithStateBase() = default;

    /** The autocomplete items of the element with that id. */
    virtual juce::StringArray getAutocompleteItems(const juce::Identifier& elementId) = 0;
};

namespace factory
{

/** An input element: an optional label beside one input component, with
    "Text", "Tooltip", "NoLabel", "Required", "Enabled", "UseInitValue" and
    "InitValue". */
class LabelledComponent : public Dialog::PageBase
{
public:
    LabelledComponent(Dialog& d, int width, const juce::var& obj, juce::Component* inputComponent);
    ~LabelledComponent() override;

    /** (Re)reads the label, the tooltip and the settings of the type. */
    virtual juce::Result loadFromInfoObject(const juce::var& obj);

    void postInit() override;
    void resized() override;

    template <typename T>
    T& getComponent() const
    {
        return *dynamic_cast<T*>(component.get());
    }

    juce::String getLabel() const { return label; }

protected:
    juce::String label;
    bool required = false;
    bool enabled = true;
    bool hasLabel = true;
    std::unique_ptr<juce::Component> component;
};

/** A single- or multi-line text field with list parsing, typing events
    and an autocomplete popup. */
class TextInput : public LabelledComponent, public juce::TextEditor::Listener, public juce::Timer
{
public:
    /** The items matching the word after the editor's last comma, in a
        box below the editor. It closes itself (through the input, posted)
        when an item is accepted, nothing matches, or the input moves,
        resizes or hides. */
    class Autocomplete : public juce::Component, public juce::ScrollBar::Listener, public juce::ComponentMovementWatcher
    {
    public:
        explicit Autocomplete(TextInput& owner);
        ~Autocomplete() override;

        /** Shows the items containing the word, selects the first one. */
        void update(const juce::String& text);

        int getSelectedIndex() const noexcept { return selectedIndex; }
        int getNumItems() const noexcept { return shown.size(); }
        const juce::StringArray& getShownItems() const noexcept { return shown; }
        int getFirstVisibleRow() const;

        /** Selects the visible item and scrolls it into view. */
        void selectIndex(int index);

        /** Puts the selected item into the editor and closes. */
        void insertSelection();

        /** Asks the input to close this popup and focuses its editor. */
        void requestClose();

        bool keyPressed(const juce::KeyPress& k) override;
        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void scrollBarMoved(juce::ScrollBar*, double) override { repaint(); }

        void componentMovedOrResized(bool wasMoved, bool wasResized) override;
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override;

        static constexpr int RowHeight = 28;
        static constexpr int NumRows = 4;
        static constexpr int PopupHeight = 137;
        static constexpr int Margin = 10;

    private:
        juce::Rectangle<int> getTextArea() const;

        juce::WeakReference<TextInput> owner;
        juce::Font font;
        juce::StringArray items, shown;
        int selectedIndex = 0;
        juce::ScrollBar scrollbar{true};
        ScrollbarFader fader;
    };

    /** Up, Down and Tab of the editor while the popup is open. */
    struct AutocompleteNavigator : public juce::KeyListener
    {
        explicit AutocompleteNavigator(TextInput& p) : parent(p) {}
        bool keyPressed(const juce::KeyPress& k, juce::Component*) override;
        TextInput& parent;
    };

    TextInput(Dialog& d, int width, const juce::var& obj);
    ~TextInput() override;

    static const juce::Identifier& getStaticId();
    DefaultProperties getDefaultProperties() const override;

    juce::Result loadFromInfoObject(const juce::var& obj) override;
    void postInit() override;
    void loadValue() override;
    juce::Result checkGlobalState(const juce::var& stateObject) override;

    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void timerCallback() override;

    void updateAutocomplete(const juce::String& text);
    void dismissAutocomplete();

    Autocomplete* getAutocomplete() const noexcept { return popup.get(); }
    juce::TextEditor& editor;

private:
    juce::var getValueFromText() const;
    juce::String getTextFromState() const;

    AutocompleteNavigator navigator;
    bool dynamicItems = false;
    bool callOnTyping = false;
    juce::String emptyText;
    std::unique_ptr<Autocomplete> popup;
    juce::StringArray items;
    bool parseArray = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TextInput)
};

/** A toggle, one of a radio group sharing its ID (storing the index), or
    the trigger of the action with the same ID. */
class Button : public juce::Button::Listener, public LabelledComponent
{
public:
    /** The icon of an icon button: base64 path data of "Icon", or the
        built-in default. */
    struct IconFactory : public PathFactory
    {
        IconFactory(Dialog* d, const juce::var& obj) : dialog(d), infoObject(obj) {}
        juce::Path createPath(const juce::String& name) override;

        static juce::Path getDefaultIcon();

        Dialog* dialog;
        juce::var infoObject;
    };

    Button(Dialog& d, int width, const juce::var& obj);
    ~Button() override;

    static const juce::Identifier& getStaticId();
    DefaultProperties getDefaultProperties() const override;

    static juce::Button* createButton(Button& owner, const juce::var& obj);
    juce::String getButtonTypeName() const;

    juce::Result loadFromInfoObject(const juce::var& obj) override;
    void postInit() override;
    void loadValue() override;
    juce::Result checkGlobalState(const juce::var& stateObject) override;
    void buttonClicked(juce::Button* b) override;

    juce::Button& button;
    int getGroupIndex() const noexcept { return groupIndex; }

    /** The first ancestor that is no element, below which the buttons of
        this one's ID form its radio group. */
    juce::Component* getSearchRoot() const;

    /** The group this button belongs to (null for a lone button) and its place in it. */
    void setRadioGroup(std::shared_ptr<RadioGroups::Group> group, int index);

    /** Every member of the group shows whether it is the stored choice. */
    void showGroupChoice();

private:
    const juce::Array<juce::Component::SafePointer<juce::Button>>& getGroupButtons() const;

    bool trigger = false;
    std::shared_ptr<RadioGroups::Group> radioGroup;
    int groupIndex = -1;
    bool requiredState = false;
};

/** A drop-down list storing the chosen text, index or id ("ValueMode"). */
class Choice : public LabelledComponent
{
public:
    Choice(Dialog& d, int width, const juce::var& obj);

    static const juce::Identifier& getStaticId();
    DefaultProperties getDefaultProperties() const override;

    juce::Result loadFromInfoObject(const juce::var& obj) override;
    void postInit() override;
    void loadValue() override;
    juce::Result checkGlobalState(const juce::var& stateObject) override;

    SubmenuComboBox& combobox;

private:
    juce::var getValueByMode() const;
    void onChange();

    int valueMode = 0;
    bool custom = false;
};

/** A colour picker storing ARGB as a non-negative integer. */
class ColourChooser : public LabelledComponent, public juce::ChangeListener
{
public:
    ColourChooser(Dialog& d, int width, const juce::var& obj);
    ~ColourChooser() override;

    static const juce::Identifier& getStaticId();
    DefaultProperties getDefaultProperties() const override;

    juce::Result loadFromInfoObject(const juce::var&) override { return juce::Result::ok(); }
    void postInit() override;
    void loadValue() override;
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void resized() override;

    juce::ColourSelector& selector;

private:
    juce::Colour storedColour();

    juce::LookAndFeel_V4 laf;
};

} // namespace factory
} // namespace runa::multipage
