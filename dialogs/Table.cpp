/*
 * Turns the "Columns" and "Items" properties into CSS-painted cells and sends clicks, selection
 * and the Return key on to the state and a bound callback. postInit() parses columns and rows,
 * then rebuildFilteredRows() derives shownRows when a filter is bound. The list addresses rows by
 * shown position, so getNumRows(), getCellText() and sendEvent() all ask isFiltered() which array
 * applies. Input ends in sendEvent(), which also keeps lastSourceRow so that a rebuild can select
 * the same row again. After a change to rows or the filter, shownRows must be rebuilt before the
 * list updates its content.
 */
#include "dialogs/Table.h"

#include "core/util/StoredNumber.h"
#include "css/CSSRootComponent.h"
#include "css/ComponentSelectors.h"
#include "css/Renderer.h"

#include <cmath>

namespace runa::multipage::factory
{

namespace
{

// sendEvent() stops early for a mode outside this list, so such a table writes no state and calls
// no callback.
const juce::StringArray& tableValueModes()
{
    static const juce::StringArray modes{"Row", "Grid", "FirstColumnText"};
    return modes;
}

// A percentage is taken of the list width and rounded, so "25%" of 400 gives 100; other text is
// read as a plain number. The caller clamps the result.
int parseColumnValue(const juce::String& value, int listWidth)
{
    if (value.containsChar('%'))
        return static_cast<int>(std::nearbyint(value.getDoubleValue() * 0.01 * listWidth));

    return StoredNumber::toInt(value);
}

} // namespace

Table::CellComponent::CellComponent(Table& t) : table(t)
{
    // With the focus on a cell, keys it doesn't handle travel up to the list, which is how Return
    // still arrives at returnKeyPressed().
    setWantsKeyboardFocus(true);
    setInterceptsMouseClicks(true, false);
    setRepaintsOnMouseActivity(true);
    simple_css::setCustomType(*this, simple_css::Selector(simple_css::ElementType::TableCell));
}

void Table::CellComponent::setCell(int newColumnIndex, int newRow, const juce::String& newText)
{
    columnIndex = newColumnIndex;
    row = newRow;
    text = newText;
    // The list reuses cells for other positions, so both flags are written on each call, false
    // included; otherwise a recycled cell would keep the flags of its old column. With three
    // visible columns, index 2 is the last child because 2 + 1 == 3.
    getProperties().set("first-child", columnIndex == 0);
    getProperties().set("last-child", columnIndex + 1 == table.listBox.getHeader().getNumColumns(true));
    repaint();
}

void Table::CellComponent::paint(juce::Graphics& g)
{
    auto* root = simple_css::CSSRootComponent::find(this);

    if (root == nullptr)
        return;

    int state = simple_css::getPseudoState(*this);

    // Selection and the stored value belong to the row, not to this component, so they are added
    // to the cell's own mouse state. paintRowBackground() uses the same mapping, which keeps cells
    // and row in step.
    if (table.listBox.isRowSelected(row))
        state |= simple_css::PseudoClassType::Focus;

    if (table.isCheckedRow(row))
        state |= simple_css::PseudoClassType::Checked;

    if (auto sheet = root->css.getForComponent(this))
    {
        simple_css::Renderer r(this, &root->stateWatcher);
        r.setPseudoClassState(state);
        r.drawBackground(g, getLocalBounds().toFloat(), sheet);
        r.renderText(g, getLocalBounds().toFloat(), text, sheet);
    }
}

void Table::CellComponent::mouseDown(const juce::MouseEvent& e)
{
    // one selection step per click: a modifier click must not flip the row twice
    selectOnMouseUp = table.listBox.isRowSelected(row);

    // Selecting here notifies the model at once, so a press on an unselected row sends "select"
    // before the "click" below. On a selected row the click comes first and a selection change
    // follows on release.
    if (!selectOnMouseUp)
        table.listBox.selectRowsBasedOnModifierKeys(row, e.mods, false);

    table.cellClicked(row, columnIndex + 1, e);
}

void Table::CellComponent::mouseUp(const juce::MouseEvent& e)
{
    if (selectOnMouseUp && !e.mouseWasDraggedSinceMouseDown())
        table.listBox.selectRowsBasedOnModifierKeys(row, e.mods, true);

    selectOnMouseUp = false;
}

void Table::CellComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    table.cellDoubleClicked(row, columnIndex + 1, e);
}

