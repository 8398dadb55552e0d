#pragma once

#include "core/threads/LockfreeAsyncUpdater.h"
#include "scripting/interpreter/ApiProviderBase.h"
#include "ui/laf/PopupLookAndFeel.h"
#include "ui/laf/RunaShapeButton.h"
#include "ui/laf/TableHeaderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

/** The panel "Watch Script Variable": the debug rows of a compiled script as
    a tree of nodes shown in a five-column table (expand, type, data type,
    name, value) with a search field, live values that light up when they
    change, pinned, logged and expanded entries, a root entry, and menus for
    them, the refresh rates and the view settings.

    Entries are known by their names (with the leading blanks of their
    level), so pins, logs, expansions and the root survive recompilations.
    Script objects are read only with one try of the holder's compile lock;
    a rebuild or value refresh that meets a compile is skipped. Message
    thread, except providerCleared(), which comes from the compiling thread
    and leaves the clearing to a message-thread step. */
class ScriptWatchTable : public juce::Component,
                         public juce::TableListBoxModel,
                         public juce::Timer,
                         public juce::SettableTooltipClient,
                         public juce::TextEditor::Listener,
                         public juce::Button::Listener,
                         public ApiProviderBase::ApiComponentBase
{
public:
    enum ColumnId
    {
        ExpandColumn = 1,
        TypeColumn,
        DataTypeColumn,
        NameColumn,
        ValueColumn
    };

    /** The name lists of the view settings. */
    enum ListIndex
    {
        LoggedEntries = 0,
        PinnedEntries,
        ExpandedEntries,
        NumLists
    };

    /** The flags of the view settings. */
    enum FlagIndex
    {
        ExpandAll = 0,
        ShowOnlyPinned,
        NumFlags
    };

    /** Nodes at this level get no children. */
    static constexpr int MaxLevel = 10;

    /** A tree stops growing once it holds about this many nodes, so that an
        object that holds itself several times cannot make one beyond reach. */
    static constexpr int MaxNodes = 20000;

    static constexpr int HeaderHeight = 22;
    static constexpr int TopBarHeight = 24;

    /** Context menu ids. */
    enum MenuId
    {
        LogValue = 1000,
        ClearLogged = 1001,
        PinValue = 1010,
        ClearPinned = 1011,
        ViewInPopup = 10000,
        SetAsRoot = 10001
    };

    /** Settings menu ids beside the rates. */
    enum SettingsMenuId
    {
        ExportSettings = 1,
        ImportSettings = 2,
        ResetSettings = 4,
        ListOnlyOnCompilation = 49,
        DataTypeOffset = 70000,
        ToggleAllDataTypes = 80000
    };

    /** Imported settings files larger than this are refused. */
    static constexpr juce::int64 MaxSettingsFileBytes = 1 << 20;

    /** One node of the tree: a debug row and what the table knows of it. */
    class Info : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Info>;

        /** Builds the node and, below MaxLevel, the nodes of the source's
            children that are shown in the watch table, while the count of
            nodes left (when given) lasts. */
        Info(DebugInformationBase::Ptr source, Info* parent, int level, int* nodesLeft = nullptr);
        ~Info() override;

        /** Caches the source's value on first use; true when the value read
            now differs from the cached one (which then takes it). */
        bool updateValue();

        /** The cached value, read from the source the first time. */
        const juce::String& getCachedValue();

        /** Calls f with this node and every node below it, collapsed or not. */
        void forEachNode(const std::function<void(Info&)>& f);

        bool hasChildren() const noexcept { return !children.isEmpty(); }

        int typeIndex = 0;

        /** The provider's colour and letter of the type, kept at the rebuild
            so that painting never reaches into the provider. */
        juce::Colour typeColour{juce::Colours::white};
        char typeLetter = 'U';

        juce::String typeText;
        juce::String name;
        DebugInformationBase::Ptr source;
        int level = 0;
        bool expanded = false;
        juce::ReferenceCountedArray<Info> children;
        juce::WeakReference<Info> parent;
        bool valueCached = false;
        juce::String cachedValue;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Info)
    };

    /** A type index of the rows that the data-type menu can hide. */
    struct DataType
    {
        int typeIndex = 0;
        juce::String name;
        bool shown = true;
    };

    /** What the user chose to see: pinned, logged and expanded entries, the
        root, the shown data types and two flags. Names compare exactly. */
    class ViewSettings
    {
    public:
        explicit ViewSettings(ScriptWatchTable& owner) : table(owner) {}

        bool isInList(const Info& node, int listIndex) const;
        void toggleInList(const juce::String& name, int listIndex);

        /** Empties the list and rebuilds the table. */
        void clearList(int listIndex);

        bool isRoot(const Info& node) const { return root.isNotEmpty() && node.name == root; }

        /** True without a root, else when the node or an ancestor is it. */
        bool isUnderRoot(const Info& node) const;

        /** Clears the root when it is that name, else sets it; filters. */
        void toggleRoot(const juce::String& name);

        /** The shown flag of the node's type; true for a type without an
            entry. */
        bool isDataTypeShown(const Info& node) const;

        void setFlag(int index, bool value);
        void toggleFlag(int index);
        bool getFlag(int index) const { return juce::isPositiveAndBelow(index, NumFlags) && flags[index]; }

        /** One item per data type (70000 + type index) and "Toggle all"
            (80000), ticked when shown or when any is shown. */
        void addDataTypesToMenu(juce::PopupMenu& menu) const;

        /** Inverts the first entry of the type, or every entry for 80000,
            then filters; false for ids below 70000. */
        bool handleDataTypeMenuResult(int id);

        /** "Root", "DebugEntries", "PinnedEntries", "ExpandedEntries" and
            "DataTypes" (the names of the shown types). */
        juce::var exportState() const;

        /** Replaces the settings (a value that is no object leaves them
            cleared, every type shown) and rebuilds. */
        void restoreState(const juce::var& state);
        void resetState() { restoreState({}); }

        /** Appends one shown entry per name, with the type index at the same
            place (0 when the list is shorter). */
        void setDataTypes(const juce::StringArray& names, const juce::Array<int>& typeIndexes);

        const juce::StringArray& getList(int listIndex) const { return lists[listIndex]; }
        const juce::String& getRoot() const noexcept { return root; }
        const juce::Array<DataType>& getDataTypes() const noexcept { return dataTypes; }

    private:
        friend class ScriptWatchTable;

        ScriptWatchTable& table;
        juce::StringArray lists[NumLists];
        juce::String root;
        juce::Array<DataType> dataTypes;
        bool flags[NumFlags] = {false, false};
    };

    /** Icons of the top bar: "search", "pinned", "refresh", "expand" (a
        chevron) and "menu" (three squares). */
    class Factory : public PathFactory
    {
    public:
        juce::Path createPath(const juce::String& name) override;
    };

    /** The hover text of a cell too narrow for it, shown after 800 ms. */
    class TooltipInfo : public juce::Timer
    {
    public:
        TooltipInfo(ScriptWatchTable& owner, const juce::String& text, juce::Rectangle<int> area, int columnId,
                    int row);

        void timerCallback() override;

        ScriptWatchTable& table;
        const juce::String text;
        const juce::Rectangle<int> area;
        const int columnId, row;
        bool visible = false;
    };

    /** Receives the table, where to show and the view (owned by the callee). */
    using PopupFunction = std::function<void(ScriptWatchTable&, juce::Point<int>, juce::Component*)>;

    ScriptWatchTable();
    ~ScriptWatchTable() override;

    //==========================================================================
    // The provider.

    /** Registers with the holder (or none). With one the row height follows
        its code font, the lines are rebuilt and the values refresh every
        400 ms; without one the table empties and stops. */
    void setHolder(ApiProviderBase::Holder* h);

    void providerWasRebuilt() override { rebuildLines(); }

    /** Any thread: the clearing happens on the message thread. */
    void providerCleared() override;

    /** Any thread: rebuilds on the next 30 ms poll of the message thread. */
    void requestRebuild() { rebuilder.triggerAsyncUpdate(); }

    //==========================================================================
    // Rows.

    /** A new tree from the provider; pins, logs, expansions and the root
        stay (a root no node carries is cleared). */
    void rebuildLines();

    /** The visible list: the pinned section, then the tree under the root
        by expansion, search text and data type. */
    void applyFilter();

    /** Marks the visible values that changed since the last refresh and logs
        the logged ones. */
    void updateValues();

    int getNumRows() override { return visibleNodes.size(); }
    int getNumNodes() const noexcept { return allNodes.size(); }
    Info* getVisibleNode(int row) const { return visibleNodes[row].get(); }
    Info* getNode(int index) const { return allNodes[index].get(); }
    DebugInformationBase::Ptr getDebugInformationForRow(int row) const;
    juce::Array<Info*> getSelectedInfos() const;

    /** Whether the value of the visible row changed at the last refresh. */
    bool valueChangedInRow(int row) const { return changedRows[row]; }

    /** What the table says while no row is visible. */
    juce::String getEmptyMessage() const;

    /** The text of a cell as drawn, or as its hover text. */
    juce::String getCellText(int columnId, Info& node, bool forTooltip) const;

    //==========================================================================
    // Settings.

    ViewSettings& getViewSettings() noexcept { return viewSettings; }

    /** Row height = size / 0.7, rounded. */
    void setFontSize(float size);

    void setPopupFunction(PopupFunction f) { popupFunction = std::move(f); }
    void setLogFunction(std::function<void(const juce::String&)> f) { logFunction = std::move(f); }

    /** With it on, each filter sets the height to fit every visible row. */
    void setResizeToFitContent(bool shouldResize) noexcept { resizeToFit = shouldResize; }

    /** Restarts the timer at the value interval and the tick count. */
    void applyRefreshRate();

    int getValueInterval() const noexcept { return valueInterval; }
    int getListDivider() const noexcept { return listDivider; }

    juce::TableListBox& getTable() noexcept { return table; }

    /** The names of the visible columns in the header's order ("" for the
        expand column). */
    juce::var getColumnVisibility() const;

    /** A list hides every column, then shows the first column of each name
        in it; any other value changes nothing. */
    void setColumnVisibility(const juce::var& value);
    juce::TextEditor& getSearchField() noexcept { return searchField; }
    RunaShapeButton& getButton(const juce::String& name);
    const TooltipInfo* getHoverTooltip() const noexcept { return currentTooltip.get(); }

    //==========================================================================
    // Menus.

    /** The context menu for the selected rows and the row under the mouse
        (-1 for none), shown through the dialog presenter. */
    void showContextMenu(int rowUnderMouse, const juce::MouseEvent& e);

    /** The menu behind the "menu" button, shown through the dialog presenter. */
    void showSettingsMenu();

    /** What the settings menu does with a chosen id. */
    void handleSettingsMenuResult(int id);

    /** Asks for a file and writes the settings there as JSON. */
    void exportSettings();

    /** Asks for a file and restores the settings from its JSON; a broken or
        oversized file changes nothing and says why. */
    void importSettings();

    /** Reads settings JSON: false (settings untouched, the reason in
        error) when the text is too deep or is no JSON. */
    bool restoreSettingsFromText(const juce::String& text, juce::String& error);

    //==========================================================================
    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::String getCellTooltip(int row, int columnId) override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** Escape deselects every row and is passed on. */
    bool keyPressed(const juce::KeyPress& key) override;

    void textEditorTextChanged(juce::TextEditor&) override { applyFilter(); }
    void buttonClicked(juce::Button* b) override;

