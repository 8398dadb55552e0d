/*
 * Builds and runs a preset browser with up to three columns over a folder tree: banks, categories
 * and preset files, where fewer columns mean a flatter tree. Choices in a column arrive through
 * onColumnEntryChosen, which points the next column at the chosen folder or loads the chosen file;
 * loads made elsewhere come back through onPresetLoaded. The sorted list allPresets and
 * currentPresetIndex are shared state that rescanAllPresets rebuilds after files change. Renaming,
 * adding, deleting and replacing pass through a stack of modal actions, whose finish step calls
 * back into the browser. Search text, tags and the favourites button feed filterActive, and
 * resized() turns that flag into the visible layout, so a change to it must be followed by
 * resized().
 */
#include "ui/frontend/PresetBrowser.h"

#include "core/platform/Platform.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/presets/UserPresetHelpers.h"
#include "scripting/graphics/ScriptConversions.h"
#include "ui/frontend/PresetCollection.h"

namespace runa
{
namespace
{

// Only the Result is used here; the rectangle is thrown away. resized() asks this first, so a
// bounds option that does not convert falls back to the automatic position.
bool isValidRectangle(const juce::Array<juce::var>& a)
{
    juce::Result r = juce::Result::ok();
    ScriptConversions::intRectangleFromVar(juce::var(a), &r);
    return r.wasOk();
}

// Passes no Result, so a failed conversion goes unreported; callers check the array beforehand.
juce::Rectangle<int> toRectangle(const juce::Array<juce::var>& a)
{
    return ScriptConversions::intRectangleFromVar(juce::var(a));
}

// nearbyint follows the current rounding mode, which by default sends ties to the even neighbour:
// 302.5 gives 302 and 303.5 gives 304.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

//==============================================================================
void PresetBrowser::setStyleSelectors(juce::Component& c, const juce::String& id, const juce::StringArray& classes)
{
    // An empty id leaves the "id" property untouched, whereas "class" is overwritten on each call,
    // so the caller must pass the complete list of classes.
    if (id.isNotEmpty())
        c.getProperties().set("id", id);

    juce::Array<juce::var> names;

    for (const auto& name : classes)
        names.add(name);

    c.getProperties().set("class", names);
}

PresetBrowser::ModalWindow::ModalWindow(PresetBrowser* b) : PresetBrowserChildComponentBase(b), inputLabel(b)
{
    // The dialog owns this look and feel and the buttons only point to it, which is why the
    // destructor detaches them.
    alertLaf.reset(createAlertWindowLookAndFeel(b->getMainController()));

    for (auto* button : {&okButton, &cancelButton})
    {
        addAndMakeVisible(button);
        button->addListener(this);
        button->setLookAndFeel(alertLaf.get());
    }

    // Added hidden: refreshDialog shows the field just for the actions that need a name.
    addChildComponent(inputLabel);
    inputLabel.makeEditable(juce::Colours::white, juce::Colours::black);
    inputLabel.setColour(juce::TextEditor::highlightColourId, juce::Colours::white);
    inputLabel.setFont(b->getPresetBrowserLookAndFeel().font);

    setVisible(false);
    // Without keyboard focus the Return and Escape handling in keyPressed would not be reached for
    // actions that have no text field.
    setWantsKeyboardFocus(true);
}

PresetBrowser::ModalWindow::~ModalWindow()
{
    for (auto* button : {&okButton, &cancelButton})
    {
        button->removeListener(this);
        // A look and feel must not be deleted while a component still uses it, so the buttons let
        // go of it before the members are destroyed.
        button->setLookAndFeel(nullptr);
    }
}

// Actions form a stack: a new one covers the one being shown, and the older one reappears once
// finish() has popped the newer.
void PresetBrowser::ModalWindow::push(const DialogAction& a)
{
    actions.push_back(a);
    refreshDialog();
}

// With nothing pending this returns a default action, so callers need no check for an empty stack.
PresetBrowser::ModalWindow::DialogAction PresetBrowser::ModalWindow::getCurrentAction() const
{
    return actions.empty() ? DialogAction() : actions.back();
}

// Brings the whole dialog in line with the top of the stack, so it must run after each push or
// pop. An action of kind None hides the dialog.
void PresetBrowser::ModalWindow::refreshDialog()
{
    const auto kind = getCurrentAction().kind;
    inputLabel.setVisible(kind == Rename || kind == Add);
    setVisible(kind != None);
    repaint();

    // The editor opens with the label's current text, so that text has to be set before the action
    // is pushed. Focus is grabbed only while showing, because JUCE cannot focus a component that
    // is not on screen.
    if (inputLabel.isVisible())
        inputLabel.showEditor();
    else if (isShowing())
        grabKeyboardFocus();
}

juce::String PresetBrowser::ModalWindow::titleText() const
{
    const auto a = getCurrentAction();
    // Indexed by the action kind, so the order here must match the kind values. A kind outside 0
    // to 4 is clamped to the nearest entry.
    static const char* verbs[] = {"", "Rename ", "Add new ", "Delete ", "Replace "};
    static const char* nouns[] = {"Bank", "Category", "User Preset"};

    juce::String s = verbs[juce::jlimit(0, 4, a.kind)];

    // Replace actions are pushed with column -1 and therefore get the verb without a noun, while a
    // Delete in column 1 reads "Delete Category".
    if (a.kind != None && juce::isPositiveAndBelow(a.columnIndex, 3))
        s << nouns[a.columnIndex];

    return s;
}

juce::String PresetBrowser::ModalWindow::promptText() const
{
    const auto a = getCurrentAction();

    switch (a.kind)
    {
    case Rename:
    case Add:
        return "Enter the name";
    case Delete:
        return "Are you sure you want to delete the file " + a.targetFile.getFileNameWithoutExtension() + "?";
    case Replace:
        return "Are you sure you want to replace the file " + a.targetFile.getFileNameWithoutExtension() + "?";
    default:
        return {};
    }
}

// Ends the top action, carrying it out only when ok is true. Cancelling still pops it and still
// removes a temporary file.
void PresetBrowser::ModalWindow::finish(bool ok)
{
    if (actions.empty())
        return;

    // The action is copied and popped before it runs, because running it can push another.
    // Renaming a preset to a name already taken, for example, pushes a Replace; popping afterwards
    // would remove that new action instead of the finished one.
    const auto a = actions.back();
    actions.pop_back();

    auto* browser = getPresetBrowser();

    if (ok && browser != nullptr)
    {
        const auto name = inputLabel.getText();

        switch (a.kind)
        {
        case Rename:
            browser->onColumnEntryRenamed(a.columnIndex, a.rowIndex, name);
            break;
        case Add:
            browser->addEntry(a.columnIndex, name);
            break;
        case Delete:
            browser->onColumnEntryDeleted(a.columnIndex, a.targetFile);
            break;
        case Replace:
        {
            // Notes and tags belong to the preset being overwritten, so they are read before the
            // move puts other contents at that path, and written into the new file afterwards.
            const auto notes = PresetMetadata::readPresetNotes(a.targetFile);
            const auto tags = PresetMetadata::readPresetTags(a.targetFile);
            bool moved = true;

            // a move over the target: when it fails the old preset stays as it was
            if (a.replacementFile.existsAsFile() && a.replacementFile != a.targetFile)
                moved = a.replacementFile.replaceFileIn(a.targetFile);

            if (!moved)
                showMessageWithIcon("Error",
                                    "The preset " + a.targetFile.getFileNameWithoutExtension() +
                                        " could not be replaced and was kept as it was.",
                                    3);
            else
            {
                // Empty notes are not written back, so whatever notes came with the replacement
                // stay; the same holds for the tags below.
                if (notes.isNotEmpty())
                    PresetMetadata::storePresetNotes(a.targetFile, notes);

                if (!tags.isEmpty())
                    PresetMetadata::storePresetTags(a.targetFile, tags);
            }

            browser->rescanAllPresets();
            break;
        }
        default:
            break;
        }
    }

    // Runs after success, failure and cancel alike, so a saved temporary file does not stay
    // behind. A replacement with another name is a real preset, as when a rename hits an existing
    // file, and must survive a cancel.
    if (a.kind == Replace && a.replacementFile.getFileName() == temporaryFileName)
        a.replacementFile.deleteFile();

    // Shows whatever is now on top: an action pushed while this one ran, an older one beneath it,
    // or nothing, which hides the dialog.
    refreshDialog();
}

// Any button other than OK counts as cancel.
void PresetBrowser::ModalWindow::buttonClicked(juce::Button* b)
{
    finish(b == &okButton);
}

// Return acts as OK and Escape as cancel, by way of the buttons, so keys and mouse share the path
// through buttonClicked and finish.
bool PresetBrowser::ModalWindow::keyPressed(const juce::KeyPress& k)
{
    if (k == juce::KeyPress::returnKey || k == juce::KeyPress::escapeKey)
    {
        auto* button = k == juce::KeyPress::returnKey ? &okButton : &cancelButton;
        juce::Component::SafePointer<juce::Button> safe(button);
        // The click happens after this key callback has returned. The safe pointer becomes null if
        // the dialog is destroyed in between, and the click is then dropped.
        juce::MessageManager::callAsync(
            [safe]
            {
                if (safe != nullptr)
                    safe->triggerClick();
            });
        return true;
    }

    return false;
}

void PresetBrowser::ModalWindow::resized()
{
    // The buttons hang off the centred field, also when it is hidden. In a 600 by 400 dialog the
    // field is at 150, 185 and the buttons are at y 235, OK from x 150 and cancel from x 350.
    inputLabel.setBounds(getLocalBounds().withSizeKeepingCentre(300, 30));
    const auto l = inputLabel.getBounds();
    okButton.setBounds(l.getX(), l.getBottom() + 20, 100, 30);
    cancelButton.setBounds(l.getRight() - 100, l.getBottom() + 20, 100, 30);
}

void PresetBrowser::ModalWindow::paint(juce::Graphics& g)
{
    const auto l = inputLabel.getBounds();
    // The box reaches 50 pixels beyond the field on each side, which gives 400 by 130. Its bottom
    // lies 80 below the field's top, exactly at the buttons' lower edge (30 + 20 + 30), so moving
    // the buttons in resized() means changing this too.
    const juce::Rectangle<int> area(l.getX() - 50, l.getY() - 50, juce::jmax(0, l.getWidth() + 100),
                                    juce::jmax(0, l.getHeight() + 100));
    // An empty rectangle tells the look and feel that there is no text field in this dialog.
    getPresetBrowserLookAndFeel().drawPresetBrowserDialog(
        g, *this, area, inputLabel.isVisible() ? l : juce::Rectangle<int>(), titleText(), promptText());
}

//==============================================================================
PresetBrowser::PresetBrowser(MainController* mc, int width, int height, const juce::File& root)
    : ControlledObject(mc), searchBar(this), closeButton("Close", juce::Colours::white.withAlpha(0.5f),
                                                         juce::Colours::white.withAlpha(0.8f), juce::Colours::white),
      favoriteButton("Show Favorites", juce::Colours::white, juce::Colours::white, juce::Colours::white),
      notesLabel(this)
{
    setName("Preset Browser");
    // Settled first, because the tag cache, the favourites and the three columns below all take
    // this folder.
    rootFile = root != juce::File() ? root : FrontendHandler::getUserPresetDirectory();

    auto& handler = mc->getUserPresetHandler();
    handler.getTagCache().setRootDirectory(rootFile);
    favorites.read(rootFile);
    handler.addListener(this);

    // The second number is the column index that comes back in the onColumnEntry callbacks and
    // that getColumn understands: 0 bank, 1 category, 2 preset.
    bankColumn = std::make_unique<PresetBrowserColumn>(mc, this, 0, rootFile, this);
    categoryColumn = std::make_unique<PresetBrowserColumn>(mc, this, 1, rootFile, this);
    presetColumn = std::make_unique<PresetBrowserColumn>(mc, this, 2, rootFile, this);

    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
        addAndMakeVisible(c);

    addAndMakeVisible(searchBar);
    addChildComponent(closeButton);
    closeButton.setShape(PresetBrowserLookAndFeelMethods::createCloseIcon(), false, true, true);
    closeButton.addListener(this);

    addAndMakeVisible(notesLabel);
    notesLabel.makeEditable(juce::Colours::transparentBlack, juce::Colours::white);
    notesLabel.setJustificationType(juce::Justification::centred);
    notesLabel.addListener(this);

    tagList = std::make_unique<TagList>(mc, this);
    addAndMakeVisible(*tagList);

    addAndMakeVisible(favoriteButton);
    // The toggle state is flipped by hand in buttonClicked, so that the filter flags and the icon
    // change together with it. Automatic toggling would flip it twice.
    favoriteButton.setClickingTogglesState(false);
    favoriteButton.addListener(this);

    dialog = std::make_unique<ModalWindow>(this);
    addChildComponent(*dialog);

    // selectors of style sheets, in the properties the CSS engine reads
    setStyleSelectors(*this, "", {"preset-browser"});
    setStyleSelectors(*bankColumn, "bank", {"column"});
    setStyleSelectors(*categoryColumn, "category", {"column"});
    setStyleSelectors(*presetColumn, "preset", {"column"});
    setStyleSelectors(notesLabel, "", {"notes"});
    setStyleSelectors(searchBar, "", {"search"});
    setStyleSelectors(*dialog, "", {"modal"});

    // Search text and tag changes go to two listeners: the browser, which switches the layout, and
    // the preset column. The destructor takes both off again.
    searchBar.inputLabel.addListener(this);
    searchBar.inputLabel.addListener(presetColumn.get());
    tagList->addListener(presetColumn.get());
    tagList->addListener(this);
    presetColumn->getModel().searchRecursively = true;
    presetColumn->refreshList();

    if (MainController::getCurrentDeviceType() != MainController::DeviceType::Desktop)
        moreButton.setButtonText("Sync");

    for (auto* b : {&saveButton, &moreButton})
    {
        addAndMakeVisible(b);
        b->addListener(this);
        b->setLookAndFeel(&defaultLaf);
    }

    // Triggers the first real layout. resized() returns early until the preset column and the
    // dialog exist, so this has to come after their creation.
    setSize(width, height);
    defaultRoot = rootFile;

    bankColumn->setRootFolder(rootFile);
    // The order matters: revealLoadedPreset uses the index that rescanAllPresets has just worked
    // out.
    rescanAllPresets();
    revealLoadedPreset();

    setOpaque(false);
    // Leads to lookAndFeelChanged, which redraws the favourite icon; the columns and the notes
    // label are refreshed separately below.
    setLookAndFeel(&defaultLaf);
    refreshFavoriteButton();

    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
        c->refreshLook();

    notesLabel.refreshLook();
}

PresetBrowser::~PresetBrowser()
{
    // The handler, the search label and the tag list keep plain pointers to their listeners, so
    // the browser and its preset column are removed while both still exist.
    getMainController()->getUserPresetHandler().removeListener(this);
    searchBar.inputLabel.removeListener(this);
    searchBar.inputLabel.removeListener(presetColumn.get());
    tagList->removeListener(this);
    tagList->removeListener(presetColumn.get());
    closeButton.removeListener(this);
    notesLabel.removeListener(this);

    for (auto* b : {&saveButton, &moreButton})
        b->setLookAndFeel(nullptr);

    // The dialog goes before the look and feel is reset. That reset calls lookAndFeelChanged and
    // from there resized(), which stops at the missing dialog.
    dialog = nullptr;
    setLookAndFeel(nullptr);

    // Favourites are read in the constructor and written here, but not if the preset folder has
    // disappeared in the meantime.
    if (rootFile.isDirectory())
        favorites.write(rootFile);
}

PresetBrowserLookAndFeelMethods& PresetBrowser::getPresetBrowserLookAndFeel()
{
    // A look and feel set from outside is used only if it also implements the preset browser
    // methods; otherwise drawing and colours use the built-in one. The setters that change colours
    // write to whichever object is returned here.
    if (auto* m = dynamic_cast<PresetBrowserLookAndFeelMethods*>(&getLookAndFeel()))
        return *m;

    return defaultLaf;
}

PresetBrowserColumn* PresetBrowser::getColumn(int index)
{
    switch (index)
    {
    case 0:
        return bankColumn.get();
    case 1:
        return categoryColumn.get();
    case 2:
        return presetColumn.get();
    default:
        return nullptr;
    }
}

// Uses the pointer's screen position rather than an event, so it can be called at any time. On
// false both outputs are left as they were. True means only that the pointer is over a list: the
// row may still be invalid, as in the space below the last entry, and must be checked.
bool PresetBrowser::getColumnRowUnderMouse(int& columnIndex, int& row) const
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();

    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
    {
        if (c == nullptr || !c->isShowing())
            continue;

        auto& list = c->getListBox();
        const auto local = list.getLocalPoint(nullptr, mouse);

        if (!list.getLocalBounds().contains(local))
            continue;

        columnIndex = c->getColumnIndex();
        row = list.getRowContainingPosition(local.x, local.y);
        return true;
    }

