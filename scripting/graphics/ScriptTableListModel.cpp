#include "scripting/graphics/ScriptTableListModel.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "scripting/interpreter/ArrayClass.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/frontend/RuToggleButton.h"
#include "weavenet/hosting/ParameterRange.h"

namespace runa
{

namespace table_model_cpp
{

PooledUIUpdater* updaterOf(ProcessorWithScriptingContent* p)
{
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return mc != nullptr ? mc->getGlobalUIUpdater() : nullptr;
}

juce::var metadataValue(const juce::var& metadata, const char* key, const juce::var& defaultValue)
{
    if (auto* o = metadata.getDynamicObject())
        if (o->hasProperty(key))
            return o->getProperty(key);

    return defaultValue;
}

int rowIndexOf(const juce::Component& c)
{
    return StoredNumber::toInt(c.getProperties()["RowIndex"]);
}

juce::Rectangle<float> cellTextArea(int width, int height)
{
    return {3.0f, 3.0f, static_cast<float>(juce::jmax(0, width - 6)), static_cast<float>(juce::jmax(0, height - 6))};
}

/** Unwraps {"Value": ...} objects. */
juce::var innerValue(juce::var v)
{
    for (int depth = 0; depth < 16; ++depth)
    {
        auto* o = v.getDynamicObject();

        if (o == nullptr)
            break;

        v = o->getProperty("Value");
    }

    return v;
}

void setComboBoxItems(juce::ComboBox& cb, const juce::var& source)
{
    if (auto* o = source.getDynamicObject())
    {
        if (auto* items = o->getProperty("items").getArray())
        {
            cb.clear(juce::dontSendNotification);
            int id = 1;

            for (const auto& item : *items)
                cb.addItem(item.toString(), id++);
        }
    }
}

void setComboBoxValue(juce::ComboBox& cb, const juce::String& mode, const juce::var& value)
{
    const auto v = innerValue(value);

    if (v.isUndefined() || v.isVoid())
    {
        cb.setSelectedId(0, juce::dontSendNotification);
        return;
    }

    if (mode == "Index")
    {
        const int index = StoredNumber::toInt(v);

        if (index != -1 && index < cb.getNumItems())
            cb.setSelectedItemIndex(index, juce::dontSendNotification);
    }
    else if (mode == "Text")
    {
        cb.setText(v.toString(), juce::dontSendNotification);
    }
    else
    {
        const int id = StoredNumber::toInt(v);

        if (id >= 1 && id <= cb.getNumItems())
            cb.setSelectedId(id, juce::dontSendNotification);
    }
}

// -1 when a is less than b, 1 when greater, else 0
int defaultCompare(const juce::var& a, const juce::var& b)
{
    using Array = RunaJavascriptEngine::RootObject::ArrayClass;

    try
    {
        return Array::compareElements(a, b) < 0 ? -1 : (Array::compareElements(b, a) < 0 ? 1 : 0);
    }
    catch (const juce::String&)
    {
        return 0;
    }
}

} // namespace table_model_cpp

//==============================================================================
ScriptTableListModel::LookAndFeelMethods::~LookAndFeelMethods()
{
    masterReference.clear();
}

void ScriptTableListModel::LookAndFeelMethods::drawTableRowBackground(juce::Graphics& g, const LookAndFeelData& d,
                                                                      int rowNumber, int width, int height,
                                                                      bool rowIsSelected, bool)
{
    g.fillAll(juce::Colour(d.bgColour));
    const juce::Rectangle<int> r(0, 0, width, height);

    if (rowNumber % 2 == 0)
    {
        g.setColour(juce::Colour(0xff808080).withAlpha(0.05f));
        g.fillRect(r);
    }

    if (rowIsSelected)
    {
        g.setColour(juce::Colour(0xff808080).withAlpha(0.1f));
        g.fillRect(r);
    }
}

void ScriptTableListModel::LookAndFeelMethods::drawTableCell(juce::Graphics& g, const LookAndFeelData& d,
                                                             const juce::String& text, int, int, int width, int height,
                                                             bool, bool, bool)
{
    g.setColour(juce::Colour(d.textColour));
    g.setFont(d.font);
    g.drawText(text, table_model_cpp::cellTextArea(width, height), juce::Justification(d.justification), true);
}

//==============================================================================
void ScriptTableListModel::DefaultLookAndFeel::drawTableHeaderBackground(juce::Graphics& g,
                                                                         juce::TableHeaderComponent& h)
{
    LookAndFeelData d;

    if (auto* t = h.findParentComponentOfClass<juce::TableListBox>())
        if (auto* m = dynamic_cast<ScriptTableListModel*>(t->getModel()))
            d = m->getLookAndFeelData();

    g.fillAll(juce::Colour(d.itemColour2));
}

void ScriptTableListModel::DefaultLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& h,
                                                                     const juce::String& columnName, int columnId,
                                                                     int width, int height, bool, bool, int)
{
    LookAndFeelData d;

    if (auto* t = h.findParentComponentOfClass<juce::TableListBox>())
        if (auto* m = dynamic_cast<ScriptTableListModel*>(t->getModel()))
            d = m->getLookAndFeelData();

    g.setFont(d.font);
    g.setColour(juce::Colour(d.itemColour));
    g.fillRect(0, 0, width - 1, height);
    g.setColour(juce::Colour(d.textColour));
    g.drawText(columnName, table_model_cpp::cellTextArea(width - 1, height), juce::Justification(d.justification),
               true);

    if (columnId == d.sortColumnId)
    {
        const float w = static_cast<float>(width - 1);
        const float s = juce::jmin(w, static_cast<float>(height));
        const float x = w - s + 8.0f;
        const float e = juce::jmax(0.0f, s - 16.0f);
        const float y2 = juce::jmax(0.0f, static_cast<float>(height) - 16.0f) + 8.0f;
        juce::Path p;

        if (d.sortForwards)
            p.addTriangle(x, 8.0f, x + e / 2.0f, y2, x + e, 8.0f);
        else
            p.addTriangle(x, y2, x + e / 2.0f, 8.0f, x + e, y2);

        g.fillPath(p);
    }
}

