#include "core/util/XmlNestingCheck.h"

#include <gtest/gtest.h>

namespace
{

juce::String nested(int depth)
{
    return juce::String::repeatedString("<e>", depth) + juce::String::repeatedString("</e>", depth);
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
    };

    for (const auto& c : cases)
        EXPECT_EQ(runa::XmlNestingCheck::isUnsafeToParse(c.text, c.limit), c.unsafe) << c.name;
}
