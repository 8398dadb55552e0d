#include "scripting/objects/ScriptComponentEditBroadcaster.h"

namespace runa
{

ScriptComponentEditBroadcaster::ScriptComponentEditBroadcaster()
    : undoManager(UndoManagerUnits, UndoManagerTransactions)
{
}

ScriptComponentEditBroadcaster::~ScriptComponentEditBroadcaster() = default;

} // namespace runa
