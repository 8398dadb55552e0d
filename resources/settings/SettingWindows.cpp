/*
 * Builds and runs a settings window over a shared value tree, where edits take effect while the
 * window is open rather than on saving. A click on a tab picks a set of categories, and each
 * setting that passes the search filter gets an editor bound to its "value" property through the
 * undo manager. A changed property comes back through the tree listener, which validates it and
 * then applies or replaces it. Closing is decided in the destructor: a flag set by Save selects
 * between writing the category files and rolling back the undo history.
 */
#include "resources/settings/SettingWindows.h"

#include "core/platform/Platform.h"
#include "markdown/MarkdownHelpButton.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/settings/ToggleButtonListPropertyComponent.h"
#include "resources/support/XmlFileReader.h"
#include "ui/data/FileNameValuePropertyComponent.h"
#include "ui/laf/BlackTextButtonLookAndFeel.h"
#include "ui/laf/RuPropertyPanelLookAndFeel.h"
#include "ui/laf/ScrollbarFader.h"

namespace runa
{
namespace settingwindows_detail
{

juce::Font getBoldFont(float height)
{
    return juce::Font(height, juce::Font::bold);
}

/** A magnifying glass. */
juce::Path createSearchIcon()
{
    juce::Path p;
    p.addEllipse(0.0f, 0.0f, 14.0f, 14.0f);
    // Even-odd filling turns the smaller ellipse into a hole, so the two circles leave a ring 2
    // units wide.
    p.setUsingNonZeroWinding(false);
    p.addEllipse(2.0f, 2.0f, 10.0f, 10.0f);

    juce::Path handle;
    // The handle starts on the ring's lower right edge: centre 7 plus 7 * 0.707 gives about 11.95.
    handle.startNewSubPath(12.0f, 12.0f);
    handle.lineTo(19.0f, 19.0f);

    juce::Path stroked;
    juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(stroked, handle);
    p.addPath(stroked);
    return p;
}

/** A value as it is compared between opening and closing: toggles as "Yes" or "No". */
juce::String normalisedValue(const juce::var& v)
{
    // A toggle writes a bool while a loaded setting may hold text. Mapping true to "Yes" lets the
    // two compare equal, where toString() would give "1" for the bool.
    if (v.isBool())
        return (bool)v ? "Yes" : "No";

    return v.toString();
}

bool hasYesNoOptions(const juce::ValueTree& setting)
{
    const auto options = setting.getProperty("options").toString();
    // Accepts the separator as a real newline or as the literal entity text. Just these two
    // options in this order match, so a longer list that begins with "Yes" does not.
    return options == "Yes\nNo" || options == "Yes&#10;No";
}

} // namespace settingwindows_detail

//==============================================================================
class SettingWindows::Content : public juce::Component
{
public:
    Content()
    {
        laf.setLabelWidth(190);
        laf.setFontForAll(settingwindows_detail::getBoldFont(14.0f));
        properties.setLookAndFeel(&laf);
        addAndMakeVisible(properties);
        properties.getViewport().setScrollBarThickness(13);
        fader.addScrollBarToAnimate(properties.getViewport().getVerticalScrollBar());
    }

    ~Content() override
    {
        // The editors and the panel let go of the look and feel here, while laf still exists.
        properties.clear();
        properties.setLookAndFeel(nullptr);
    }

    void resized() override { properties.setBounds(getLocalBounds()); }

    // Members are destroyed in reverse order, so properties goes first and the fader and look and
    // feel outlive the scroll bar and panel that use them.
    ScrollbarFader fader;
    RuPropertyPanelLookAndFeel laf;
    juce::PropertyPanel properties;
};

//==============================================================================
void SettingWindows::TabButtonLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& b,
                                                            bool isMouseOverButton, bool isButtonDown)
{
    // The lowest 3 pixels are kept for the shadow. A 40 pixel tab fills 0 to 37, shades 37 to 40
    // when selected, and gets its separator line at 37.
    auto area = b.getLocalBounds().withTrimmedBottom(3);

    if (b.getToggleState())
    {
        g.setColour(juce::Colour(0xff444444));
        g.fillRect(area);

        const auto top = (float)area.getBottom();
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.2f), 0.0f, top,
                                               juce::Colours::transparentBlack, 0.0f, top + 3.0f, false));
        g.fillRect(juce::Rectangle<float>(0.0f, top, (float)b.getWidth(), 3.0f));
    }

    if (isButtonDown)
    {
        g.setColour(juce::Colours::white.withAlpha(0.05f));
        g.fillRect(area);
    }

    g.setFont(settingwindows_detail::getBoldFont(14.0f));
    g.setColour(juce::Colours::white.withAlpha(isMouseOverButton ? 1.0f : 0.8f));
    g.drawText(b.getButtonText(), area.reduced(5), juce::Justification::centredRight);

    g.setColour(juce::Colours::black.withAlpha(0.1f));
    g.drawHorizontalLine(b.getHeight() - 3, 0.0f, (float)b.getWidth());
}

