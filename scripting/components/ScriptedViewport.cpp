/*
 * Keeps the script side of a scrollable area that can also act as a list or a table. Property
 * changes are parsed or broadcast in setPropertyChecked before the base class stores them. Table
 * calls are forwarded to a model that exists only after setTableMode, which works during onInit
 * alone, so that call has to come first. A selection in a multi-column table travels from the
 * model through setValue, which sends it as an event and then stores it as the component's value.
 */
#include "scripting/components/ScriptedViewport.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ViewportWrapper.h"

namespace runa
{

namespace scripted_viewport_cpp
{

using Viewport = ScriptingApi::Content::ScriptedViewport;

// Unchecked cast shared by the functions below; it relies on the constructor registering them for
// a ScriptedViewport.
Viewport& viewport(ApiClass* o)
{
    return *static_cast<Viewport*>(o);
}

juce::var setTableMode(ApiClass* o, juce::var v)
{
    viewport(o).setTableMode(v);
    return {};
}

juce::var setTableColumns(ApiClass* o, juce::var v)
{
    viewport(o).setTableColumns(v);
    return {};
}

juce::var setTableRowData(ApiClass* o, juce::var v)
{
    viewport(o).setTableRowData(v);
    return {};
}

juce::var setTableCallback(ApiClass* o, juce::var v)
{
    viewport(o).setTableCallback(v);
    return {};
}

// The one table function here that returns a value. Without a table model the method throws, and
// the exception passes through to the caller.
juce::var getOriginalRowIndex(ApiClass* o, juce::var v)
{
    return viewport(o).getOriginalRowIndex(StoredNumber::toInt(v));
}

juce::var setTableSortFunction(ApiClass* o, juce::var v)
{
    viewport(o).setTableSortFunction(v);
    return {};
}

juce::var setEventTypesForValueCallback(ApiClass* o, juce::var v)
{
    viewport(o).setEventTypesForValueCallback(v);
    return {};
}

} // namespace scripted_viewport_cpp

ScriptingApi::Content::ScriptedViewport::ScriptedViewport(ProcessorWithScriptingContent* p, Content* c,
                                                          const juce::Identifier& n, int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    // These ids are added in the order of the Properties enum. Keep both in step, since the code
    // addresses a property by its enum index.
    for (const auto* id : {"scrollBarThickness", "autoHide", "useList", "viewPositionX", "viewPositionY", "items",
                           "fontName", "fontSize", "fontStyle", "alignment"})
        addPropertyId(id);

    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 200},
                                                  {ScriptComponent::height, h > 0 ? h : 100},
                                                  {ScriptComponent::defaultValue, 0},
                                                  {scrollBarThickness, 16.0},
                                                  {autoHide, true},
                                                  {useList, false},
                                                  {viewPositionX, 0.0},
                                                  {viewPositionY, 0.0},
                                                  {items, ""},
                                                  {fontName, "Arial"},
                                                  {fontSize, 13.0},
                                                  {fontStyle, "plain"},
                                                  {alignment, "centred"}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();
    // Comes after the defaults are set. Of the properties added here, items is the one with a
    // parsed copy, itemList, which setPropertyChecked fills.
    initPropertyFromTreeOrDefault(items);

    namespace f = scripted_viewport_cpp;
    addFunction(RUNA_API_NAME("setTableMode"), f::setTableMode);
    addFunction(RUNA_API_NAME("setTableColumns"), f::setTableColumns);
    addFunction(RUNA_API_NAME("setTableRowData"), f::setTableRowData);
    addFunction(RUNA_API_NAME("setTableCallback"), f::setTableCallback);
    addFunction(RUNA_API_NAME("getOriginalRowIndex"), f::getOriginalRowIndex);
    addFunction(RUNA_API_NAME("setTableSortFunction"), f::setTableSortFunction);
    addFunction(RUNA_API_NAME("setEventTypesForValueCallback"), f::setEventTypesForValueCallback);
}

ScriptingApi::Content::ScriptedViewport::UndoableTableSelection::UndoableTableSelection(ScriptedViewport* v, int oldC,
                                                                                        int oldR, int newC, int newR)
    : oldColumn(oldC), oldRow(oldR), newColumn(newC), newRow(newR), viewport(v)
{
}

