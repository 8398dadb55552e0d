#pragma once

#include "dialogs/Dialog.h"
#include "ui/laf/ScrollbarFader.h"

namespace runa::multipage::factory
{

/** Rows of text cells in columns ("Columns", "Items"), optionally filtered
    by a bound callback; the picked row index goes to the state and row
    events to the "Code" callback. Everything is painted from CSS. */
class Table : public Dialog::PageBase, public juce::TableListBoxModel
{
public:
    /** One visible cell, drawn with its "td" sheet. */
    class CellComponent : public juce::Component
    {
    public:
        explicit CellComponent(Table& t);

        void setCell(int columnIndex, int row, const juce::String& text);
        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;

        Table& table;
        int columnIndex = 0, row = 0;

    private:
        /** A press on a selected row selects on release, unless it dragged. */
        bool selectOnMouseUp = false;
        juce::String text;
    };

    /** Repaints the component the mouse leaves and the one it enters. */
    struct TableRepainter : public juce::MouseListener
    {
        explicit TableRepainter(juce::TableListBox& l) : listBox(l) {}
        void mouseMove(const juce::MouseEvent& e) override;

        juce::Component::SafePointer<juce::Component> lastComponent;
        juce::TableListBox& listBox;
    };

    /** A column of the "Columns" text. */
    struct ColumnInfo
    {
        juce::String name;
        int width = 100, minWidth = 30, maxWidth = -1;
    };

    Table(Dialog& d, int width, const juce::var& obj);
    ~Table() override;

    DefaultProperties getDefaultProperties() const override;

    /** The settings of one "Columns" line for a list of that width. */
    static ColumnInfo parseColumn(const juce::String& line, int listWidth);

    /** An array unchanged; a text gives one row per line, cells split at "|". */
    static juce::Array<juce::var> parseItems(const juce::var& items);

    /** The text form of parseItems for editors. */
    static juce::String itemsToText(const juce::var& items);

    void postInit() override;
    void rebuildColumns();
    void rebuildFilteredRows();
    juce::String getCellText(int columnId, int row) const;
    void sendEvent(int eventIndex, int row, int column);

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    void backgroundClicked(const juce::MouseEvent&) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }

    int getLastSourceRow() const noexcept { return lastSourceRow; }

    juce::TableListBox listBox;

private:
    bool isFiltered() const;
    juce::String getBoundName(const juce::Identifier& property) const;
    bool isCheckedRow(int row) const;

    ScrollbarFader fader;
    juce::Array<juce::var> rows;
    juce::Array<std::pair<int, juce::var>> shownRows;
    int lastSourceRow = -1;
    TableRepainter repainter;
};

} // namespace runa::multipage::factory
