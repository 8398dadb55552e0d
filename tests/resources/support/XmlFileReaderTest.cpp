/*
 * Pins down which documents XmlFileReader accepts, which message it gives for the others, and that
 * accepted text yields the tree that juce::parseXML builds. parse works on text and read on a
 * file, whose bytes are first checked as UTF-8. Both return null and fill the error string on
 * refusal. Further tests hold the reader to limits on depth, attributes and names, to a bound on
 * its extra allocations, and to a write format that it can read back.
 */
#include "resources/support/XmlFileReader.h"

#include "tests/AllocationCounting.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

juce::String nested(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + juce::String::repeatedString("<e>", depth) +
           juce::String::repeatedString("</e>", depth);
}

} // namespace

TEST(XmlFileReader, DeeplyNestedDocumentsAreRefusedUnparsed)
{
    juce::String error;

    // a module tree of chains within chains stays far below the limit
    auto shallow = runa::XmlFileReader::parse(nested(200), error);
    ASSERT_NE(shallow, nullptr) << error;
    EXPECT_TRUE(error.isEmpty());

    // deep enough to overflow the parser's stack if it were parsed
    auto deep = runa::XmlFileReader::parse(nested(200000), error);
    EXPECT_EQ(deep, nullptr);
    // The limit is 256 levels, so the document of 200 passes and this one is refused.
    EXPECT_EQ(error, "the document is nested more than 256 elements deep (line 2)");
}

// What the check refuses is named with its line, as the reader saw it.
TEST(XmlFileReader, ARefusedDocumentIsToldWhyAndWhere)
{
    // Some rows differ from a valid reference by little: &xa; lacks the number sign and &#0; names
    // no character XML allows. In the row with the long run of two-byte characters no semicolon
    // follows, and the message quotes just the start of the run, cut between two characters and
    // not inside one.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>",
         "the document has a document type (line 1), which is not read"},
        {"<a>\n<b x=\"&nbsp;\"/></a>",
         "the document refers to the unknown entity \"&nbsp;\" (line 2), which is none of XML's five nor a "
         "character's number"},
        {"<a>\n\n&xa;</a>",
         "the document refers to the unknown entity \"&xa;\" (line 3), which is none of XML's five nor a "
         "character's number"},
        {"<a>\xc3\xa4 &#0; </a>",
         "the document refers to the unknown entity \"&#0;\" (line 1), which is none of XML's five nor a "
         "character's number"},
        {"<a>one & two</a>", "the document has a \"&\" that starts no entity (line 1)"},
        {"<a>&"
         "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3"
         "\xa4\xc3\xa4\xc3\xa4x</a>",
         "the document refers to the unknown entity "
         "\"&"
         "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3"
         "\xa4\xc3\xa4\" (line 1), which is "
         "none of XML's five nor a character's number"},
        {"<a>\n <?x?>b</a>", "the document has a processing instruction inside its root element (line 2)"},
    };

    for (const auto& c : cases)
    {
        juce::String error;
        // Both literals hold UTF-8 bytes, which juce::String takes correctly through fromUTF8; its
        // plain constructor expects ASCII.
        EXPECT_EQ(runa::XmlFileReader::parse(juce::String::fromUTF8(c.text), error), nullptr) << c.text;
        EXPECT_EQ(error, juce::String::fromUTF8(c.error)) << c.text;
    }
}

TEST(XmlFileReader, FileBytesAreCheckedAsUtf8BeforeTheyBecomeText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool readable;
    };

    // Rows with a zero byte pass their length, since the string would otherwise end there: four
    // characters, \xED and the zero make 6 bytes. \xED opens a three-byte sequence, so it is
    // incomplete at the end of the text; followed by \xA0\x80 it encodes a surrogate, which UTF-8
    // excludes. \xC0 can start no valid sequence.
    const Case cases[] = {
        {"plain", "<a x=\"1\"/>", true},
        {"two-byte character", "<a>\xC3\xA4</a>", true},
        {"byte-order mark", "\xEF\xBB\xBF<a/>", true},
        {"a cut sequence before a zero byte", std::string("<a/>\xED\x00", 6), false},
        {"a cut sequence at the end", "<a/>\xED", false},
        {"a stray lead byte", "<a>\xC0</a>", false},
        {"a surrogate", "<a>\xED\xA0\x80</a>", false},
        {"a zero byte inside", std::string("<a>\x00</a>", 8), false},
    };

    const auto folder = runa::test::uniqueTempFolder("xml_reader");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto file = folder.getChildFile("doc.xml");

    for (const auto& c : cases)
    {
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));

        juce::String error;
        const auto xml = runa::XmlFileReader::read(file, error);
        EXPECT_EQ(xml != nullptr, c.readable) << c.name << ": " << error;

        if (!c.readable)
        {
            // The text is refused as a whole, and the message names no line, unlike those for
            // refused markup.
            EXPECT_EQ(error, "the document is not valid UTF-8 text") << c.name;
        }
    }

    folder.deleteRecursively();
}

