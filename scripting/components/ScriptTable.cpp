/*
 * Connects a script to a lookup table held in a data object, either the component's own or one in
 * a named module. Free functions convert the script arguments and forward them to the members,
 * which find the table through getCachedDataObject() at each use. Snap values and the popup
 * function stay in the component instead, and listeners of the property tree are told when they
 * change.
 */
#include "scripting/components/ScriptTable.h"

#include "core/util/StoredNumber.h"
#include "scripting/wrappers/TableWrapper.h"

#include "ui/data/Table.h"

namespace runa
{

namespace script_table_cpp
{

using Table = ScriptingApi::Content::ScriptTable;

// In this namespace Table names the script component, whereas resetValueToDefault() further down
// uses the data class of that name. The cast is unchecked, so these functions belong only on a
// ScriptTable.
Table& table(ApiClass* o)
{
    return *static_cast<Table*>(o);
}

juce::var getTableValue(ApiClass* o, juce::var position)
{
    return table(o).getTableValue(static_cast<double>(position));
}

juce::var connectToOtherTable(ApiClass* o, juce::var id, juce::var index)
{
    table(o).connectToOtherTable(id.toString(), StoredNumber::toInt(index));
    return {};
}

juce::var setSnapValues(ApiClass* o, juce::var v)
{
    table(o).setSnapValues(v);
    return {};
}

juce::var referToData(ApiClass* o, juce::var data)
{
    table(o).referToData(data);
    return {};
}

juce::var setTablePopupFunction(ApiClass* o, juce::var f)
{
    table(o).setTablePopupFunction(f);
    return {};
}

} // namespace script_table_cpp

ScriptingApi::Content::ScriptTable::ScriptTable(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& n,
                                                int xPos, int yPos, int w, int h)
    : ComplexDataScriptComponent(p, c, n, DataType::Table)
{
    addPropertyId("tableIndex");
    addPropertyId("customColours");

    // A width or height of 0 or less becomes 100 or 50. The entries address properties by index,
    // so the two ids above have to be added first.
    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 100},
                                                  {ScriptComponent::height, h > 0 ? h : 50},
                                                  {tableIndex, 0},
                                                  {customColours, 0}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    // During construction this virtual call resolves to this class's override, so the
    // table-specific deactivations are already included.
    applyTypeDeactivations();
    initialiseDataBinding();

    addFunction(RUNA_API_NAME("getTableValue"), script_table_cpp::getTableValue);
    addFunction(RUNA_API_NAME("connectToOtherTable"), script_table_cpp::connectToOtherTable);
    addFunction(RUNA_API_NAME("setSnapValues"), script_table_cpp::setSnapValues);
    addFunction(RUNA_API_NAME("referToData"), script_table_cpp::referToData);
    addFunction(RUNA_API_NAME("setTablePopupFunction"), script_table_cpp::setTablePopupFunction);
}

ScriptingApi::Content::ScriptTable::~ScriptTable()
{
    // Invalidates weak references before the members they could lead to are destroyed.
    masterReference.clear();
}

void ScriptingApi::Content::ScriptTable::applyTypeDeactivations()
{
    ComplexDataScriptComponent::applyTypeDeactivations();

    for (int index : {static_cast<int>(ScriptComponent::max), static_cast<int>(ScriptComponent::min),
                      static_cast<int>(ScriptComponent::defaultValue), static_cast<int>(ScriptComponent::textColour)})
        deactivate(getIdFor(index));
}

// Gives 0 unless the bound object is a SampleLookupTable. The lookup also requests an asynchronous
// notification, so it is more than a plain read.
float ScriptingApi::Content::ScriptTable::getTableValue(double position)
{
    if (auto* t = dynamic_cast<SampleLookupTable*>(getCachedDataObject()))
        return t->getInterpolatedValue(position, juce::sendNotificationAsync);

    return 0.0f;
}

void ScriptingApi::Content::ScriptTable::connectToOtherTable(const juce::String& moduleId, int index)
{
    // through the checked setter, so the module is looked up
    setPropertyChecked(getIdFor(ScriptComponent::processorId), moduleId, false);
    // While the checked setter above runs, tableIndex still holds the old index. Only the refresh
    // at the end sees the new module and the new index together.
    setPropertyValueAt(tableIndex, index, true);

    // the named table at once, not at the next property change
    refreshDataObject();
}

void ScriptingApi::Content::ScriptTable::setSnapValues(const juce::var& v)
{
    if (!v.isArray())
        if (auto* c = getParentContent())
            c->reportScriptError("You must call setSnapValues with an array");

    snapValues = v;
    // Sends a change message without altering parameterId; the property merely serves as the
    // signal. Listeners run during this call, so snapValues has to be assigned before it.
    getPropertyValueTree().sendPropertyChangeMessage(getIdFor(ScriptComponent::parameterId));
}

// Uses the same parameterId signal as setSnapValues(), so a listener cannot tell from the property
// which of the two changed.
void ScriptingApi::Content::ScriptTable::setTablePopupFunction(const juce::var& f)
{
    popupFunction = f;
    getPropertyValueTree().sendPropertyChangeMessage(getIdFor(ScriptComponent::parameterId));
}

// Resets the table data itself; the defaultValue property plays no part and is deactivated for
// this type. Does nothing when no table is bound.
void ScriptingApi::Content::ScriptTable::resetValueToDefault()
{
    if (auto* t = dynamic_cast<Table*>(getCachedDataObject()))
        t->reset();
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptTable::makeWrapper(ScriptContentComponent* content,
                                                                               int index)
{
    return new ScriptCreatedComponentWrappers::TableWrapper(content, index);
}

} // namespace runa
