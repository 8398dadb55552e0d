/*
 * Checks the scan that decides, before a text reaches the toolkit's recursive XML parser, whether
 * it nests too deeply or holds something refused outright, such as a document type or an unknown
 * entity. The first test gives texts with a nesting limit and the expected verdict. The second
 * compares the name and attribute counts that the scan also returns with those of the tree the
 * parser really builds.
 */
#include "core/util/XmlNestingCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{

// The innermost element lies at exactly this depth, so nested(8) passes a limit of 8 and nested(9)
// does not.
juce::String nested(int depth)
{
    return juce::String::repeatedString("<e>", depth) + juce::String::repeatedString("</e>", depth);
}

/** Elements nested below a start; the parser recurses into them whatever came before. */
juce::String nestedAfter(const juce::String& start, const juce::String& tag, int depth)
{
    // The elements opened in start are left unclosed and add to the depth: with "<r><a'" and 6
    // more the nesting is at most 8, which a limit of 8 still allows.
    return start + juce::String::repeatedString("<" + tag + ">", depth) +
           juce::String::repeatedString("</" + tag + ">", depth);
}

} // namespace

TEST(XmlNestingCheck, RefusesDeepNestingDocumentTypesAndBrokenText)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int limit;
        bool unsafe;
    };

    // An opening tag of nested() has three characters, so the first 300000 hold 100000 openings
    // and no closing tag. A processing instruction passes before the root, even in a comment, but
    // is refused from the root on, in comments as well. References pass when they are one of the
    // five predefined names, in either case, or a number of a valid code point; 1114112 is
    // 0x110000, the first beyond the range.
    const Case cases[] = {
        {"flat", "<?xml version=\"1.0\"?><a x=\"1\"><b/><c></c></a>", 2, false},
        {"at the limit", nested(8), 8, false},
        {"one beyond", nested(9), 8, true},
        {"siblings do not add up", "<a><b/><b/><b></b><b></b><b/></a>", 2, false},
        {"tags inside comments", "<a><!-- <b><c><d> --></a>", 1, false},
        {"tags inside character data", "<a><![CDATA[<b><c><d>]]></a>", 1, false},
        {"a quoted closing bracket", "<a t=\"x>y\"><b u='>'/></a>", 1, false},
        {"a document type", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", 10, true},
        {"deep text cut short", nested(100000).substring(0, 300000), 256, true},
        {"processing instructions before the root", "<?xml version=\"1.0\"?><?style x?><a/>", 4, false},
        {"a processing instruction inside the root", "<a> <?x?>b</a>", 4, true},
        {"a processing instruction after the root", "<a/><?x?>", 4, true},
        {"a processing instruction inside a comment", "<a><!-- <?x?> --></a>", 4, true},
        {"a processing instruction behind a broken tag's quote", "<a><b=<c d\"x\" s=\"<?x?>\n1\"></a>", 4, true},
        {"a processing instruction in a comment before the root", "<!-- <?x?> --><a/>", 4, false},
        {"named and numbered references", "<a t=\"&quot;&#x41;&#65;&AMP;\">&lt;&gt;&apos;&#x10FFFF;</a>", 4, false},
        {"an unknown entity naming a tag", "<0>&<O>&#x;>", 4, true},
        {"an unknown entity in a value", "<a t=\"&e;\"/>", 4, true},
        {"a reference without its semicolon", "<a>&amp</a>", 4, true},
        {"a number without digits", "<a>&#;</a>", 4, true},
        {"a hex number without digits", "<a>&#x;</a>", 4, true},
        {"a broken hex number", "<a>&#xg;</a>", 4, true},
        {"the number zero", "<a>&#0;</a>", 4, true},
        {"a surrogate", "<a>&#xD800;</a>", 4, true},
        {"beyond Unicode", "<a>&#1114112;</a>", 4, true},
        {"a number cut by the end", "<a>&#x41", 4, true},
        {"references inside comments and character data", "<a><!-- &x --><![CDATA[&y]]></a>", 4, false},
        // a quote that opens no value ends the tag in the parser, which reads on
        {"a stray apostrophe in a tag", nestedAfter("<r><a'", "a", 20), 8, true},
        {"a stray quote in a tag", nestedAfter("<r><a\"", "a", 20), 8, true},
        {"a stray apostrophe after a value", nestedAfter("<r><a b='c' '", "a", 20), 8, true},
        {"a stray quote in markup", nestedAfter("<p><b'", "b", 20), 8, true},
        {"a stray quote in a drawing", nestedAfter("<svg><g'", "g", 20), 8, true},
        {"a value without quotes", nestedAfter("<r><a b=c '", "a", 20), 8, true},
        {"a name without a value", nestedAfter("<r><a b '", "a", 20), 8, true},
        {"a stray quote before a shallow tree", nestedAfter("<r><a'", "a", 6), 8, false},
        {"an unknown entity behind a stray quote", "<r><a'>&<b>;</a></r>", 8, true},
        {"quotes inside values", "<a x=\"'\" y='\"'><b z=\"'>'\"/></a>", 1, false},
        {"a comment between attributes", "<a <!-- ' --> x='1'><b/></a>", 1, false},
        {"an unclosed element closed by its parent", "<a><b><c></b></a>", 3, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(runa::XmlNestingCheck::isUnsafeToParse(c.text, c.limit), c.unsafe) << c.name;
}

TEST(XmlNestingCheck, CountsTheNamesOfTheElementsAndAttributesTheParserMakes)
{
    // These texts repeat names on purpose: in the first, a is used by two elements, and y by two
    // attributes of different elements.
    const char* texts[] = {
        "<a x=\"1\" x='2' y=\"3\"><b y='4'/><a/></a>",
        // names in comments, text, character data and values are none
        "<a><!-- <c z=\"1\"/> -->c d=\"2\" <b v=\"<e f='1'/>\"/><![CDATA[<g h=\"1\"/>]]></a>",
        "<?xml version=\"1.0\"?>\n<a\n  x = \"1\"\n  y='2'><b/>text &amp; <c y=\"&lt;\"/></a>",
        "<a>< b c=\"1\"/></a>",
    };

    for (const auto* text : texts)
    {
        std::vector<runa::XmlNestingCheck::ValueWithReferences> values;
        runa::XmlNestingCheck::Names names;
        // A text that is refused would make the counts meaningless, so the verdict is checked
        // before them.
        EXPECT_FALSE(runa::XmlNestingCheck::isUnsafeToParse(text, 16, values, names)) << text;

        // as many as the toolkit's parser makes
        const auto xml = juce::parseXML(text);
        // The walk below dereferences the result, so a failed parse has to end the test here.
        ASSERT_NE(xml, nullptr) << text;

        // Tags and attributes share one set, so a name used for both counts once.
        std::set<juce::String> made;
        int mostAttributes = 0;
        // The pointers refer into the tree that xml owns. The order of the walk does not matter,
        // as it feeds just a set and a maximum.
        std::vector<const juce::XmlElement*> pending{xml.get()};

        while (!pending.empty())
        {
            const auto* e = pending.back();
            pending.pop_back();
            made.insert(e->getTagName());
            mostAttributes = std::max(mostAttributes, e->getNumAttributes());

            for (int i = 0; i < e->getNumAttributes(); ++i)
                made.insert(e->getAttributeName(i));

            // Text is a child element without a tag name in the toolkit; counting it would add an
            // empty name to the set.
            for (const auto* child : e->getChildIterator())
                if (!child->isTextElement())
                    pending.push_back(child);
        }

        EXPECT_EQ(names.mostAttributes, mostAttributes) << text;
        EXPECT_EQ(names.numDistinct, static_cast<int>(made.size())) << text;
    }
}