//==============================================================================
ScriptTableListModel::TableRepainter::TableRepainter(juce::TableListBox* t, ScriptTableListModel& m)
    : table(t), model(m)
{
    t->addMouseListener(this, true);
    t->addKeyListener(this);
}

ScriptTableListModel::TableRepainter::~TableRepainter()
{
    if (auto* t = table.getComponent())
    {
        t->removeMouseListener(this);
        t->removeKeyListener(this);
    }
}

void ScriptTableListModel::TableRepainter::repaintRow(int row)
{
    if (auto* t = table.getComponent(); t != nullptr && row != -1)
        t->repaintRow(row);
}

void ScriptTableListModel::TableRepainter::updateHover(const juce::MouseEvent& e)
{
    auto* t = table.getComponent();

    if (t == nullptr)
        return;

    const auto pos = e.getEventRelativeTo(t).getPosition();
    const int row = t->getRowContainingPosition(pos.x, pos.y);
    int column = 0;

    if (model.isMultiColumn())
    {
        const int numColumns = t->getHeader().getNumColumns(true);

        for (int i = 0; i < numColumns; ++i)
        {
            const int id = t->getHeader().getColumnIdOfIndex(i, true);

            if (t->getCellPosition(id, row, true).contains(pos))
                column = id;
        }
    }

    const CellPosition now{column, row};

    if (!(now == model.hoverCell))
    {
        repaintRow(model.hoverCell.rowIndex);
        model.hoverCell = now;
        repaintRow(now.rowIndex);
    }
}

void ScriptTableListModel::TableRepainter::mouseExit(const juce::MouseEvent&)
{
    repaintRow(model.hoverCell.rowIndex);
    model.hoverCell = {0, -1};
}

void ScriptTableListModel::TableRepainter::mouseDown(const juce::MouseEvent& e)
{
    if (dynamic_cast<juce::Button*>(e.eventComponent) != nullptr ||
        dynamic_cast<juce::Slider*>(e.eventComponent) != nullptr)
        return;

    if (dynamic_cast<juce::ScrollBar*>(e.eventComponent) == nullptr)
        model.lastClickedCell = model.hoverCell;

    repaintRow(model.hoverCell.rowIndex);
}