bool ScriptingApi::Content::ScriptedViewport::UndoableTableSelection::perform()
{
    auto* v = viewport.get();
    // The viewport is held weakly and may be gone by now. The local Ptr keeps the model alive
    // through the call even if the viewport swaps its own.
    const ScriptTableListModel::Ptr model(v != nullptr ? v->getTableModel() : nullptr);

    if (model == nullptr)
        return false;

    // Columns are stored from zero but sent one higher: a selection of [2, 7] goes out as row 7,
    // column 3.
    model->sendCallback(newRow, newColumn + 1, true, ScriptTableListModel::EventType::SetValue,
                        juce::sendNotificationAsync);

    // done once and not kept: a selection is no step of the undo history
    return false;
}

bool ScriptingApi::Content::ScriptedViewport::UndoableTableSelection::undo()
{
    auto* v = viewport.get();
    auto* model = v != nullptr ? v->getTableModel() : nullptr;

    // Column and row both at -1 mean that there was no earlier selection, so there is nothing to
    // send back.
    if (model == nullptr || (oldColumn == -1 && oldRow == -1))
        return false;

    model->sendCallback(oldRow, oldColumn + 1, true, ScriptTableListModel::EventType::Undo,
                        juce::sendNotificationAsync);
    return false;
}

bool ScriptingApi::Content::ScriptedViewport::isInOnInit() const
{
    auto* c = getParentContent();
    return c != nullptr && c->isAllowedToCreateComponents();
}

// Starts table mode with a fresh model. A second call replaces the model, so columns, rows and
// callbacks given to the earlier one have to be set again. The tooltip is read once at this point.
void ScriptingApi::Content::ScriptedViewport::setTableMode(const juce::var& metadata)
{
    if (!isInOnInit())
        return;

    tableModel = new ScriptTableListModel(getScriptProcessor(), metadata);
    tableModel->setTooltip(getPropertyValueAt(tooltip).toString());

    if (tableModel->isMultiColumn())
    {
        // The model is reference-counted and can outlive the viewport, so its callback holds a
        // weak reference and does nothing once the viewport is gone.
        juce::WeakReference<ScriptedViewport> safeThis(this);
        tableModel->setValueCallback(
            [safeThis](int column, int row)
            {
                if (auto* v = safeThis.get())
                    v->setValue(juce::Array<juce::var>{column, row});
            });
    }
}

void ScriptingApi::Content::ScriptedViewport::setTableColumns(const juce::var& columns)
{
    // Like the callback, columns are accepted only during onInit; row data, the sort function and
    // the event types can be set at any time after setTableMode. Without a model these setters do
    // nothing.
    if (tableModel != nullptr && isInOnInit())
        tableModel->setTableColumns(columns);
}

void ScriptingApi::Content::ScriptedViewport::setTableRowData(const juce::var& rows)
{
    if (tableModel != nullptr)
        tableModel->setRowData(rows);
}

void ScriptingApi::Content::ScriptedViewport::setTableCallback(const juce::var& f)
{
    if (tableModel != nullptr && isInOnInit())
        tableModel->setCallback(f);
}

int ScriptingApi::Content::ScriptedViewport::getOriginalRowIndex(int index) const
{
    if (tableModel == nullptr)
        throw juce::String("You need to call setTableMode first");

    return tableModel->getOriginalRowIndex(index);
}

void ScriptingApi::Content::ScriptedViewport::setTableSortFunction(const juce::var& f)
{
    if (tableModel != nullptr)
        tableModel->setSortFunction(f);
}

void ScriptingApi::Content::ScriptedViewport::setEventTypesForValueCallback(const juce::var& types)
{
    if (tableModel != nullptr)
        tableModel->setEventTypesForValueCallback(types); // the result is the model's to report
}