TEST(XmlFileReader, ProcessingInstructionsInsideTheRootAreRefusedUnparsed)
{
    juce::String error;
    EXPECT_EQ(runa::XmlFileReader::parse("<a> <?x?>b</a>", error), nullptr);
    EXPECT_FALSE(error.isEmpty());

    // Instructions before the root element are accepted; it is their place inside the root that
    // gets the document above refused.
    const auto withProlog = runa::XmlFileReader::parse("<?xml version=\"1.0\"?>\n<?style x?>\n<a/>", error);
    EXPECT_NE(withProlog, nullptr) << error;
}

TEST(XmlFileReader, ValuesWithReferencesReadAsTheToolkitReadsThem)
{
    // each read the same as by the toolkit's parser alone, which expands the
    // references of a value at a cost growing with its square
    const char* const texts[] = {
        "<a x=\"&quot;q&quot;\" y='&apos;&amp;&lt;&gt;' z=\"plain\"/>",
        "<a x=\"&AMP;&Quot;&#x41;&#X42;&#67;&#10;&#x1F600;\">&amp;text</a>",
        "<r><a v=\"&lt;1&gt;\"/>text &amp; more<b><![CDATA[&x]]><c w=\"&#233;\"/></b><d u=\"&quot;\">x</d></r>",
        "<r a=\"&amp;\"><s/><s b=\"&amp;&amp;\"><t/></s><s c=\"2\"/><s d=\"&#48;\"/></r>",
        "<a x=\"\x7f\x7f"
        "0\" y=\"&amp;\" z=\"\x7f\x7f\x7f"
        "1\"/>",
        "<a x=\"[&quot;\xc3\xa4&quot;, &quot;'&quot;]\" y=\"a\n&#13;b\"/>",
        "<a x='&quot;\"' y=\"&apos;'\"/>",
        "<a x=\"&amp;\"/><b y=\"&amp;\"/>",
    };

    // The texts cover both kinds of quotes, names in capitals, decimal and hexadecimal numbers,
    // CDATA, where &x stays as it is, and values that contain \x7f themselves. In the last one a
    // second element follows the root, and there too the reader has to give what the toolkit
    // gives.
    for (const auto* t : texts)
    {
        const auto text = juce::String::fromUTF8(t);
        juce::String error;
        const auto read = runa::XmlFileReader::parse(text, error);
        const auto expected = juce::parseXML(text);

        ASSERT_NE(read, nullptr) << t << ": " << error;
        ASSERT_NE(expected, nullptr) << t;
        // Passing false makes the order of attributes count, so an expanded value must also stay
        // in its place among its neighbours.
        EXPECT_TRUE(read->isEquivalentTo(expected.get(), false)) << t << "\n" << read->toString();
    }

    // the same broken documents the parser refuses
    for (const auto* t : {"<a x=\"&amp;", "<a x=\"&amp;>", "<a x=\"&amp;\" y=\"&amp;></a>", "<r><a x=\"&amp;\"></r>"})
    {
        // In three of these a quote is never closed, and in the last one the inner element is not.
        // Having expanded the references must not hide that, and a reason has to be given.
        juce::String error;
        EXPECT_EQ(runa::XmlFileReader::parse(t, error), nullptr) << t;
        EXPECT_FALSE(error.isEmpty()) << t;
    }
}

TEST(XmlFileReader, APresetWithALargeJsonValueLoadsAsWritten)
{
    // a panel's value as the preset writer stores it: every quote a reference
    juce::StringArray entries;

    // Each entry holds six quotes, so the written value carries 120,000 references in a single
    // attribute.
    for (int i = 0; i < 20000; ++i)
        entries.add("{\"name\":\"Knob " + juce::String(i) + " \xc3\xa4\",\"value\":" + juce::String(i) + "}");

    const auto json = "[" + entries.joinIntoString(",") + "]";

    juce::XmlElement preset("Preset");
    auto* control = preset.createNewChildElement("Control");
    control->setAttribute("id", "Panel");
    control->setAttribute("value", json);

    juce::String error;
    // The text comes from the writer's own format, so this checks that writing and reading fit
    // together and not just that reading works.
    const auto read = runa::XmlFileReader::parse(preset.toString(runa::XmlFileReader::getWriteFormat()), error);

    ASSERT_NE(read, nullptr) << error;
    ASSERT_NE(read->getChildByName("Control"), nullptr);
    EXPECT_EQ(read->getChildByName("Control")->getStringAttribute("value"), json);
}