bool ScriptTableListModel::TableRepainter::keyPressed(const juce::KeyPress& k, juce::Component*)
{
    if (k == juce::KeyPress::leftKey || k == juce::KeyPress::rightKey)
    {
        const int step = k == juce::KeyPress::leftKey ? -1 : 1;
        const auto* columns = model.columnMetadata.getArray();
        const int numColumns = columns != nullptr ? columns->size() : 0;
        int column = model.lastClickedCell.columnId;

        for (int c = column + step; c >= 1 && c <= numColumns; c += step)
        {
            if (static_cast<bool>(table_model_cpp::metadataValue(columns->getReference(c - 1), "Focus", true)))
            {
                column = c;
                break;
            }
        }

        model.lastClickedCell.columnId = column;
        const int row = model.lastClickedCell.rowIndex;
        model.lastClickedCell.rowIndex = -1;
        model.selectedRowsChanged(row);
        repaintRow(row);
        return true;
    }

    if (k == juce::KeyPress::spaceKey && model.processSpaceKey)
    {
        const auto cell = model.lastClickedCell;
        model.sendCallback(cell.rowIndex, cell.columnId, model.getRowObject(cell.rowIndex), EventType::SpaceKey,
                           juce::sendNotificationAsync);
        return true;
    }

    return false;
}

//==============================================================================
ScriptTableListModel::ScriptTableListModel(ProcessorWithScriptingContent* p, const juce::var& metadata)
    : SimpleTimer(table_model_cpp::updaterOf(p)), tableMetadata(metadata), cellCallback(p, juce::var(), 1),
      sortCallback(p, juce::var(), 2), processor(p)
{
    rowData = juce::Array<juce::var>();
    unsortedRowData = juce::Array<juce::var>();
    pendingEvent = {};
    processSpaceKey = static_cast<bool>(table_model_cpp::metadataValue(metadata, "ProcessSpaceKey", false));

    if (auto* o = metadata.getDynamicObject(); o != nullptr && o->hasProperty("SliderRangeIdSet"))
    {
        static const juce::StringArray sets{"weavenet", "ScriptComponent", "MidiAutomation", "MidiAutomationFull"};
        sliderRangeIdSet = juce::jmax(0, sets.indexOf(o->getProperty("SliderRangeIdSet").toString()));
    }

    sortFunction = table_model_cpp::defaultCompare;

    start();
}

ScriptTableListModel::~ScriptTableListModel()
{
    stop();
    cancelPendingUpdate();

    // tables that outlive the model keep neither its look nor itself
    for (auto* r : repainters)
        if (auto* t = r->getTable())
        {
            if (&t->getLookAndFeel() == &defaultLookAndFeel)
                t->setLookAndFeel(nullptr);

            if (t->getModel() == this)
                t->setModel(nullptr);
        }

    repainters.clear();
    masterReference.clear();
}

juce::String ScriptTableListModel::getEventName(EventType t)
{
    static const char* const names[] = {"Slider",    "Button",   "ComboBox", "Selection", "Click",    "DoubleClick",
                                        "ReturnKey", "SpaceKey", "SetValue", "Undo",      "DeleteRow"};
    const int i = static_cast<int>(t);
    return juce::isPositiveAndBelow(i, static_cast<int>(EventType::numEventTypes)) ? juce::String(names[i])
                                                                                   : juce::String();
}

void ScriptTableListModel::setTableColumns(const juce::var& newColumns)
{
    const ReadWriteSpinLock::ScopedWriteLock sl(dataLock);
    columnMetadata = newColumns;
    cellTypes.clear();

    if (auto* columns = newColumns.getArray())
    {
        periodicRepaintColumns.clear();
        static const juce::StringArray typeNames{"Text", "Button", "Image", "Slider", "ComboBox", "Hidden"};
        int columnId = 1;

        for (const auto& c : *columns)
        {
            if (static_cast<bool>(table_model_cpp::metadataValue(c, "PeriodicRepaint", false)))
                periodicRepaintColumns.add(columnId);

            const auto type = table_model_cpp::metadataValue(c, "Type", "").toString();
            cellTypes.add(type.isEmpty() ? 0 : typeNames.indexOf(type));
            ++columnId;
        }

        if (periodicRepaintColumns.isEmpty())
            stop();
        else
            start();
    }
}

