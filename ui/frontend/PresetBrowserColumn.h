/*
 * Splits a file list into three roles: the column holds the list box and the edit buttons, the
 * ColumnListModel it owns holds the files behind the rows, and a Listener hears what happens to an
 * entry. The row count and the lookups between rows and files all read the model's one array, so a
 * row number holds good just until the entries are listed again. The model can be swapped through
 * setListModel() while the list box stays; column and model each keep a root and a column index of
 * their own.
 */
#pragma once

#include "core/objects/ControlledObject.h"
#include "ui/frontend/PresetBrowserChildComponentBase.h"
#include "ui/frontend/PresetTagList.h"
#include "ui/frontend/TouchAndHoldComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace runa
{

/** One column of the preset browser: the folders (or, in column 2, the preset
    files) of its root, with Add, Rename and Delete below. Refreshed every 4 s
    while visible. */
class PresetBrowserColumn : public juce::Component,
                            public PresetBrowserChildComponentBase,
                            public TouchAndHoldComponent,
                            public juce::Button::Listener,
                            public juce::Label::Listener,
                            public TagList::Listener,
                            public juce::Timer
{
public:
    class ColumnListModel : public juce::ListBoxModel, public PresetBrowserChildComponentBase
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;
            virtual void onColumnEntryChosen(int columnIndex, int rowIndex, const juce::File& file,
                                             bool doubleClick) = 0;
            virtual void onColumnEntryDeleted(int columnIndex, const juce::File& file) = 0;
            // Passes the row and the new name but no file, so a receiver must look the file up
            // while the row still stands for it.
            virtual void onColumnEntryRenamed(int columnIndex, int rowIndex, const juce::String& newName) = 0;
        };

        /** The star of a preset row. */
        class FavoriteOverlay : public juce::Component, public juce::Button::Listener
        {
        public:
            // Keeps a reference to the model and a fixed row: the model must outlive the overlay,
            // and another row needs a new one.
            FavoriteOverlay(ColumnListModel& model, int row);
            ~FavoriteOverlay() override;

            void refreshShape();
            void buttonClicked(juce::Button* b) override;
            void resized() override;

            juce::ShapeButton star;

        private:
            ColumnListModel& model;
            const int row;
        };

        ColumnListModel(PresetBrowser* browser, int columnIndex, Listener* listener);

        /** Lists the entries again from the disk. */
        void rebuild();

        int getNumRows() override { return entries.size(); }
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
        // The list box hands over the component it had for this row; it must be returned again or
        // deleted here, or it leaks.
        juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
        void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
        void returnKeyPressed(int row) override;

        void applyTagSelection(const juce::StringArray& tags);
        bool isRowUnderMouse(int row) const;

        // An index outside the array gives an empty File, so the -1 that getIndexForFile() returns
        // for an unlisted file comes back as juce::File().
        juce::File getFileForIndex(int index) const { return entries[index]; }
        int getIndexForFile(const juce::File& f) const { return entries.indexOf(f); }
        const juce::Array<juce::File>& getEntries() const noexcept { return entries; }

        // Plain fields: setting one lists nothing, so the entries stay as they were until they are
        // built again.
        juce::String searchText;
        bool searchRecursively = false, deleteMode = false, isEmpty = false, favoritesOnly = false;
        bool listsFolders = true;
        juce::File root, totalRoot;
        const int columnIndex;
        juce::ListBox* owner = nullptr;

    private:
        // Held as a raw pointer and not owned, so the listener has to outlive the model.
        Listener* listener;
        juce::StringArray activeTags;
        std::set<juce::int64> matchingHashes;
        juce::Array<juce::File> entries;
    };

    PresetBrowserColumn(MainController* mc, PresetBrowser* browser, int columnIndex, const juce::File& totalRoot,
                        ColumnListModel::Listener* listener);
    ~PresetBrowserColumn() override;

    void setRootFolder(const juce::File& folder);
    const juce::File& getRootFolder() const noexcept { return root; }

    /** Selects the file's row (none when it is not listed). */
    void selectFile(const juce::File& file, bool notify);

    void refreshEditButtons(bool readOnly = false);
    void createEntry(const juce::String& name);

    // Takes ownership. Replacing the model destroys the old one, so references from getModel() and
    // overlays made for it must not be used afterwards.
    void setListModel(std::unique_ptr<ColumnListModel> newModel, const juce::File& totalRoot);
    ColumnListModel& getModel() noexcept { return *model; }
    juce::ListBox& getListBox() noexcept { return listBox; }

    /** Lists the root again and repaints. */
    void refreshList();

    void setListAreaOffset(const juce::Array<juce::var>& offset);
    void setRowPadding(double padding);
    void setResultBar(bool isResults) noexcept { isResultBar = isResults; }
    bool isResults() const noexcept { return isResultBar; }

    /** The column's title: "Bank", "Category", "Preset" or "Search results". */
    juce::String getTitle() const;

    /** The text painted over an empty column. */
    juce::String getEmptyText() const;

    int getColumnIndex() const noexcept { return columnIndex; }

    void refreshLook() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void touchAndHold(juce::Point<int> downPosition) override;
    void buttonClicked(juce::Button* b) override;
    void labelTextChanged(juce::Label* l) override;
    void tagSelectionChanged(const juce::StringArray& tags) override;
    // Runs on the message thread like the mouse and button callbacks, so they need no lock between
    // them, but slow disk work here holds up the interface.
    void timerCallback() override;

    bool showEditButtons = true, showAddButton = true, showRenameButton = true, showDeleteButton = true;
    bool buttonsInsideBorder = false;
    int editButtonOffset = 10;

    juce::TextButton addButton{"Add"}, renameButton{"Rename"}, deleteButton{"Delete"};

private:
    MainController* mc;
    double rowPadding = 0.0;
    juce::Rectangle<int> listArea;
    juce::Array<juce::var> listAreaOffset;
    bool isResultBar = false;
    const int columnIndex;
    juce::File root, selectedFile;
    // Declared before the list box because members are destroyed in reverse: the list box and its
    // row components go first, while the model they point to still exists.
    std::unique_ptr<ColumnListModel> model;
    juce::ListBox listBox;
};

} // namespace runa
