/*
 * Builds the form elements that edit values in the dialog state: text field, button, choice list
 * and colour picker. A shared base owns the editing component and lays it out with an optional
 * label, while each element keeps a typed reference to it. Constructors only prepare the
 * component; postInit() reads the properties again and shows the stored value. A user's edit is
 * written to the state before any value callback runs, and loadValue() goes the other way without
 * notifying. Where an element has a check, it validates the input and writes the value once more.
 */
#include "dialogs/LabelledComponent.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"
#include "core/util/StoredNumber.h"
#include "css/ComponentSelectors.h"
#include "dialogs/Action.h"
#include "dialogs/PropertyIds.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/laf/RunaShapeButton.h"

namespace runa::multipage
{
namespace factory
{

namespace
{

void setHelpButtonColours(Dialog::PageBase& p)
{
    // Help buttons are found by their type among the direct children, so it does not matter where
    // the layout put them or whether there is one.
    for (auto* c : p.getChildren())
        if (auto* h = dynamic_cast<Dialog::PageBase::HelpButton*>(c))
            p.setTextElementColours(*h);
}

juce::Colour headlineColourOf(Dialog::PageBase& p)
{
    return p.rootDialog.getStyleData().headlineColour;
}

} // namespace

//==============================================================================

LabelledComponent::LabelledComponent(Dialog& d, int width, const juce::var& obj, juce::Component* c)
    : PageBase(d, width, obj), hasLabel(!static_cast<bool>(obj.getProperty("NoLabel", false))), component(c)
{
    // Without a label the wrapper adds nothing visible, so the editing component fills the full
    // width itself. With a label both are items of one row, and the component grows into the space
    // that the label leaves.
    if (!hasLabel)
    {
        addFlexItem(*component);
        setIsInvisibleWrapper(true);
        updateStyleSheetInfo(true);
        simple_css::writeInlineStyleDefault(*component, "flex-grow: 1; height: 32px;width: 100%;");
        toggleClass(simple_css::Selector(simple_css::SelectorType::Class, "no-label"), true);
    }
    else
    {
        setDefaultStyleSheet("display: flex; flex-direction: row; width: 100%; height: auto; gap: 10px;");
        setTextElementType(simple_css::ElementType::Label);
        label = obj.getProperty("Text", "").toString();
        addTextElement({}, label);
        addFlexItem(*component);
        simple_css::writeInlineStyleDefault(*component, "flex-grow: 1; height: 32px;");
    }

    // A var shares its object, so this default is written into the caller's properties and not
    // into a copy. An existing value is left alone.
    if (auto* o = obj.getDynamicObject(); o != nullptr && !o->hasProperty("Enabled"))
        o->setProperty("Enabled", true);

    required = static_cast<bool>(obj.getProperty("Required", false));
    setWantsKeyboardFocus(false);
    // The element itself lets clicks pass through, while its children still receive them.
    setInterceptsMouseClicks(false, true);
}

LabelledComponent::~LabelledComponent() = default;

// Can run again after a property change, since it only updates the existing components. The first
// text display among the children is taken as the label, and the search stops there so that later
// ones keep their text.
juce::Result LabelledComponent::loadFromInfoObject(const juce::var& obj)
{
    label = obj.getProperty("Text", "").toString();

    // Not each component type supports tooltips, so the cast decides whether the property has an
    // effect.
    if (auto* tc = dynamic_cast<juce::SettableTooltipClient*>(component.get()))
        tc->setTooltip(obj.getProperty("Tooltip", "").toString());

    if (hasLabel)
    {
        for (auto* c : getChildren())
        {
            if (auto* t = dynamic_cast<SimpleTextDisplay*>(c))
            {
                t->setText(label);
                setChildVisibility(t, {false, label.isEmpty(), false});
                break;
            }
        }
    }

    return juce::Result::ok();
}

void LabelledComponent::postInit()
{
    if (auto* o = infoObject.getDynamicObject(); o != nullptr && o->hasProperty("Enabled"))
        enabled = static_cast<bool>(o->getProperty("Enabled"));

    loadFromInfoObject(infoObject);

    // The initial value from the properties is a last resort. It is taken only when no value is
    // set yet, the properties ask for it, the element has an ID and the state holds nothing under
    // that ID. A stored value therefore wins, even an empty one.
    if ((initValue.isVoid() || initValue.isUndefined()) &&
        static_cast<bool>(infoObject.getProperty("UseInitValue", false)) && !id.isNull() &&
        !(stateObject.getDynamicObject() != nullptr && stateObject.hasProperty(id)))
        initValue = infoObject.getProperty("InitValue", {});

    if (auto* o = infoObject.getDynamicObject(); o != nullptr && !o->hasProperty("Code"))
        o->setProperty("Code", "");

    // The base runs after the defaults above are in place, and the component is enabled or
    // disabled after that.
    PageBase::postInit();
    component->setEnabled(enabled);
    repaint();
}

void LabelledComponent::resized()
{
    PageBase::resized();
    // The colours are applied again with each layout, which also reaches a help button that was
    // added since the last one.
    setHelpButtonColours(*this);
}

//==============================================================================

TextInput::Autocomplete::Autocomplete(TextInput& o)
    : ComponentMovementWatcher(&o), owner(&o), font(Dialog::getDefaultFontAndColour(&o).first), items(o.items)
{
    // The popup never takes the keyboard focus, so typing continues in the editor and the
    // navigator passes on the arrow keys.
    setWantsKeyboardFocus(false);
    addAndMakeVisible(scrollbar);
    scrollbar.addListener(this);
    fader.addScrollBarToAnimate(scrollbar);

    // The list is filtered here already. If nothing matches, update() asks for closing, but that
    // request is carried out later, when the input has stored this popup.
    update(o.editor.getText());
    setSize(o.editor.getWidth() + 2 * Margin, PopupHeight);

    // above everything in the window that holds the input
    juce::Component* host = o.getTopLevelComponent();

    // Climbs to the nearest window of the wanted type and falls back to the top-level component,
    // so the popup is not clipped by the panels around the input.
    for (auto* p = o.getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (dynamic_cast<TopLevelWindowWithOptionalOpenGL*>(p) != nullptr)
        {
            host = p;
            break;
        }
    }

    if (host != nullptr && host != &o)
    {
        // The popup is wider than the editor by one margin on each side and starts one margin
        // further left. The margin is where the shadow is drawn, so the visible box lines up with
        // the editor.
        const auto editorArea = host->getLocalArea(&o.editor, o.editor.getLocalBounds());
        setTopLeftPosition(editorArea.getX() - Margin, editorArea.getBottom());
        host->addChildComponent(this);
        juce::Desktop::getInstance().getAnimator().fadeIn(this, 150);
    }
}

TextInput::Autocomplete::~Autocomplete()
{
    scrollbar.removeListener(this);
}

int TextInput::Autocomplete::getFirstVisibleRow() const
{
    // The scroll bar counts in rows and holds the scroll position for the whole popup. It can rest
    // between two rows while scrolling, so the start is rounded: 2.6 makes row 3 the first.
    return juce::roundToInt(scrollbar.getCurrentRangeStart());
}

// Only the part after the last comma is matched, without regard to case and anywhere in an item:
// "red, Gr" searches for "gr" and finds "Green". An empty part matches all items.
void TextInput::Autocomplete::update(const juce::String& text)
{
    const auto word = text.fromLastOccurrenceOf(",", false, false).toLowerCase().trim();

    shown.clearQuick();

    for (const auto& item : items)
        if (item.toLowerCase().contains(word))
            shown.add(item);

    // The limits come before the visible range, because the scroll bar confines its range to the
    // limits in force.
    scrollbar.setRangeLimits(0.0, static_cast<double>(shown.size()), juce::dontSendNotification);
    scrollbar.setCurrentRange(0.0, static_cast<double>(NumRows), juce::dontSendNotification);
    selectIndex(0);

    if (shown.isEmpty())
        requestClose();
}

// Scrolls just far enough to show the row. If four rows were visible from row 0, selecting row 4
// would move the start to 4 - 4 + 1 = 1, and selecting row 0 afterwards would move it back to 0.
// The caller has to pass a valid index.
void TextInput::Autocomplete::selectIndex(int index)
{
    selectedIndex = index;
    const int first = getFirstVisibleRow();

    if (index < first)
        scrollbar.setCurrentRangeStart(static_cast<double>(index));
    else if (index >= first + NumRows)
        scrollbar.setCurrentRangeStart(static_cast<double>(index - NumRows + 1));

    repaint();
}

void TextInput::Autocomplete::insertSelection()
{
    auto* input = owner.get();

    if (input == nullptr)
        return;

    // With an empty list the index is out of range, and StringArray then returns an empty string.
    const auto item = shown[selectedIndex];
    auto& ed = input->editor;
    const auto text = ed.getText();

    // Only the entry being typed is replaced: "red, gr" with "Green" selected becomes "red,
    // Green". Text without a comma is replaced as a whole.
    if (text.containsChar(','))
        ed.setText(text.upToLastOccurrenceOf(",", false, false) + ", " + item, true);
    else
        ed.setText(item, true);

    // Closing is requested last, and the dismissal that follows also stops the typing timer, which
    // the new text may have started.
    requestClose();
}

// Closing deletes the popup, and the request often comes from one of its own methods, even its
// constructor. The work is therefore posted to the message loop, where no popup code is running
// any more. Both pointers are weak, as the input or the popup may be gone by then.
void TextInput::Autocomplete::requestClose()
{
    juce::WeakReference<TextInput> weak(owner);
    juce::Component::SafePointer<Autocomplete> self(this);

    juce::MessageManager::callAsync(
        [weak, self]
        {
            auto* input = weak.get();

            // a newer popup stays open
            if (input == nullptr || self == nullptr || input->popup.get() != self.getComponent())
                return;

            input->dismissAutocomplete();

            if (input->editor.isShowing())
                input->editor.grabKeyboardFocus();
        });
}

bool TextInput::Autocomplete::keyPressed(const juce::KeyPress& k)
{
    if (k == juce::KeyPress::upKey)
    {
        // The selection stops at both ends of the list and does not wrap around. The key counts as
        // used even there, so it goes no further.
        if (selectedIndex > 0)
            selectIndex(selectedIndex - 1);

        return true;
    }

    if (k == juce::KeyPress::downKey)
    {
        if (selectedIndex < shown.size() - 1)
            selectIndex(selectedIndex + 1);

        return true;
    }

    if (k == juce::KeyPress::escapeKey)
    {
        requestClose();
        return true;
    }

    if (k == juce::KeyPress::returnKey || k == juce::KeyPress::tabKey)
    {
        insertSelection();
        return true;
    }

    return false;
}

juce::Rectangle<int> TextInput::Autocomplete::getTextArea() const
{
    const auto content = getLocalBounds().reduced(Margin);
    // Text begins 10 pixels inside the box and ends at the scroll bar, so resized() must have
    // placed the bar before this is used.
    return content.withLeft(content.getX() + 10).withRight(scrollbar.getX());
}

void TextInput::Autocomplete::resized()
{
    const auto content = getLocalBounds().reduced(Margin);
    scrollbar.setBounds(content.getRight() - 14, 11, 14, getHeight() - 22);
}

void TextInput::Autocomplete::paint(juce::Graphics& g)
{
    const auto content = getLocalBounds().reduced(Margin).toFloat();

    juce::DropShadow(juce::Colours::black.withAlpha(0.7f), Margin, {}).drawForRectangle(g, content.toNearestInt());
    g.setColour(juce::Colour(0xFF222222));
    g.fillRoundedRectangle(content, 5.0f);
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.drawRoundedRectangle(content, 5.0f, 2.0f);

    // Closing is asynchronous, so an empty list can still be painted once before the popup goes.
    if (shown.isEmpty())
    {
        g.setColour(juce::Colours::white.withAlpha(0.1f));
        g.setFont(font);
        g.drawText("No items found", getLocalBounds().toFloat(), juce::Justification::centred);
        return;
    }

    const auto textArea = getTextArea().toFloat();
    const int first = getFirstVisibleRow();
    g.setFont(font);

    // Draws at most the visible number of rows and stops earlier when the list ends, as it does
    // with few matches or near the end of scrolling.
    for (int i = 0; i < NumRows && first + i < shown.size(); ++i)
    {
        const int index = first + i;
        const auto top = content.getY() + 2.5f + static_cast<float>(i * RowHeight);
        const juce::Rectangle<float> row(textArea.getX(), top, textArea.getWidth(), static_cast<float>(RowHeight));

        if (index == selectedIndex)
        {
            g.setColour(juce::Colours::white.withAlpha(0.6f));
            g.fillRoundedRectangle({13.0f, top + 1.0f, textArea.getWidth() - 6.0f, RowHeight - 2.0f}, 3.0f);
            g.setColour(juce::Colours::black.withAlpha(0.8f));
        }
        else
            g.setColour(juce::Colours::white.withAlpha(0.6f));

        g.drawText(shown[index], row, juce::Justification::centredLeft, true);
    }
}

void TextInput::Autocomplete::mouseDown(const juce::MouseEvent& e)
{
    // The offset of 15 skips the space above the first row, and the scroll position turns the
    // visible row into a list index. A click below the last item gives an index beyond the list
    // and is ignored.
    const int index = (e.y - 15) / RowHeight + getFirstVisibleRow();

    if (juce::isPositiveAndBelow(index, shown.size()))
        selectIndex(index);
}

void TextInput::Autocomplete::mouseDoubleClick(const juce::MouseEvent&)
{
    // The first click of the pair has already selected the row under the mouse, so this inserts
    // the double-clicked item.
    insertSelection();
}

void TextInput::Autocomplete::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    scrollbar.mouseWheelMove(e, wheel);
}

void TextInput::Autocomplete::componentMovedOrResized(bool, bool)
{
    // The position is worked out once in the constructor, so the popup closes when the input moves
    // instead of following it.
    requestClose();
}

void TextInput::Autocomplete::componentVisibilityChanged()
{
    requestClose();
}

// Sees keys before the editor uses them, because the focus stays there while the popup is open.
// Tab closes the popup and moves on to the next component, up and down go to the popup, and the
// rest is left to the editor. Return and Escape arrive through the editor's listener methods.
bool TextInput::AutocompleteNavigator::keyPressed(const juce::KeyPress& k, juce::Component*)
{
    if (k == juce::KeyPress::tabKey)
    {
        if (parent.popup != nullptr)
            parent.dismissAutocomplete();

        parent.editor.moveKeyboardFocusToSibling(true);
        return true;
    }

    if (parent.popup != nullptr && (k == juce::KeyPress::upKey || k == juce::KeyPress::downKey))
        return parent.popup->keyPressed(k);

    return false;
}

TextInput::TextInput(Dialog& d, int width, const juce::var& obj)
    : LabelledComponent(d, width, obj, new juce::TextEditor()), editor(getComponent<juce::TextEditor>()),
      navigator(*this)
{
    parseArray = static_cast<bool>(obj.getProperty("ParseArray", false));
    GlobalRunaLookAndFeel::setTextEditorColours(editor);
    editor.setFont(juce::Font(14.0f));

    setWantsKeyboardFocus(false);
    editor.addKeyListener(&navigator);
    editor.setSelectAllWhenFocused(false);
    editor.setTabKeyUsedAsCharacter(false);

    d.stateWatcher.registerComponentToUpdate(&editor);
    // The properties are applied before the listener is added, so this setup can't reach
    // textEditorTextChanged().
    loadFromInfoObject(obj);
    editor.addListener(this);

    if (editor.isMultiLine())
        simple_css::appendInlineStyle(
            editor, "height:" + juce::String(StoredNumber::toInt(obj.getProperty("Height", 80))) + "px;");
    else
        resized();
}

TextInput::~TextInput()
{
    // The order matters: the popup watches this component and must go first, with no timer left to
    // open another. The editor belongs to the base class and outlives the navigator member, so
    // both listeners have to be taken off here.
    stopTimer();
    popup = nullptr;
    editor.removeListener(this);
    editor.removeKeyListener(&navigator);
    masterReference.clear();
}

juce::Result TextInput::loadFromInfoObject(const juce::var& obj)
{
    const auto r = LabelledComponent::loadFromInfoObject(obj);

    if (static_cast<bool>(obj.getProperty("Multiline", false)))
    {
        editor.setMultiLine(true, true);
        editor.setReturnKeyStartsNewLine(true);
        editor.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
        editor.setTabKeyUsedAsCharacter(true);
    }

    if (auto* o = obj.getDynamicObject(); o != nullptr && o->hasProperty("EmptyText"))
    {
        emptyText = o->getProperty("EmptyText").toString();
        editor.setTextToShowWhenEmpty(emptyText, editor.findColour(juce::TextEditor::textColourId).withAlpha(0.5f));
    }

    if (auto* o = obj.getDynamicObject(); o != nullptr && o->hasProperty("Items"))
    {
        // With the "{DYNAMIC}" marker the list is not read now; updateAutocomplete() asks the
        // enclosing dialog for it each time instead.
        dynamicItems = o->getProperty("Items").toString() == "{DYNAMIC}";

        if (!dynamicItems)
            items = getItems();
    }

    return r;
}

void TextInput::postInit()
{
    LabelledComponent::postInit();
    callOnTyping = static_cast<bool>(infoObject.getProperty("CallOnTyping", false));

    if (editor.isMultiLine())
    {
        // A multi-line field is at least 80 pixels high: a Height of 50 gives 80, and 200 stays
        // 200.
        const int h = juce::jmax(StoredNumber::toInt(infoObject.getProperty("Height", 80)), 80);
        getProperties().set("inline-style", "height:" + juce::String(h) + "px;");

        const auto noLabel = static_cast<bool>(infoObject.getProperty("NoLabel", false));
        editor.getProperties().set("inline-style",
                                   editor.getProperties()["inline-style"].toString().trim() + "vertical-align:top;" +
                                       (noLabel ? "height:" + juce::String(h) + "px;" : juce::String("height:100%;")));
        // Both inline styles were changed directly in the properties, so the cached styles of the
        // editor and of this element must be dropped before the next layout.
        rootDialog.css.clearCache(&editor);
        rootDialog.css.clearCache(this);
    }
    else
        editor.setFont(Dialog::getDefaultFontAndColour(this).first);

    // Unlike loadValue(), this sends a change message, so text that differs from the editor's
    // content is also written back to the state.
    editor.setText(getTextFromState(), true);

    const auto headline = headlineColourOf(*this);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, headline);
    editor.setColour(juce::TextEditor::highlightColourId, headline);
    editor.setColour(juce::Label::outlineWhenEditingColourId, headline);