    return false;
}

//==============================================================================
void PresetBrowser::loadPresetFile(const juce::File& f)
{
    if (!f.existsAsFile())
        return;

    getMainController()->getUserPresetHandler().loadUserPreset(f);
    // A file that is not in the scanned list gives -1. The current name is then empty and edited
    // notes are not stored anywhere.
    currentPresetIndex = allPresets.indexOf(f);
    notesLabel.setText(PresetMetadata::readPresetNotes(f), juce::dontSendNotification);
    saveButton.setEnabled(!isReadOnly(f));
}

void PresetBrowser::stepPreset(bool next, bool stayInFolder)
{
    getMainController()->getUserPresetHandler().stepUserPreset(next, stayInFolder);
}

void PresetBrowser::addEntry(int columnIndex, const juce::String& name)
{
    if (auto* c = getColumn(columnIndex))
        c->createEntry(name);
}

juce::String PresetBrowser::currentPresetName() const
{
    return juce::isPositiveAndBelow(currentPresetIndex, allPresets.size())
               ? allPresets[currentPresetIndex].getFileNameWithoutExtension()
               : juce::String();
}

bool PresetBrowser::isReadOnly(const juce::File& f) const
{
    // The root folder itself is exempt and never counts as read-only here, whatever the handler
    // would say of it.
    return f != rootFile && getMainController()->getUserPresetHandler().isReadOnly(f);
}

void PresetBrowser::rejectName(const juce::String& name)
{
    showMessageWithIcon("Invalid name", "\"" + name + "\" is not a valid name. Use one plain name without \"/\".", 3);
}

// Call this after anything adds, removes or renames files. An index into the old list may point at
// another file after sorting, so it is looked up again from the loaded file, and is -1 when that
// file is not under the root.
void PresetBrowser::rescanAllPresets()
{
    allPresets = PresetMetadata::findPresetFiles(rootFile);
    allPresets.sort();
    currentPresetIndex = allPresets.indexOf(getMainController()->getUserPresetHandler().getCurrentlyLoadedFile());

    // A single column lists from the root itself, so it is refreshed here. With more columns the
    // folder shown depends on the selection and is set by the callers.
    if (numColumns == 1)
    {
        presetColumn->setRootFolder(rootFile);
        presetColumn->selectFile(getMainController()->getUserPresetHandler().getCurrentlyLoadedFile(), false);
        presetColumn->refreshEditButtons(false);
    }
}

// Moves the columns to the folders holding the loaded preset. It relies on currentPresetIndex
// being up to date and does nothing when no listed preset is loaded.
void PresetBrowser::revealLoadedPreset()
{
    if (!juce::isPositiveAndBelow(currentPresetIndex, allPresets.size()))
        return;

    const auto file = allPresets[currentPresetIndex];
    const auto category = file.getParentDirectory();
    // For root/A/B/x, three columns show A as bank and B as category. With two columns the
    // preset's own folder is the bank, so for root/A/x that is A.
    const auto bank = numColumns == 2 ? category : category.getParentDirectory();

    if (numColumns > 1)
        bankColumn->selectFile(bank, false);

    if (numColumns > 2)
    {
        // The category column must list the bank's folders before one of them can be selected.
        categoryColumn->setRootFolder(bank);
        categoryColumn->selectFile(category, false);
        currentBankFolder = bank;
        currentCategoryFolder = category;
    }
    else if (numColumns == 2)
        currentBankFolder = bank;

    if (numColumns > 1)
        presetColumn->setRootFolder(category);

    presetColumn->selectFile(file, false);
    saveButton.setEnabled(!isReadOnly(file));
}

void PresetBrowser::refreshFavoriteButton()
{
    const bool on = favoriteButton.getToggleState();

    // This can only switch filtering on. Whoever turns the last filter off has to clear
    // filterActive beforehand, as buttonClicked does.
    if (wildcard != "*" || on)
        filterActive = true;

    favoriteButton.setShape(getPresetBrowserLookAndFeel().createPresetBrowserIcons(on ? "favorite_on" : "favorite_off"),
                            false, true, true);
    presetColumn->getModel().favoritesOnly = on;
    presetColumn->refreshList();
    resized();
}

// The folder to list again after a preset is renamed or deleted: the category, the bank or the
// root, depending on the number of columns.
juce::File PresetBrowser::viewFolderOfPresetColumn() const
{
    if (numColumns == 3)
        return currentCategoryFolder;

    if (numColumns == 2)
        return currentBankFolder;

    return rootFile;
}

//==============================================================================
void PresetBrowser::openActionDialog(int kind, const juce::String& name, const juce::File& file, int columnIndex,
                                     int rowIndex)
{
    // Deleting needs the file and no text. The other kinds carry no file: they pass a row and
    // start with the given name in the text field.
    if (kind == ModalWindow::Delete)
    {
        dialog->push({ModalWindow::Delete, file, {}, columnIndex, -1});
        return;
    }

    // Has to precede the push, which opens the editor on this text.
    dialog->inputLabel.setText(name, juce::dontSendNotification);
    dialog->push({kind, {}, {}, columnIndex, rowIndex});
}

void PresetBrowser::confirmDelete(int columnIndex, const juce::File& file)
{
    dialog->push({ModalWindow::Delete, file, {}, columnIndex, -1});
}

void PresetBrowser::confirmReplace(const juce::File& replacement, const juce::File& target)
{
    // Column and row are -1 because a replacement concerns two files and no list entry. The
    // replacement comes first in this method's parameters but second, after the target, in the
    // action.
    dialog->push({ModalWindow::Replace, target, replacement, -1, -1});
}

void PresetBrowser::saveOverLoadedPreset()
{
    const auto loaded = getMainController()->getUserPresetHandler().getCurrentlyLoadedFile();

    if (!loaded.existsAsFile())
        return;

    // The new state is first saved beside the loaded preset, which stays untouched until the user
    // confirms. Being in the same folder, the temporary file can simply be moved over it. A
    // leftover from an earlier save is deleted first.
    const auto temp = loaded.getSiblingFile(temporaryFileName);
    temp.deleteFile();

    // If saving fails no dialog opens and the loaded preset remains as it was.
    if (UserPresetHelpers::saveUserPreset(getMainController()->getMainSynthChain(), temp.getFullPathName(),
                                          juce::dontSendNotification))
        confirmReplace(temp, loaded);
}

juce::PopupMenu PresetBrowser::createMoreMenu() const
{
    juce::PopupMenu m;
    // With a category folder named Soft the entries read "Import presets in Soft from Clipboard";
    // without a category they speak of all presets.
    const auto p = currentCategoryFolder.isDirectory()
                       ? "presets in " + currentCategoryFolder.getFileNameWithoutExtension()
                       : juce::String("all presets");

    // The item numbers are the cases of performMoreMenuItem, so both must change together. Other
    // devices get the clipboard entries only, and only once a category is chosen.
    if (MainController::getCurrentDeviceType() == MainController::DeviceType::Desktop)
    {
        m.addItem(1, "Show Preset Folder");
        m.addSeparator();
        m.addItem(2, "Import " + p + " from Clipboard");
        m.addItem(4, "Export " + p + " to Clipboard");
        m.addSeparator();
        m.addItem(3, "Import " + p + " from Collection");
        m.addItem(5, "Export " + p + " as Collection");
    }
    else if (currentCategoryFolder.isDirectory())
    {
        m.addItem(2, "Import " + p + " from Clipboard");
        m.addItem(4, "Export " + p + " to Clipboard");
    }
    else
        m.addItem(8, "You have to select a category for import / export", false);

    return m;
}

void PresetBrowser::performMoreMenuItem(int item)
{
    // Item 0, which a menu dismissed without a choice returns, ends in the default case. Cases
    // that add files break out to the refresh below; those that only show or export return at
    // once.
    switch (item)
    {
    case 1:
        Platform::revealToUser(rootFile);
        return;
    case 2:
        PresetCollection::importFromClipboard(rootFile, currentCategoryFolder);
        break;
    case 3:
        PresetCollection::importFromCollection(rootFile, currentCategoryFolder);
        break;
    case 4:
        PresetCollection::exportToClipboard(rootFile, currentCategoryFolder);
        return;
    case 5:
        PresetCollection::exportAsCollection(rootFile, currentCategoryFolder);
        return;
    default:
        return;
    }

    // imports add files
    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
        c->refreshList();

    rescanAllPresets();
}

//==============================================================================
void PresetBrowser::onColumnEntryChosen(int columnIndex, int, const juce::File& file, bool)
{
    if (columnIndex == 0)
    {
        currentBankFolder = file;

        if (numColumns == 3)
        {
            categoryColumn->setRootFolder(file);
            // Choosing a bank drops the old category, which belongs to another bank, so the preset
            // column stays empty until a category is chosen.
            currentCategoryFolder = juce::File();
            presetColumn->setRootFolder({});
        }
        else
        {
            // With two columns the bank directly contains the presets, so they are listed at once
            // and the loaded one is marked if it is among them.
            presetColumn->setRootFolder(file);
            presetColumn->selectFile(getMainController()->getUserPresetHandler().getCurrentlyLoadedFile(), false);
            presetColumn->refreshEditButtons(false);
        }

        bankColumn->refreshEditButtons(false);
        // The notes shown belonged to a preset, and choosing a folder does not load one. Only the
        // display is cleared: without a notification nothing is stored.
        notesLabel.setText({}, juce::dontSendNotification);
    }
    else if (columnIndex == 1)
    {
        currentCategoryFolder = file;
        presetColumn->setRootFolder(file);
        presetColumn->selectFile(getMainController()->getUserPresetHandler().getCurrentlyLoadedFile(), false);
        categoryColumn->refreshEditButtons(false);
        presetColumn->refreshEditButtons(false);
        notesLabel.setText({}, juce::dontSendNotification);
    }
    else if (columnIndex == 2)
    {
        if (file.existsAsFile())
            loadPresetFile(file);

        presetColumn->refreshEditButtons(false);
    }
}

void PresetBrowser::onColumnEntryRenamed(int columnIndex, int rowIndex, const juce::String& newName)
{
    // An empty name passes this check, but each branch below ignores it, so it ends in a plain
    // rescan.
    if (newName.isNotEmpty() && !Platform::isPlainFileName(newName))
    {
        rejectName(newName);
        return;
    }

    // Folders are handled only while their column is in use. In all other cases the last branch
    // renames the loaded preset, not the entry at rowIndex.
    if (columnIndex == 0 && numColumns > 1)
    {
        if (newName.isNotEmpty() && currentBankFolder.isDirectory())
        {
            const auto target = currentBankFolder.getSiblingFile(newName);

            // moveFileTo deletes an existing target first, so a name already in use has to be
            // ruled out before the call.
            if (!target.exists() && currentBankFolder.moveFileTo(target))
            {
                currentBankFolder = target;
                bankColumn->setRootFolder(rootFile);
                bankColumn->selectFile(target, false);
                // The old paths no longer exist after the move, so both columns to the right are
                // emptied until a new choice is made.
                categoryColumn->setRootFolder({});
                presetColumn->setRootFolder({});
            }
        }
    }
    else if (columnIndex == 1 && numColumns == 3)
    {
        auto folders = currentBankFolder.findChildFiles(juce::File::findDirectories, false);
        // rowIndex is resolved in a list built afresh, so sorting and filtering must give the same
        // order as the column shows. An index out of range yields an empty file, which is no
        // directory and is therefore ignored.
        folders.sort();
        PresetMetadata::filterPresetFiles(getMainController(), folders);
        const auto folder = folders[rowIndex];

        if (newName.isNotEmpty() && folder.isDirectory())
        {
            const auto target = folder.getSiblingFile(newName);

            if (!target.exists() && folder.moveFileTo(target))
            {
                currentCategoryFolder = target;
                categoryColumn->setRootFolder(currentBankFolder);
                categoryColumn->selectFile(target, false);
                presetColumn->setRootFolder(target);
            }
        }
    }
    else
    {
        const auto loaded = getMainController()->getUserPresetHandler().getCurrentlyLoadedFile();

        if (loaded.existsAsFile() && newName.isNotEmpty())
        {
            const auto target = loaded.getSiblingFile(newName + PresetMetadata::presetExtension);

            if (target.existsAsFile() && target != loaded)
            {
                // The name is taken by another preset. The loaded file becomes the replacement,
                // and nothing is moved unless the user confirms.
                confirmReplace(loaded, target);
                return;
            }

            if (loaded.moveFileTo(target))
            {
                // The handler must know the new path before the rescan, since the rescan finds the
                // current index through the handler's loaded file.
                getMainController()->getUserPresetHandler().setCurrentlyLoadedFile(target);
                presetColumn->setRootFolder(viewFolderOfPresetColumn());
                rescanAllPresets();
                revealLoadedPreset();
            }

            return;
        }
    }

    rescanAllPresets();
}

void PresetBrowser::onColumnEntryDeleted(int columnIndex, const juce::File& file)
{
    if (columnIndex == 0 && numColumns > 1)
    {
        if (file.isDirectory())
            file.deleteRecursively(false);

        // Parent columns are listed again and the columns to the right are emptied, as their
        // folders may have been removed.
        bankColumn->setRootFolder(rootFile);
        categoryColumn->setRootFolder({});
        presetColumn->setRootFolder({});
    }
    else if (columnIndex == 1 && numColumns == 3)
    {
        if (file.isDirectory())
            file.deleteRecursively(false);

        categoryColumn->setRootFolder(currentBankFolder);
        presetColumn->setRootFolder({});
    }
    else
    {
        if (file.existsAsFile())
            file.deleteFile();

        presetColumn->setRootFolder(viewFolderOfPresetColumn());
    }

    // Deleted files must leave allPresets too, or later index lookups would still find them.
    rescanAllPresets();
}

//==============================================================================
void PresetBrowser::onPresetLoaded(const juce::File& newPreset)
{
    // The preset is already the current entry, so marking its row is enough and the folder scan is
    // skipped.
    if (juce::isPositiveAndBelow(currentPresetIndex, allPresets.size()) && allPresets[currentPresetIndex] == newPreset)
    {
        presetColumn->selectFile(newPreset, false);
        return;
    }

    rescanAllPresets();

    if (numColumns > 2)
    {
        // Parents are selected before the preset, from left to right, following the folder levels.
        // With two columns only the direct parent is a bank.
        bankColumn->selectFile(newPreset.getParentDirectory().getParentDirectory(), true);
        categoryColumn->selectFile(newPreset.getParentDirectory(), true);
    }
    else if (numColumns == 2)
        bankColumn->selectFile(newPreset.getParentDirectory(), true);

    presetColumn->selectFile(newPreset, false);
    saveButton.setEnabled(!isReadOnly(newPreset));
    notesLabel.setText(PresetMetadata::readPresetNotes(newPreset), juce::dontSendNotification);
}

void PresetBrowser::onPresetListChanged()
{
    rescanAllPresets();
}

void PresetBrowser::tagSelectionChanged(const juce::StringArray& tags)
{
    currentTags = tags;
    // Filtering stays on as long as one of the three sources is set: a tag, a search text or the
    // favourites button.
    filterActive = !tags.isEmpty() || wildcard != "*" || favoriteButton.getToggleState();
    resized();
}

void PresetBrowser::labelTextChanged(juce::Label* l)
{
    if (l == &searchBar.inputLabel)
    {
        const auto text = l->getText();
        filterActive = !currentTags.isEmpty() || text.isNotEmpty() || favoriteButton.getToggleState();
        // Typing "warm" gives the pattern "*warm*", which matches that text anywhere. With no
        // filter at all the pattern returns to "*", the value other methods compare against to see
        // that there is no search.
        wildcard = filterActive ? "*" + text + "*" : "*";
        // The search changes which columns are visible, so the layout is redone.
        resized();
    }
    else if (l == &notesLabel && juce::isPositiveAndBelow(currentPresetIndex, allPresets.size()))
        PresetMetadata::storePresetNotes(allPresets[currentPresetIndex], l->getText());
}

void PresetBrowser::buttonClicked(juce::Button* b)
{
    if (b == &closeButton)
        close();
    else if (b == &saveButton)
        saveOverLoadedPreset();
    else if (b == &favoriteButton)
    {
        favoriteButton.setToggleState(!favoriteButton.getToggleState(), juce::dontSendNotification);

        // turning favourites off with nothing else filtering goes back to the columns
        if (!favoriteButton.getToggleState() && currentTags.isEmpty() && searchBar.inputLabel.getText().isEmpty())
        {
            // Has to happen before refreshFavoriteButton, which would otherwise find the old
            // pattern and switch filtering on again.
            filterActive = false;
            wildcard = "*";
        }

        refreshFavoriteButton();
    }
    else if (b == &moreButton)
    {
        auto menu = createMoreMenu();
        performMoreMenuItem(DialogPresenter::getCurrent().showMenu(menu, &moreButton));
    }
}

// Adds details on the part of the browser under the mouse to an event object. Nothing is added for
// components that are not handled below.
void PresetBrowser::attachAdditionalMouseProperties(const juce::MouseEvent& e, juce::DynamicObject& obj)
{
    auto* c = e.eventComponent;

    if (c == nullptr)
        return;

    if (c == &favoriteButton)
    {
        obj.setProperty("target", "favoriteButton");
        obj.setProperty("buttonState", favoriteButton.getToggleState());
        return;
    }

    if (c == &saveButton)
    {
        obj.setProperty("target", "saveButton");
        return;
    }

    for (auto* column : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
    {
        auto& list = column->getListBox();

        // Events usually come from a row component inside the list box, so its descendants are
        // accepted too.
        if (c != &list && !list.isParentOf(c))
            continue;

        // The event position is relative to the component that was hit and must be converted
        // before asking the list for a row.
        const auto p = e.getEventRelativeTo(&list).getPosition();
        const auto row = list.getRowContainingPosition(p.x, p.y);
        auto& model = column->getModel();

        // below the last row is no row
        if (juce::isPositiveAndBelow(row, model.getNumRows()))
        {
            obj.setProperty("target", "listItem");
            obj.setProperty("rowIndex", row);
            obj.setProperty("columnIndex", column->getColumnIndex());
            obj.setProperty("file", model.getFileForIndex(row).getFullPathName());
        }

        return;
    }
}

//==============================================================================
void PresetBrowser::applyOptions(const Options& o)
{
    // Colours and font go into the look and feel first, because the refreshLook calls further down
    // read them from there.
    setHighlightColourAndFont(o.itemColour, o.bgColour, o.font);
    getPresetBrowserLookAndFeel().textColour = o.textColour;
    // May lay out once with the previous bounds and width ratios; the resized() at the end repeats
    // this with the new ones.
    setNumColumns(o.numColumns);

    columnWidthRatio = o.columnWidthRatio;
    searchBarBounds = o.searchBarBounds;
    favoriteButtonBounds = o.favoriteButtonBounds;
    saveButtonBounds = o.saveButtonBounds;
    moreButtonBounds = o.moreButtonBounds;

    moreButton.setVisible(o.showFolderButton);
    saveButton.setVisible(o.showSaveButton);

    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
    {
        c->showEditButtons = o.showEditButtons;
        c->showAddButton = o.showAddButton;
        c->showRenameButton = o.showRenameButton;
        c->showDeleteButton = o.showDeleteButton;
        c->buttonsInsideBorder = o.buttonsInsideBorder;
        c->editButtonOffset = o.editButtonOffset;
        c->setListAreaOffset(o.listAreaOffset);
        c->resized();
    }

    tagList->setShowEditButton(o.showEditButtons);
    searchBar.setVisible(o.showSearchBar);
    setColumnRowPadding(o.columnRowPadding);
    notesLabel.setVisible(o.showNotesLabel);
    showFavoriteIcon = o.showFavoriteIcon;
    fullPathFavorites = o.fullPathFavorites;

    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
        c->refreshLook();

    notesLabel.refreshLook();
    dialog->refreshLook();
    presetColumn->refreshList();
    resized();
}

void PresetBrowser::setNumColumns(int n)
{
    // Values outside 1 to 3 are clamped, so 0 gives one column and 5 gives three.
    n = juce::jlimit(1, 3, n);

    if (n == numColumns)
        return;

    numColumns = n;
    resized();

    if (numColumns == 1)
        rescanAllPresets();
    else
    {
        // The meaning of the folder levels changes with the number of columns, so the columns
        // start again from the root. Where a listed preset is loaded, revealLoadedPreset then
        // fills them.
        bankColumn->setRootFolder(rootFile);
        categoryColumn->setRootFolder({});
        presetColumn->setRootFolder({});
        revealLoadedPreset();
    }
}

void PresetBrowser::setShowButton(int which, bool visible)
{
    // 0 is the more button and 1 the save button; other values only redo the layout.
    if (which == 0)
        moreButton.setVisible(visible);
    else if (which == 1)
        saveButton.setVisible(visible);

    resized();
}

void PresetBrowser::setShowNotesLabel(bool visible)
{
    if (notesLabel.isVisible() != visible)
    {
        notesLabel.setVisible(visible);
        resized();
    }
}

void PresetBrowser::setShowEditButtons(int which, bool visible)
{
    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
    {
        // 0 switches the edit buttons as a whole, 1 to 3 the add, rename and delete buttons. The
        // tag list follows value 0 alone.
        switch (which)
        {
        case 0:
            c->showEditButtons = visible;
            break;
        case 1:
            c->showAddButton = visible;
            break;
        case 2:
            c->showRenameButton = visible;
            break;
        case 3:
            c->showDeleteButton = visible;
            break;
        default:
            break;
        }

        c->resized();
    }

    if (which == 0)
        tagList->setShowEditButton(visible);

    resized();
}

void PresetBrowser::setShowSearchBar(bool visible)
{
    if (searchBar.isVisible() != visible)
    {
        searchBar.setVisible(visible);
        resized();
    }
}

void PresetBrowser::setButtonsInsideBorder(bool b)
{
    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
        c->buttonsInsideBorder = b;

    resized();
}

void PresetBrowser::setEditButtonOffset(int pixels)
{
    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
    {
        c->editButtonOffset = pixels;
        c->resized();
    }

    resized();
}

void PresetBrowser::setListAreaOffset(const juce::Array<juce::var>& offset)
{
    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
        c->setListAreaOffset(offset);

    resized();
}

void PresetBrowser::setColumnRowPadding(const juce::Array<juce::var>& padding)
{
    // element 0 belongs to the expansion column, which this browser does not show
    int i = 1;

    for (auto* c : {bankColumn.get(), categoryColumn.get(), presetColumn.get()})
    {
        // With [0, 4, 6] the bank gets 4, the category 6 and the preset column, which has no
        // entry, 0.
        c->setRowPadding(i < padding.size() ? double(padding[i]) : 0.0);
        ++i;
    }
}

void PresetBrowser::setShowCloseButton(bool visible)
{
    if (closeButton.isVisible() != visible)
    {
        closeButton.setVisible(visible);
        resized();
    }
}

void PresetBrowser::setShowFavoriteIcon(bool b)
{
    showFavoriteIcon = b;
    // The icon affects the rows themselves, so the list refreshes its content, and the layout then
    // makes or frees room for the favourite button.
    presetColumn->getListBox().updateContent();
    resized();
}

void PresetBrowser::setFullPathFavorites(bool b)
{
    fullPathFavorites = b;
    presetColumn->getListBox().repaint();
}

void PresetBrowser::setHighlightColourAndFont(juce::Colour item, juce::Colour bg, const juce::Font& f)
{
    auto& laf = getPresetBrowserLookAndFeel();
    laf.backgroundColour = bg;
    laf.font = f;
    laf.highlightColour = item;
    favoriteButton.setColours(item.withAlpha(0.7f), item.withAlpha(0.5f), item.withAlpha(0.6f));
    // An opaque component must fill its whole area, as JUCE does not paint what lies behind it. A
    // translucent background therefore has to clear the flag.
    setOpaque(bg.isOpaque());
    repaint();
}

//==============================================================================
void PresetBrowser::paint(juce::Graphics& g)
{
    getPresetBrowserLookAndFeel().drawPresetBrowserBackground(g, *this);
}

void PresetBrowser::lookAndFeelChanged()
{
    // JUCE can call this before the constructor has created the columns, hence the check.
    if (presetColumn != nullptr)
        refreshFavoriteButton();
}

void PresetBrowser::resized()
{
    // Sizing can happen while the browser is being built or torn down, when these two do not
    // exist.
    if (presetColumn == nullptr || dialog == nullptr)
        return;

    const auto W = getWidth();
    const auto H = getHeight();
    dialog->setBounds(getLocalBounds());

    // Any four-element array counts as a placement for the search bar; otherwise the bar fills the
    // space between the buttons.
    const bool searchPlaced = searchBar.isVisible() && searchBarBounds.size() == 4;

    if (searchPlaced)
        searchBar.setBounds(toRectangle(searchBarBounds));

    int top = 0;

    if (closeButton.isVisible())
    {
        closeButton.setBounds(W - 35, 5, 20, 20);
        // r is the width still free within a 3 pixel margin. At a width of 600 it starts at 594:
        // save takes x 497 to 597, more takes 3 to 103, and the search bar gets the remaining 394
        // from 103 to 497.
        auto r = W - 6;
        const auto saveW = juce::jmin(r, 100);
        saveButton.setBounds(r - saveW + 3, 35, saveW, 30);
        r -= saveW;
        const auto moreW = juce::jmin(r, 100);
        moreButton.setBounds(3, 35, moreW, 30);
        r -= moreW;

        if (searchBar.isVisible() && !searchPlaced)
            searchBar.setBounds(3 + moreW, 35, r, 30);

        top = 70;
    }
    else
    {
        auto r = W - 6;
        // x is the left edge of what is still free. Controls with bounds of their own take nothing
        // from x or r, so the rest close up. At a width of 600 with no bounds given, save begins
        // at 497, more at 3, the favourite button at 103 and the search bar at 143, 354 wide.
        auto x = 3;

        if (isValidRectangle(saveButtonBounds))
            saveButton.setBounds(toRectangle(saveButtonBounds));
        else
        {
            const auto w = juce::jmin(r, 100);
            saveButton.setBounds(r - w + 3, 6, w, 30);
            r -= w;
        }

        if (isValidRectangle(moreButtonBounds))
            moreButton.setBounds(toRectangle(moreButtonBounds));
        else
        {
            const auto w = juce::jmin(r, 100);
            moreButton.setBounds(3, 6, w, 30);
            x = 3 + w;
            r -= w;
        }

        favoriteButton.setVisible(showFavoriteIcon);

        if (showFavoriteIcon)
        {
            if (isValidRectangle(favoriteButtonBounds))
                favoriteButton.setBounds(toRectangle(favoriteButtonBounds));
            else
            {
                const auto w = juce::jmin(r, 30);
                favoriteButton.setBounds(x, 6, w, 30);
                x += w;
                r -= w;
            }
        }

        const auto g = juce::jmin(r, 10);

        if (searchBar.isVisible() && !searchPlaced)
            searchBar.setBounds(x + g, 6, r - g, 30);

        // The 40 pixel strip is kept if at least one control is shown, even if its own bounds
        // place it elsewhere. A search bar of zero height does not count.
        const bool strip = showFavoriteIcon || (searchBar.isVisible() && searchBar.getHeight() > 0) ||
                           saveButton.isVisible() || moreButton.isVisible();
        top = strip ? 40 : 0;
    }

    // While filtering, the bank and category columns disappear and the preset column serves as a
    // result list over the full width.
    bankColumn->setVisible(!filterActive && numColumns > 1);
    categoryColumn->setVisible(!filterActive && numColumns > 2);
    presetColumn->setResultBar(filterActive);
    presetColumn->refreshEditButtons(false);

    auto y = top;
    // R is the height left below y, less a bottom margin of 3. At height 400 with the strip it
    // starts at 357; notes take 40 and tags 30, leaving 287 for the columns from y 110.
    auto R = H - top - 3;
    const auto w = W - 6;

    if (notesLabel.isVisible())
    {
        const auto h = juce::jmin(R, 40);
        notesLabel.setBounds(6, y + 5, juce::jmax(W - 12, 0), juce::jmax(h - 10, 0));
        y += h;
        R -= h;
    }

    if (tagList->getNumTags() > 0)
    {
        const auto h = juce::jmin(R, 30);
        tagList->setBounds(3, y, w, h);
        y += h;
        R -= h;
    }
    else
        tagList->setBounds(3, y, w, 0);

    if (filterActive)
    {
        presetColumn->setBounds(3 + 2, y + 2, juce::jmax(w - 4, 0), juce::jmax(R - 4, 0));
        return;
    }

    const auto n = juce::jlimit(1, 4, numColumns);
    juce::Array<int> widths;

    // The ratios apply only when there is exactly one per column; otherwise the width is split
    // evenly. Each ratio is limited to 0 to 1 and refers to the full width, including the margins.
    for (int i = 0; i < n; ++i)
        widths.add(columnWidthRatio.size() == n ? roundHalfEven(juce::jlimit(0.0, 1.0, double(columnWidthRatio[i])) * W)
                                                : roundHalfEven(double(W) / n));

    auto x = 3;
    auto remaining = w;
    // Places columns from left to right and never gives out more than remains. With three equal
    // columns at width 600, each wants 200 but only 594 is available, so the last gets 194. A 2
    // pixel inset on each side makes the first one 196 wide at x 5.
    auto place = [&](PresetBrowserColumn& c, int width)
    {
        const auto cw = juce::jmin(juce::jmax(remaining, 0), width);
        c.setBounds(x + 2, y + 2, juce::jmax(cw - 4, 0), juce::jmax(R - 4, 0));
        x += cw;
        remaining -= cw;
    };

    if (numColumns > 1)
        place(*bankColumn, widths[0]);

    if (numColumns > 2)
        place(*categoryColumn, widths[n - 2]);

    place(*presetColumn, widths[n - 1]);
}

} // namespace runa
