/*
 * Presents the automation handler's assignments as table rows and writes edits back to it. A row
 * number is used directly as an index into the handler, so the panel keeps no list of its own. The
 * getters fetch a copy of the row's data and fall back to defaults when it is not in use or there
 * is no handler. Change messages from the handler call refreshContent().
 */
#include "ui/floating_tiles/MidiLearnPanel.h"

#include "frontend/MainController.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/core/Processor.h"
#include "scripting/api/Content.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

MidiLearnPanel::MidiLearnPanel(FloatingTile* parent) : TableFloatingTileBase(parent)
{
    if (auto* mc = getMainController())
        handler = mc->getMidiAutomationHandler();

    if (handler != nullptr)
        handler->addChangeListener(this);

    setName("MIDI Control List");
    initTable();
}

MidiLearnPanel::~MidiLearnPanel()
{
    if (handler != nullptr)
        handler->removeChangeListener(this);
}

int MidiLearnPanel::getNumRows()
{
    cachedRowCount = handler != nullptr ? handler->getNumAssignments() : 0;
    return cachedRowCount;
}

void MidiLearnPanel::removeRow(int row)
{
    if (handler == nullptr)
        return;

    // The data is copied before the removal alters the handler's list. A row whose processor is
    // gone gives null and nothing is removed.
    const auto data = handler->getDataFromIndex(row);

    // every assignment of the parameter goes
    if (auto* p = data.processor.get())
        handler->removeAssignment(p, data.attribute, juce::sendNotification);
}

bool MidiLearnPanel::setRange(int row, Range newRange)
{
    // Also covers a missing handler, for which isValidRow() returns false, so the handler can be
    // used below without another check.
    if (!isValidRow(row))
        return false;

    handler->setParameterRangeAt(row, newRange);
    return true;
}

TableFloatingTileBase::Range MidiLearnPanel::getRange(int row) const
{
    if (handler == nullptr)
        return getDefaultRange();

    const auto data = handler->getDataFromIndex(row);
    // The used flag decides whether the entry holds an assignment; without it the other fields are
    // not read.
    return data.used ? data.parameterRange : getDefaultRange();
}

bool MidiLearnPanel::isValidRow(int row) const
{
    return handler != nullptr && handler->getDataFromIndex(row).used;
}

bool MidiLearnPanel::isInverted(int row) const
{
    if (handler == nullptr)
        return false;

    const auto data = handler->getDataFromIndex(row);
    return data.used && data.inverted;
}

TableFloatingTileBase::Range MidiLearnPanel::getFullRange(int row) const
{
    if (handler == nullptr)
        return getDefaultRange();

    const auto data = handler->getDataFromIndex(row);
    return data.used ? data.fullRange : getDefaultRange();
}

ValueToTextConverter MidiLearnPanel::getValueToTextConverter(int row) const
{
    if (handler == nullptr)
        return getDefaultConverter();

    const auto data = handler->getDataFromIndex(row);
    return data.used ? ValueToTextConverter::fromCompactString(data.converter) : getDefaultConverter();
}

void MidiLearnPanel::setInverted(int row, bool shouldBeInverted)
{
    if (isValidRow(row))
        handler->setInvertedAt(row, shouldBeInverted);
}

juce::String MidiLearnPanel::getCellText(int row, int columnId) const
{
    if (handler == nullptr)
        return {};

    const auto data = handler->getDataFromIndex(row);
    auto* p = data.processor.get();

    // Without its processor a row shows empty cells, the controller number included.
    if (p == nullptr)
        return {};

    if (columnId == IndexColumn)
        return juce::String(data.ccNumber);

    if (columnId != ParameterColumn)
        return {};

    // For a scripted processor the attribute serves as the index of an interface component. Its
    // plugin parameter name is preferred when set; if the component is missing or the name is
    // empty, the processor's own parameter id is shown.
    if (auto* scripted = dynamic_cast<ProcessorWithScriptingContent*>(p))
    {
        if (auto* content = scripted->getScriptingContent())
        {
            if (auto* c = content->getComponent(data.attribute))
            {
                const auto name = c->getPropertyValue("pluginParameterName").toString();

                if (name.isNotEmpty())
                    return name;
            }
        }
    }

    return p->getParameterId(data.attribute).toString();
}

} // namespace runa