    if (static_cast<bool>(infoObject.getProperty("Autofocus", false)))
    {
        editor.moveCaretToEnd();
        editor.grabKeyboardFocus();
    }

    editor.repaint();
}

// An array is joined for editing only when ParseArray is set: the entries a and b are shown as "a,
// b", which getValueFromText() later splits again. Other values are shown as text, with "${"
// references resolved by the state.
juce::String TextInput::getTextFromState() const
{
    const auto v = getValueFromGlobalState(juce::String());

    if (parseArray && v.isArray())
    {
        juce::StringArray parts;

        for (const auto& e : *v.getArray())
            parts.add(e.toString());

        return parts.joinIntoString(", ");
    }

    const auto text = v.toString();
    return text.contains("${") ? rootDialog.getState().loadText(text, true) : text;
}

void TextInput::loadValue()
{
    editor.setText(getTextFromState(), juce::dontSendNotification);
}

juce::var TextInput::getValueFromText() const
{
    if (!parseArray)
        return editor.getText();

    juce::var list;
    parseCommaList(list, editor.getText());
    return list;
}

juce::Result TextInput::checkGlobalState(const juce::var&)
{
    // The check looks at the raw text, so a field holding only spaces is not empty.
    if (required && editor.getText().isEmpty())
        return juce::Result::fail(label + " must not be empty");

    writeState(getValueFromText());
    return juce::Result::ok();
}