void ScriptTableListModel::setRowData(const juce::var& newRowData)
{
    {
        const ReadWriteSpinLock::ScopedWriteLock sl(dataLock);
        unsortedRowData = VarGraph::clone(newRowData);

        juce::Array<juce::var> shown;

        if (auto* a = unsortedRowData.getArray())
            shown.addArray(*a);

        rowData = shown;
    }

    if (lookAndFeelData.sortColumnId != 0)
        sortOrderChanged(lookAndFeelData.sortColumnId, lookAndFeelData.sortForwards);

    tableRepaintNotifier.sendMessage(juce::sendNotificationAsync, -1);
}

juce::var ScriptTableListModel::getRowData() const
{
    const ReadWriteSpinLock::ScopedReadLock sl(dataLock);
    return VarGraph::clone(rowData);
}

int ScriptTableListModel::getOriginalRowIndex(int displayIndex) const
{
    const ReadWriteSpinLock::ScopedReadLock sl(dataLock);
    const auto* shown = rowData.getArray();
    const auto* original = unsortedRowData.getArray();

    if (shown == nullptr || original == nullptr || !juce::isPositiveAndBelow(displayIndex, shown->size()))
        return -1;

    // the shown rows are the supplied ones in another order
    return VarGraph::indexOf(*original, shown->getReference(displayIndex));
}

void ScriptTableListModel::setCallback(const juce::var& f)
{
    if (!RunaJavascriptEngine::isCallableValue(f))
        return;

    cellCallback = WeakCallbackHolder(processor.get(), f, 1);
    cellCallback.retainFunction();
    cellCallback.registerCallSource(this, "cellCallback");
}

void ScriptTableListModel::setSortFunction(const juce::var& f)
{
    if (RunaJavascriptEngine::isCallableValue(f))
    {
        sortCallback = WeakCallbackHolder(processor.get(), f, 2);
        sortCallback.retainFunction();
        sortFunction = [this](const juce::var& a, const juce::var& b)
        {
            if (!sortCallback)
                return table_model_cpp::defaultCompare(a, b);

            juce::var args[2] = {a, b};
            juce::var result;
            sortCallback.callSync(args, 2, &result);
            return StoredNumber::toInt(result);
        };
    }
    else
    {
        sortCallback.clear();
        sortFunction = table_model_cpp::defaultCompare;
    }
}

juce::Result ScriptTableListModel::setEventTypesForValueCallback(const juce::var& eventTypes)
{
    eventTypesForValueCallback.clear();
    auto* list = eventTypes.getArray();

    if (list == nullptr)
        return juce::Result::fail("event type list is not an array");

    static const juce::StringArray names{"SliderCallback", "ButtonCallback", "Selection", "SingleClick", "DoubleClick",
                                         "ReturnKey",      "SetValue",       "Undo",      "DeleteRow"};
    static const EventType types[] = {EventType::SliderCallback, EventType::ButtonCallback, EventType::Selection,
                                      EventType::SingleClick,    EventType::DoubleClick,    EventType::ReturnKey,
                                      EventType::SetValue,       EventType::Undo,           EventType::DeleteRow};

    for (const auto& v : *list)
    {
        const auto text = v.toString();
        const int index = names.indexOf(text);

        if (index < 0)
            return juce::Result::fail("unknown event type: " + text);

        const auto t = types[index];

        if (t == EventType::SliderCallback || t == EventType::ButtonCallback || t == EventType::SetValue ||
            t == EventType::Undo || t == EventType::DeleteRow)
            return juce::Result::fail("illegal event type for value callback: " + text);

        eventTypesForValueCallback.add(static_cast<int>(t));
    }

    return juce::Result::ok();
}

void ScriptTableListModel::setTableFont(const juce::Font& f, juce::Justification j)
{
    lookAndFeelData.font = f;
    lookAndFeelData.justification = j.getFlags();
}

void ScriptTableListModel::setTableColours(juce::Colour text, juce::Colour bg, juce::Colour item, juce::Colour item2)
{
    lookAndFeelData.textColour = text.getARGB();
    lookAndFeelData.bgColour = bg.getARGB();
    lookAndFeelData.itemColour = item.getARGB();
    lookAndFeelData.itemColour2 = item2.getARGB();
}

