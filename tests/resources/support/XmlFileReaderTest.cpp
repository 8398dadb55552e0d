#include "resources/support/XmlFileReader.h"

#include <gtest/gtest.h>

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