// The state follows each change at once, while the callback and the suggestions wait until typing
// pauses. Each further change restarts the 400 ms, so a quickly typed word triggers them once.
void TextInput::textEditorTextChanged(juce::TextEditor&)
{
    writeState(getValueFromText());
    startTimer(400);
}

void TextInput::timerCallback()
{
    // Stopping first turns the repeating timer into a single shot.
    stopTimer();

    if (callOnTyping)
        callOnValueChange("change");

    // Suggestions open only while the editor has the focus, so text set by the program does not
    // bring up a popup.
    if (editor.hasKeyboardFocus(false))
        updateAutocomplete(editor.getText());
}

void TextInput::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // An open popup hands over its selection first, so the editor already holds the chosen item
    // when the submit callback runs.
    if (popup != nullptr)
        popup->insertSelection();

    rootDialog.grabKeyboardFocus();
    callOnValueChange("submit");
}

// Escape toggles the popup. Opening it this way works with an empty editor too and then offers the
// whole list.
void TextInput::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (popup != nullptr)
        dismissAutocomplete();
    else
        popup = std::make_unique<Autocomplete>(*this);
}

void TextInput::updateAutocomplete(const juce::String& text)
{
    if (dynamicItems)
    {
        items.clear();

        // The nearest enclosing dialog of the wanted type supplies the items. If there is none,
        // the list stays empty and no popup is opened.
        for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        {
            if (auto* h = dynamic_cast<HardcodedDialogWithStateBase*>(p))
            {
                items = h->getAutocompleteItems(id);
                break;
            }
        }
    }

    // Text opens a popup or refreshes the one that is open, and empty text closes it. A new popup
    // filters itself in its constructor, so it needs no update() here.
    if (!items.isEmpty() && popup == nullptr && text.isNotEmpty())
        popup = std::make_unique<Autocomplete>(*this);
    else if (text.isNotEmpty())
    {
        if (popup != nullptr)
            popup->update(text);
    }
    else
        popup = nullptr;
}

