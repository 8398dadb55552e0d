/*
 * Compares this parser with the cmark library by turning the result of each into a list of plain
 * strings, one for each top-level block. One function walks the cmark tree and the other the
 * parser's elements, and both must word a block in the same way for the comparison to mean
 * anything. The first test demands equal lists for the shared syntax. The second pins both lists
 * where the dialect goes its own way, so a change on either side is noticed.
 */
#include "MarkdownTestHelpers.h"

#include <cmark.h>
#include <gtest/gtest.h>

namespace runa
{
namespace
{

using namespace markdown_test;

/** The blocks of a CommonMark tree in the terms the parser uses: kind,
    level or item count, code word and text, inline kinds and link targets. */
juce::StringArray describeCmark(const juce::String& text)
{
    juce::StringArray result;
    const auto utf8 = text.toStdString();
    auto* doc = cmark_parse_document(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT);

    // The text belongs to the node, so it is copied into a String before the tree is freed.
    auto literalOf = [](cmark_node* n) { return juce::String::fromUTF8(cmark_node_get_literal(n)); };

    // A std::function because the lambda calls itself for nested markup, which a plain auto lambda
    // cannot do by its own name.
    std::function<void(cmark_node*, juce::String&, juce::StringArray&, juce::StringArray&)> inlines =
        [&](cmark_node* n, juce::String& plain, juce::StringArray& kinds, juce::StringArray& targets)
    {
        // A kind is added before its children are visited, so the outer one comes first: bold
        // around italic gives "bold,italic".
        for (auto* c = cmark_node_first_child(n); c != nullptr; c = cmark_node_next(c))
        {
            switch (cmark_node_get_type(c))
            {
            case CMARK_NODE_TEXT:
                plain << literalOf(c);
                break;
            // A line break in the source reads as a blank, while a hard break, made by two
            // trailing blanks, stays a new line.
            case CMARK_NODE_SOFTBREAK:
                plain << " ";
                break;
            case CMARK_NODE_LINEBREAK:
                plain << "\n";
                break;
            case CMARK_NODE_CODE:
                kinds.add("code");
                plain << literalOf(c);
                break;
            case CMARK_NODE_STRONG:
                kinds.add("bold");
                inlines(c, plain, kinds, targets);
                break;
            case CMARK_NODE_EMPH:
                kinds.add("italic");
                inlines(c, plain, kinds, targets);
                break;
            case CMARK_NODE_LINK:
                kinds.add("link");
                targets.add(juce::String::fromUTF8(cmark_node_get_url(c)));
                inlines(c, plain, kinds, targets);
                break;
            // Other inline nodes add no kind of their own, only the text of their children.
            default:
                inlines(c, plain, kinds, targets);
                break;
            }
        }
    };

    for (auto* b = cmark_node_first_child(doc); b != nullptr; b = cmark_node_next(b))
    {
        juce::String plain;
        juce::StringArray kinds, targets;

        switch (cmark_node_get_type(b))
        {
        case CMARK_NODE_HEADING:
            inlines(b, plain, kinds, targets);
            result.add("headline " + juce::String(cmark_node_get_heading_level(b)) + " " + plain);
            break;
        case CMARK_NODE_PARAGRAPH:
        {
            // a paragraph of one image is an image block here
            auto* first = cmark_node_first_child(b);

            if (first != nullptr && cmark_node_next(first) == nullptr && cmark_node_get_type(first) == CMARK_NODE_IMAGE)
            {
                result.add("image " + juce::String::fromUTF8(cmark_node_get_url(first)));
                // Leaves the switch, so the paragraph is not described a second time as text.
                break;
            }

            inlines(b, plain, kinds, targets);
            result.add("text " + plain + " [" + kinds.joinIntoString(",") + "] [" + targets.joinIntoString(",") + "]");
            break;
        }
        case CMARK_NODE_LIST:
        {
            // Only the number of items is compared; their text does not appear in the description.
            int items = 0;

            for (auto* i = cmark_node_first_child(b); i != nullptr; i = cmark_node_next(i))
                ++items;

            result.add(juce::String(cmark_node_get_list_type(b) == CMARK_ORDERED_LIST ? "enum " : "bullets ") +
                       juce::String(items));
            break;
        }
        case CMARK_NODE_THEMATIC_BREAK:
            result.add("ruler");
            break;
        case CMARK_NODE_CODE_BLOCK:
            // cmark ends the code with a newline, which is trimmed to match the parser's text. A
            // cpp block with one line becomes "code cpp int x = 1;".
            result.add("code " + juce::String::fromUTF8(cmark_node_get_fence_info(b)) + " " + literalOf(b).trimEnd());
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            // Only the first block inside the quote is described, which is enough for quotes of
            // one paragraph.
            inlines(cmark_node_first_child(b), plain, kinds, targets);
            result.add("comment " + plain);
            break;
        default:
            result.add("other");
            break;
        }
    }

    // Frees the whole tree, with all nodes and the text they hold; the result has its own copies
    // by now.
    cmark_node_free(doc);
    return result;
}

/** The same description of this parser's elements. */
juce::StringArray describeOwn(const juce::String& text)
{
    juce::StringArray result;
    MarkdownParser p({}, fixedMeasure);
    p.setNewText(text);

    for (int i = 0; i < p.getNumElements(); ++i)
    {
        auto* e = p.getElement(i);
        const auto kind = kindOf(e);

        if (auto* h = dynamic_cast<MarkdownParser::Headline*>(e))
            result.add("headline " + juce::String(h->getLevel()) + " " + h->getTextToCopy());
        else if (auto* t = dynamic_cast<MarkdownParser::TextBlock*>(e))
        {
            juce::StringArray kinds, targets;
            const auto& content = t->getContent();
            int link = 0;

            for (int a = 0; a < content.getNumAttributes(); ++a)
            {
                const auto& f = content.getAttribute(a).font;

                // The parser's text has no markup left, so the kinds are read back from the font
                // of each run. The first match wins, so a bold link counts as a link only, and a
                // run in the plain font adds nothing.
                if (f.isUnderlined())
                    kinds.add("link"), targets.add(e->getHyperLinks()[link++].url.getSourceText());
                else if (MarkdownTextLayout::isCodeFont(f))
                    kinds.add("code");
                else if (f.isBold())
                    kinds.add("bold");
                else if (f.isItalic())
                    kinds.add("italic");
            }

            result.add("text " + t->getTextToCopy() + " [" + kinds.joinIntoString(",") + "] [" +
                       targets.joinIntoString(",") + "]");
        }
        else if (auto* l = dynamic_cast<MarkdownParser::BulletPointList*>(e))
            result.add(kind + " " + juce::String(l->getNumItems()));
        else if (auto* c = dynamic_cast<MarkdownParser::CodeBlock*>(e))
        {
            // Indexed by the number of the syntax, so the order must follow those numbers: 1 is
            // cpp, 2 is javascript, 5 is floating-tile. A new syntax needs its word at the
            // matching place, or the lookup reads the wrong entry or runs past the end.
            static const char* words[] = {
                "",    "cpp",     "javascript",   "!javascript", "!!javascript", "floating-tile",
                "xml", "snippet", "scriptcontent"};
            result.add("code " + juce::String(words[c->getSyntax()]) + " " + c->getCode());
        }
        else if (auto* img = dynamic_cast<MarkdownParser::ImageElement*>(e))
            result.add("image " + img->getImageLink().getSourceText());
        else if (kind == "comment")
            result.add("comment " + e->getTextToCopy());
        else
            result.add(kind);
    }

    return result;
}

// what the dialect shares with CommonMark reads the same in both
TEST(MarkdownCommonMarkTest, SharedCasesAgree)
{
    // Lists have a single item here and headlines stop at level four, since deeper ones belong to
    // the differences pinned below.
    const char* cases[] = {
        "# One",
        "## Two",
        "### Three",
        "#### Four",
        "soft\nbreak",
        "hard  \nbreak",
        "some **bold** text",
        "some *italic* text",
        "a `code` span",
        "see [the page](/page) and [web](https://x.org/a)",
        "![pic](/images/a.png)",
        "- one",
        "1. one",
        "---",
        "***",
        "___",
        "```cpp\nint x = 1;\n```",
        "> a quote",
        "a < b & c",
        "# Head\n\nText **b** `c`\n\n- item\n\n```xml\n<a/>\n```",
    };

    for (const auto* c : cases)
    {
        const auto text = juce::String::fromUTF8(c);
        // a leading ruler is a page header here: the check starts it with text
        const auto page = text.startsWith("---") ? "x\n\n" + text : text;
        // Both parsers get the same page, so the paragraph put before a "---" appears in both
        // lists as "text x [] []" and cancels out.
        EXPECT_EQ(describeOwn(page), describeCmark(page)) << c;
    }
}

// where the dialect differs, as it is meant to
TEST(MarkdownCommonMarkTest, DeviationsArePinned)
{
    struct Case
    {
        const char* markdown;
        // What this parser gives and what cmark gives for the same text, each as the complete list
        // of blocks.
        juce::StringArray own;
        juce::StringArray cmark;
    };

    // Headlines deeper than four are read as level four, and a hash needs no blank after it. Each
    // quoted line becomes a comment of its own, and two blanks inside a line break it. A backslash
    // does not escape: in the last case the stars still mark italic text and the backslashes
    // remain, giving "\x\". The two lists with two items agree on both sides.
    const Case cases[] = {
        {"##### Five", {"headline 4 Five"}, {"headline 5 Five"}},
        {"#x", {"headline 1 x"}, {"text #x [] []"}},
        {"> one\n> two", {"comment one", "comment two"}, {"comment one two"}},
        {"- a\n- b", {"bullets 2"}, {"bullets 2"}},
        {"1. a\n2. b", {"enum 2"}, {"enum 2"}},
        {"two  blanks", {"text two\nblanks [] []"}, {"text two  blanks [] []"}},
        {"escaped \\*x\\*", {"text escaped \\x\\ [italic] []"}, {"text escaped *x* [] []"}},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(describeOwn(c.markdown), c.own) << c.markdown;
        EXPECT_EQ(describeCmark(c.markdown), c.cmark) << c.markdown;
    }
}

} // namespace
} // namespace runa