//==============================================================================
SettingWindows::SettingWindows(RunaSettings::Data& data, const juce::Array<juce::Identifier>& categories)
    : settings(data), blaf(std::make_unique<BlackTextButtonLookAndFeel>()), alaf(getCurrentAlertLookAndFeel()),
      projectSettings("Project"), developmentSettings("Development"), docSettings("Documentation"),
      koltSettings("KOLT Workbench"), audioSettings("Audio & Midi"), allSettings("All"), categoriesToShow(categories),
      applyButton("Save"), cancelButton("Cancel"), undoButton("Undo"), content(std::make_unique<Content>())
{
    // An empty list means no restriction, so it is replaced by the full set of categories before
    // the tabs are chosen.
    if (categoriesToShow.isEmpty())
        categoriesToShow = RunaSettings::Data::getCategoryIds();

    settings.addChangeListener(this);

    // A tab joins the window only if its category is to be shown; a null category skips that test.
    // Tabs left out have no parent, which is how getVisibleTabs() tells them apart.
    auto addTab = [this](juce::ToggleButton& b, const char* category)
    {
        if (category != nullptr && !categoriesToShow.contains(juce::Identifier(category)))
            return;

        addAndMakeVisible(b);
        b.addListener(this);
        b.setLookAndFeel(&tlaf);
    };

    // This one category decides whether the tab appears, although a click on it also lists
    // UserSettings and ExpansionSettings.
    addTab(projectSettings, "ProjectSettings");
    addTab(developmentSettings, "OtherSettings");
    addTab(docSettings, "DocSettings");
    addTab(koltSettings, "KoltWorkbenchSettings");
    addTab(allSettings, nullptr);

    for (auto* b : {&applyButton, &cancelButton, &undoButton})
    {
        addAndMakeVisible(b);
        b->addListener(this);
        b->setLookAndFeel(alaf.get());
    }

    applyButton.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    cancelButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    undoButton.addShortcut(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0));

    for (auto* b : {&projectSettings, &developmentSettings, &docSettings, &koltSettings, &audioSettings, &allSettings})
    {
        // The shared group id makes the tabs exclusive: switching one on switches its siblings
        // off. No notification is sent, so no list is built yet.
        b->setRadioGroupId(1, juce::dontSendNotification);
        b->setClickingTogglesState(true);
    }

    addAndMakeVisible(*content);
    addAndMakeVisible(fuzzySearchBox);
    fuzzySearchBox.addListener(this);
    fuzzySearchBox.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha(0.2f));
    fuzzySearchBox.setFont(juce::Font(13.0f));
    fuzzySearchBox.setSelectAllWhenFocused(true);
    fuzzySearchBox.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));

    // Takes the baseline for Cancel and for finding edited categories, so it must run before an
    // editor exists that could change a value.
    rememberValues();
    settings.data.addListener(this);
    // Triggers resized(), which dereferences content, so the content has to exist by now.
    setSize(800, 650);

    // The synchronous notification reaches buttonClicked() and fills the panel for the first time.
    // It relies on addTab having registered this window as the button's listener.
    allSettings.setToggleState(true, juce::sendNotificationSync);
}

SettingWindows::~SettingWindows()
{
    // Listening stops first. Otherwise each undo step and each "Yes"/"No" rewrite below would call
    // back into valueTreePropertyChanged(), which may open a dialog while the window is being
    // destroyed.
    settings.data.removeListener(this);
    settings.removeChangeListener(this);

    if (saved)
        saveEditedCategories();
    else
        undoAllEdits();

    // Deletes the editors now, before the members are destroyed, because their toggle buttons
    // still point to blaf.
    content = nullptr;

    // Buttons must not keep a pointer to a look and feel that is destroyed before them, so the
    // links are cut here whatever the member order.
    for (auto* b : {&projectSettings, &developmentSettings, &docSettings, &koltSettings, &audioSettings, &allSettings})
        b->setLookAndFeel(nullptr);

    for (auto* b : {&applyButton, &cancelButton, &undoButton})
        b->setLookAndFeel(nullptr);
}