void TextInput::dismissAutocomplete()
{
    stopTimer();

    // The animator fades a proxy image of the popup, so the popup itself can be deleted straight
    // away. Stopping the timer beforehand keeps a pending change from opening it again.
    if (popup != nullptr)
        juce::Desktop::getInstance().getAnimator().fadeOut(popup.get(), 150);

    popup = nullptr;
}

//==============================================================================

juce::Path Button::IconFactory::getDefaultIcon()
{
    // a rounded square with a dot
    juce::Path p;
    p.addRoundedRectangle(0.0f, 0.0f, 24.0f, 24.0f, 5.0f);
    // The even-odd rule makes the inner circle a hole in the square instead of a filled part of
    // it.
    p.setUsingNonZeroWinding(false);
    p.addEllipse(8.0f, 8.0f, 8.0f, 8.0f);
    return p;
}

// The name argument is unused, as the path comes from the "Icon" property: path data in the text
// form of juce::MemoryBlock. Without a dialog the text is used as it stands. Missing, undecodable
// or empty data leads to the default icon, so the result always has a shape.
juce::Path Button::IconFactory::createPath(const juce::String&)
{
    auto text = infoObject.getProperty("Icon", "").toString();

    if (dialog != nullptr)
        text = dialog->getState().loadText(text, false);

    juce::MemoryBlock mb;

    if (text.isNotEmpty() && mb.fromBase64Encoding(text) && mb.getSize() > 0)
    {
        juce::Path p;
        p.loadPathFromData(mb.getData(), mb.getSize());

        if (!p.isEmpty())
            return p;
    }

    return getDefaultIcon();
}

