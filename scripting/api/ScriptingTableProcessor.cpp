#include "scripting/api/ScriptingTableProcessor.h"

#include "modules/core/Processor.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "scripting/api/ScriptTableData.h"
#include "scripting/interpreter/VarKind.h"
#include "ui/data/Table.h"

namespace runa
{

struct ScriptingObjects::ScriptingTableProcessor::Wrapper
{
    static ScriptingTableProcessor& self(ApiClass* o) { return *static_cast<ScriptingTableProcessor*>(o); }

    static float toFloat(const juce::var& v) { return static_cast<float>(static_cast<double>(v)); }

    static juce::var addTablePoint(ApiClass* o, juce::var table, juce::var x, juce::var y)
    {
        self(o).addTablePoint(VarKind::toInt(table), toFloat(x), toFloat(y));
        return juce::var::undefined();
    }

    static juce::var reset(ApiClass* o, juce::var table)
    {
        self(o).reset(VarKind::toInt(table));
        return juce::var::undefined();
    }

    static juce::var setTablePoint(ApiClass* o, juce::var table, juce::var point, juce::var x, juce::var y,
                                   juce::var curve)
    {
        self(o).setTablePoint(VarKind::toInt(table), VarKind::toInt(point), toFloat(x), toFloat(y), toFloat(curve));
        return juce::var::undefined();
    }

    static juce::var exportAsBase64(ApiClass* o, juce::var table)
    {
        return self(o).exportAsBase64(VarKind::toInt(table));
    }

    static juce::var restoreFromBase64(ApiClass* o, juce::var table, juce::var state)
    {
        self(o).restoreFromBase64(VarKind::toInt(table), state.toString());
        return juce::var::undefined();
    }

    static juce::var getTable(ApiClass* o, juce::var table) { return self(o).getTable(VarKind::toInt(table)); }
};

ScriptingObjects::ScriptingTableProcessor::ScriptingTableProcessor(ProcessorWithScriptingContent* p,
                                                                   kolt::ExternalDataHolder* holder)
    : ModuleHandleFrame(p, dynamic_cast<Processor*>(holder), "Invalid Processor", false)
{
    using W = Wrapper;

    addFunction(RUNA_API_NAME("addTablePoint"), W::addTablePoint);
    addFunction(RUNA_API_NAME("reset"), W::reset);
    addFunction(RUNA_API_NAME("setTablePoint"), W::setTablePoint);
    addFunction(RUNA_API_NAME("exportAsBase64"), W::exportAsBase64);
    addFunction(RUNA_API_NAME("restoreFromBase64"), W::restoreFromBase64);
    addFunction(RUNA_API_NAME("getTable"), W::getTable);
}

ScriptingObjects::ScriptingTableProcessor::~ScriptingTableProcessor() = default;

Table* ScriptingObjects::ScriptingTableProcessor::findTable(int tableIndex) const
{
    // asked by count first: some holders make a table for any index they are asked for
    auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(getModule());

    if (holder == nullptr ||
        !juce::isPositiveAndBelow(tableIndex, holder->getNumDataObjects(kolt::ExternalData::DataType::Table)))
        return nullptr;

    return holder->getTable(tableIndex);
}

void ScriptingObjects::ScriptingTableProcessor::addTablePoint(int tableIndex, float x, float y)
{
    if (auto* t = findTable(tableIndex))
        t->addTablePoint(x, y, 0.5f);
}

void ScriptingObjects::ScriptingTableProcessor::reset(int tableIndex)
{
    if (auto* t = findTable(tableIndex))
        t->reset();
}

void ScriptingObjects::ScriptingTableProcessor::setTablePoint(int tableIndex, int pointIndex, float x, float y,
                                                              float curve)
{
    if (auto* t = findTable(tableIndex))
        t->setTablePoint(pointIndex, x, y, curve);
}

juce::String ScriptingObjects::ScriptingTableProcessor::exportAsBase64(int tableIndex) const
{
    auto* t = findTable(tableIndex);
    return t != nullptr ? t->exportData() : juce::String();
}

void ScriptingObjects::ScriptingTableProcessor::restoreFromBase64(int tableIndex, const juce::String& state)
{
    // the table itself reads the empty text as a reset
    if (state.isEmpty())
        return;

    if (auto* t = findTable(tableIndex))
        t->restoreData(state);
}

juce::var ScriptingObjects::ScriptingTableProcessor::getTable(int tableIndex) const
{
    auto* holder = dynamic_cast<ProcessorWithExternalData*>(getModule());

    if (!checkValidObject() || holder == nullptr)
        return juce::var::undefined();

    return juce::var(new ScriptTableData(getScriptProcessor(), tableIndex, holder));
}

} // namespace runa