juce::PropertyPanel& SettingWindows::getPropertyPanel()
{
    return content->properties;
}

juce::Array<juce::ToggleButton*> SettingWindows::getVisibleTabs()
{
    juce::Array<juce::ToggleButton*> tabs;

    // This order is the order on screen from top to bottom, and differs from the order in which
    // the constructor adds the tabs.
    for (auto* b : {&allSettings, &projectSettings, &developmentSettings, &docSettings, &koltSettings, &audioSettings})
        if (b->getParentComponent() == this)
            tabs.add(b);

    return tabs;
}

//==============================================================================
void SettingWindows::showCategories(const juce::Array<juce::Identifier>& categories)
{
    auto& panel = content->properties;
    // Deletes the current editors, so pointers to them must not be kept across a call.
    panel.clear();
    // Remembered so that typing in the search box can rebuild the same list. When the caller
    // passes currentList itself, the self-assignment leaves it unchanged.
    currentList = categories;

    const auto filter = fuzzySearchBox.getText().toLowerCase();

    for (const auto& c : categories)
        addCategorySection(c, panel, filter);

    resized();
}

void SettingWindows::addCategorySection(const juce::Identifier& categoryId, juce::PropertyPanel& panel,
                                        const juce::String& filter)
{
    auto category = settings.data.getChildWithName(categoryId);

    if (!category.isValid())
        return;

    juce::Array<juce::PropertyComponent*> editors;

    for (auto setting : category)
    {
        // The filter is already lower case, so lowering this text makes the search ignore case. It
        // matches the description and the raw setting name, not the spaced name shown in the
        // editor.
        const auto searchText =
            (setting.getProperty("description").toString() + " " + setting.getType().toString()).toLowerCase();

        if (filter.isEmpty() || searchText.contains(filter))
            createEditorForSetting(setting, editors);
    }

    // A category whose settings are all filtered out gets no heading.
    if (editors.isEmpty())
        return;

    // The panel takes ownership of the editors here; the array only keeps pointers for the loop
    // below. The index -1 appends the section at the end.
    panel.addSection(RunaSettings::Data::makeReadableName(categoryId), editors, true, -1, 0);

    for (auto* editor : editors)
    {
        // The setting's id is recovered from the editor's name, so "Buffer Size" is looked up as
        // "BufferSize". This works as long as makeReadableName() does no more than insert spaces.
        // The loop follows addSection() because the help button needs the editor to have a parent.
        const auto help =
            RunaSettings::Data::getHelpMarkdown(juce::Identifier(editor->getName().removeCharacters(" ")));

        if (help.isEmpty())
            continue;

        // the button lives in the editor's parent and deletes itself with the editor
        auto* b = new MarkdownHelpButton();
        b->setFontSize(15.0f);
        b->setHelpText(help);
        b->attachTo(editor, MarkdownHelpButton::LeftEdge);
    }
}