// Runs while the base class is being constructed, when the owner's members don't exist yet, so the
// owner may only be passed on by address. An icon gets no dialog here and is built again in
// postInit(). Any type other than "Text" or "Icon" gives a toggle button.
juce::Button* Button::createButton(Button& owner, const juce::var& obj)
{
    const auto type = obj.getProperty("ButtonType", "").toString();

    if (type == "Text")
        return new juce::TextButton(obj.getProperty("Text", "").toString());

    if (type == "Icon")
    {
        IconFactory f(nullptr, obj);
        auto* b = new RunaShapeButton("icon", &owner, f);
        b->setShapes(f.createPath({}), f.createPath({}));
        b->refreshShape();
        return b;
    }

    return new juce::ToggleButton();
}

const juce::Identifier& Button::getStaticId()
{
    // A static inside the function is created on the first call, so callers don't depend on the
    // order in which static objects are initialised.
    static const juce::Identifier id("Button");
    return id;
}

Button::Button(Dialog& d, int width, const juce::var& obj)
    : LabelledComponent(d, width, obj, createButton(*this, obj)), button(getComponent<juce::Button>())
{
    button.setWantsKeyboardFocus(false);

    const auto cls = obj.getProperty("ButtonType", "").toString() == "Text" ? "text-button" : "toggle-button";
    simple_css::writeClassSelectors(button, {simple_css::Selector(simple_css::SelectorType::Class, cls)}, true);
    loadFromInfoObject(obj);
}