int ScriptTableListModel::getCellType(int columnIndex) const
{
    return juce::isPositiveAndBelow(columnIndex, cellTypes.size()) ? cellTypes[columnIndex]
                                                                   : static_cast<int>(CellType::numCellTypes);
}

bool ScriptTableListModel::isMultiColumn() const
{
    return static_cast<bool>(table_model_cpp::metadataValue(tableMetadata, "MultiColumnMode", false));
}

bool ScriptTableListModel::shouldSendCallbackOnSliderDrag() const
{
    return static_cast<bool>(table_model_cpp::metadataValue(tableMetadata, "CallbackOnSliderDrag", true));
}

void ScriptTableListModel::setup(juce::TableListBox* t)
{
    using table_model_cpp::metadataValue;

    t->setLookAndFeel(&defaultLookAndFeel);
    repainters.add(new TableRepainter(t, *this));

    const bool sortable = static_cast<bool>(metadataValue(tableMetadata, "Sortable", false));

    if (auto* columns = columnMetadata.getArray())
    {
        int columnId = 1;

        for (const auto& c : *columns)
        {
            const auto id = metadataValue(c, "ID", "").toString();
            const auto label = metadataValue(c, "Label", id).toString();
            const int width = StoredNumber::toInt(metadataValue(c, "Width", 100));
            const int minWidth = juce::jmax(1, StoredNumber::toInt(metadataValue(c, "MinWidth", 30)));
            const int maxWidth = StoredNumber::toInt(metadataValue(c, "MaxWidth", -1));

            int headerWidth = width;

            if (width < minWidth)
                headerWidth = minWidth;
            else if (maxWidth != -1)
                headerWidth = juce::jmin(juce::jmax(minWidth, maxWidth), width);

            int flags = juce::TableHeaderComponent::visible;

            if (sortable)
                flags |= juce::TableHeaderComponent::sortable;

            t->getHeader().addColumn(label, columnId++, headerWidth, minWidth, maxWidth, flags);
        }
    }

    t->getHeader().setPopupMenuActive(false);
    t->setHeaderHeight(StoredNumber::toInt(metadataValue(tableMetadata, "HeaderHeight", 24)));
    t->setRowHeight(StoredNumber::toInt(metadataValue(tableMetadata, "RowHeight", 20)));
    t->setMultipleSelectionEnabled(static_cast<bool>(metadataValue(tableMetadata, "MultiSelection", false)));
    t->getViewport()->setScrollOnDragMode(static_cast<bool>(metadataValue(tableMetadata, "ScrollOnDrag", false))
                                              ? juce::Viewport::ScrollOnDragMode::all
                                              : juce::Viewport::ScrollOnDragMode::never);
    t->setModel(this);
}

juce::var ScriptTableListModel::getColumn(int columnIndex) const
{
    if (auto* columns = columnMetadata.getArray())
        if (juce::isPositiveAndBelow(columnIndex, columns->size()))
            return columns->getReference(columnIndex);

    return {};
}

juce::Identifier ScriptTableListModel::getColumnId(int columnIndex) const
{
    const auto id = table_model_cpp::metadataValue(getColumn(columnIndex), "ID", "").toString();
    return id.isNotEmpty() ? juce::Identifier(id) : juce::Identifier();
}

juce::var ScriptTableListModel::getCellValue(int rowIndex, int columnIndex) const
{
    const ReadWriteSpinLock::ScopedReadLock sl(dataLock);
    const auto id = getColumnId(columnIndex);

    if (id.isNull())
        return {};

    if (auto* rows = rowData.getArray())
        if (juce::isPositiveAndBelow(rowIndex, rows->size()))
            if (auto* o = rows->getReference(rowIndex).getDynamicObject())
                return o->getProperty(id);

    return {};
}

juce::var ScriptTableListModel::getRowObject(int rowIndex) const
{
    const ReadWriteSpinLock::ScopedReadLock sl(dataLock);

    if (auto* rows = rowData.getArray())
        if (juce::isPositiveAndBelow(rowIndex, rows->size()))
            return rows->getReference(rowIndex);

    return {};
}

int ScriptTableListModel::getNumRows()
{
    const ReadWriteSpinLock::ScopedReadLock sl(dataLock);

    if (auto* rows = rowData.getArray())
        return rows->size();

    return 0;
}