TEST(XmlFileReader, AnAttributeNamedTwiceWithReferencesIsRefused)
{
    // the second of the names would take the first one's expanded value
    juce::String error;
    EXPECT_EQ(runa::XmlFileReader::parse("<r><a x=\"1\" x=\"&amp;\"/></r>", error), nullptr);
    EXPECT_EQ(error, "the element a repeats its attribute x");

    // The other order is accepted: the value with the reference comes first under its name, so a
    // lookup finds "&" and not 2.
    const auto first = runa::XmlFileReader::parse("<r><a x=\"&amp;\" x=\"2\"/></r>", error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first->getChildByName("a")->getStringAttribute("x"), "&");
}

TEST(XmlFileReader, ValuesWithAFewReferencesAreReadByTheParserAsWritten)
{
    // a settings element of 2,000 values of one reference each: expanding
    // them apart and putting each back looks it up past the ones before it
    juce::MemoryOutputStream out;
    // Builds one element with the attributes a0 to a1999, which stays below the limit of 2048
    // attributes per element.
    out << "<GeneralSettings";

    for (int i = 0; i < 2000; ++i)
        out << " a" << i << "=\"&amp;" << i << "\"";

    out << "/>";
    const auto text = out.toUTF8();

    // The toolkit's own parse is measured first, in a scope that ends its counter before the next
    // one starts, and serves as the baseline for the reader.
    long toolkit = 0;

    {
        const runa::test::ScopedAllocationCounter counter;
        const auto expected = juce::parseXML(text);
        toolkit = counter.getNumAllocations();
    }

    const runa::test::ScopedAllocationCounter counter;
    juce::String error;
    const auto read = runa::XmlFileReader::parse(text, error);
    // The count is taken before the checks below, as their strings would add allocations of their
    // own.
    const auto reader = counter.getNumAllocations();

    ASSERT_NE(read, nullptr) << error;
    EXPECT_EQ(read->getStringAttribute("a1999"), "&1999");

    // the check's note of each value and its name, no copy of the value
    EXPECT_LT(reader - toolkit, 2 * 2000) << reader << " against " << toolkit;
}

TEST(XmlFileReader, ValuesWithManyReferencesAreRefusedBehindMoreAttributesThanTheTextHasBytes)
{
    // each value of many references is looked up past the attributes before it
    auto document = [](int numPlain, bool plainFirst)
    {
        juce::MemoryOutputStream plain, many;

        for (int i = 0; i < numPlain; ++i)
            plain << " p" << i << "=\"1\"";

        // Fifty values of 40 references each; the plain attributes go before or after them,
        // depending on the case.
        for (int i = 0; i < 50; ++i)
            many << " v" << i << "=\"" << juce::String::repeatedString("&quot;", 40) << "\"";

        return "<r>" + juce::String::repeatedString("<s/>", 3) + "<e" +
               (plainFirst ? plain.toString() + many.toString() : many.toString() + plain.toString()) + "/></r>";
    };

    struct Case
    {
        int numPlain;
        bool plainFirst;
        bool readable;
    };

    // Both large cases have 2,040 attributes, within the limit per element, so position alone
    // decides. With the plain ones in front, 50 values times 1,990 attributes make about 100,000
    // steps for a text of about 31,000 bytes, and it is refused. With 100 in front it is about
    // 6,000 steps for 13,000 bytes, which is accepted.
    const Case cases[] = {{100, true, true}, {1990, false, true}, {1990, true, false}};

    for (const auto& c : cases)
    {
        const auto text = document(c.numPlain, c.plainFirst);
        juce::String error;
        const auto read = runa::XmlFileReader::parse(text, error);
        EXPECT_EQ(read != nullptr, c.readable) << c.numPlain << " " << c.plainFirst << ": " << error;

        if (read == nullptr)
        {
            EXPECT_EQ(error, "the document has too many attributes before its values with many references");
            continue;
        }

        const auto expected = juce::parseXML(text);
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(read->isEquivalentTo(expected.get(), false)) << c.numPlain;
        EXPECT_EQ(read->getChildByName("e")->getStringAttribute("v49"), juce::String::repeatedString("\"", 40));
    }
}

