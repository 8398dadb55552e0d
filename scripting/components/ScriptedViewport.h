#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/graphics/ScriptTableListModel.h"

namespace runa
{

/** A scrollable area: a plain view whose position follows `viewPositionX`
    and `viewPositionY`, or a list of the `items` lines whose value is the
    selected line. */
class ScriptingApi::Content::ScriptedViewport : public ScriptComponent
{
public:
    enum Properties
    {
        scrollBarThickness = ScriptComponent::numProperties,
        autoHide,
        useList,
        viewPositionX,
        viewPositionY,
        items,
        fontName,
        fontSize,
        fontStyle,
        alignment,
        numAllProperties
    };

    ScriptedViewport(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y,
                     int width, int height);
    ~ScriptedViewport() override;

    juce::Identifier getObjectName() const override { return "ScriptedViewport"; }

    /** One change of a table selection (column, row), undone by sending the
        old one back as an Undo event. */
    class UndoableTableSelection : public juce::UndoableAction
    {
    public:
        UndoableTableSelection(ScriptedViewport* viewport, int oldColumn, int oldRow, int newColumn, int newRow);
        bool perform() override;
        bool undo() override;

    private:
        const int oldColumn, oldRow, newColumn, newRow;
        juce::WeakReference<ScriptedViewport> viewport;
    };

    /** Table mode: only during onInit. */
    void setTableMode(const juce::var& metadata);
    void setTableColumns(const juce::var& columns);
    void setTableRowData(const juce::var& rows);
    void setTableCallback(const juce::var& f);
    /** The table model's index of the row as supplied; throws "You need to
        call setTableMode first" without a table model. */
    int getOriginalRowIndex(int index) const;
    void setTableSortFunction(const juce::var& f);
    void setEventTypesForValueCallback(const juce::var& types);
    ScriptTableListModel* getTableModel() const noexcept { return tableModel.get(); }

    /** A pair [column, row] in table mode is also a recorded selection. */
    void setValue(const juce::var& newValue) override;

    /** The lines of `items`, empty ones included. */
    const juce::StringArray& getItemList() const noexcept { return itemList; }

    /** The view position as proportions (x, y). */
    LambdaBroadcaster<double, double>& getPositionBroadcaster() noexcept { return positionBroadcaster; }

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;
    juce::Array<std::pair<int, juce::var>> getLinkedPropertyPairs() const override;
    ValueToTextConverter getValueToTextConverter() const override;
    void resetValueToDefault() override;
    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;

protected:
    void applyTypeDeactivations() override;

private:
    bool isInOnInit() const;

    ScriptTableListModel::Ptr tableModel;
    LambdaBroadcaster<double, double> positionBroadcaster;
    juce::StringArray itemList;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptedViewport)
};

} // namespace runa
