/*
 * Shows folders or presets in a list box and turns clicks, buttons and held touches into calls on
 * the browser. The column owns a model that reads its entries from disk, and a changed root,
 * search text, tag selection or favourite reaches the screen through refreshList(), which rebuilds
 * the model, updates the list box and restores the selection by file. Chosen rows go to the
 * model's listener, while add, rename and delete go to the browser's dialogs. A row number is an
 * index into the entries and holds only until the next rebuild, which a timer also triggers while
 * the column is showing.
 */
#include "ui/frontend/PresetBrowserColumn.h"

#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "resources/presets/UserPresetHelpers.h"
#include "ui/frontend/PresetBrowser.h"
#include "ui/frontend/PresetMetadata.h"
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"

#include <algorithm>

namespace runa
{
namespace
{

juce::Path starShape(PresetBrowserLookAndFeelMethods& laf, bool on)
{
    return laf.createPresetBrowserIcons(on ? "favorite_on" : "favorite_off");
}

} // namespace

//==============================================================================
PresetBrowserColumn::ColumnListModel::FavoriteOverlay::FavoriteOverlay(ColumnListModel& m, int r)
    : star("Favorite", juce::Colours::white.withAlpha(0.2f), juce::Colours::white, juce::Colours::white), model(m),
      row(r)
{
    const auto c = model.getPresetBrowserLookAndFeel().textColour;
    star.setColours(juce::Colours::white.withAlpha(0.2f), c.withAlpha(0.8f), c);
    addAndMakeVisible(star);
    star.addListener(this);
    setWantsKeyboardFocus(false);
    star.setWantsKeyboardFocus(false);
    // The overlay covers the whole row, so it lets clicks through to the row and leaves only the
    // star clickable.
    setInterceptsMouseClicks(false, true);
    refreshShape();
}

PresetBrowserColumn::ColumnListModel::FavoriteOverlay::~FavoriteOverlay()
{
    star.removeListener(this);
}

// Reads the favourite state afresh from the browser and writes it into the star's toggle state,
// which buttonClicked() relies on as the current value.
void PresetBrowserColumn::ColumnListModel::FavoriteOverlay::refreshShape()
{
    auto* browser = model.getPresetBrowser();
    const bool fav = browser != nullptr && browser->getFavorites().isFavorite(model.getFileForIndex(row));
    auto& laf = model.getPresetBrowserLookAndFeel();
    const auto c = laf.textColour;

    star.setShape(starShape(laf, fav), false, true, false);
    star.setColours(c.withAlpha(fav ? 0.5f : 0.2f), c.withAlpha(0.8f), c);
    star.setToggleState(fav, juce::dontSendNotification);
}

void PresetBrowserColumn::ColumnListModel::FavoriteOverlay::buttonClicked(juce::Button*)
{
    auto* browser = model.getPresetBrowser();

    if (browser == nullptr)
        return;

    // The star does not toggle itself on a click, so its state is still the old one and the
    // negation is the wanted one.
    browser->getFavorites().mark(model.getFileForIndex(row), !star.getToggleState());
    refreshShape();

    // Refreshing the list deletes and recreates the row overlays, including this one, whose button
    // is still in its click callback. The refresh is therefore posted to run later, and the safe
    // pointer covers a column deleted in the meantime.
    if (auto* column = browser->getColumn(model.columnIndex))
        juce::MessageManager::callAsync(
            [safe = juce::Component::SafePointer<PresetBrowserColumn>(column)]
            {
                if (safe != nullptr)
                    safe->refreshList();
            });
}

void PresetBrowserColumn::ColumnListModel::FavoriteOverlay::resized()
{
    // The star is a square 8 pixels smaller than twice the font height, centred vertically. With a
    // font height of 16, s is 32 and the side 24; in a row 32 high the star sits at y = 16 - 16 +
    // 4 = 4.
    const auto s = 2 * int(model.getPresetBrowserLookAndFeel().font.getHeight());
    const auto side = juce::jmax(s - 8, 0);
    star.setBounds(4, getHeight() / 2 - s / 2 + 4, side, side);
}

//==============================================================================
PresetBrowserColumn::ColumnListModel::ColumnListModel(PresetBrowser* b, int index, Listener* l)
    : PresetBrowserChildComponentBase(b), columnIndex(index), listener(l)
{
}

// Refills the entries in one of two ways. Without search text or tags it lists the column's
// folder, or everything below totalRoot when only favourites are wanted. With either of them it
// ignores root and listsFolders and tests each preset file below totalRoot; text, tags and
// favourites must then all match.
void PresetBrowserColumn::ColumnListModel::rebuild()
{
    auto* browser = getPresetBrowser();
    auto* mc = browser != nullptr ? browser->getMainController() : nullptr;
    // Mixing the browser's object with a temporary makes the conditional yield a temporary copy,
    // which the const reference keeps alive to the end of the method.
    const auto& favorites = browser != nullptr ? browser->getFavorites() : PresetFavorites();
    entries.clear();

    if (searchText.isEmpty() && activeTags.isEmpty())
    {
        const auto folder = favoritesOnly ? totalRoot : root;

        if (folder.isDirectory())
        {
            const auto what = listsFolders ? juce::File::findDirectories : juce::File::findFiles;
            entries = folder.findChildFiles(what, searchRecursively || favoritesOnly, "*");
            PresetMetadata::filterPresetFiles(mc, entries);

            // Only the preset column is narrowed to favourites; folder columns keep all folders
            // found.
            if (columnIndex == 2 && favoritesOnly)
            {
                const auto kept = std::remove_if(entries.begin(), entries.end(),
                                                 [&](const juce::File& f) { return !favorites.isFavorite(f); });
                // The count may overshoot because removeRange() clips it to the array: with 10
                // entries of which 3 are kept, it starts at 3 and removes the remaining 7.
                entries.removeRange(static_cast<int>(kept - entries.begin()), entries.size());
            }
        }
    }
    else if (totalRoot.isDirectory())
    {
        for (const auto& f : PresetMetadata::findPresetFiles(totalRoot))
        {
            // The full path is compared, so typing the name of a bank or category also finds the
            // presets inside it.
            if (searchText.isNotEmpty() && !f.getFullPathName().containsIgnoreCase(searchText))
                continue;

            // matchingHashes is filled by applyTagSelection() and must use the same hash of the
            // full path as here.
            if (!activeTags.isEmpty() && matchingHashes.count(f.getFullPathName().hashCode64()) == 0)
                continue;

            if (columnIndex == 2 && favoritesOnly && !favorites.isFavorite(f))
                continue;

            entries.add(f);
        }
    }

    struct PathOrder
    {
        static int compareElements(const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase(b.getFullPathName());
        }
    } order;

    // Sorting by full path without regard to case keeps files of one folder together and gives
    // rows a stable order between rebuilds.
    entries.sort(order);
    isEmpty = entries.isEmpty();
}

// Collects the hashes of the presets that carry all of the given tags; the entries themselves
// change only at the next rebuild(). An empty selection matches every cached preset, but rebuild()
// then skips the tag test.
void PresetBrowserColumn::ColumnListModel::applyTagSelection(const juce::StringArray& tags)
{
    activeTags = tags;
    matchingHashes.clear();

    auto* browser = getPresetBrowser();

    if (browser == nullptr)
        return;

    auto& cache = browser->getMainController()->getUserPresetHandler().getTagCache();
    // The cache is pointed at the folder first, so that the build below works on the right
    // presets.
    cache.setRootDirectory(totalRoot);
    cache.buildIfNeeded(false);

    for (const auto& e : cache.getEntries())
    {
        bool all = true;

        for (const auto& t : tags)
            all = all &&
                  e.tags.contains(juce::Identifier::isValidIdentifier(t) ? juce::Identifier(t) : juce::Identifier());

        if (all)
            matchingHashes.insert(e.hash);
    }
}

bool PresetBrowserColumn::ColumnListModel::isRowUnderMouse(int row) const
{
    auto* browser = getPresetBrowser();
    int c = 0, r = 0;
    return browser != nullptr && browser->getColumnRowUnderMouse(c, r) && c == columnIndex && r == row;
}

void PresetBrowserColumn::ColumnListModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                                            bool selected)
{
    // The list box can ask for a row past the end, for instance when the entries have shrunk
    // before it was updated.
    if (!juce::isPositiveAndBelow(row, entries.size()))
        return;

    const auto f = entries[row];
    auto* browser = getPresetBrowser();
    auto text = f.getFileNameWithoutExtension();

    if (favoritesOnly && browser != nullptr && browser->shouldShowFullPathFavorites())
        text = f.getRelativePathFrom(totalRoot);

    juce::Component& target = owner != nullptr ? static_cast<juce::Component&>(*owner) : *browser;
    getPresetBrowserLookAndFeel().drawPresetBrowserListItem(
        g, target, columnIndex, row, text, {0, 1, width, height - 2}, selected, deleteMode, isRowUnderMouse(row));
}