ScriptTableListModel::LookAndFeelMethods& ScriptTableListModel::getDrawingMethods()
{
    if (auto* l = tableLookAndFeel.get())
        return *l;

    // a look given to the table (a script look-and-feel) draws its rows too
    if (!repainters.isEmpty())
        if (auto* t = repainters.getFirst()->getTable())
            if (auto* l = dynamic_cast<LookAndFeelMethods*>(&t->getLookAndFeel()))
                return *l;

    return defaultLookAndFeel;
}

void ScriptTableListModel::paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height,
                                              bool rowIsSelected)
{
    getDrawingMethods().drawTableRowBackground(g, lookAndFeelData, rowNumber, width, height, rowIsSelected,
                                               rowNumber == hoverCell.rowIndex);
}

void ScriptTableListModel::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                                     bool rowIsSelected)
{
    const auto v = getCellValue(rowNumber, columnId - 1);

    if (v.isUndefined() || v.isVoid())
        return;

    const bool clicked = lastClickedCell == CellPosition{columnId, rowNumber};
    const bool hovered = rowNumber == hoverCell.rowIndex && (columnId == hoverCell.columnId || !isMultiColumn());
    getDrawingMethods().drawTableCell(g, lookAndFeelData, v.toString(), rowNumber, columnId - 1, width, height,
                                      rowIsSelected, clicked, hovered);
}

void ScriptTableListModel::applySliderSettings(juce::Slider& s, const juce::var& source)
{
    auto* o = source.getDynamicObject();

    if (o == nullptr)
        return;

    const auto range = ParameterRange::fromVar(source, sliderRangeIdSet);
    s.setNormalisableRange(juce::NormalisableRange<double>(range.start, juce::jmax(range.end, range.start + 1.0e-6),
                                                           range.interval, range.skew > 0.0 ? range.skew : 1.0));
    s.setTextValueSuffix(o->getProperty("suffix").toString());

    if (o->hasProperty("defaultValue"))
        s.setDoubleClickReturnValue(true, static_cast<double>(o->getProperty("defaultValue")));

    s.setChangeNotificationOnlyOnRelease(!shouldSendCallbackOnSliderDrag());

    const auto style = o->getProperty("style").toString();

    if (style == "Knob")
        s.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    else if (style == "Horizontal")
        s.setSliderStyle(juce::Slider::LinearBar);
    else if (style == "Vertical")
        s.setSliderStyle(juce::Slider::LinearBarVertical);
}

void ScriptTableListModel::writeCell(juce::Component& c, int columnId, const juce::var& newValue, EventType type)
{
    const int row = table_model_cpp::rowIndexOf(c);
    const auto id = getColumnId(columnId - 1);

    {
        // the row object changes: the write side
        const ReadWriteSpinLock::ScopedWriteLock sl(dataLock);

        if (auto* rows = rowData.getArray(); rows != nullptr && !id.isNull())
            if (juce::isPositiveAndBelow(row, rows->size()))
                if (auto* o = rows->getReference(row).getDynamicObject())
                    VarGraph::setProperty(*o, id, newValue);
    }

    sendCallback(row, columnId, newValue, type, juce::sendNotificationAsync);
}