Button::~Button()
{
    // The button belongs to the base class and is destroyed after this part of the object, so it
    // must not keep a pointer to it.
    button.removeListener(this);
}

juce::String Button::getButtonTypeName() const
{
    if (dynamic_cast<RunaShapeButton*>(&button) != nullptr)
        return "Icon";

    if (dynamic_cast<juce::TextButton*>(&button) != nullptr)
        return "Text";

    if (dynamic_cast<juce::ToggleButton*>(&button) != nullptr)
        return "Toggle";

    return "Undefined";
}

juce::Result Button::loadFromInfoObject(const juce::var& obj)
{
    const auto r = LabelledComponent::loadFromInfoObject(obj);
    trigger = static_cast<bool>(obj.getProperty("Trigger", false));
    // A trigger starts something and has no on or off state, so clicks must not toggle it.
    button.setClickingTogglesState(!trigger);

    if (auto* o = obj.getDynamicObject(); o != nullptr && o->hasProperty("Required"))
        requiredState = true;

    return r;
}

void Button::postInit()
{
    LabelledComponent::postInit();

    if (auto* sb = dynamic_cast<RunaShapeButton*>(&button))
    {
        // Now the dialog is available, so an icon text that refers to the state can be resolved.
        // The same path serves for both states, which differ only in colour.
        IconFactory f(&rootDialog, infoObject);
        const auto p = f.createPath({});
        sb->setShapes(p, p);
        sb->onColour = rootDialog.getStyleData().headlineColour;
        sb->offColour = rootDialog.getStyleData().textColour;
        sb->setToggleModeWithColourChange(true);
        sb->refreshShape();
        sb->refreshButtonColours();
    }

    button.setButtonText(infoObject.getProperty("Text", "").toString());

    // the group and the stored value it shows, now or once the page is built
    rootDialog.radioGroups.request(*this);

    // Removing the listener first keeps a single registration when postInit() runs more than once.
    button.removeListener(this);
    button.addListener(this);

    // Outside a dialog there is no style to ask for a colour, and white is used instead.
    const auto colour = findParentComponentOfClass<Dialog>() != nullptr ? Dialog::getDefaultFontAndColour(this).second
                                                                        : juce::Colours::white;
    button.setColour(juce::ToggleButton::tickColourId, colour);
}

// Climbs past all enclosing page elements and returns the first ancestor that is not one, or null
// when there is none.
juce::Component* Button::getSearchRoot() const
{
    auto* root = getParentComponent();

    while (dynamic_cast<Dialog::PageBase*>(root) != nullptr)
        root = root->getParentComponent();

    return root;
}

void Button::setRadioGroup(std::shared_ptr<RadioGroups::Group> group, int index)
{
    radioGroup = std::move(group);
    // Index -1 means "not in a group" throughout this class, so it is forced whenever the group is
    // null, whatever index was passed.
    groupIndex = radioGroup != nullptr ? index : -1;
}

const juce::Array<juce::Component::SafePointer<juce::Button>>& Button::getGroupButtons() const
{
    // The shared empty array allows a reference to be returned without a group, and loops over it
    // simply do nothing.
    static const juce::Array<juce::Component::SafePointer<juce::Button>> none;
    return radioGroup != nullptr ? radioGroup->buttons : none;
}

void Button::showGroupChoice()
{
    if (radioGroup == nullptr)
        return;

    // A missing value becomes -1, which matches no index and leaves all buttons of the group off.
    const int v = StoredNumber::toInt(getValueFromGlobalState(-1));

    // the others show the choice already when the group was set to it last
    if (radioGroup->shownChoice == v)
    {
        button.setToggleState(groupIndex == v, juce::dontSendNotification);
        return;
    }

    // The first button to see a new choice sets the whole group and records it. In a group of
    // three with the value 1, that gives off, on, off; the other two then find the choice recorded
    // and only set themselves. Entries may be null once their button is gone.
    const auto& buttons = radioGroup->buttons;

    for (int i = 0; i < buttons.size(); ++i)
        if (auto* b = buttons[i].getComponent())
            b->setToggleState(i == v, juce::dontSendNotification);

    radioGroup->shownChoice = v;
}

