#include "css/KeywordDataBase.h"
#include "editors/code/CssLanguageManager.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

TEST(KeywordDataBaseTest, TablesAndLookups)
{
    const KeywordDataBase db;

    EXPECT_EQ(db.getKeywords(KeywordType::Type).size(), 19);
    EXPECT_EQ(db.getKeywords(KeywordType::Property).size(), 68);
    EXPECT_EQ(db.getKeywords(KeywordType::PseudoClass).size(), 11);
    EXPECT_EQ(db.getKeywords(KeywordType::AtRule).size(), 2);
    EXPECT_EQ(db.getKeywords(KeywordType::Keyword).size(), 0);
    EXPECT_EQ(db.getKeywords(KeywordType::Expression).size(), 4);
    EXPECT_EQ(db.inheritedProperties.size(), 12);
    EXPECT_EQ(db.getKeywords(KeywordType::Property)[0], "::selection");

    const std::pair<const char*, KeywordType> types[] = {
        {"hover", KeywordType::PseudoClass}, {"@import", KeywordType::AtRule}, {"import", KeywordType::Undefined},
        {"Color", KeywordType::Undefined},   {"color", KeywordType::Property}, {"h4", KeywordType::Type},
        {"clamp", KeywordType::Expression}};

    for (const auto& [word, type] : types)
        EXPECT_EQ(db.getKeywordType(word), type) << word;

    const auto& weights = db.getValueKeywordsForProperty("font-weight");
    ASSERT_EQ(weights.size(), 11);
    EXPECT_EQ(weights[3], "400");
    EXPECT_EQ(db.getValueKeywordsForProperty("transform").size(), 17);
    EXPECT_TRUE(db.getValueKeywordsForProperty("gap").isEmpty());
    EXPECT_TRUE(db.getValueKeywordsForProperty("foo").isEmpty());

    EXPECT_EQ(KeywordDataBase::getKeywordName(KeywordType::Keyword), "keywords");
    EXPECT_EQ(getKeywordCategoryName(7), "undefined");
    EXPECT_EQ(getKeywordCategoryName(8), "");
    EXPECT_EQ(getKeywordCategoryName(-1), "");
}

TEST(KeywordDataBaseTest, HoldersShareOneInstanceUntilTheLastGoes)
{
    auto a = KeywordDataBase::getShared();
    // sheets of earlier tests may still hold it
    const auto othersHoldIt = a.use_count() > 1;
    auto b = KeywordDataBase::getShared();
    EXPECT_EQ(a.get(), b.get());

    std::weak_ptr<const KeywordDataBase> watch = a;
    a.reset();
    EXPECT_FALSE(watch.expired());
    b.reset();
    EXPECT_EQ(watch.expired(), !othersHoldIt);

    auto c = KeywordDataBase::getShared();
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(c->getKeywords(KeywordType::Type).size(), 19);
}

TEST(KeywordDataBaseTest, PropertyReport)
{
    juce::StringArray lines;
    lines.addLines(createPropertyReport());

    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines[0], "CSS Property report");
    EXPECT_EQ(lines[1], "-------------------");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "supported type ids:");
    EXPECT_EQ(lines[4], "- button");

    const auto constants = lines.indexOf("supported property constants: ");
    const auto expressions = lines.indexOf("supported property expressions: ");
    ASSERT_GT(constants, 0);
    ASSERT_EQ(expressions, constants + 16);
    EXPECT_TRUE(lines[constants + 1].startsWith("- align-content: stretch"));
    EXPECT_TRUE(lines[constants + 15].startsWith("- transition: linear ease"));
    EXPECT_TRUE(lines[expressions + 1].startsWith("- color: rgba rgb"));
    EXPECT_TRUE(lines[expressions + 2].startsWith("- transform: none matrix"));
    EXPECT_GT(lines.indexOf("supported pseudo-class ids:"), 3);
    EXPECT_GT(lines.indexOf("supported expression ids:"), lines.indexOf("supported pseudo-class ids:"));
    EXPECT_GT(lines.indexOf("supported property ids:"), lines.indexOf("supported expression ids:"));
}

