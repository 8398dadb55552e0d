#include "scripting/objects/ScriptComponentEditBroadcaster.h"

namespace runa
{

ScriptComponentEditBroadcaster::ScriptComponentEditBroadcaster()
    : undoManager(UndoManagerUnits, UndoManagerTransactions)
{
}

ScriptComponentEditBroadcaster::~ScriptComponentEditBroadcaster() = default;

void ScriptComponentEditBroadcaster::deselectAll(juce::NotificationType n)
{
    selection.clear();
    selectionBroadcaster.sendMessage(n, 0);
}

} // namespace runa