void Button::loadValue()
{
    if (radioGroup == nullptr)
    {
        button.setToggleState(static_cast<bool>(getValueFromGlobalState(false)), juce::dontSendNotification);
        return;
    }

    showGroupChoice();
}

void Button::buttonClicked(juce::Button* b)
{
    if (trigger)
    {
        writeState(true);
        // The action may delete this button. The ID is therefore copied for the search, and the
        // safe pointer is tested before a member is used again.
        juce::Component::SafePointer<Button> safeThis(this);
        const auto ownId = id;
        callRecursive<Action>(&rootDialog,
                              [ownId](Action* a)
                              {
                                  if (a->getId() != ownId)
                                      return false;

                                  a->perform();
                                  return true;
                              });

        if (safeThis != nullptr)
            callOnValueChange("click");

        return;
    }

    juce::var value;
    const auto& group = getGroupButtons();

    // A group stores the position of the clicked button, so a click on the second one writes 1. A
    // single button stores its toggle state, which JUCE has already switched when this is called.
    if (radioGroup != nullptr)
    {
        int index = -1;

        for (int i = 0; i < group.size(); ++i)
            if (group[i].getComponent() == b)
                index = i;

        value = index;
    }
    else
        value = b->getToggleState();

    writeState(value);

    for (auto& entry : group)
    {
        if (auto* e = entry.getComponent())
        {
            if (auto* sb = dynamic_cast<RunaShapeButton*>(e))
                sb->setToggleStateAndUpdateIcon(e == b);
            else
                e->setToggleState(e == b, juce::dontSendNotification);
        }
    }

    // The recorded choice must follow the click, or the shortcut in showGroupChoice() would
    // compare with an outdated value.
    if (radioGroup != nullptr)
        radioGroup->shownChoice = StoredNumber::toInt(value);

    callOnValueChange("click");
}

juce::Result Button::checkGlobalState(const juce::var&)
{
    if (trigger)
        return juce::Result::ok();

    if (required)
    {
        // A single required button has to be on itself, whereas in a group any button that is on
        // satisfies the rule for all of them.
        if (groupIndex == -1 && button.getToggleState() != requiredState)
            return juce::Result::fail("You need to tick this button");

        if (groupIndex != -1)
        {
            bool any = false;

            for (auto& entry : getGroupButtons())
                any = any || (entry.getComponent() != nullptr && entry->getToggleState());

            if (!any)
                return juce::Result::fail("You need to select one option");
        }
    }

    // In a group only the button that is on writes its index. If the others wrote as well, the
    // last one checked would overwrite the choice.
    if (groupIndex == -1)
        writeState(button.getToggleState());
    else if (button.getToggleState())
        writeState(groupIndex);

    return juce::Result::ok();
}

//==============================================================================

const juce::Identifier& Choice::getStaticId()
{
    static const juce::Identifier id("Choice");
    return id;
}

Choice::Choice(Dialog& d, int width, const juce::var& obj)
    : LabelledComponent(d, width, obj, new SubmenuComboBox()), combobox(getComponent<SubmenuComboBox>())
{
    // The mode is the position in the name list: 0 stores the text, 1 the index and 2 the ID. A
    // missing property means text, and an unknown name gives -1, which turns off loading and
    // storing.
    if (auto* o = obj.getDynamicObject(); o == nullptr || !o->hasProperty("ValueMode"))
        valueMode = 0;
    else
        valueMode = juce::StringArray{"Text", "Index", "ID"}.indexOf(o->getProperty("ValueMode").toString());

    // Must be read before loadFromInfoObject(), which uses it to decide whether the popup menu is
    // rebuilt.
    custom = static_cast<bool>(obj.getProperty("Custom", false));
    loadFromInfoObject(obj);

    if (custom != combobox.isUsingSubmenus())
        combobox.setUseSubmenus(custom);

    GlobalRunaLookAndFeel::setDefaultColoursForTextEditorPopup(combobox);
    resized();
}

juce::Result Choice::loadFromInfoObject(const juce::var& obj)
{
    const auto r = LabelledComponent::loadFromInfoObject(obj);
    combobox.clear(juce::dontSendNotification);
    // IDs start at 1, because JUCE uses 0 for "nothing selected". With the items Red and Green,
    // Green is stored as "Green", 1 or 2, depending on the mode.
    combobox.addItemList(getItems(), 1);

    if (custom)
        combobox.rebuildPopupMenu();

    return r;
}

void Choice::postInit()
{
    LabelledComponent::postInit();
    combobox.setTextWhenNothingSelected(infoObject.getProperty("EmptyText", "").toString());
    combobox.onChange = [this] { onChange(); };
    // The stored value is selected without a notification, so the handler set just above does not
    // run for it.
    loadValue();
}