TEST(XmlFileReader, DocumentsOfTooManyNamesAreRefusedUnparsed)
{
    // every new attribute name joins the toolkit's pool of names, a sorted
    // array, as does every element name when the document becomes a value
    // tree; and an attribute is looked up along its element's list
    const auto document = [](const juce::String& start, const juce::String& end, int count, auto&& piece)
    {
        juce::MemoryOutputStream text;
        text << start;

        // The number counts down from count to 1, so a piece that puts it into a name gets a
        // different name each time.
        for (int i = count; i > 0; --i)
            piece(text, i);

        text << end;
        return text.toString();
    };

    auto repeatedAttributes = [&](int count)
    { return document("<e", "/>", count, [](juce::MemoryOutputStream& out, int) { out << " a=\"1\""; }); };
    auto attributeNames = [&](int count)
    {
        // The names r and e count as well, so count attributes make count + 2 names. With names -
        // 2 the document has exactly 65,536, and one more is refused.
        return document("<r>", "</r>", count,
                        [](juce::MemoryOutputStream& out, int i) { out << "<e a" << i << "=\"1\"/>"; });
    };
    // Only r is added here, so names - 1 elements are the most that fit.
    auto elementNames = [&](int count)
    { return document("<r>", "</r>", count, [](juce::MemoryOutputStream& out, int i) { out << "<t" << i << "/>"; }); };

    constexpr auto most = runa::XmlFileReader::MaxAttributesPerElement;
    constexpr auto names = runa::XmlFileReader::MaxDistinctNames;

    struct Case
    {
        const char* name;
        juce::String text;
        // Null for a document that must be readable.
        const char* error;
    };

    const Case cases[] = {
        {"attributes of one element", repeatedAttributes(most), nullptr},
        {"attributes past the limit", repeatedAttributes(most + 1),
         "an element of the document has more than 2048 attributes"},
        {"distinct attributes of one element past the limit",
         document("<e", "/>", most + 1, [](juce::MemoryOutputStream& out, int i) { out << " a" << i << "=\"1\""; }),
         "an element of the document has more than 2048 attributes"},
        {"attribute names", attributeNames(names - 2), nullptr},
        {"attribute names past the limit", attributeNames(names - 1),
         "the document has more than 65536 distinct element and attribute names"},
        {"element names", elementNames(names - 1), nullptr},
        {"element names past the limit", elementNames(names),
         "the document has more than 65536 distinct element and attribute names"},
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto xml = runa::XmlFileReader::parse(c.text, error);

        if (c.error == nullptr)
            EXPECT_NE(xml, nullptr) << c.name << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(XmlFileReader, DeepDocumentsAreWrittenAtAboutTheirSize)
{
    // chains of elements 200 deep: indented, each line would carry its depth
    juce::String text = "<Settings>";

    // Twenty chains of 200 levels, at 13 characters per level, give about 52,000 characters. With
    // the root the depth is 201, which stays below the limit of 256.
    for (int i = 0; i < 20; ++i)
        text += juce::String::repeatedString("<d a=\"1\">", 200) + juce::String::repeatedString("</d>", 200);

    text += "</Settings>";
    juce::String error;
    const auto xml = runa::XmlFileReader::parse(text, error);
    ASSERT_NE(xml, nullptr) << error;

    // Given the document, getWriteFormat picks a format to suit it; without an argument it returns
    // the usual one, which the shallow document below must still get.
    const auto written = xml->toString(runa::XmlFileReader::getWriteFormat(*xml));
    EXPECT_LT(written.length(), 2 * text.length());

    // What was written has to pass the reader's limits again and give an equal tree, so the saving
    // in size costs no content.
    const auto back = runa::XmlFileReader::parse(written, error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_TRUE(back->isEquivalentTo(xml.get(), false));

    // shallow documents keep their lines
    const auto shallow =
        runa::XmlFileReader::parse("<Settings><Key value=\"1\"/><Other value=\"2\"/></Settings>", error);
    ASSERT_NE(shallow, nullptr);
    EXPECT_EQ(shallow->toString(runa::XmlFileReader::getWriteFormat(*shallow)),
              shallow->toString(runa::XmlFileReader::getWriteFormat()));
}
