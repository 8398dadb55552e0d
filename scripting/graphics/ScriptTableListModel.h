/*
 * Joins three sides of a script-driven table: the row data, the JUCE list box that shows it and
 * the callbacks that hear about its cells. Rows are held twice, as shown and as supplied, so a
 * shown row can be traced back after sorting. Input arrives through JUCE's model callbacks and
 * through TableRepainter objects, which the model owns and which refer back to it. Drawing goes
 * through a look that can be swapped and is held weakly, beside a built-in one that lives as long
 * as the model.
 */
#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "scripting/objects/DebugableObjectBase.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <functional>

namespace runa
{

class ProcessorWithScriptingContent;

/** Shows script rows in a juce::TableListBox: text, button, slider and combo
    box cells, sorting, hover and keys; cell events go to a script callback
    on the script thread. The rows are a deep copy of what the script gave. */
class ScriptTableListModel : public juce::TableListBoxModel,
                             public juce::ReferenceCountedObject,
                             public DebugableObjectBase,
                             public PooledUIUpdater::SimpleTimer,
                             public juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptTableListModel>;

    // An enum class, so storing a value in eventTypesForValueCallback, an array of int, takes a
    // cast. numEventTypes comes last and so equals the number of real events, 11; it also serves
    // as the "no event" value in PendingEvent. A new event belongs before it.
    enum class EventType
    {
        SliderCallback,
        ButtonCallback,
        ComboboxCallback,
        Selection,
        SingleClick,
        DoubleClick,
        ReturnKey,
        SpaceKey,
        SetValue,
        Undo,
        DeleteRow,
        numEventTypes
    };

    // Kept as plain ints in cellTypes and returned as an int by getCellType, so comparing with an
    // enumerator needs a cast. Inserting a type in the middle shifts the numbers of those after
    // it.
    enum class CellType
    {
        Text,
        Button,
        Image,
        Slider,
        ComboBox,
        Hidden,
        numCellTypes
    };

    struct LookAndFeelData
    {
        // JUCE column ids can't be 0, so the default names no column: the table starts out
        // unsorted.
        int sortColumnId = 0;
        bool sortForwards = true;
        juce::Font font{"Lato", 14.0f, juce::Font::bold};
        int justification = 33;
        juce::uint32 textColour = 0, bgColour = 0, itemColour = 0, itemColour2 = 0;
    };

