#pragma once

#include "scripting/api/ScriptComplexDataReferenceBase.h"

namespace runa
{

class Table;

/** The script reference of a table ("Table"). */
class ScriptingObjects::ScriptTableData : public ScriptComplexDataReferenceBase
{
public:
    ScriptTableData(ProcessorWithScriptingContent* p, int index, ProcessorWithExternalData* holder = nullptr);
    ~ScriptTableData() override;

    juce::Identifier objectTypeId() const override { return "Table"; }

    /** Each element that is an array gives a point, clamped to 0 .. 1; the
        first starts at x 0, the last ends at x 1. Fewer than two points
        change nothing. */
    void setTablePointsFromArray(const juce::var& list);

    Table* getTable() const;

private:
    JUCE_DECLARE_NON_COPYABLE(ScriptTableData)
};

} // namespace runa
