/*
 * Scans C-like text once, character by character, and turns braces, multi-line comments and
 * multi-line strings into a tree of fold ranges. The builder keeps the innermost open block as its
 * current range, so whatever is added next becomes a child of it, and a closing brace steps back
 * to the parent. The remaining methods are defaults for a language: no inline values, no editor
 * set-up and line comments made with "//".
 */
#include "editors/code/LanguageManager.h"

#include "editors/code/TextDocument.h"
#include "editors/code/TextEditor.h"

namespace mcl
{

namespace
{

/** Adds ranges to the current range, or as roots without one. */
struct FoldTreeBuilder
{
    explicit FoldTreeBuilder(const juce::CodeDocument& d) : doc(d) {}

    // null, and full set, past the most ranges or the deepest nesting
    FoldableLineRange* add(int firstLine, int lastLine)
    {
        if (numMade >= FoldableLineRange::maxRangesPerDocument || depth >= FoldableLineRange::maxNesting)
        {
            full = true;
            return nullptr;
        }

        ++numMade;
        FoldableLineRange::Ptr r(new FoldableLineRange(doc, {firstLine, lastLine}));

        if (current != nullptr)
        {
            // The child gets its parent before current moves on, since the closing brace finds its
            // way back through getParent.
            r->parent = current;
            current->children.add(r);
        }
        else
        {
            roots.add(r);
        }

        return r.get();
    }

    const juce::CodeDocument& doc;
    FoldableLineRange::List roots;
    FoldableLineRange::WeakPtr current;
    int depth = 0; // of current
    int numMade = 0;
    bool full = false;
};

} // namespace

LanguageManager::~LanguageManager() = default;

FoldableLineRange::List LanguageManager::buildFoldRanges(const juce::CodeDocument& doc)
{
    FoldTreeBuilder tree(doc);
    juce::CodeDocument::Iterator it(doc);
    bool justOpened = false;
    bool firstInLine = true;

    // reads up to and including the terminator; the line of the terminator, -1 when the text ends first
    const auto readUntil = [&it](const char* terminator) -> int
    {
        const juce::juce_wchar first = (juce::juce_wchar)(juce::uint8)terminator[0];
        const juce::juce_wchar second = (juce::juce_wchar)(juce::uint8)terminator[1];

        while (!it.isEOF())
        {
            const int line = it.getLine();

            if (it.nextChar() == first && (second == 0 || it.peekNextChar() == second))
            {
                if (second != 0)
                    it.skip();

                return line;
            }
        }

        return -1;
    };

    // A refused range ends the scan. If it went on, the closing brace of the refused block would
    // close its parent instead.
    while (!it.isEOF() && !tree.full)
    {
        const int line = it.getLine();
        auto c = it.nextChar();

        if (c == ' ' || c == '\t' || c == '\r')
            continue;

        if (c == '\n')
        {
            firstInLine = true;
            continue;
        }

        const bool wasFirstInLine = firstInLine;
        firstInLine = false;

        if (c == '#')
        {
            if (hashLinesAreDirectives)
            {
                it.skipToEndOfLine();
                continue;
            }

            c = '/';
        }

        if (c == '/')
        {
            if (it.peekNextChar() == '*')
            {
                it.skip();
                const int endLine = readUntil("*/");

                if (endLine > line)
                    tree.add(line, endLine);
            }

            if (it.peekNextChar() == '/')
                it.skipToEndOfLine();

            continue;
        }

        if (c == '"')
        {
            const int endLine = readUntil("\"");

            // An unclosed string has used up the rest of the text; the ranges found so far are
            // still returned.
            if (endLine < 0)
                break;

            if (endLine > line)
                tree.add(line, endLine);

            continue;
        }

        if (c == '{')
        {
            // Line ends eaten here don't reach the branch above, so firstInLine has to be set here
            // too. Without it a nested brace alone on the next line would not count as first in
            // its line.
            while (!it.isEOF() && juce::CharacterFunctions::isWhitespace(it.peekNextChar()))
                if (it.nextChar() == '\n')
                    firstInLine = true;

            const int startLine = wasFirstInLine ? juce::jmax(0, line - 1) : line;

            // The range starts with its end on its first line, and setEnd replaces that end at the
            // closing brace.
            if (auto* r = tree.add(startLine, startLine))
            {
                tree.current = r;
                ++tree.depth;
            }

            justOpened = true;
            continue;
        }

        if (c == '.')
        {
            // Blanks, line ends and comments leave justOpened set, so a brace followed by a
            // comment and then a dot still marks the block.
            if (justOpened && tree.current != nullptr)
                tree.current->dotBlock = true;

            continue;
        }

        if (c == '}' && tree.current != nullptr)
        {
            tree.current->setEnd(it.getPosition());
            tree.current = tree.current->getParent();
            --tree.depth;
        }

        justOpened = false;
    }

    return tree.roots;
}

bool LanguageManager::getInlineValues(std::vector<InlineValue>&)
{
    return false;
}

void LanguageManager::configureEditor(TextEditor&) {}

bool LanguageManager::isLineCommented(TextDocument& document, Selection s) const
{
    using Target = TextDocument::Target;
    using Direction = TextDocument::Direction;

    // s is a copy, so these moves leave the caller's selection alone. Both ends go to the first
    // non-blank of their line, then the head steps two characters on, leaving just those two to
    // compare.
    for (auto* p : {&s.head, &s.tail})
    {
        document.navigate(*p, Target::line, Direction::forwardCol);
        document.navigate(*p, Target::firstNonWhitespace, Direction::backwardCol);
    }

    document.navigate(s.head, Target::character, Direction::forwardCol);
    document.navigate(s.head, Target::character, Direction::forwardCol);
    return document.getSelectionContent(s) == "//";
}

void LanguageManager::toggleLineComment(TextEditor& editor, bool addComment)
{
    if (addComment)
    {
        editor.insert("//");
        return;
    }

    // The two characters are removed without a look at what they are, so pass false only for lines
    // that are commented.
    for (int i = 0; i < 2; ++i)
        editor.deleteBackward(TextDocument::Target::character, TextDocument::Direction::forwardCol);
}

} // namespace mcl
