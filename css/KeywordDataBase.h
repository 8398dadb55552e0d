#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace runa
{
namespace simple_css
{

enum class KeywordType
{
    Type = 0,
    Property,
    PseudoClass,
    AtRule,
    Keyword,
    Expression,
    NumKeywordTypes,
    Undefined
};

juce::String getKeywordCategoryName(int index);

/** The fixed vocabulary of the supported CSS subset. */
struct KeywordDataBase
{
    using Ptr = std::shared_ptr<const KeywordDataBase>;

    KeywordDataBase();

    /** The process-wide instance; made on first use, freed with its last user. */
    static Ptr getShared();

    static juce::String getKeywordName(KeywordType t) { return getKeywordCategoryName(static_cast<int>(t)); }

    bool contains(KeywordType t, const juce::String& word) const;

    const juce::StringArray& getKeywords(KeywordType t) const;

    /** The first category 0 to 5 whose list holds the word, else Undefined. */
    KeywordType getKeywordType(const juce::String& word) const;

    /** The keywords or function names a property accepts; empty for unknown names. */
    const juce::StringArray& getValueKeywordsForProperty(const juce::String& propertyName) const;

    /** The index of the keyword in the property's list, or -1. */
    int getKeywordIndex(const juce::String& propertyName, const juce::String& value) const;

    std::map<juce::String, juce::StringArray> valueKeywords;
    std::map<juce::String, juce::StringArray> expressionKeywords;
    juce::StringArray keywords[static_cast<int>(KeywordType::NumKeywordTypes)];
    juce::StringArray inheritedProperties;
};

/** A text listing the whole vocabulary, for diagnostics. */
juce::String createPropertyReport();

} // namespace simple_css
} // namespace runa
