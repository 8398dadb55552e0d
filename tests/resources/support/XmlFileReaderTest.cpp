#include "resources/support/XmlFileReader.h"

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
    EXPECT_EQ(error, "the document is nested too deeply or has a document type");

    auto withEntities = runa::XmlFileReader::parse("<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>", error);
    EXPECT_EQ(withEntities, nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST(XmlFileReader, FileBytesAreCheckedAsUtf8BeforeTheyBecomeText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool readable;
    };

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

    const auto withProlog = runa::XmlFileReader::parse("<?xml version=\"1.0\"?>\n<?style x?>\n<a/>", error);
    EXPECT_NE(withProlog, nullptr) << error;
}