juce::Component* ScriptTableListModel::refreshComponentForCell(int rowNumber, int columnId, bool,
                                                               juce::Component* existing)
{
    using table_model_cpp::metadataValue;

    const int columnIndex = columnId - 1;
    const int type = getCellType(columnIndex);

    if (type != static_cast<int>(CellType::Button) && type != static_cast<int>(CellType::Slider) &&
        type != static_cast<int>(CellType::ComboBox))
    {
        // the table keeps no component for these cells
        delete existing;
        return nullptr;
    }

    const auto value = getCellValue(rowNumber, columnIndex);

    if (value.isUndefined() || value.isVoid())
    {
        delete existing;
        return nullptr;
    }

    const auto column = getColumn(columnIndex);
    const auto rangeSource = sliderRangeIdSet == 0 ? value : getRowObject(rowNumber);

    if (existing != nullptr)
    {
        existing->getProperties().set("RowIndex", rowNumber);

        if (auto* b = dynamic_cast<MomentaryToggleButton*>(existing))
        {
            b->setToggleState(static_cast<bool>(table_model_cpp::innerValue(value)), juce::dontSendNotification);
        }
        else if (auto* s = dynamic_cast<juce::Slider*>(existing))
        {
            applySliderSettings(*s, rangeSource);
            const auto v = table_model_cpp::innerValue(value);

            if (!v.isUndefined() && !v.isVoid())
                s->setValue(static_cast<double>(v), juce::dontSendNotification);
        }
        else if (auto* cb = dynamic_cast<juce::ComboBox*>(existing))
        {
            table_model_cpp::setComboBoxItems(*cb, value);
            table_model_cpp::setComboBoxValue(*cb, metadataValue(column, "ValueMode", "ID").toString(), value);
        }

        return existing;
    }

    juce::WeakReference<ScriptTableListModel> weakThis(this);

    if (type == static_cast<int>(CellType::Button))
    {
        auto* b = new MomentaryToggleButton(metadataValue(column, "Text", "Button").toString());
        b->setButtonText(metadataValue(column, "Text", "Button").toString());
        const bool toggle = static_cast<bool>(metadataValue(column, "Toggle", false));
        b->setMomentary(!toggle);
        b->getProperties().set("RowIndex", rowNumber);

        if (toggle)
            b->setToggleState(static_cast<bool>(table_model_cpp::innerValue(value)), juce::dontSendNotification);

        b->onClick = [weakThis, b, columnId]()
        {
            if (auto* m = weakThis.get())
                m->writeCell(*b, columnId, b->getToggleState(), EventType::ButtonCallback);
        };

        return b;
    }

    if (type == static_cast<int>(CellType::Slider))
    {
        auto* s = new juce::Slider(getColumnId(columnIndex).toString() + juce::String(rowNumber));
        s->getProperties().set("RowIndex", rowNumber);
        s->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        s->setScrollWheelEnabled(false);

        if (rangeSource.isObject())
            applySliderSettings(*s, rangeSource);
        else
            applySliderSettings(*s, column);

        const auto v = table_model_cpp::innerValue(value);

        if (!v.isUndefined() && !v.isVoid())
            s->setValue(static_cast<double>(v), juce::dontSendNotification);

        s->onValueChange = [weakThis, s, columnId]()
        {
            if (auto* m = weakThis.get())
                m->writeCell(*s, columnId, s->getValue(), EventType::SliderCallback);
        };

        return s;
    }

    auto* cb = new juce::ComboBox(getColumnId(columnIndex).toString() + juce::String(rowNumber));
    cb->getProperties().set("RowIndex", rowNumber);
    cb->setTextWhenNothingSelected(metadataValue(column, "Text", "No selection").toString());
    const auto mode = metadataValue(column, "ValueMode", "ID").toString();

    if (value.isObject())
        table_model_cpp::setComboBoxItems(*cb, value);
    else
        table_model_cpp::setComboBoxItems(*cb, column);

    table_model_cpp::setComboBoxValue(*cb, mode, value);

    cb->onChange = [weakThis, cb, columnId, mode]()
    {
        if (auto* m = weakThis.get())
        {
            juce::var v = cb->getSelectedId();

            if (mode == "Index")
                v = cb->getSelectedItemIndex();
            else if (mode == "Text")
                v = cb->getText();

            m->writeCell(*cb, columnId, v, EventType::ComboboxCallback);
        }
    };

    return cb;
}

void ScriptTableListModel::cellClicked(int rowNumber, int columnId, const juce::MouseEvent&)
{
    const auto v = getCellValue(rowNumber, columnId - 1);

    if (v.isUndefined() || v.isVoid())
        return;

    lastClickedCell = {columnId, rowNumber};
    sendCallback(rowNumber, columnId, getRowObject(rowNumber), EventType::SingleClick, juce::sendNotificationAsync);
}

void ScriptTableListModel::cellDoubleClicked(int rowNumber, int columnId, const juce::MouseEvent&)
{
    lastClickedCell = {columnId, rowNumber};
    sendCallback(rowNumber, columnId, getRowObject(rowNumber), EventType::DoubleClick, juce::sendNotificationAsync);
}

void ScriptTableListModel::backgroundClicked(const juce::MouseEvent&)
{
    lastClickedCell = {0, 0};
    sendCallback(-1, -1, juce::Array<juce::var>(), EventType::Selection, juce::sendNotificationAsync);
}

