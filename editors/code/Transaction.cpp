/*
 * Turns an edit into an undoable action and resolves the two deletion key codes into plain edits.
 * perform() and undo() mirror each other: each applies one transaction and stores the one
 * document.apply() returns as the input for the other.
 */
#include "editors/code/Transaction.h"

#include "editors/code/TextDocument.h"

namespace mcl
{

Transaction::Undoable::Undoable(TextDocument& doc, Callback c, const Transaction& forward)
    : document(doc), callback(std::move(c)), redo(forward)
{
}

bool Transaction::Undoable::perform()
{
    undone = document.apply(redo);

    if (callback)
        callback(undone);

    return true;
}

bool Transaction::Undoable::undo()
{
    redo = document.apply(undone);

    if (callback)
        callback(redo);

    return true;
}

Transaction Transaction::accountingForSpecialCharacters(const TextDocument& document) const
{
    auto t = *this;
    const auto last = content.getLastCharacter();

    if (last != backspaceKey && last != deleteKey)
        return t;

    if (t.selection.isSingular())
    {
        document.resetRememberedColumn();
        // x is the row and y the column. Only the head moves, so the caret becomes a one-character
        // selection; backspace at column 0 of row 5 goes to the end of row 4 and joins the lines,
        // and at row 0, column 0 nothing moves.
        auto& h = t.selection.head;

        if (last == backspaceKey)
        {
            if (h.y > 0)
                --h.y;
            else if (h.x > 0)
                h = {h.x - 1, document.getNumColumns(h.x - 1)};
        }
        else
        {
            if (h.y < document.getNumColumns(h.x))
                ++h.y;
            else if (h.x < document.getNumRows())
                h = {h.x + 1, 0};
        }
    }

    t.content = {};
    return t;
}

std::unique_ptr<Transaction::Undoable> Transaction::on(TextDocument& document,
                                                       std::function<void(const Transaction&)> callback) const
{
    return std::make_unique<Undoable>(document, std::move(callback), *this);
}

} // namespace mcl