void Table::TableRepainter::mouseMove(const juce::MouseEvent& e)
{
    // The listener also hears nested children, so eventComponent is the cell or row under the
    // mouse. Moves within one component stop here and cost no repaint.
    if (e.eventComponent == lastComponent.getComponent())
        return;

    if (lastComponent != nullptr)
        lastComponent->repaint();

    lastComponent = e.eventComponent;
    listBox.repaint();

    if (lastComponent != nullptr)
        lastComponent->repaint();
}

//==============================================================================

Dialog::PageBase::DefaultProperties Table::getDefaultProperties() const
{
    return getTextElementDefaults();
}

Table::Table(Dialog& d, int width, const juce::var& obj)
    : PageBase(d, width, obj), listBox(obj.getProperty("ID", "").toString(), nullptr), repainter(listBox)
{
    // the rows exist only now
    listBox.setModel(this);
    // The flag includes nested children; without it, moves over the cells would not reach the
    // repainter.
    listBox.addMouseListener(&repainter, true);

    // A missing mode has to become a valid one, since sendEvent() ignores rows of a table whose
    // mode it doesn't know. A mode that is already set stays, even an unknown one.
    if (auto* o = obj.getDynamicObject(); o != nullptr && !o->hasProperty("ValueMode"))
        o->setProperty("ValueMode", "Row");

    addFlexItem(listBox);
    setSize(width, 250);
    // a share of the page's height would grow the page it measures
    simple_css::writeInlineStyleDefault(listBox, "height: 250px; width: 100%;");
    setIsInvisibleWrapper(true);

    // paint() draws the list's CSS background behind this child component, and an opaque colour
    // would cover it.
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.setHeaderHeight(32);
    listBox.autoSizeAllColumns();
    listBox.setRepaintsOnMouseActivity(true);
    d.stateWatcher.registerComponentToUpdate(&listBox.getHeader());
    listBox.getViewport()->setScrollBarThickness(13);
    fader.addScrollBarToAnimate(listBox.getViewport()->getVerticalScrollBar());
}

Table::~Table()
{
    // Members are destroyed in reverse order, so listBox outlives the repainter and the rows. Both
    // links are cut here so that the list can't call into destroyed objects.
    listBox.removeMouseListener(&repainter);
    listBox.setModel(nullptr);
}

// Reads declarations such as "name:Size; width:50%; max-width:300", which for a 400 pixel list
// gives a width of 200 and a maximum of 300. Unknown keys are skipped and absent ones keep the
// ColumnInfo defaults. A semicolon inside quotes doesn't split, and a value may contain further
// colons. A maximum of -1 means no limit.
Table::ColumnInfo Table::parseColumn(const juce::String& line, int listWidth)
{
    ColumnInfo c;

    for (const auto& declaration : juce::StringArray::fromTokens(line, ";", "\"'"))
    {
        if (!declaration.containsChar(':'))
            continue;

        const auto key = declaration.upToFirstOccurrenceOf(":", false, false).trim();
        const auto value = declaration.fromFirstOccurrenceOf(":", false, false).trim().unquoted();

        if (key == "name")
            c.name = value;
        else if (key == "width")
            c.width = juce::jlimit(10, 1000, parseColumnValue(value, listWidth));
        else if (key == "min-width")
            c.minWidth = juce::jlimit(0, 1000, parseColumnValue(value, listWidth));
        else if (key == "max-width")
            c.maxWidth = juce::jlimit(-1, 1000, parseColumnValue(value, listWidth));
    }

    return c;
}