    /** How rows and cells are drawn. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods();

        // Has a body of its own, like drawTableCell, so a look can override one of the two and
        // keep the plain drawing of the other.
        virtual void drawTableRowBackground(juce::Graphics& g, const LookAndFeelData& d, int rowNumber, int width,
                                            int height, bool rowIsSelected, bool rowIsHovered);

        virtual void drawTableCell(juce::Graphics& g, const LookAndFeelData& d, const juce::String& text, int rowNumber,
                                   int columnId, int width, int height, bool rowIsSelected, bool cellIsClicked,
                                   bool cellIsHovered);

    private:
        // Lets tableLookAndFeel turn null by itself when a look is deleted while the model still
        // points to it.
        JUCE_DECLARE_WEAK_REFERENCEABLE(LookAndFeelMethods)
    };

    /** The model's own look: plain rows and cells, its header drawn from the
        table's data. */
    class DefaultLookAndFeel : public GlobalRunaLookAndFeel, public LookAndFeelMethods
    {
    public:
        void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& h) override;
        void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& h, const juce::String& columnName,
                                   int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                   int columnFlags) override;
    };

    /** Tracks the hovered cell of one table and handles its keys. */
    class TableRepainter : public juce::MouseListener, public juce::KeyListener
    {
    public:
        TableRepainter(juce::TableListBox* t, ScriptTableListModel& m);
        ~TableRepainter() override;

        void mouseMove(const juce::MouseEvent& e) override { updateHover(e); }
        void mouseEnter(const juce::MouseEvent& e) override { updateHover(e); }
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        bool keyPressed(const juce::KeyPress& k, juce::Component*) override;

        // Null once the table component has been deleted, which can happen while this object is
        // still in the model's list; check the result before using it.
        juce::TableListBox* getTable() const { return table.getComponent(); }

    private:
        void updateHover(const juce::MouseEvent& e);
        void repaintRow(int row);

        juce::Component::SafePointer<juce::TableListBox> table;
        // A plain reference, so a repainter must not outlive its model. The model's OwnedArray
        // keeps to this by deleting the repainters along with it.
        ScriptTableListModel& model;
    };

    ScriptTableListModel(ProcessorWithScriptingContent* p, const juce::var& tableMetadata);
    ~ScriptTableListModel() override;

    juce::Identifier objectTypeId() const override { return "TableModel"; }

    void setTableColumns(const juce::var& columnMetadata);
    void setRowData(const juce::var& newRowData);

    /** A deep copy of the rows as shown. */
    juce::var getRowData() const;

    /** The index of the first supplied row equal to the row shown at
        displayIndex; -1 when none is, or for an index outside the shown rows. */
    int getOriginalRowIndex(int displayIndex) const;

    void setCallback(const juce::var& f);
    void setSortFunction(const juce::var& f);
    juce::Result setEventTypesForValueCallback(const juce::var& eventTypes);
    // Takes the column first and the row second, the reverse of getCellValue and sendCallback.
    // Both are ints, so swapped arguments compile without a word.
    void setValueCallback(std::function<void(int columnIndex, int rowIndex)> f) { valueCallback = std::move(f); }
    // Doesn't take ownership: the caller keeps the look alive, and null clears the current one.
    // Nothing is repainted from here.
    void setTableLookAndFeel(LookAndFeelMethods* l) { tableLookAndFeel = l; }
    void setTableFont(const juce::Font& f, juce::Justification j);
    void setTableColours(juce::Colour text, juce::Colour bg, juce::Colour item, juce::Colour item2);
    // One text for the whole table, since getCellTooltip ignores its row and column.
    void setTooltip(const juce::String& t) { tooltip = t; }

    // Takes a column index, while the list box callbacks further down pass JUCE column ids. As an
    // id can't be 0, the two must not be mixed.
    int getCellType(int columnIndex) const;
    bool isMultiColumn() const;
    bool shouldSendCallbackOnSliderDrag() const;

    /** Once per table: columns, sizes, look, listeners and this model. */
    void setup(juce::TableListBox* t);

    /** The cell's value; undefined outside the rows or columns. */
    juce::var getCellValue(int rowIndex, int columnIndex) const;

    void sendCallback(int rowIndex, int columnId, juce::var value, EventType type, juce::NotificationType n);

    // Refers to the live member, so the values can change under a caller that keeps the reference;
    // copy the struct to hold on to one state.
    const LookAndFeelData& getLookAndFeelData() const noexcept { return lookAndFeelData; }

    /** -1: refresh and repaint the table. */
    LambdaBroadcaster<int> tableRepaintNotifier;
    LambdaBroadcaster<int> columnRepaintNotifier;

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    // The table owns what is returned. An existing component that isn't handed back has to be
    // deleted here, or it leaks.
    juce::Component* refreshComponentForCell(int rowNumber, int columnId, bool isRowSelected,
                                             juce::Component* existing) override;
    void cellClicked(int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked(int rowNumber, int columnId, const juce::MouseEvent&) override;
    void backgroundClicked(const juce::MouseEvent&) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth(int columnId) override;
    juce::String getCellTooltip(int, int) override { return tooltip; }
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;

    void timerCallback() override;
    // Runs on the message thread. JUCE merges triggers that arrive before it runs, so several of
    // them can end in a single call.
    void handleAsyncUpdate() override;

    /** The event name of the callback object ("Click", "Slider" ...). */
    static juce::String getEventName(EventType t);

private:
    // The column comes before the row, which matters for brace initialisation. The default, column
    // 0 and row -1, matches no real cell.
    struct CellPosition
    {
        int columnId = 0;
        int rowIndex = -1;
        bool operator==(const CellPosition& o) const noexcept
        {
            return columnId == o.columnId && rowIndex == o.rowIndex;
        }
    };

    // One slot and not a queue: an event stored before the last one was read replaces it.
    struct PendingEvent
    {
        int rowIndex = -1;
        int columnId = -1;
        juce::var value;
        EventType type = EventType::numEventTypes;
    };

    juce::var getRowObject(int rowIndex) const;
    juce::var getColumn(int columnIndex) const;
    juce::Identifier getColumnId(int columnIndex) const;
    void writeCell(juce::Component& c, int columnId, const juce::var& newValue, EventType type);
    LookAndFeelMethods& getDrawingMethods();
    void applySliderSettings(juce::Slider& s, const juce::var& source);

    PendingEvent pendingEvent;
    juce::String tooltip;
    int sliderRangeIdSet = 0;
    juce::Array<int> periodicRepaintColumns;
    std::function<int(const juce::var&, const juce::var&)> sortFunction;
    juce::Array<int> eventTypesForValueCallback;
    std::function<void(int, int)> valueCallback;
    // Declared ahead of the hover state, the row data and the script callbacks. Members are
    // destroyed in reverse order, so repainters still in the list at that point go after those
    // members, and their destructor must not use them.
    juce::OwnedArray<TableRepainter> repainters;
    LookAndFeelData lookAndFeelData;
    DefaultLookAndFeel defaultLookAndFeel;
    juce::WeakReference<LookAndFeelMethods> tableLookAndFeel;
    CellPosition hoverCell;
    // Row 0 exists in a filled table but column 0 doesn't, so this start value still matches no
    // cell.
    CellPosition lastClickedCell{0, 0};
    bool processSpaceKey = false;
    juce::var tableMetadata;
    juce::var columnMetadata;
    // Mutable so that const getters such as getRowData and getCellValue are able to lock it.
    mutable ReadWriteSpinLock dataLock;
    juce::var rowData;
    // The rows in the order they were supplied, against which getOriginalRowIndex matches a shown
    // row. Copying a juce::var shares its arrays and objects, so a plain assignment between this
    // and rowData would leave both pointing at the same rows.
    juce::var unsortedRowData;
    WeakCallbackHolder cellCallback;
    WeakCallbackHolder sortCallback;
    // Weak, so it reads as null once the processor is gone; check it before use.
    juce::WeakReference<ProcessorWithScriptingContent> processor;
    juce::Array<int> cellTypes;

    friend class TableRepainter;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptTableListModel)
};

} // namespace runa
