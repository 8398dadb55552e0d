#pragma once

#include "editors/code/Selection.h"

#include <functional>
#include <memory>

namespace mcl
{

class TextDocument;

/** One text edit: replace what a selection covers by a text. A content whose
    last character is the backspace (8) or delete (0x1002E) key code asks to
    delete the selection, or one character when the selection is a caret.
*/
struct Transaction
{
    enum class Direction
    {
        forward = 0,
        reverse
    };

    static constexpr juce::juce_wchar backspaceKey = 8;
    static constexpr juce::juce_wchar deleteKey = 0x1002E;

    class Undoable;

    /** The deletion requests resolved: the content is emptied and a caret
        extended by one character left (backspace) or right (delete). */
    Transaction accountingForSpecialCharacters(const TextDocument& document) const;

    std::unique_ptr<Undoable> on(TextDocument& document, std::function<void(const Transaction&)> callback) const;

    Selection selection;
    juce::String content;
    juce::Rectangle<float> affectedArea;
    Direction direction = Direction::forward;
};

/** A transaction and its inverse as an undoable action. */
class Transaction::Undoable : public juce::UndoableAction
{
public:
    using Callback = std::function<void(const Transaction&)>;

    Undoable(TextDocument& doc, Callback callback, const Transaction& forward);

    /** Applies the transaction and hands its inverse to the callback. */
    bool perform() override;

    /** Applies the inverse and hands the transaction to the callback. */
    bool undo() override;

private:
    TextDocument& document;
    Callback callback;
    Transaction redo, undone;
};

} // namespace mcl
