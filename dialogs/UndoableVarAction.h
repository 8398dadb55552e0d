#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa::multipage
{

/** One undoable edit of a shared object property or array element. The
    array forms remove by value: every equal element goes. A target of the
    wrong kind does nothing and reports false. */
class UndoableVarAction : public juce::UndoableAction
{
public:
    enum class Type : juce::uint8
    {
        Set = 0,
        Remove,
        Insert,
        RemoveFromArray
    };

    /** Sets the property, or removes it when the new value is void. */
    UndoableVarAction(const juce::var& object, const juce::Identifier& key, const juce::var& newValue);

    /** Inserts at index (appends outside the array), or removes the element
        at index (and every equal one) when the new value is void. */
    UndoableVarAction(const juce::var& array, int index, const juce::var& newValue);

    bool perform() override;
    bool undo() override;

    Type getType() const noexcept { return type; }

private:
    Type type;
    juce::var target;
    juce::Identifier key;
    int index = -1;
    juce::var oldValue, newValue;
};

} // namespace runa::multipage
