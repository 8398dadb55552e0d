/*
 * Gives a script access to the curve points and the looked-up values of a table. The simple calls
 * act on the table straight from the static functions, while replacing the whole curve goes
 * through a method that cleans the script's list first. The table is fetched anew for each call,
 * and without one the edits do nothing.
 */
#include "scripting/api/ScriptTableData.h"

#include "scripting/interpreter/VarKind.h"
#include "ui/data/Table.h"

namespace runa
{

namespace table_reference_cpp
{
// Shared by the call adapters and by setTablePointsFromArray(), so script numbers are narrowed to
// float in the same way on both paths.
float toFloat(const juce::var& v)
{
    return static_cast<float>(static_cast<double>(v));
}

struct Wrapper
{
    // Unchecked, and valid because these functions are registered only by the constructor of
    // ScriptTableData.
    static ScriptingObjects::ScriptTableData& self(ApiClass* o)
    {
        return *static_cast<ScriptingObjects::ScriptTableData*>(o);
    }

    static juce::var reset(ApiClass* o)
    {
        if (auto* t = self(o).getTable())
            t->reset();

        return juce::var::undefined();
    }

    // The script gives only a position; the curve value is fixed at 0.5, and setTablePoint() can
    // change it afterwards.
    static juce::var addTablePoint(ApiClass* o, juce::var x, juce::var y)
    {
        if (auto* t = self(o).getTable())
            t->addTablePoint(toFloat(x), toFloat(y), 0.5f);

        return juce::var::undefined();
    }

    static juce::var setTablePoint(ApiClass* o, juce::var index, juce::var x, juce::var y, juce::var curve)
    {
        if (auto* t = self(o).getTable())
            t->setTablePoint(VarKind::toInt(index), toFloat(x), toFloat(y), toFloat(curve));

        return juce::var::undefined();
    }

    // Needs the more specific SampleLookupTable, because the interpolated lookup is called on that
    // type. Any other table, or none, gives 0.
    static juce::var getTableValueNormalised(ApiClass* o, juce::var position)
    {
        if (auto* t = dynamic_cast<SampleLookupTable*>(self(o).getTable()))
            return t->getInterpolatedValue(static_cast<double>(position), juce::sendNotificationAsync);

        return 0.0;
    }

    static juce::var setTablePointsFromArray(ApiClass* o, juce::var list)
    {
        self(o).setTablePointsFromArray(list);
        return juce::var::undefined();
    }

    static juce::var getTablePointsAsArray(ApiClass* o)
    {
        if (auto* t = self(o).getTable())
            return t->pointsToScriptArray();

        return juce::var::undefined();
    }
};
} // namespace table_reference_cpp

ScriptingObjects::ScriptTableData::ScriptTableData(ProcessorWithScriptingContent* p, int index,
                                                   ProcessorWithExternalData* holder)
    : ScriptComplexDataReferenceBase(p, index, DataType::Table, holder)
{
    using W = table_reference_cpp::Wrapper;

    addFunction(RUNA_API_NAME("reset"), W::reset);
    addFunction(RUNA_API_NAME("addTablePoint"), W::addTablePoint);
    addFunction(RUNA_API_NAME("setTablePoint"), W::setTablePoint);
    addFunction(RUNA_API_NAME("getTableValueNormalised"), W::getTableValueNormalised);
    addCommonCalls();
    addFunction(RUNA_API_NAME("setTablePointsFromArray"), W::setTablePointsFromArray);
    addFunction(RUNA_API_NAME("getTablePointsAsArray"), W::getTablePointsAsArray);
}

ScriptingObjects::ScriptTableData::~ScriptTableData() = default;

// Null for an unbound reference and for a bound object that is not a table.
Table* ScriptingObjects::ScriptTableData::getTable() const
{
    return dynamic_cast<Table*>(getDataObject());
}

// Builds the complete list before touching the table, so a list that turns out to be unusable
// leaves the old curve as it was.
void ScriptingObjects::ScriptTableData::setTablePointsFromArray(const juce::var& list)
{
    auto* t = getTable();
    auto* a = list.getArray();

    if (t == nullptr || a == nullptr)
        return;

    juce::Array<Table::CurvePoint> points;

    for (const auto& e : *a)
    {
        auto* p = e.getArray();

        // Skipped elements do not count as points: [[0, 1], 5] yields one point, so the check
        // below leaves the table unchanged.
        if (p == nullptr)
            continue;

        // Missing entries read as 0 and the rest are clamped, so [0.5, 2] becomes x 0.5, y 1 and
        // curve 0. Entries after the third are ignored.
        const auto entry = [p](int i)
        { return juce::jlimit(0.0f, 1.0f, i < p->size() ? table_reference_cpp::toFloat(p->getReference(i)) : 0.0f); };
        points.add({entry(0), entry(1), entry(2)});
    }

    // The two ends below need a point each; with a single one, the second assignment would
    // overwrite the x that the first had just set.
    if (points.size() < 2)
        return;

    // Only x is forced. Points at x 0.2, 0.5 and 0.9 become 0, 0.5 and 1 with y and curve kept.
    // The points are not sorted here, so first and last mean the order in the script's list.
    points.getReference(0).x = 0.0f;
    points.getReference(points.size() - 1).x = 1.0f;
    t->replacePoints(points, -1, true);
}

} // namespace runa
