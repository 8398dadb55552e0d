#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"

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

    /** Empties the selection and, unless told not to, sends the selection
        message (the number of selected components). */
    void deselectAll(juce::NotificationType n);

    int getNumSelected() const noexcept { return selection.size(); }
    LambdaBroadcaster<int>& getSelectionBroadcaster() noexcept { return selectionBroadcaster; }

private:
    juce::UndoManager undoManager;
    juce::Array<juce::var> selection;
    LambdaBroadcaster<int> selectionBroadcaster;

    JUCE_DECLARE_NON_COPYABLE(ScriptComponentEditBroadcaster)
};

} // namespace runa