void Choice::loadValue()
{
    const auto v = getValueFromGlobalState();

    switch (valueMode)
    {
    case 0:
        // When no item has the stored text, the present selection stays as it is.
        for (int i = 0; i < combobox.getNumItems(); ++i)
            if (combobox.getItemText(i) == v.toString())
                combobox.setSelectedItemIndex(i, juce::dontSendNotification);
        break;
    case 1:
        // The fallback of -1 selects nothing, whereas 0 would pick the first item.
        combobox.setSelectedItemIndex(StoredNumber::toInt(v, -1), juce::dontSendNotification);
        break;
    case 2:
        combobox.setSelectedId(StoredNumber::toInt(v), juce::dontSendNotification);
        break;
    default:
        break;
    }

    combobox.refreshTickedSubMenus();
}

juce::var Choice::getValueByMode() const
{
    switch (valueMode)
    {
    case 0:
        return combobox.getText();
    case 1:
        return combobox.getSelectedItemIndex();
    case 2:
        return combobox.getSelectedId();
    default:
        return juce::var::undefined();
    }
}

void Choice::onChange()
{
    if (valueMode != -1)
        writeState(getValueByMode());

    // The callback runs for an unknown value mode too, although nothing is stored then.
    callOnValueChange("change");
}

juce::Result Choice::checkGlobalState(const juce::var&)
{
    if (valueMode != -1)
        writeState(getValueByMode());

    return juce::Result::ok();
}

//==============================================================================

const juce::Identifier& ColourChooser::getStaticId()
{
    static const juce::Identifier id("ColourChooser");
    return id;
}

ColourChooser::ColourChooser(Dialog& d, int width, const juce::var& obj)
    : LabelledComponent(
          d, width, obj,
          new juce::ColourSelector(juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop |
                                       juce::ColourSelector::editableColour | juce::ColourSelector::showColourspace,
                                   2, 0)),
      selector(getComponent<juce::ColourSelector>())
{
    selector.setColour(juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    selector.setLookAndFeel(&laf);
    selector.addChangeListener(this);
    simple_css::appendInlineStyle(selector, "height: 130px");
}

ColourChooser::~ColourChooser()
{
    // The selector belongs to the base class and outlives the look-and-feel member, so it has to
    // let go of both pointers here.
    selector.removeChangeListener(this);
    selector.setLookAndFeel(nullptr);
}

void ColourChooser::postInit()
{
    LabelledComponent::postInit();
    // The synchronous notification writes the colour back to the state before postInit() returns,
    // if it differs from the one the selector showed. loadValue() stays silent instead.
    selector.setCurrentColour(storedColour(), juce::sendNotificationSync);
}

void ColourChooser::loadValue()
{
    selector.setCurrentColour(storedColour(), juce::dontSendNotification);
}

// Opaque red is 0xFFFF0000, which is 4294901760 as a 64-bit number and -65536 as a 32-bit int. The
// cast to 32 unsigned bits gives the same colour for both.
juce::Colour ColourChooser::storedColour()
{
    // an ARGB value, which a state may hold as a negative int
    return juce::Colour(static_cast<juce::uint32>(StoredNumber::toInt64(getValueFromGlobalState())));
}

void ColourChooser::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Stored as 64 bits, so that a colour with high alpha remains a positive number.
    writeState(static_cast<juce::int64>(selector.getCurrentColour().getARGB()));
}

void ColourChooser::resized()
{
    LabelledComponent::resized();
    selector.setBounds(selector.getBounds());
}

//==============================================================================

namespace
{

juce::var itemArray(std::initializer_list<const char*> items)
{
    juce::Array<juce::var> list;

    for (const auto* i : items)
        list.add(juce::String(i));

    return list;
}

} // namespace

const juce::Identifier& TextInput::getStaticId()
{
    static const juce::Identifier id("TextInput");
    return id;
}

Dialog::PageBase::DefaultProperties TextInput::getDefaultProperties() const
{
    // The items are given as an array here, while converted HTML options arrive as one text with a
    // line for each, so code that reads the property meets both forms.
    return {{PropertyIds::Text, "Label"},    {PropertyIds::ID, "textId"},
            {PropertyIds::Help, ""},         {PropertyIds::Required, false},
            {PropertyIds::Multiline, false}, {PropertyIds::Items, itemArray({"Autocomplete 1", "Autocomplete 2"})}};
}

Dialog::PageBase::DefaultProperties Button::getDefaultProperties() const
{
    return {{PropertyIds::Text, "Label"},
            {PropertyIds::ID, "tickId"},
            {PropertyIds::Help, ""},
            {PropertyIds::Required, false}};
}

Dialog::PageBase::DefaultProperties Choice::getDefaultProperties() const
{
    return {{PropertyIds::Text, "Label"},
            {PropertyIds::ID, "choiceId"},
            {PropertyIds::Help, ""},
            {PropertyIds::Items, itemArray({"Option 1", "Option 2"})}};
}

Dialog::PageBase::DefaultProperties ColourChooser::getDefaultProperties() const
{
    return {{PropertyIds::ID, "colourId"}};
}

} // namespace factory
} // namespace runa::multipage
