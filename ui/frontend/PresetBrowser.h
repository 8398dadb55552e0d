#pragma once

#include "core/gui/QuasiModalComponent.h"
#include "core/objects/ControlledObject.h"
#include "frontend/UserPresetHandler.h"
#include "scripting/wrappers/ComponentWithAdditionalMouseProperties.h"
#include "ui/frontend/PresetBrowserColumn.h"
#include "ui/frontend/PresetMetadata.h"
#include "ui/frontend/PresetTagList.h"
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The end users' browser of the user presets: bank, category and preset
    columns over the user-preset folder, loading through the user-preset
    handler, with save, create, rename, delete, notes, tags, search,
    favourites and collections. Message thread only. */
class PresetBrowser : public juce::Component,
                      public ControlledObject,
                      public QuasiModalComponent,
                      public juce::Button::Listener,
                      public ComponentWithAdditionalMouseProperties,
                      public PresetBrowserColumn::ColumnListModel::Listener,
                      public juce::Label::Listener,
                      public MainController::UserPresetHandler::Listener,
                      public TagList::Listener
{
public:
    static constexpr const char* temporaryFileName = "tempFileBeforeMove.preset";

    struct Options
    {
        juce::Colour itemColour{0xFF90FFB1};
        juce::Colour bgColour = juce::Colours::black.withAlpha(0.97f);
        juce::Colour textColour = juce::Colours::white;
        juce::Font font;
        int numColumns = 3;
        juce::Array<juce::var> columnWidthRatio{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
        bool showNotesLabel = true, showEditButtons = true, showAddButton = true, showRenameButton = true,
             showDeleteButton = true, showSearchBar = true, buttonsInsideBorder = false;
        int editButtonOffset = 10;
        juce::Array<juce::var> listAreaOffset{0, 0, 0, 0}, columnRowPadding{0, 0, 0, 0};
        juce::Array<juce::var> searchBarBounds, favoriteButtonBounds, moreButtonBounds, saveButtonBounds;
        bool showSaveButton = true, showFolderButton = true, showFavoriteIcon = true, fullPathFavorites = false;
        bool showExpansionsAsColumn = false;
    };

    /** The in-place dialog of the file actions; a stack of them, newest shown. */
    class ModalWindow : public juce::Component, public PresetBrowserChildComponentBase, public juce::Button::Listener
    {
    public:
        enum Kind
        {
            None = 0,
            Rename,
            Add,
            Delete,
            Replace
        };

        struct DialogAction
        {
            int kind = None;
            juce::File targetFile, replacementFile;
            int columnIndex = -1, rowIndex = -1;
        };

        explicit ModalWindow(PresetBrowser* browser);
        ~ModalWindow() override;

        void push(const DialogAction& a);
        DialogAction getCurrentAction() const;

        void refreshDialog();
        juce::String titleText() const;
        juce::String promptText() const;

        void buttonClicked(juce::Button* b) override;
        bool keyPressed(const juce::KeyPress& k) override;
        void resized() override;
        void paint(juce::Graphics& g) override;

        juce::TextButton okButton{"OK"}, cancelButton{"Cancel"};
        BetterLabel inputLabel;

    private:
        void finish(bool ok);

        std::unique_ptr<juce::LookAndFeel> alertLaf;
        std::vector<DialogAction> actions;
    };

    /** Browses the given folder (the user-preset folder when none is given). */
    PresetBrowser(MainController* mc, int width = 810, int height = 500, const juce::File& root = {});
    ~PresetBrowser() override;

    void applyOptions(const Options& o);
    void setNumColumns(int n);
    void setShowButton(int which, bool visible);
    void setShowNotesLabel(bool visible);
    void setShowEditButtons(int which, bool visible);
    void setShowSearchBar(bool visible);
    void setButtonsInsideBorder(bool b);
    void setEditButtonOffset(int pixels);
    void setListAreaOffset(const juce::Array<juce::var>& offset);
    void setColumnRowPadding(const juce::Array<juce::var>& padding);
    void setShowCloseButton(bool visible);
    void setShowFavoriteIcon(bool b);
    void setFullPathFavorites(bool b);
    void setHighlightColourAndFont(juce::Colour item, juce::Colour bg, const juce::Font& f);

    void loadPresetFile(const juce::File& f);
    void stepPreset(bool next, bool stayInFolder);
    void addEntry(int columnIndex, const juce::String& name);
    juce::String currentPresetName() const;
    bool isReadOnly(const juce::File& f) const;

    void rescanAllPresets();
    void revealLoadedPreset();
    void refreshFavoriteButton();

    /** The dialog's entry points. */
    void openActionDialog(int kind, const juce::String& name, const juce::File& file, int columnIndex, int rowIndex);
    void confirmDelete(int columnIndex, const juce::File& file);
    void confirmReplace(const juce::File& replacement, const juce::File& target);

    /** Saves the current state next to the loaded preset and asks to replace it. */
    void saveOverLoadedPreset();

    /** The More menu's result (1 show folder, 2 import clipboard, 3 import
        collection, 4 export clipboard, 5 export collection). */
    void performMoreMenuItem(int item);
    juce::PopupMenu createMoreMenu() const;

    void onColumnEntryChosen(int columnIndex, int rowIndex, const juce::File& file, bool doubleClick) override;
    void onColumnEntryDeleted(int columnIndex, const juce::File& file) override;
    void onColumnEntryRenamed(int columnIndex, int rowIndex, const juce::String& newName) override;

    void onPresetLoaded(const juce::File& newPreset) override;
    void onPresetListChanged() override;
    void tagSelectionChanged(const juce::StringArray& tags) override;
    void labelTextChanged(juce::Label* l) override;
    void buttonClicked(juce::Button* b) override;

    /** On a row of a column's list: "target" "listItem", "rowIndex",
        "columnIndex" and "file" (the row file's full path); on the favourites
        button "target" "favoriteButton" and "buttonState"; on the Save button
        "target" "saveButton". */
    void attachAdditionalMouseProperties(const juce::MouseEvent& e, juce::DynamicObject& eventObject) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    PresetBrowserLookAndFeelMethods& getPresetBrowserLookAndFeel();

    /** The column of the index (0, 1, 2), or null. */
    PresetBrowserColumn* getColumn(int index);

    /** The column under the mouse with its row, for hover painting. */
    bool getColumnRowUnderMouse(int& columnIndex, int& row) const;

    PresetFavorites& getFavorites() noexcept { return favorites; }
    const juce::File& getRootFile() const noexcept { return rootFile; }
    const juce::Array<juce::File>& getAllPresets() const noexcept { return allPresets; }
    bool isFilterActive() const noexcept { return filterActive; }
    bool shouldShowFavoriteIcon() const noexcept { return showFavoriteIcon; }
    bool shouldShowFullPathFavorites() const noexcept { return fullPathFavorites; }
    int getNumColumns() const noexcept { return numColumns; }

    PresetBrowserSearchBar searchBar;
    juce::ShapeButton closeButton, favoriteButton;
    juce::TextButton saveButton{"Save Preset"}, moreButton{"More"};
    BetterLabel notesLabel;

    /** Writes an id and class names into the component's properties "id"
        and "class", where style sheets look for them. */
    static void setStyleSelectors(juce::Component& c, const juce::String& id, const juce::StringArray& classes);

    /** Tells that a typed name is no plain file or folder name. */
    void rejectName(const juce::String& name);

private:
    juce::File viewFolderOfPresetColumn() const;

    DefaultPresetBrowserLookAndFeel defaultLaf;
    int numColumns = 3;
    juce::Array<juce::var> columnWidthRatio, searchBarBounds, favoriteButtonBounds, saveButtonBounds, moreButtonBounds;
    juce::File defaultRoot, rootFile, currentBankFolder, currentCategoryFolder;

    std::unique_ptr<PresetBrowserColumn> bankColumn, categoryColumn, presetColumn;
    std::unique_ptr<TagList> tagList;
    std::unique_ptr<ModalWindow> dialog;

    juce::Array<juce::File> allPresets;
    int currentPresetIndex = -1;
    bool showFavoriteIcon = true, fullPathFavorites = false, filterActive = false;
    juce::String wildcard = "*";
    juce::StringArray currentTags;
    PresetFavorites favorites;
};

} // namespace runa