juce::Component* PresetBrowserColumn::ColumnListModel::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    // The list box hands over ownership of the old component, so it must be deleted or returned.
    // An overlay is tied to its row number, hence a new one is made each time.
    delete existing;
    auto* browser = getPresetBrowser();

    if (columnIndex == 2 && browser != nullptr && browser->shouldShowFavoriteIcon() &&
        juce::isPositiveAndBelow(row, entries.size()))
        return new FavoriteOverlay(*this, row);

    return nullptr;
}

void PresetBrowserColumn::ColumnListModel::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    if (!juce::isPositiveAndBelow(row, entries.size()))
        return;

    if (deleteMode && owner != nullptr)
    {
        const auto w = owner->getVisibleRowWidth();
        const auto h = owner->getRowHeight();

        // In delete mode the square at the right end of the row, as wide as the row is high, acts
        // as a delete button. With rows 140 wide and 32 high, an x above 108 opens the dialog, and
        // the row is not chosen.
        if (e.getPosition().x > w - h)
        {
            if (auto* browser = getPresetBrowser())
                browser->openActionDialog(PresetBrowser::ModalWindow::Delete,
                                          entries[row].getFileNameWithoutExtension(), entries[row], columnIndex, row);
            return;
        }
    }

    // A press that turned into a drag, such as scrolling by touch, does not choose the row.
    if (listener != nullptr && !e.mouseWasDraggedSinceMouseDown())
        listener->onColumnEntryChosen(columnIndex, row, entries[row], false);
}

