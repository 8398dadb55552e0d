/*
 * Turns markdown text into a tree of foldable ranges and sets up the editor for markdown. The text
 * is first reduced to a flat list of headings and fence markers; a backward pass then finds where
 * each heading's section ends, and a forward pass nests the ranges. Both passes rely on the list
 * being in line order.
 */
#include "editors/code/MarkdownLanguageManager.h"

#include "editors/code/TextEditor.h"
#include "markdown/MarkdownParserTokeniser.h"

#include <map>

namespace mcl
{

namespace
{

// Marks a fence entry in the level field. It lies above 3, so the backward pass neither ends a
// section at a fence nor lets it count as a heading.
constexpr int fenceLevel = 9000;

struct OutlineEntry
{
    int line = 0;
    int level = 0;
};

/** Headings outside fenced blocks and fence markers, judged at the start of each line. */
std::vector<OutlineEntry> collectOutline(const juce::CodeDocument& doc)
{
    std::vector<OutlineEntry> entries;
    bool insideFence = false;

    for (int line = 0; line < doc.getNumLines(); ++line)
    {
        // with its line break, so that a heading on the last line without one is left out
        const auto text = doc.getLine(line);
        const int length = text.length();
        auto p = text.getCharPointer();
        int i = 0;

        while (i < length)
        {
            const auto c = p[i];

            // Two equal characters make one marker. A line starting with three backticks gives
            // one, as the third has no partner, while "----" gives two and leaves insideFence
            // unchanged.
            if ((c == '-' || c == '`') && i + 1 < length && p[i + 1] == c)
            {
                // a fence marker; the rest of the line is judged again
                entries.push_back({line, fenceLevel});
                insideFence = !insideFence;
                i += 2;
                continue;
            }

            if (c == '#' && !insideFence)
            {
                int level = 0;

                while (i < length && p[i] == '#')
                {
                    ++level;
                    ++i;
                }

                if (i < length)
                    entries.push_back({line, level});
            }

            // Any other character ends the line, so an indented '#' is not a heading.
            break;
        }
    }

    return entries;
}

} // namespace

juce::CodeTokeniser* MarkdownLanguageManager::createTokeniser()
{
    return new runa::MarkdownParser::Tokeniser();
}

FoldableLineRange::List MarkdownLanguageManager::buildFoldRanges(const juce::CodeDocument& doc)
{
    const auto entries = collectOutline(doc);
    const int lastLine = juce::jmax(0, doc.getNumLines() - 1);
    FoldableLineRange::List roots;
    FoldableLineRange::WeakPtr current;
    std::map<const FoldableLineRange*, int> levels;
    bool fenceOpen = false;

    // each heading's last line: before the next entry of its level or above, found in one pass from the end
    std::vector<int> endOf(entries.size(), lastLine);
    int nextAtOrAbove[4] = {-1, -1, -1, -1};

    for (size_t i = entries.size(); i-- > 0;)
    {
        const auto level = entries[i].level;

        if (level >= 1 && level <= 3 && nextAtOrAbove[level] >= 0)
            endOf[i] = nextAtOrAbove[level] - 1;

        for (int l = juce::jmax(1, level); l <= 3; ++l)
            nextAtOrAbove[l] = entries[i].line;
    }

    int numMade = 0;

    // null past the most ranges; headings nest three deep at most
    const auto addUnder = [&](FoldableLineRange* parent, int first, int last) -> FoldableLineRange*
    {
        if (++numMade > FoldableLineRange::maxRangesPerDocument)
            return nullptr;

        FoldableLineRange::Ptr r(new FoldableLineRange(doc, {first, last}));

        if (parent != nullptr)
        {
            r->parent = parent;
            parent->children.add(r);
        }
        else
        {
            roots.add(r);
        }

        // The raw pointer stays valid because the parent's children or the roots hold a reference.
        return r.get();
    };

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];

        if (e.level == fenceLevel)
        {
            // Headings inside a fence are not collected, so the entry after an opening marker is
            // its closing one. An opening marker without a partner makes no range.
            if (!fenceOpen && i + 1 < entries.size() && entries[i + 1].level == fenceLevel &&
                addUnder(current.get(), e.line, entries[i + 1].line) == nullptr)
                break;

            fenceOpen = !fenceOpen;
            continue;
        }

        if (e.level > 3)
            continue;

        const int end = endOf[i];
        const int first = end < e.line ? juce::jmax(0, end) : e.line;

        // Climbs to the nearest heading of a smaller level: "###" after "##" nests below it, while
        // a "#" climbs past all and becomes a root.
        while (current != nullptr && levels[current.get()] >= e.level)
            current = current->getParent();

        current = addUnder(current.get(), first, juce::jmax(first, end));

        if (current == nullptr)
            break;

        levels[current.get()] = e.level;
    }

    return roots;
}

void MarkdownLanguageManager::formatBookmarkTitle(juce::String& title)
{
    // Only leading '#' characters go: "## C# notes" becomes "C# notes".
    title = title.trimCharactersAtStart("#").trim();
}

void MarkdownLanguageManager::configureEditor(TextEditor& editor)
{
    editor.setAutocompleteEnabled(false);
    editor.setFillEnabledBreakpoints(false);
}

} // namespace mcl