std::vector<std::pair<int, juce::String>> tokenise(const juce::String& text)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(text);
    LanguageManager::Tokeniser t;
    juce::CodeDocument::Iterator it(doc);
    std::vector<std::pair<int, juce::String>> tokens;

    while (!it.isEOF())
    {
        const auto start = it.getPosition();
        const auto type = t.readNextToken(it);
        const auto tokenText = text.substring(start, it.getPosition()).trimStart();

        if (tokenText.isNotEmpty() || type != LanguageManager::SpecialCharacters)
            tokens.emplace_back(type, tokenText);
    }

    return tokens;
}

TEST(CssLanguageTest, TokenTypes)
{
    using L = LanguageManager;

    struct Case
    {
        const char* text;
        std::vector<std::pair<int, juce::String>> expected;
    };

    const Case cases[] = {
        {"color:red solid;", {{L::Properties, "color"}, {L::Value, ":red solid"}, {L::SpecialCharacters, ";"}}},
        {"color: red solid;",
         {{L::Properties, "color"},
          {L::Value, ":"},
          {L::Value, "red"},
          {L::Value, "solid"},
          {L::SpecialCharacters, ";"}}},
        {":hover", {{L::PseudoClass, ":hover"}}},
        {"::before", {{L::PseudoClass, "::before"}}},
        {":foo", {{L::Value, ":foo"}}},
        {"@import", {{L::AtRule, "@import"}}},
        {"@whatever", {{L::AtRule, "@whatever"}}},
        {".big", {{L::Class, ".big"}}},
        {"#main", {{L::ID, "#main"}}},
        {"#fff", {{L::ID, "#fff"}}},
        {"#333", {{L::Value, "#333"}}},
        {"!important", {{L::Important, "!important"}}},
        {"!default", {{L::Value, "!default"}}},
        {"'open", {{L::String, "'open"}}},
        {"/* open", {{L::Comment, "/* open"}}},
        {"/div", {{L::Type, "/div"}}},
        {"* {", {{L::Type, "*"}, {L::SpecialCharacters, "{"}}},
        {"1.5px", {{L::Value, "1"}, {L::Value, ".5px"}}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(tokenise(c.text), c.expected) << c.text;
}

TEST(CssLanguageTest, ColourSchemeAndCompletionTokens)
{
    LanguageManager::Tokeniser t;
    const auto scheme = t.getDefaultColourScheme();
    ASSERT_EQ(scheme.types.size(), 13);
    EXPECT_EQ(scheme.types[1].name, "Properties");
    EXPECT_EQ(scheme.types[11].colour, juce::Colour(0xffbb3333));
    EXPECT_EQ(scheme.types[12].colour, juce::Colour(0xffccccee).withMultipliedBrightness(0.8f));

    LanguageManager::CssTokens provider;
    mcl::TokenCollection::List tokens;
    provider.addTokens(tokens);

    ASSERT_EQ(tokens.size(), 104 + 70 + 22);
    EXPECT_EQ(tokens[0]->text, "button");
    EXPECT_EQ(tokens[0]->helpText, "`button` (Type)");
    EXPECT_EQ(tokens[100]->text, "calc(op1, op2)");
    EXPECT_EQ(tokens[100]->priority, 5);
    EXPECT_EQ(tokens[104]->priority, -8);
    EXPECT_EQ(tokens[104]->text, "stretch");
    EXPECT_EQ(tokens[104]->helpText, "stretch (property value for `align-content`)");
    EXPECT_EQ(tokens[174]->text, "rgba(expr)");
    EXPECT_EQ(tokens[174]->helpText, "rgba (property expression for `color`)");

    LanguageManager manager;
    EXPECT_EQ(manager.languageId().toString(), "CSS");

    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection("CSS");
    collection->useBackgroundThread = false;
    manager.addTokenProviders(collection.get());
    EXPECT_EQ(collection->getTokens().size(), 196);

    // the words typed into the served document complete too
    juce::CodeDocument doc;
    doc.replaceAllContent(".sidePanel { color: red; }\n#fancyHeader { width: 10px; }");
    LanguageManager served(&doc);
    mcl::TokenCollection::Ptr withWords = new mcl::TokenCollection("CSS");
    withWords->useBackgroundThread = false;
    served.addTokenProviders(withWords.get());

    juce::StringArray texts;

    for (auto* token : withWords->getTokens())
        texts.add(token->text);

    EXPECT_TRUE(texts.contains("sidePanel"));
    EXPECT_TRUE(texts.contains("fancyHeader"));
    EXPECT_TRUE(texts.contains("button")) << "the keywords stay";
}

} // namespace
} // namespace runa::simple_css