void SettingWindows::createEditorForSetting(juce::ValueTree settingTree, juce::Array<juce::PropertyComponent*>& editors)
{
    const auto key = settingTree.getType();
    // Binding through the undo manager records what the editor writes as undoable actions, on
    // which both the Undo button and Cancel depend.
    auto value = settingTree.getPropertyAsValue("value", &undoManager);
    const auto name = RunaSettings::Data::makeReadableName(key);
    const auto items = RunaSettings::Data::getValueList(key);

    juce::PropertyComponent* editor = nullptr;

    // The order of the tests matters: paths and MidiInput are picked by key before the value list
    // is looked at, and the empty list is handled before items[0] is read.
    if (RunaSettings::Data::isPathSetting(key))
    {
        const auto path = value.toString();
        const auto file = Platform::getAbsoluteFile(path);
        const auto mode = RunaSettings::Data::isFileSetting(key) ? 2 : 1;
        editor = new FileNameValuePropertyComponent(name, file, mode, value);
    }
    else if (key == juce::Identifier("MidiInput"))
    {
        editor = new ToggleButtonListPropertyComponent(name, value, items);
    }
    else if (items.isEmpty())
    {
        // Accepts up to 1024 characters, and is multi-line when the readable name contains
        // "Extra".
        editor = new juce::TextPropertyComponent(value, name, 1024, name.contains("Extra"), true);
    }
    else if (items[0] != "Yes")
    {
        // The stored value is the option's text, not its index, so choices repeats items one for
        // one.
        juce::Array<juce::var> choices;

        for (const auto& item : items)
            choices.add(item);

        editor = new juce::ChoicePropertyComponent(value, name, items, choices);
    }
    else
    {
        // A list that starts with "Yes" becomes a toggle, which writes a bool into the tree.
        // writeCategoryFile() turns it back into text for settings whose options are exactly Yes
        // and No.
        auto* b = new juce::BooleanPropertyComponent(value, name, "Enabled");

        for (auto* child : b->getChildren())
            if (auto* t = dynamic_cast<juce::ToggleButton*>(child))
                t->setLookAndFeel(blaf.get());

        b->setColour(juce::BooleanPropertyComponent::backgroundColourId, juce::Colours::transparentBlack);
        b->setColour(juce::BooleanPropertyComponent::outlineColourId, juce::Colours::transparentBlack);
        editor = b;
    }

    editors.add(editor);
}

//==============================================================================
juce::String SettingWindows::getValueKey(const juce::ValueTree& setting)
{
    // The parent's type is part of the key, so settings of the same name in two categories stay
    // apart, as in "DocSettings/Name" and "OtherSettings/Name". The setting must still be attached
    // to its category.
    return setting.getParent().getType().toString() + "/" + setting.getType().toString();
}

void SettingWindows::rememberValues()
{
    for (auto category : settings.data)
    {
        for (auto setting : category)
        {
            const auto k = getValueKey(setting);
            const auto v = setting.getProperty("value");
            // The two maps differ on repeated calls. If a value was "10" at opening and is "20"
            // now, valuesInForce becomes "20", while emplace() leaves the existing "10" in
            // openingValues.
            valuesInForce[k] = v;
            openingValues.emplace(k, v);
        }
    }
}

juce::Array<juce::Identifier> SettingWindows::getEditedCategories() const
{
    juce::Array<juce::Identifier> edited;

    for (auto category : settings.data)
    {
        for (auto setting : category)
        {
            auto it = openingValues.find(getValueKey(setting));
            const auto now = settingwindows_detail::normalisedValue(setting.getProperty("value"));

            // A setting without an opening value counts as edited. One changed from 1 to 2 and
            // back to 1 does not, since only the end points are compared.
            if (it == openingValues.end() || settingwindows_detail::normalisedValue(it->second) != now)
            {
                edited.addIfNotAlreadyThere(category.getType());
                break;
            }
        }
    }

    return edited;
}

bool SettingWindows::writeCategoryFile(const juce::Identifier& categoryId)
{
    // the device and general files belong to the driver and the global settings manager
    if (categoryId == juce::Identifier("AudioSettings") || categoryId == juce::Identifier("MidiSettings") ||
        categoryId == juce::Identifier("GeneralSettings"))
        return false;

    auto category = settings.data.getChildWithName(categoryId);

    if (!category.isValid())
        return false;

    // Converts toggles to the text form used in the file. A var holding "Yes" also casts to true,
    // so settings already in text form keep their value. Passing no undo manager keeps the rewrite
    // out of the history.
    for (auto setting : category)
        if (settingwindows_detail::hasYesNoOptions(setting))
            setting.setProperty("value", (bool)setting.getProperty("value") ? "Yes" : "No", nullptr);

    auto xml = RunaSettings::Data::createCategoryXml(category);
    const auto file = RunaSettings::Data::getCategoryFile(categoryId);

    if (xml == nullptr || file == juce::File())
        return false;

    return xml->writeTo(file, XmlFileReader::getWriteFormat(*xml));
}