private:
    class Rebuilder : public LockfreeAsyncUpdater
    {
    public:
        explicit Rebuilder(ScriptWatchTable& t) : table(t) {}
        void handleAsyncUpdate() override { table.rebuildLines(); }

    private:
        ScriptWatchTable& table;
    };

    void clearNodes();
    void setRowHeight(int height);
    juce::Font getCellFont() const;
    void toggleExpanded(Info& node);
    bool isEventOnHeader(const juce::MouseEvent& e) const;

    Factory factory;
    TableHeaderLookAndFeel headerLaf;
    PopupLookAndFeel popupLaf;
    juce::TableListBox table;
    juce::TextEditor searchField;
    RunaShapeButton refreshButton, menuButton, expandButton, pinnedButton;

    int valueInterval = 500;
    int listDivider = 0;
    int tickCounter = 0;
    juce::Colour bgColour{0xff262626};

    std::unique_ptr<TooltipInfo> currentTooltip;
    bool standardTooltips = false;
    PopupFunction popupFunction;
    std::function<void(const juce::String&)> logFunction;
    bool resizeToFit = false;

    juce::ReferenceCountedArray<Info> allNodes, visibleNodes;
    juce::BigInteger changedRows;
    ViewSettings viewSettings{*this};
    Rebuilder rebuilder{*this};

    /** Set by providerCleared(), taken back by the clearing step or a
        rebuild that comes first. */
    std::atomic<bool> clearPending{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScriptWatchTable)
};

} // namespace runa