void ScriptTableListModel::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    const auto id = getColumnId(newSortColumnId - 1);
    lookAndFeelData.sortColumnId = newSortColumnId;
    lookAndFeelData.sortForwards = isForwards;

    if (id.isNull())
        return;

    // sorted outside the lock (a script comparator takes the script lock),
    // put back under the write side unless new rows came meanwhile
    juce::var shown;
    juce::Array<juce::var> items;

    {
        const ReadWriteSpinLock::ScopedReadLock sl(dataLock);
        shown = rowData;

        if (auto* rows = rowData.getArray())
            items.addArray(*rows);
    }

    auto less = [this, &id, isForwards](const juce::var& a, const juce::var& b)
    {
        auto va = a.getProperty(id, {});
        auto vb = b.getProperty(id, {});

        if (!isForwards)
            std::swap(va, vb);

        return sortFunction(va, vb) < 0;
    };

    try
    {
        RunaJavascriptEngine::RootObject::ArrayClass::sortBounded(items, less);
    }
    catch (const juce::String&)
    {
        return;
    }

    const ReadWriteSpinLock::ScopedWriteLock sl(dataLock);

    if (auto* rows = rowData.getArray();
        rows != nullptr && rowData.getArray() == shown.getArray() && rows->size() == items.size())
        rows->swapWith(items);
}

int ScriptTableListModel::getColumnAutoSizeWidth(int columnId)
{
    return StoredNumber::toInt(table_model_cpp::metadataValue(getColumn(columnId - 1), "MaxWidth", 10000));
}

void ScriptTableListModel::selectedRowsChanged(int lastRowSelected)
{
    if (lastRowSelected == lastClickedCell.rowIndex)
        return;

    lastClickedCell.rowIndex = lastRowSelected;

    if (lastRowSelected != -1)
        sendCallback(lastRowSelected, lastClickedCell.columnId, getRowObject(lastRowSelected), EventType::Selection,
                     juce::sendNotificationAsync);
}

void ScriptTableListModel::deleteKeyPressed(int lastRowSelected)
{
    sendCallback(lastRowSelected, 0, getRowObject(lastRowSelected), EventType::DeleteRow, juce::sendNotificationAsync);
}

void ScriptTableListModel::returnKeyPressed(int lastRowSelected)
{
    sendCallback(lastRowSelected, lastClickedCell.columnId, getRowObject(lastRowSelected), EventType::ReturnKey,
                 juce::sendNotificationAsync);
}

void ScriptTableListModel::sendCallback(int rowIndex, int columnId, juce::var value, EventType type,
                                        juce::NotificationType n)
{
    if (!cellCallback)
        return;

    if (isMultiColumn() && (type == EventType::Selection || type == EventType::SingleClick) &&
        n == juce::sendNotificationAsync)
    {
        pendingEvent = {rowIndex, columnId, value, type};
        triggerAsyncUpdate();
        return;
    }

    if (type == EventType::SetValue || type == EventType::Undo)
    {
        if (lastClickedCell == CellPosition{columnId, rowIndex})
            return;

        lastClickedCell = {columnId, rowIndex};
        const auto row = getRowObject(rowIndex);

        if (!row.isVoid())
            value = row;
    }

    auto* obj = new juce::DynamicObject();
    juce::var callbackObject(obj);
    obj->setProperty("Type", getEventName(type));
    obj->setProperty("rowIndex", rowIndex);

    const auto id = getColumnId(columnId - 1);

    if (!id.isNull())
        obj->setProperty("columnID", id.toString());

    obj->setProperty("value", value);
    cellCallback.call(&callbackObject, 1);

    if (valueCallback && eventTypesForValueCallback.contains(static_cast<int>(type)))
        valueCallback(columnId - 1, rowIndex);
}

void ScriptTableListModel::handleAsyncUpdate()
{
    if (pendingEvent.type == EventType::numEventTypes)
        return;

    const auto e = pendingEvent;
    pendingEvent = {};
    sendCallback(e.rowIndex, e.columnId, e.value, e.type, juce::sendNotificationSync);
}

void ScriptTableListModel::timerCallback()
{
    for (auto id : periodicRepaintColumns)
        columnRepaintNotifier.sendMessage(juce::sendNotificationAsync, id);
}

} // namespace runa