void PresetBrowserColumn::ColumnListModel::returnKeyPressed(int row)
{
    if (listener != nullptr && juce::isPositiveAndBelow(row, entries.size()))
        listener->onColumnEntryChosen(columnIndex, row, entries[row], false);
}

//==============================================================================
PresetBrowserColumn::PresetBrowserColumn(MainController* m, PresetBrowser* b, int index, const juce::File& totalRoot,
                                         ColumnListModel::Listener* listener)
    : PresetBrowserChildComponentBase(b), mc(m), columnIndex(index)
{
    for (auto* button : {&addButton, &renameButton, &deleteButton})
    {
        addChildComponent(button);
        button->addListener(this);
    }

    model = std::make_unique<ColumnListModel>(b, index, listener);
    model->totalRoot = totalRoot;
    // Columns 0 and 1 list folders, column 2 lists preset files.
    model->listsFolders = index != 2;
    model->owner = &listBox;

    addAndMakeVisible(listBox);
    listBox.setModel(model.get());
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.setWantsKeyboardFocus(true);
    listBox.setMouseMoveSelectsRows(false);
    // Listening to the nested components too brings mouse events on the rows to this column, for
    // hover repaints and touch-and-hold.
    listBox.addMouseListener(this, true);

    // On touch devices a row is selected on release, so that a finger can scroll the list without
    // changing the selection.
    if (MainController::getCurrentDeviceType() != MainController::DeviceType::Desktop)
        listBox.setRowSelectedOnMouseDown(false);

    setSize(150, 300);
    startTimer(4000);
}