juce::Array<juce::var> Table::parseItems(const juce::var& items)
{
    if (const auto* a = items.getArray())
        return *a;

    juce::Array<juce::var> result;

    for (const auto& line : juce::StringArray::fromLines(items.toString()))
    {
        juce::Array<juce::var> cells;

        // Cells are trimmed, so "a | b" gives "a" and "b". A "|" inside quotes doesn't split, and
        // the quotes stay in the cell. A blank line gives a row without cells.
        for (const auto& cell : juce::StringArray::fromTokens(line, "|", "\"'"))
            cells.add(cell.trim());

        result.add(cells);
    }

    return result;
}

// Text passes through unchanged. In an array, each cell is followed by a separator, so the row [a,
// b] becomes "a | b | " and a line break; entries that aren't arrays are left out.
juce::String Table::itemsToText(const juce::var& items)
{
    if (items.isString())
        return items.toString();

    juce::String text;

    if (const auto* a = items.getArray())
    {
        for (const auto& row : *a)
        {
            if (const auto* cells = row.getArray())
            {
                for (const auto& cell : *cells)
                    text << cell.toString() << " | ";

                text << "\n";
            }
        }
    }

    return text;
}

void Table::postInit()
{
    if (auto sheet = rootDialog.css.getForComponent(&listBox.getHeader()))
        rootDialog.stateWatcher.checkChanges(&listBox.getHeader(), sheet, 0, -1);

    PageBase::postInit();
    rebuildColumns();
    rows = parseItems(infoObject.getProperty("Items", ""));
    rebuildFilteredRows();
    // Needed even after the rebuild above, which updates the list only when there is a row to
    // select again.
    listBox.updateContent();
    listBox.repaint();
}

void Table::rebuildColumns()
{
    auto& header = listBox.getHeader();
    header.removeAllColumns();

    const auto lines = juce::StringArray::fromLines(infoObject.getProperty("Columns", "").toString());
    // Header ids must not be 0, so they count from 1 in line order; getCellText() and
    // refreshComponentForCell() subtract 1 to get the cell index. Removing the old columns first
    // lets the ids start over without duplicates.
    int columnId = 1;

    for (const auto& line : lines)
    {
        const auto c = parseColumn(line, listBox.getWidth());
        header.addColumn(c.name, columnId++, c.width, c.minWidth, c.maxWidth,
                         juce::TableHeaderComponent::ColumnPropertyFlags::visible);
    }

    header.setStretchToFitActive(true);
    // Leaves room for the vertical scroll bar: a 400 pixel list with the 13 pixel bar spreads its
    // columns over 387.
    header.resizeAllColumnsToFit(listBox.getWidth() - listBox.getViewport()->getScrollBarThickness());
    listBox.setMultipleSelectionEnabled(static_cast<bool>(infoObject.getProperty("Multiline", false)));

    rootDialog.stateWatcher.changeState(&header, -1, 0);
    header.repaint();

    if (auto sheet = rootDialog.css.getForSelector(simple_css::Selector(simple_css::ElementType::TableCell), this))
        listBox.setRowHeight(juce::jmax(1, static_cast<int>(sheet->getTextBounds("M").getHeight())));
}

// Depends on the binding alone, not on whether a callback of that name exists.
// rebuildFilteredRows() therefore fills shownRows in both cases.
bool Table::isFiltered() const
{
    return getBoundName("FilterFunction").isNotEmpty();
}

// Gives the name inside the marker, so "{BIND::onRow}" yields "onRow"; text without the marker
// yields an empty name, which callers treat as unbound.
juce::String Table::getBoundName(const juce::Identifier& property) const
{
    const auto text = infoObject.getProperty(property, "").toString();

    if (!text.contains("{BIND::"))
        return {};

    return text.fromFirstOccurrenceOf("{BIND::", false, false).upToFirstOccurrenceOf("}", false, false);
}

