/*
 * Hosts a PresetBrowser and translates between the tile's stored properties and the browser's
 * Options. Loading fills the options member, adds the tile's colours and font, and passes the
 * result to the browser; saving reads the same member back. The browser exists only if there is a
 * controller, yet the options are loaded and saved either way. Resizing applies them again.
 */
#include "ui/floating_tiles/PresetBrowserPanel.h"

#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

PresetBrowserPanel::PresetBrowserPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    // Set before the early return below, so the style colours are there even without a browser.
    setStyleColour(bgColour, juce::Colours::black.withAlpha(0.97f));
    setStyleColour(textColour, juce::Colours::white);
    setStyleColour(itemColour1, juce::Colour(0xff90ffb1));

    auto* mc = getMainController();

    // the browser needs a controller: a tile without one shows nothing
    if (mc == nullptr)
        return;

    browser = std::make_unique<PresetBrowser>(mc, 810, 500);
    addAndMakeVisible(*browser);

    if (mc->getCurrentScriptLookAndFeel() != nullptr)
    {
        // The panel owns this look and feel; the browser only refers to it, so it has to stay
        // alive as long as the browser uses it.
        laf.reset(createAlertWindowLookAndFeel(mc));
        browser->setLookAndFeel(laf.get());
    }
}

PresetBrowserPanel::~PresetBrowserPanel()
{
    // Detached first, then the browser is deleted while laf still exists.
    if (browser != nullptr)
        browser->setLookAndFeel(nullptr);

    browser = nullptr;
}

juce::var PresetBrowserPanel::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();
    // The empty last argument stands in for the default value, in place of the one from
    // getDefaultProperty().
    const auto store = [&](int index, const juce::var& value) { storePropertyInObject(object, index, value, {}); };
    const auto& o = options;

    // every key is written, defaults too
    store(ShowSaveButton, o.showSaveButton);
    store(ShowExpansionsAsColumn, o.showExpansionsAsColumn);
    store(ShowFolderButton, o.showFolderButton);
    store(ShowNotes, o.showNotesLabel);
    store(ShowEditButtons, o.showEditButtons);
    store(EditButtonOffset, o.editButtonOffset);
    store(ShowAddButton, o.showAddButton);
    store(ShowRenameButton, o.showRenameButton);
    store(ShowDeleteButton, o.showDeleteButton);
    store(ShowSearchBar, o.showSearchBar);
    store(ShowFavoriteIcon, o.showFavoriteIcon);
    store(FullPathFavorites, o.fullPathFavorites);
    store(ButtonsInsideBorder, o.buttonsInsideBorder);
    store(NumColumns, o.numColumns);
    store(ColumnWidthRatio, o.columnWidthRatio);
    store(ListAreaOffset, o.listAreaOffset);
    store(ColumnRowPadding, o.columnRowPadding);
    store(SearchBarBounds, o.searchBarBounds);
    store(MoreButtonBounds, o.moreButtonBounds);
    store(SaveButtonBounds, o.saveButtonBounds);
    store(FavoriteButtonBounds, o.favoriteButtonBounds);
    return object;
}