PresetBrowserColumn::~PresetBrowserColumn()
{
    listBox.removeMouseListener(this);
    // Detaches the list box from the model before the members are destroyed, so it cannot call a
    // model that is already gone.
    listBox.setModel(nullptr);
}

// The column and its model each hold the root and are set together here; the buttons look at the
// column's copy, the listing at the model's.
void PresetBrowserColumn::setRootFolder(const juce::File& folder)
{
    root = folder;
    model->root = folder;
    // Clearing the selection first keeps refreshList() from looking for the old folder's file in
    // the new one.
    listBox.deselectAllRows();
    refreshList();

    auto* browser = getPresetBrowser();
    // The top folder counts as writable here without asking isReadOnly().
    refreshEditButtons(browser != nullptr && folder != browser->getRootFile() && browser->isReadOnly(folder));
}

void PresetBrowserColumn::refreshList()
{
    // The selected file has to be read before the rebuild, while the row number still fits the
    // entries. If a new file sorts in front of it, a preset selected at row 3 is selected again at
    // row 4.
    const auto keep = listBox.getSelectedRow() >= 0 ? model->getFileForIndex(listBox.getSelectedRow()) : juce::File();
    model->rebuild();
    listBox.updateContent();

    if (keep != juce::File())
    {
        const auto index = model->getIndexForFile(keep);

        // The first true keeps the list from scrolling to the row, so the periodic refresh does
        // not move the user's view.
        if (index >= 0)
            listBox.selectRow(index, true, true);
        else
            listBox.deselectAllRows();
    }

    listBox.repaint();
    repaint();
}

// Remembers the file even when the list does not contain it. In that case nothing is selected, and
// a notified browser receives row -1 and an empty file.
void PresetBrowserColumn::selectFile(const juce::File& file, bool notify)
{
    const auto index = model->getIndexForFile(file);
    selectedFile = file;

    if (index < 0)
        listBox.deselectAllRows();
    else
        listBox.selectRow(index, true, true);

    repaint();

    if (notify)
        if (auto* browser = getPresetBrowser())
            browser->onColumnEntryChosen(columnIndex, index, index >= 0 ? model->getFileForIndex(index) : juce::File(),
                                         false);
}

// Editing needs an existing, writable folder and is off for search results. Rename and delete also
// need a selected row.
void PresetBrowserColumn::refreshEditButtons(bool readOnly)
{
    const bool shown = showEditButtons && !isResultBar && root.isDirectory() && !readOnly;
    const bool hasSelection = listBox.getNumSelectedRows() > 0;

    addButton.setVisible(shown && showAddButton);
    renameButton.setVisible(shown && hasSelection && showRenameButton);
    deleteButton.setVisible(shown && hasSelection && showDeleteButton);
}

