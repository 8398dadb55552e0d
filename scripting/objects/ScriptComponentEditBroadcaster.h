#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** The edit selection of script components, with its own undo history. */
class ScriptComponentEditBroadcaster
{
public:
    static constexpr int UndoManagerUnits = 30000;
    static constexpr int UndoManagerTransactions = 30;

    ScriptComponentEditBroadcaster();
    ~ScriptComponentEditBroadcaster();

    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

private:
    juce::UndoManager undoManager;

    JUCE_DECLARE_NON_COPYABLE(ScriptComponentEditBroadcaster)
};

} // namespace runa