void SettingWindows::undoAllEdits()
{
    // Records the values in effect before the rollback, so that afterwards only settings that
    // really changed are applied again.
    std::map<juce::String, juce::String> before;

    for (auto category : settings.data)
        for (auto setting : category)
            before[getValueKey(setting)] = settingwindows_detail::normalisedValue(setting.getProperty("value"));

    // Runs back through the whole history and stops early if a step fails, which prevents an
    // endless loop.
    while (undoManager.canUndo() && undoManager.undo())
    {
    }

    // the window no longer listens, so the reverted values are made effective here, once each
    for (auto category : settings.data)
    {
        for (auto setting : category)
        {
            const auto value = setting.getProperty("value");
            auto it = before.find(getValueKey(setting));

            // A setting edited from 1 to 2 to 3 is back at 1 here and is applied once. One that
            // ended where it began is skipped.
            if (it == before.end() || it->second == settingwindows_detail::normalisedValue(value))
                continue;

            // A value that fails validation stays in the tree but is not applied.
            if (RunaSettings::Data::validateInput(setting.getType(), value).wasOk())
                settings.applySetting(setting.getType(), value);
        }
    }
}

void SettingWindows::saveEditedCategories()
{
    const auto edited = getEditedCategories();
    juce::StringArray notStored;

    auto toWrite = RunaSettings::Data::getCategoryIds();

    // Edited categories outside the standard list are included too, so that they are either
    // written or reported.
    for (const auto& c : edited)
        toWrite.addIfNotAlreadyThere(c);

    for (const auto& c : toWrite)
        if (!writeCategoryFile(c) && edited.contains(c))
            notStored.add(RunaSettings::Data::makeReadableName(c));

    if (notStored.isEmpty())
        return;

    const auto several = notStored.size() > 1;
    const auto text = "The changes to " + notStored.joinIntoString(", ") +
                      " could not be stored: " + (several ? "these categories have" : "this category has") +
                      " no settings file.\nThey apply now but are lost when the plug-in closes.";

    // the window is being deleted: the message runs its loop afterwards
    juce::MessageManager::callAsync([text] { showMessageWithIcon("Settings not saved", text, 1); });
}

//==============================================================================
void SettingWindows::paint(juce::Graphics& g)
{
    // These slices must match those in resized(). At 800 x 650, the border leaves 798 x 648;
    // taking off 50, 32 and 80 in height and 120 in width leaves 678 x 486 for the content.
    auto b = getLocalBounds().reduced(1);
    // The same grey as a selected tab, which makes that tab blend into the content area.
    g.fillAll(juce::Colour(0xff444444));

    auto title = b.removeFromTop(50);
    auto filterRow = b.removeFromTop(32);
    auto bottom = b.removeFromBottom(80);
    auto tabs = b.removeFromLeft(120);

    g.setColour(juce::Colour(0xff333333));
    g.fillRect(filterRow);
    g.fillRect(title);

    // black at 20% fading to transparent downwards
    auto drawShadow = [&g](juce::Rectangle<int> strip)
    {
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.2f), 0.0f, (float)strip.getY(),
                                               juce::Colours::transparentBlack, 0.0f, (float)strip.getBottom(), false));
        g.fillRect(strip);
    };

    // A strip 4 pixels high at the lower edge of the filter row. resized() keeps the search box
    // out of it.
    drawShadow(filterRow.withTop(filterRow.getBottom() - 4));

    g.setColour(juce::Colours::white);
    g.setFont(settingwindows_detail::getBoldFont(18.0f));
    g.drawText("Settings", title, juce::Justification::centred);

    g.setColour(juce::Colour(0xff333333));
    g.fillRect(bottom);
    drawShadow(bottom.withHeight(4));

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff333333), 0.0f, 0.0f, juce::Colour(0xff222222), 0.0f,
                                           (float)getHeight(), false));
    g.fillRect(tabs);

    auto icon = settingwindows_detail::createSearchIcon();
    const auto iconArea =
        juce::Rectangle<float>((float)filterRow.getX() + 4.0f, (float)filterRow.getY() + 4.0f, 20.0f, 20.0f);
    icon.scaleToFit(iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), true);
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.fillPath(icon);

    g.setColour(juce::Colour(0xff666666));
    g.drawRect(getLocalBounds(), 1);
}