void PresetBrowserColumn::createEntry(const juce::String& name)
{
    if (!root.isDirectory())
        return;

    auto* browser = getPresetBrowser();

    // getChildFile() follows parent steps and absolute paths, so a name that is not plain could
    // end up outside the root. An empty name passes, but creates nothing.
    if (name.isNotEmpty() && !Platform::isPlainFileName(name))
    {
        if (browser != nullptr)
            browser->rejectName(name);

        return;
    }

    if (columnIndex != 2)
    {
        if (name.isNotEmpty())
            root.getChildFile(name).createDirectory();

        setRootFolder(root);
    }
    else if (name.isNotEmpty() && browser != nullptr)
    {
        const auto target = root.getChildFile(name + PresetMetadata::presetExtension);
        auto* chain = mc->getMainSynthChain();

        if (target.existsAsFile())
        {
            // The existing preset stays untouched for now: the current state is saved next to it
            // under the temporary name, after clearing any leftover, and the browser asks whether
            // to replace it.
            const auto temp = target.getSiblingFile(PresetBrowser::temporaryFileName);
            temp.deleteFile();
            UserPresetHelpers::saveUserPreset(chain, temp.getFullPathName(), juce::sendNotification);
            browser->confirmReplace(temp, target);
        }
        else
        {
            UserPresetHelpers::saveUserPreset(chain, target.getFullPathName(), juce::sendNotification);
            refreshList();
            browser->rescanAllPresets();
            browser->revealLoadedPreset();
        }
    }

    refreshEditButtons(false);
}

// Takes ownership of the new model and sets only its totalRoot and owner; its other settings must
// be made by the caller.
void PresetBrowserColumn::setListModel(std::unique_ptr<ColumnListModel> newModel, const juce::File& totalRoot)
{
    newModel->totalRoot = totalRoot;
    newModel->owner = &listBox;
    // The list box must switch first, because the move below destroys the old model.
    listBox.setModel(newModel.get());
    model = std::move(newModel);
    refreshList();
}

void PresetBrowserColumn::setListAreaOffset(const juce::Array<juce::var>& offset)
{
    listAreaOffset = offset;
    resized();
}

void PresetBrowserColumn::setRowPadding(double padding)
{
    rowPadding = padding;
    refreshLook();
    resized();
}

juce::String PresetBrowserColumn::getTitle() const
{
    if (isResultBar)
        return "Search results";

    switch (columnIndex)
    {
    case 0:
        return "Bank";
    case 1:
        return "Category";
    case 2:
        return "Preset";
    default:
        return {};
    }
}

juce::String PresetBrowserColumn::getEmptyText() const
{
    // Without a folder the text asks for a choice in the column before: column 1 picks index 2 and
    // reads "Select a Bank".
    if (root == juce::File() && model->searchText.isEmpty() && !model->favoritesOnly && !isResultBar)
    {
        static const char* nouns[] = {"Expansion", "Nothing", "Bank", "Column"};
        return juce::String("Select a ") + nouns[juce::jlimit(0, 3, columnIndex + 1)];
    }

    if (model->isEmpty)
        return isResultBar ? juce::String("No results") : "Add a " + getTitle();

    return {};
}

void PresetBrowserColumn::refreshLook()
{
    auto& laf = getPresetBrowserLookAndFeel();
    // A row is twice the whole-number font height plus the padding: height 16 and padding 4 give
    // 36. The lower limit of 1 guards against a negative padding.
    listBox.setRowHeight(juce::jmax(1, int(2.0 * int(laf.font.getHeight()) + rowPadding)));
    auto& bar = listBox.getVerticalScrollBar();
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    bar.setColour(juce::ScrollBar::thumbColourId, laf.highlightColour.withAlpha(0.1f));
}

