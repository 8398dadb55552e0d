/*
 * Gives XML text its colours, fold ranges and bookmark titles. collectTags() reduces the document
 * to a flat list of tags; buildFoldRanges() first pairs opening and closing tags by name, then
 * walks the list again and nests the ranges with a current parent and a depth that rise and fall
 * together. formatBookmarkTitle() works apart from these, on one line of text.
 */
#include "editors/code/XmlLanguageManager.h"

#include "core/util/XmlNestingCheck.h"
#include "editors/code/TextEditor.h"

#include <unordered_map>
#include <vector>

namespace mcl
{

namespace
{

struct TagRecord
{
    juce::String name;
    bool closing = false;
    bool selfClosing = false;
    bool declaration = false;
    int line = 0;
};

std::vector<TagRecord> collectTags(const juce::CodeDocument& doc)
{
    std::vector<TagRecord> tags;
    TagRecord current;
    bool started = false;
    bool inName = false;
    juce::CodeDocument::Iterator it(doc);

    while (!it.isEOF())
    {
        // Read before nextChar(), which can step onto the next line.
        const int line = it.getLine();
        const auto c = it.nextChar();

        if (c == '"' || c == '\'')
        {
            // Skips quoted values, so a > or / inside an attribute does not end or close the tag.
            while (!it.isEOF() && it.nextChar() != c)
            {
            }
        }
        else if (c == '<')
        {
            current = {};
            current.line = line;
            current.declaration = it.peekNextChar() == '?';
            started = true;
            inName = true;
        }
        else if (c == '\t' || c == ' ')
        {
            inName = false;
        }
        else if (c == '/')
        {
            // A slash before any name character marks a closing tag; one after the name sets both
            // flags, so buildFoldRanges() tests selfClosing before closing.
            current.closing = true;
            current.selfClosing = current.selfClosing || current.name.isNotEmpty();
        }
        else if (c == '>')
        {
            inName = false;

            if (started && !current.declaration)
                tags.push_back(current);
        }
        else if (inName && juce::CharacterFunctions::isLetterOrDigit(c))
        {
            // Other characters are dropped: my-tag becomes mytag in the opening and the closing
            // tag alike, so the two still pair.
            current.name += juce::String::charToString(c);
        }
    }

    return tags;
}

/** JUCE's XML tokens with colours for the editor's dark background: its own
    scheme is made for white and leaves text black on dark grey. Same entries,
    same order, so the token numbers stay. */
class DarkXmlTokeniser : public juce::XmlTokeniser
{
public:
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override
    {
        const std::pair<const char*, juce::uint32> types[] = {
            {"Error", 0xffbb3333},    {"Comment", 0xff77cc77},     {"Keyword", 0xffbbbbff},
            {"Operator", 0xffcccccc}, {"Identifier", 0xffddddff},  {"String", 0xffddaaaa},
            {"Bracket", 0xffcccccc},  {"Punctuation", 0xffcccccc}, {"Preprocessor Text", 0xffcc7777}};

        juce::CodeEditorComponent::ColourScheme cs;

        for (const auto& [name, colour] : types)
            cs.set(name, juce::Colour(colour));

        return cs;
    }
};

} // namespace

juce::CodeTokeniser* XmlLanguageManager::createTokeniser()
{
    return new DarkXmlTokeniser();
}

FoldableLineRange::List XmlLanguageManager::buildFoldRanges(const juce::CodeDocument& doc)
{
    const auto tags = collectTags(doc);
    FoldableLineRange::List roots;
    FoldableLineRange::WeakPtr parent;
    int depth = 0, numMade = 0;
    bool full = false;

    // each opening tag's closing one, among the tags of its name, found in one pass
    std::vector<size_t> closingOf(tags.size(), tags.size());
    std::unordered_map<juce::String, std::vector<size_t>> openByName;

    for (size_t i = 0; i < tags.size(); ++i)
    {
        const auto& t = tags[i];

        if (t.selfClosing)
            continue;

        auto& open = openByName[t.name];

        if (!t.closing)
            open.push_back(i);
        else if (!open.empty())
        {
            // The innermost open tag of that name is taken. With the tags a, b, a, /a, /a the
            // second a closes at index 3 and the first at 4, while b keeps tags.size(), which
            // means no closing tag.
            closingOf[open.back()] = i;
            open.pop_back();
        }
    }

    // null, and full set, past the most ranges or the deepest nesting
    const auto add = [&](int first, int last) -> FoldableLineRange*
    {
        if (numMade >= FoldableLineRange::maxRangesPerDocument || depth >= FoldableLineRange::maxNesting)
        {
            // Ends the loop below; the ranges made so far are still returned.
            full = true;
            return nullptr;
        }

        ++numMade;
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

        return r.get();
    };

    for (size_t i = 0; i < tags.size() && !full; ++i)
    {
        const auto& t = tags[i];

        if (t.selfClosing)
        {
            if (i + 1 < tags.size() && parent != nullptr)
            {
                const int last = juce::jmax(t.line, tags[i + 1].line - 1);

                if (last != t.line)
                    add(t.line, last);
            }
        }
        else if (!t.closing)
        {
            if (closingOf[i] < tags.size())
            {
                // An element on a single line gets a range too, since its closing tag will step
                // out to the parent again and needs a level to leave.
                if (auto* r = add(t.line, juce::jmax(t.line, tags[closingOf[i]].line)))
                {
                    parent = r;
                    ++depth;
                }
            }
        }
        else if (parent != nullptr)
        {
            parent = parent->getParent();
            --depth;
        }
    }

    return roots;
}

void XmlLanguageManager::formatBookmarkTitle(juce::String& title)
{
    // An opening tag alone does not parse, so it is made self-closing.
    if (!title.trim().endsWith("/>"))
        title = title.replace(">", "/>");

    // one line of the edited text: its nesting is checked before JUCE's recursive parser sees it
    if (runa::XmlNestingCheck::isUnsafeToParse(title, 32))
        return;

    if (auto xml = juce::parseXML(title))
    {
        juce::String summary = "<" + xml->getTagName();

        // The first name in this order wins: a Module tag with ID Synth and FileName a.wav becomes
        // Module (a.wav) in angle brackets.
        for (auto* attribute : {"FileName", "ID", "id", "name", "file"})
        {
            if (xml->hasAttribute(attribute))
            {
                summary << " (" << xml->getStringAttribute(attribute) << ")";
                break;
            }
        }

        title = summary + ">";
    }
}

void XmlLanguageManager::configureEditor(TextEditor& editor)
{
    editor.setFillEnabledBreakpoints(false);
}

} // namespace mcl