// Each field is looked up by its key, so the order here need not match the order of saving or of
// the enum. The base class is read first because the colours and the font below come from it.
void PresetBrowserPanel::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);

    auto& o = options;
    const auto flag = [&](int index) { return (bool)getPropertyWithDefault(data, index); };
    const auto number = [&](int index) { return getIntPropertyWithDefault(data, index); };

    o.showSaveButton = flag(ShowSaveButton);
    o.showFolderButton = flag(ShowFolderButton);
    o.showNotesLabel = flag(ShowNotes);
    o.showEditButtons = flag(ShowEditButtons);
    o.showAddButton = flag(ShowAddButton);
    o.showRenameButton = flag(ShowRenameButton);
    o.showDeleteButton = flag(ShowDeleteButton);
    o.showSearchBar = flag(ShowSearchBar);
    o.fullPathFavorites = flag(FullPathFavorites);
    o.buttonsInsideBorder = flag(ButtonsInsideBorder);
    o.editButtonOffset = number(EditButtonOffset);
    o.showExpansionsAsColumn = flag(ShowExpansionsAsColumn);
    o.numColumns = number(NumColumns);

    // a value that is no array leaves the field as it was
    const auto array = [&](int index, juce::Array<juce::var>& field)
    {
        const auto value = getPropertyWithDefault(data, index);

        // An empty array still counts as an array and clears the field.
        if (auto* a = value.getArray())
            field = *a;
    };

    array(ColumnWidthRatio, o.columnWidthRatio);
    array(ListAreaOffset, o.listAreaOffset);
    array(ColumnRowPadding, o.columnRowPadding);
    array(SearchBarBounds, o.searchBarBounds);
    array(FavoriteButtonBounds, o.favoriteButtonBounds);
    array(MoreButtonBounds, o.moreButtonBounds);
    array(SaveButtonBounds, o.saveButtonBounds);
    o.showFavoriteIcon = flag(ShowFavoriteIcon);

    // Colours and font are not browser keys; they are copied from the tile's style so that the
    // browser gets everything in one object.
    o.itemColour = getStyleColour(itemColour1);
    o.bgColour = getStyleColour(bgColour);
    o.textColour = getStyleColour(textColour);
    o.font = getFont();

    // Options are applied once, after all fields are set.
    if (browser != nullptr)
        browser->applyOptions(o);
}

juce::var PresetBrowserPanel::getDefaultProperty(int index) const
{
    switch (index)
    {
    case ShowFolderButton:
    case ShowSaveButton:
    case ShowNotes:
    case ShowEditButtons:
    case ShowFavoriteIcon:
    case ShowAddButton:
    case ShowRenameButton:
    case ShowDeleteButton:
    case ShowSearchBar:
        return true;
    case ShowExpansionsAsColumn:
    case ButtonsInsideBorder:
    case FullPathFavorites:
        return false;
    case NumColumns:
        return 3;
    case EditButtonOffset:
        return 10;
    case ColumnWidthRatio:
        // One third for each of the three default columns; the two defaults belong together.
        return juce::Array<juce::var>{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
    case ListAreaOffset:
    case ColumnRowPadding:
        return juce::Array<juce::var>{0, 0, 0, 0};
    case SearchBarBounds:
    case SaveButtonBounds:
    case MoreButtonBounds:
    case FavoriteButtonBounds:
        // An empty array means that no bounds are given.
        return juce::Array<juce::var>();
    default:
        return FloatingTileContent::getDefaultProperty(index);
    }
}

juce::Identifier PresetBrowserPanel::getDefaultablePropertyId(int index) const
{
    // The names must stand in the order of BrowserProperty, because the index is the only link
    // between them. ColumnWidthRatio is numBaseProperties + 7 and so reads ids[7]. A new key needs
    // an entry in both places, at the same position.
    static const char* ids[] = {
        "ShowFolderButton",       "ShowSaveButton",   "ShowNotes",        "ShowEditButtons",  "ShowFavoriteIcon",
        "ShowExpansionsAsColumn", "NumColumns",       "ColumnWidthRatio", "EditButtonOffset", "ListAreaOffset",
        "ShowAddButton",          "ShowRenameButton", "ShowDeleteButton", "ShowSearchBar",    "ButtonsInsideBorder",
        "ColumnRowPadding",       "SearchBarBounds",  "SaveButtonBounds", "MoreButtonBounds", "FavoriteButtonBounds",
        "FullPathFavorites"};

    if (index < numBaseProperties)
        return FloatingTileContent::getDefaultablePropertyId(index);

    // Indexes from numBrowserProperties on give a null identifier and never reach the array.
    return index < numBrowserProperties ? juce::Identifier(ids[index - numBaseProperties]) : juce::Identifier();
}

void PresetBrowserPanel::resized()
{
    // The panel can be resized without a controller, when there is no browser to lay out.
    if (browser == nullptr)
        return;

    browser->setBounds(getLocalBounds());

    // option-dependent layout follows every size change
    browser->applyOptions(options);
}

} // namespace runa