void ScriptingApi::Content::ScriptedViewport::setValue(const juce::var& newValue)
{
    // Any other value, such as a plain number or an array of three, skips the selection event and
    // is just stored.
    if (tableModel != nullptr && newValue.isArray() && newValue.size() == 2)
    {
        // Read before the base class stores the new value, or old and new would be the same. With
        // [1, 4] stored and [2, 7] coming in, the action holds 1, 4, 2, 7; with no earlier pair it
        // holds -1, -1, 2, 7.
        const auto old = getValue();
        const bool hadPair = old.isArray() && old.size() >= 2;
        auto action = std::make_unique<UndoableTableSelection>(
            this, hadPair ? StoredNumber::toInt(old[0]) : -1, hadPair ? StoredNumber::toInt(old[1]) : -1,
            StoredNumber::toInt(newValue[0]), StoredNumber::toInt(newValue[1]));

        auto* sp = getScriptProcessor();
        auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

        // The undo manager takes ownership of the released action, and drops it because perform()
        // returns false. Without the manager the unique_ptr deletes it at the end of this block.
        if (mc != nullptr && static_cast<bool>(getPropertyValueAt(useUndoManager)))
            mc->getControlUndoManager()->perform(action.release());
        else
            action->perform();
    }

    ScriptComponent::setValue(newValue);
}

ScriptingApi::Content::ScriptedViewport::~ScriptedViewport()
{
    // Clears the weak references first, so that the model's value callback and a selection action
    // find null and not a half-destroyed viewport.
    masterReference.clear();
}

void ScriptingApi::Content::ScriptedViewport::applyTypeDeactivations()
{
    ScriptComponent::applyTypeDeactivations();

    for (int index : {static_cast<int>(macroControl), static_cast<int>(max), static_cast<int>(min)})
        deactivate(getIdFor(index));
}

void ScriptingApi::Content::ScriptedViewport::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                                 bool notify)
{
    switch (getIndexOf(id))
    {
    case items:
        // Lines are kept as they are, so "a", an empty line and "b" give three entries and "b" has
        // index 2.
        itemList = juce::StringArray::fromLines(newValue.toString());
        break;
    case viewPositionX:
        // The broadcast carries both axes. The changed one comes from newValue, as the base class
        // stores it only after the switch; the other is read from the stored property.
        positionBroadcaster.sendMessage(juce::sendNotificationAsync, static_cast<double>(newValue),
                                        static_cast<double>(getPropertyValueAt(viewPositionY)));
        break;
    case viewPositionY:
        positionBroadcaster.sendMessage(juce::sendNotificationAsync,
                                        static_cast<double>(getPropertyValueAt(viewPositionX)),
                                        static_cast<double>(newValue));
        break;
    default:
        break;
    }

    ScriptComponent::setPropertyChecked(id, newValue, notify);
}

juce::StringArray ScriptingApi::Content::ScriptedViewport::getPropertyOptions(const juce::Identifier& id) const
{
    switch (getIndexOf(id))
    {
    case fontName:
    {
        // Three fixed names come first, followed by the typefaces installed on the machine, so the
        // list differs between systems.
        juce::StringArray names{"Default", "Oxygen", "Source Code Pro"};
        names.addArray(juce::Font::findAllTypefaceNames());
        return names;
    }
    case fontStyle:
        // The styles offered are those of Arial, whatever fontName is set to.
        return juce::Font("Arial", 13.0f, juce::Font::plain).getAvailableStyles();
    case alignment:
        return {"left",          "right",   "top",      "bottom",     "centred",    "centredTop",
                "centredBottom", "topLeft", "topRight", "bottomLeft", "bottomRight"};
    default:
        return ScriptComponent::getPropertyOptions(id);
    }
}

juce::Array<std::pair<int, juce::var>> ScriptingApi::Content::ScriptedViewport::getLinkedPropertyPairs() const
{
    auto list = ScriptComponent::getLinkedPropertyPairs();
    list.add({items, {}});
    list.add({useList, {}});
    return list;
}

ValueToTextConverter ScriptingApi::Content::ScriptedViewport::getValueToTextConverter() const
{
    ValueToTextConverter c;
    c.active = true;
    c.itemList = itemList;
    // Works on the converter's copy, so the empty lines stay in itemList.
    c.itemList.removeEmptyStrings();
    return c;
}

void ScriptingApi::Content::ScriptedViewport::resetValueToDefault()
{
    // The default is reduced to an integer, which is no pair, so a reset sends no selection event
    // even in table mode.
    setValue(StoredNumber::toInt(getPropertyValueAt(ScriptComponent::defaultValue)));
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptedViewport::makeWrapper(ScriptContentComponent* content,
                                                                                    int index)
{
    return new ScriptCreatedComponentWrappers::ViewportWrapper(content, index);
}

} // namespace runa
