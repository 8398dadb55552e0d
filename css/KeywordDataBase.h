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

    /** The index of the keyword in the property's list, or -1. */
    int getKeywordIndex(const juce::String& propertyName, const juce::String& value) const;

    std::map<juce::String, juce::StringArray> valueKeywords;
    std::map<juce::String, juce::StringArray> expressionKeywords;
    juce::StringArray keywords[static_cast<int>(KeywordType::NumKeywordTypes)];
    juce::StringArray inheritedProperties;
};

} // namespace simple_css
} // namespace runa
