#pragma once

#include "editors/code/FoldableLineRange.h"
#include "editors/code/Selection.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

namespace mcl
{

class TextDocument;
class TextEditor;
class TokenCollection;

/** The per-language part of the code editor: its tokeniser, the fold ranges
    of a document, the language's id, fold-map titles, the comment
    convention and any extra set-up of the editor. The base builds the fold
    ranges of C-like text and comments lines with "//".
*/
class LanguageManager
{
public:
    /** A text the editor paints after a line's text. */
    struct InlineValue
    {
        juce::CodeDocument::Position position;
        juce::String text;
    };

    virtual ~LanguageManager();

    /** A new tokeniser, owned by the caller. */
    virtual juce::CodeTokeniser* createTokeniser() = 0;

    /** The root ranges of the document, children hanging under their parents. */
    virtual FoldableLineRange::List buildFoldRanges(const juce::CodeDocument& doc);

    virtual juce::Identifier languageId() const = 0;

    /** False and nothing added unless a language paints values after lines. */
    virtual bool getInlineValues(std::vector<InlineValue>& values);

    /** Turns the first line of a fold range into the title of its fold-map item. */
    virtual void formatBookmarkTitle(juce::String& title) = 0;

    virtual void registerTokenProviders(TokenCollection* collection) = 0;

    virtual void configureEditor(TextEditor& editor);

    /** Whether the selection's line starts with "//" after its blanks. */
    virtual bool isLineCommented(TextDocument& document, Selection selection) const;

    /** Inserts "//" at every caret, or removes the two characters after every caret. */
    virtual void toggleLineComment(TextEditor& editor, bool addComment);

    /** A '#' makes the C-like builder skip the rest of its line. */
    bool hashLinesAreDirectives = true;
};

} // namespace mcl