bool Table::isCheckedRow(int row) const
{
    const auto v = getValueFromGlobalState();
    // The type test keeps a missing or text value from being converted to a number and marking a
    // row such as 0. The comparison uses the shown position, which is also what sendEvent() passes
    // to writeState().
    return v.isInt() && StoredNumber::toInt(v) == row;
}

// Fills shownRows with pairs of source index and row data. If the filter rejects row 1 of three,
// the pairs hold sources 0 and 2, so shown row 1 stands for source row 2. Without a filter
// shownRows stays empty and the list reads rows directly.
void Table::rebuildFilteredRows()
{
    shownRows.clearQuick();
    listBox.getViewport()->setScrollBarsShown(true, false, false, false);

    const auto filter = getBoundName("FilterFunction");

    if (filter.isNotEmpty())
    {
        auto& s = rootDialog.getState();
        // Without a callback all rows are kept. Calling anyway would log each row as a failed call
        // and leave r undefined, which converts to false and hides the row.
        const bool bound = s.hasCustomFunction(filter);

        for (int i = 0; i < rows.size(); ++i)
        {
            bool keep = true;

            if (bound)
            {
                juce::var args[2] = {i, rows[i]};
                juce::var r;
                s.callNativeFunction(filter, juce::var::NativeFunctionArgs({}, args, 2), &r);
                keep = static_cast<bool>(r);
            }

            if (keep)
                shownRows.add({i, rows[i]});
        }
    }

    // the list drops a selection beyond its new end, which reports row -1
    if (const int sourceRow = lastSourceRow; sourceRow != -1)
    {
        listBox.updateContent();

        if (filter.isNotEmpty())
        {
            // Translates the saved source index back to its new shown position. Selecting a row
            // that isn't selected yet runs selectedRowsChanged() and so sends a "select" event.
            for (int i = 0; i < shownRows.size(); ++i)
                if (shownRows[i].first == sourceRow)
                    listBox.selectRow(i);
        }
        else
            listBox.selectRow(sourceRow);
    }
}

int Table::getNumRows()
{
    return isFiltered() ? shownRows.size() : rows.size();
}

void Table::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    int state = 0;

    // The cells cover the row and take the mouse, so children must count as part of it. A row
    // without a component gets no mouse state.
    if (auto* rc = listBox.getComponentForRowNumber(row); rc != nullptr && rc->isMouseOver(true))
        state = rc->isMouseButtonDown(true) ? 24 : 8;

    if (selected)
        state |= simple_css::PseudoClassType::Focus;

    if (isCheckedRow(row))
        state |= simple_css::PseudoClassType::Checked;

    if (auto sheet = rootDialog.css.getForSelector(simple_css::Selector(simple_css::ElementType::TableRow), this))
    {
        simple_css::Renderer r(&listBox, &rootDialog.stateWatcher, row);
        r.setPseudoClassState(state);
        r.drawBackground(g, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, sheet);
    }
}

// The list hands over existing and expects it back or deleted, and it owns whatever is returned. A
// cell is reused with new contents; a component of another type is deleted.
juce::Component* Table::refreshComponentForCell(int row, int columnId, bool, juce::Component* existing)
{
    auto* cell = dynamic_cast<CellComponent*>(existing);

    if (existing != nullptr && cell == nullptr)
    {
        delete existing;
        return nullptr;
    }

    if (cell == nullptr)
        cell = new CellComponent(*this);

    cell->setCell(columnId - 1, row, getCellText(columnId, row));
    return cell;
}

juce::String Table::getCellText(int columnId, int row) const
{
    const auto value = isFiltered()
                           ? (juce::isPositiveAndBelow(row, shownRows.size()) ? shownRows[row].second : juce::var())
                           : rows[row];

    // Rows may have fewer cells than there are columns; the missing ones read as empty text, as
    // does a row out of range.
    if (const auto* cells = value.getArray(); cells != nullptr && cells->size() > columnId - 1 && columnId >= 1)
        return (*cells)[columnId - 1].toString();

    return {};
}