// Lays out from the bottom up: the button strip is cut off first, then the offsets are applied to
// what is left, and the list box goes inside with a 3 pixel margin.
void PresetBrowserColumn::resized()
{
    listArea = {1, 1, juce::jmax(getWidth() - 2, 0), juce::jmax(getHeight() - 2, 0)};
    refreshEditButtons(false);

    if (showEditButtons)
    {
        const auto s = juce::jmin(listArea.getHeight(), 28);
        auto strip = listArea.removeFromBottom(s);
        auto x = listArea.getX() + 2;
        // The three buttons share the width equally. A column 150 wide has a list area of 148, so
        // each gets 144 / 3 = 48 and they start at x = 3, 51 and 99.
        const auto third = juce::jmax(listArea.getWidth() - 4, 0) / 3;
        auto remaining = listArea.getWidth();

        for (auto* b : {&addButton, &renameButton, &deleteButton})
        {
            const auto w = juce::jmin(remaining, third);
            b->setBounds(x, strip.getY() + 2 - editButtonOffset, w, juce::jmax(s - 4, 0));
            x += w;
            remaining -= w;
        }
    }

    // the offset and the button row's raise apply with or without the buttons
    auto element = [this](int i) { return i < listAreaOffset.size() ? StoredNumber::toInt(listAreaOffset[i]) : 0; };
    // In a column 300 high the area is 298, and 270 without the strip. An edit button offset of 10
    // and no list offset leave 260, and the cut below leaves 250.
    const auto height = juce::jmax(0, listArea.getHeight() - editButtonOffset + element(3));
    listArea = {listArea.getX() + element(0), listArea.getY() + element(1),
                juce::jmax(0, listArea.getWidth() + element(2)), height};
    listArea.removeFromBottom(juce::jmin(10, listArea.getHeight()));

    listBox.setBounds(listArea.getX() + 3, listArea.getY() + 3, juce::jmax(listArea.getWidth() - 6, 0),
                      juce::jmax(listArea.getHeight() - 6, 0));
}

void PresetBrowserColumn::paint(juce::Graphics& g)
{
    getPresetBrowserLookAndFeel().drawPresetBrowserColumnBackground(
        g, *this, columnIndex, buttonsInsideBorder ? getLocalBounds() : listArea, getEmptyText());
}

void PresetBrowserColumn::mouseDown(const juce::MouseEvent& e)
{
    // The event may come from a row, so its position is converted to this column's coordinates.
    startTouch(e.getEventRelativeTo(this).getPosition());
}

void PresetBrowserColumn::mouseUp(const juce::MouseEvent&)
{
    abortTouch();
}

void PresetBrowserColumn::mouseMove(const juce::MouseEvent&)
{
    // The hovered row is looked up while painting, so a move only needs a repaint.
    listBox.repaint();
}

// Holding toggles delete mode only where the edit buttons are switched off, as another way to
// delete.
void PresetBrowserColumn::touchAndHold(juce::Point<int>)
{
    if (!showEditButtons)
    {
        model->deleteMode = !model->deleteMode;
        listBox.repaint();
    }
}

void PresetBrowserColumn::buttonClicked(juce::Button* b)
{
    auto* browser = getPresetBrowser();

    if (browser == nullptr)
        return;

    // The row is -1 without a selection; rename and delete then do nothing, while add does not
    // need one.
    const auto row = listBox.getSelectedRow();

    if (b == &addButton)
        browser->openActionDialog(PresetBrowser::ModalWindow::Add, columnIndex == 2 ? "New Preset" : "New Directory",
                                  {}, columnIndex, -1);
    else if (b == &renameButton && row >= 0)
        browser->openActionDialog(PresetBrowser::ModalWindow::Rename,
                                  model->getFileForIndex(row).getFileNameWithoutExtension(),
                                  model->getFileForIndex(row), columnIndex, row);
    else if (b == &deleteButton && row >= 0)
        browser->confirmDelete(columnIndex, model->getFileForIndex(row));
}

void PresetBrowserColumn::labelTextChanged(juce::Label* l)
{
    // Clearing the text brings back the folder listing, unless tags are still selected.
    model->searchText = l->getText();
    listBox.deselectAllRows();
    refreshList();
}

void PresetBrowserColumn::tagSelectionChanged(const juce::StringArray& tags)
{
    model->applyTagSelection(tags);
    listBox.deselectAllRows();
    refreshList();
}

void PresetBrowserColumn::timerCallback()
{
    // Picks up files changed on disk by others, and spares the disk while the column is hidden.
    if (isShowing())
        refreshList();
}

} // namespace runa
