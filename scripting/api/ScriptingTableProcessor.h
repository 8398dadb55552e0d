#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace kolt
{
class ExternalDataHolder;
}

namespace runa
{

class Table;

/** The script handle of a module's tables.

    Debugger name: the module's ID, "Invalid Processor" without one.
    Constants: one per attribute. The edits find the table by index among
    the module's tables and do nothing for a table it does not have.
*/
class ScriptingObjects::ScriptingTableProcessor : public ModuleHandleFrame
{
public:
    /** The holder may be null; it is kept as the module it is. */
    ScriptingTableProcessor(ProcessorWithScriptingContent* p, kolt::ExternalDataHolder* holder);
    ~ScriptingTableProcessor() override;

    juce::Identifier objectTypeId() const override { return "TableProcessor"; }

    /** Appends the point with curve 0.5. */
    void addTablePoint(int tableIndex, float x, float y);

    /** Back to the two points of a 0..1 line. */
    void reset(int tableIndex);

    void setTablePoint(int tableIndex, int pointIndex, float x, float y, float curve);

    /** Empty for a table that holds only its two default points. */
    juce::String exportAsBase64(int tableIndex) const;

    /** The empty text changes nothing. */
    void restoreFromBase64(int tableIndex, const juce::String& state);

    /** A table reference bound to that slot, undefined once the module is
        gone. */
    juce::var getTable(int tableIndex) const;

private:
    struct Wrapper;

    /** The module's table at that index, null when it has none there. */
    Table* findTable(int tableIndex) const;

    JUCE_DECLARE_NON_COPYABLE(ScriptingTableProcessor)
};

} // namespace runa
