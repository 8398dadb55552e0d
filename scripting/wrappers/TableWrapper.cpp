/*
 * Connects a script table to a TableEditor and turns the editor's mouse callbacks into value
 * popups. The constructor builds the editor and registers the wrapper as its listener; later
 * property changes arrive in refreshWidget(). Grabs, drags and bends leave a text and a position
 * in two fields, which the popup reads back through the wrapper's getters. The text therefore has
 * to be set before showValuePopup() and the position before updatePopupPosition().
 */
#include "scripting/wrappers/TableWrapper.h"

#include "frontend/MainController.h"
#include "scripting/components/ScriptTable.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "ui/data/Table.h"

namespace runa
{

using ScriptTableType = ScriptingApi::Content::ScriptTable;

ScriptCreatedComponentWrappers::TableWrapper::TableWrapper(ScriptContentComponent* content, int i)
    : ComplexDataWrapper(content, i)
{
    auto* st = dynamic_cast<ScriptTableType*>(getScriptComponent());
    auto* p = getProcessor();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    // Either argument may be null: without a processor or main controller there is no undo
    // manager, and without a script table there is no table.
    auto* editor = new TableEditor(mc != nullptr ? mc->getControlUndoManager() : nullptr,
                                   st != nullptr ? st->getTable(0) : nullptr);
    editor->setName(getScriptComponent()->getName().toString());
    editor->valueLabelText = [this](float x, float y) { return getTextFor(x, y); };
    editor->setShowsValueLabel(false);

    watchSource();
    // The widget is set before the properties are applied, because refreshWidget() reaches the
    // editor through getComponent() and returns early when it finds none.
    setWidget(editor);
    editor->addEditListener(this);
    applyAllProperties();

    if (auto* l = findDataLookAndFeel([](juce::LookAndFeel* laf)
                                      { return dynamic_cast<TableEditor::LookAndFeelMethods*>(laf) != nullptr; }))
        editor->setSpecialLookAndFeel(l, false);
}

ScriptCreatedComponentWrappers::TableWrapper::~TableWrapper()
{
    if (auto* editor = getEditor())
    {
        editor->removeEditListener(this);
        // The function captures this wrapper, so the editor must not keep it once the wrapper
        // goes.
        editor->valueLabelText = nullptr;
    }
}

TableEditor* ScriptCreatedComponentWrappers::TableWrapper::getEditor() const
{
    return dynamic_cast<TableEditor*>(getComponent());
}

juce::String ScriptCreatedComponentWrappers::TableWrapper::getTextFor(float x, float y)
{
    auto* st = dynamic_cast<ScriptTableType*>(getScriptComponent());
    auto* editor = getEditor();

    if (st != nullptr && !st->getTablePopupFunction().isUndefined() &&
        dynamic_cast<JavascriptProcessor*>(getProcessor()) != nullptr)
    {
        // Called synchronously, as the text is needed at once. If the function is not an object or
        // the call fails, the editor's default text is used instead.
        WeakCallbackHolder holder(getProcessor(), st->getTablePopupFunction(), 2);
        holder.setThisObject(st);

        const juce::var args[2] = {x, y};
        juce::var result;

        if (holder.getFunction().isObject() && holder.callSync(args, 2, &result).wasOk())
            return result.toString();
    }

    return editor != nullptr ? editor->defaultValueLabelText(x, y) : juce::String();
}

void ScriptCreatedComponentWrappers::TableWrapper::refreshWidget(int i, const juce::var& v)
{
    ScriptCreatedComponentWrapper::refreshWidget(i, v);

    if (handleComplexDataPropertyChange(i))
        return;

    auto* editor = getEditor();
    auto* st = dynamic_cast<ScriptTableType*>(getScriptComponent());

    if (editor == nullptr || st == nullptr)
        return;

    // Converted on demand, as v is a colour only in some of the cases below.
    const auto colour = [&]() { return juce::Colour(ScriptConversions::colourFromVar(v)); };

    switch (i)
    {
    case ScriptComponent::tooltip:
        editor->setTooltip(v.toString());
        break;
    case ScriptComponent::bgColour:
        editor->setColour(TableEditor::bgColour, colour());
        editor->repaint();
        break;
    case ScriptComponent::itemColour:
        editor->setColour(TableEditor::fillColour, colour());
        editor->repaint();
        break;
    case ScriptComponent::itemColour2:
        editor->setColour(TableEditor::lineColour, colour());
        editor->repaint();
        break;
    case ScriptComponent::parameterId:
        // The new value itself is not used; the snap positions are read from the script table.
        editor->setSnapPositions(st->getSnapValues());
        break;
    case ScriptTableType::customColours:
        editor->setUseFlatDesign(static_cast<bool>(v));
        break;
    default:
        break;
    }
}

void ScriptCreatedComponentWrappers::TableWrapper::handleGrabbed(juce::Point<int> p, float x, float y)
{
    // Places the popup 20 pixels above the point: a grab at (50, 80) stores (50, 60).
    lastEditPosition = {p.x, p.y - 20};
    popupText = getTextFor(x, y);

    if (auto* editor = getEditor(); editor != nullptr && !editor->showsValueLabel())
        showValuePopup();
}

void ScriptCreatedComponentWrappers::TableWrapper::handleReleased()
{
    if (auto* editor = getEditor(); editor != nullptr && !editor->showsValueLabel())
        closeValuePopupAfterDelay();
}

void ScriptCreatedComponentWrappers::TableWrapper::handleDragged(juce::Point<int> p, float x, float y)
{
    auto* editor = getEditor();

    // The popup stands in for the editor's own value label, so a drag does not show both.
    if (editor == nullptr || editor->showsValueLabel())
        return;

    popupText = getTextFor(x, y);
    showValuePopup();
    lastEditPosition = {p.x, p.y - 20};
    updatePopupPosition();
}

void ScriptCreatedComponentWrappers::TableWrapper::curveBent(juce::Point<int> p, float curve)
{
    lastEditPosition = p;
    // A curve of 0.254 reads as "25%". The closing delay starts right after showing, so this popup
    // does not depend on handleReleased().
    popupText = juce::String(juce::roundToInt(curve * 100.0f)) + "%";
    showValuePopup();
    closeValuePopupAfterDelay();
}

juce::Point<int> ScriptCreatedComponentWrappers::TableWrapper::getValuePopupPosition(juce::Rectangle<int> a) const
{
    // The stored position is an offset into the widget: with the area at (100, 40) and an offset
    // of (50, 60) the result is (150, 100).
    return {a.getX() + lastEditPosition.x, a.getY() + lastEditPosition.y};
}

} // namespace runa