void SettingWindows::resized()
{
    auto b = getLocalBounds().reduced(1);
    b.removeFromTop(50);

    auto filterRow = b.removeFromTop(32);
    // Leaves room for the search icon, which paint() draws from 4 to 24 pixels into this row.
    filterRow.removeFromLeft(32);
    filterRow.removeFromBottom(4);
    fuzzySearchBox.setBounds(filterRow);

    auto bottom = b.removeFromBottom(80);
    // Three 70 pixel buttons with 10 pixel gaps take 230, and the extra 5 centres them within 240.
    // At a width of 800 they start at 285, 365 and 445 and end at 515, centred on 400.
    const auto x = bottom.getX() + (bottom.getWidth() - 240) / 2 + 5;
    const auto y = bottom.getY() + 25;
    applyButton.setBounds(x, y, 70, 30);
    cancelButton.setBounds(x + 80, y, 70, 30);
    undoButton.setBounds(x + 160, y, 70, 30);

    auto tabs = b.removeFromLeft(120);

    // Only tabs that were added take up space, so the rest close up without gaps.
    for (auto* t : getVisibleTabs())
        t->setBounds(tabs.removeFromTop(40));

    content->setBounds(b.reduced(10));
}

//==============================================================================
void SettingWindows::buttonClicked(juce::Button* b)
{
    if (b == &allSettings)
        showCategories(categoriesToShow);
    else if (b == &projectSettings)
        showCategories({"ProjectSettings", "UserSettings", "ExpansionSettings"});
    else if (b == &developmentSettings)
        showCategories({"CompilerSettings", "ScriptingSettings", "OtherSettings"});
    else if (b == &audioSettings)
        showCategories({"AudioSettings", "MidiSettings"});
    else if (b == &docSettings)
        showCategories({"DocSettings"});
    else if (b == &koltSettings)
        showCategories({"KoltWorkbenchSettings"});
    else if (b == &applyButton)
    {
        // Set before closing because the destructor reads it. Cancel closes without touching it.
        saved = true;
        close();
    }
    else if (b == &cancelButton)
        close();
    else if (b == &undoButton)
        undoManager.undo();
}

void SettingWindows::textEditorTextChanged(juce::TextEditor&)
{
    showCategories(currentList);
}

void SettingWindows::changeListenerCallback(SafeChangeBroadcaster*)
{
    // Brings valuesInForce up to date with changes made elsewhere, and gives settings that are new
    // since opening a baseline.
    rememberValues();
    // A copy is passed because rebuilding the list can reassign currentList while the argument is
    // still in use.
    auto copy = currentList;
    setContent(copy);
}

void SettingWindows::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&)
{
    // The window also listens to this broadcaster, so a new child leads to
    // changeListenerCallback(), which records its value and refreshes the list.
    settings.sendChangeMessage();
}

void SettingWindows::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier&)
{
    // Set while a rejected value is being replaced below, so that write is not validated or
    // applied a second time.
    if (settingValueInternally)
        return;

    const auto key = tree.getType();
    const auto value = tree.getProperty("value");
    const auto valueKey = getValueKey(tree);
    const auto check = RunaSettings::Data::validateInput(key, value);

    if (check.wasOk())
    {
        // Only accepted values and replacements are stored here, which makes this map the place to
        // return to after a rejected edit.
        valuesInForce[valueKey] = value;
        settings.applySetting(key, value);
    }
    else
    {
        const auto loadDefault =
            askYesNoWithIcon("Wrong input", check.getErrorMessage() + "\nPress OK to load the default value.",
                             (int)MessageIconType::Question);

        juce::var replacement;

        if (loadDefault)
        {
            replacement = settings.getDefaultValue(key);
        }
        else
        {
            // the value from before the rejected edit; a setting first seen now falls back to its default
            auto it = valuesInForce.find(valueKey);
            replacement = it != valuesInForce.end() ? it->second : settings.getDefaultValue(key);
        }

        {
            // The tree notifies its listeners synchronously, so the guard only has to cover this
            // one write and is restored at the end of the block. The null undo manager keeps the
            // correction from becoming an undo step.
            const juce::ScopedValueSetter<bool> svs(settingValueInternally, true);
            tree.setProperty("value", replacement, nullptr);
        }

        valuesInForce[valueKey] = replacement;

        // When the user declines the default, the earlier value goes back into the tree without
        // being applied again, since the rejected one never took effect.
        if (loadDefault)
            settings.applySetting(key, replacement);
    }

    // Closes the transaction after each edit, so one press of Undo takes back one edit. During an
    // undo the history must be left as it is.
    if (!undoManager.isPerformingUndoRedo())
        undoManager.beginNewTransaction();
}

} // namespace runa