void Table::cellClicked(int row, int columnId, const juce::MouseEvent&)
{
    sendEvent(0, row, columnId);
}

void Table::cellDoubleClicked(int row, int columnId, const juce::MouseEvent&)
{
    sendEvent(2, row, columnId);
}

void Table::selectedRowsChanged(int lastRowSelected)
{
    sendEvent(3, lastRowSelected, -1);
}

void Table::returnKeyPressed(int lastRowSelected)
{
    sendEvent(4, lastRowSelected, -1);
}

void Table::backgroundClicked(const juce::MouseEvent&)
{
    // Dropping a selection runs selectedRowsChanged() with -1, which also resets lastSourceRow.
    listBox.deselectAllRows();
}

// Takes a shown row, or -1 for none, and a column id, or -1 for events of a whole row. With
// sources 0 and 2 shown, a click on shown row 1 reports "row" 1 and "originalRow" 2.
void Table::sendEvent(int eventIndex, int row, int column)
{
    int sourceRow = -1;

    // The range test matters because an out-of-range read of shownRows gives a default pair, whose
    // index 0 would pass for the first source row.
    if (row != -1)
        sourceRow = isFiltered() ? (juce::isPositiveAndBelow(row, shownRows.size()) ? shownRows[row].first : -1) : row;

    // Stored before the early returns, so the selection can be restored even when no event goes
    // out.
    lastSourceRow = sourceRow;

    if (!tableValueModes().contains(infoObject.getProperty("ValueMode", "").toString()))
        return;

    static const char* const names[] = {"click", "click", "dblclick", "select", "keydown"};

    // Double clicks and Return write the row regardless; single clicks and selection changes do so
    // only with "SelectOnClick", and then a cleared selection writes -1.
    if (eventIndex == 2 || eventIndex == 4 || static_cast<bool>(infoObject.getProperty("SelectOnClick", false)))
        writeState(row);

    const auto callback = getBoundName("Code");

    if (callback.isEmpty())
        return;

    auto* e = new juce::DynamicObject();
    e->setProperty("eventType", names[juce::jlimit(0, 4, eventIndex)]);
    e->setProperty("row", row);
    e->setProperty("originalRow", sourceRow);
    e->setProperty("column", column);

    // The var takes a counted reference to the event object, which frees it once the last holder
    // lets go.
    juce::var args[2] = {id.toString(), juce::var(e)};
    rootDialog.getState().callNativeFunction(callback, juce::var::NativeFunctionArgs({}, args, 2));
}

void Table::paint(juce::Graphics& g)
{
    PageBase::paint(g);

    if (auto sheet = rootDialog.css.getForComponent(&listBox))
    {
        const int state = simple_css::getPseudoState(listBox);
        rootDialog.stateWatcher.checkChanges(&listBox, sheet, state);

        simple_css::Renderer r(&listBox, &rootDialog.stateWatcher);
        r.setPseudoClassState(state);
        r.drawBackground(g, listBox.getBounds().toFloat(), sheet);

        const auto empty = infoObject.getProperty("EmptyText", "").toString();

        // Counts the shown rows, so the text also appears when the filter rejects everything.
        if (getNumRows() == 0 && empty.isNotEmpty())
            r.renderText(g, listBox.getBounds().toFloat(), empty, sheet);
    }
}

void Table::resized()
{
    PageBase::resized();
    listBox.getViewport()->getVerticalScrollBar().setAutoHide(false);

    if (getParentComponent() == nullptr || getLocalBounds().isEmpty())
        return;

    auto area = getLocalBounds().toFloat();

    if (auto sheet = rootDialog.css.getForComponent(&listBox))
    {
        // The padding is taken from what the margin leaves, so the order of these two steps
        // matters.
        area = sheet->getArea(area, {"margin", 0});
        area = sheet->getArea(area, {"padding", 0});
    }

    listBox.setBounds(area.toNearestInt());
}

} // namespace runa::multipage::factory
