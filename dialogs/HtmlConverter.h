#pragma once

#include "css/StyleSheetCollection.h"

#include <juce_core/juce_core.h>

namespace runa::multipage
{

class State;

/** Turns parsed HTML markup into a dialog element object: tags become
    element types, attributes properties, text "Text", options "Items". The
    head's style sheets and scripts are collected for applyHead(). */
class HtmlConverter
{
public:
    using DataProvider = simple_css::StyleSheet::Collection::DataProvider;

    /** The style sheets and scripts of a head section. */
    struct HeadData
    {
        void appendCode(int index, const juce::String& text) { code[index] << text; }

        simple_css::StyleSheet::Collection collection;
        juce::var properties{new juce::DynamicObject()};
        juce::String code[2];
    };

    /** Pairs of (HTML name, dialog name) in a fixed order. */
    struct NamePairs
    {
        /** 0 for the first column, 1 for the second, -1 for neither. */
        int getColumn(const juce::Identifier& name) const;

        /** The partner of the first pair holding the name; null when none does. */
        juce::Identifier getPartner(const juce::Identifier& name) const;

        std::vector<std::pair<juce::Identifier, juce::Identifier>> pairs;
    };

    HtmlConverter();

    /** The element object, or undefined for a tag that maps to no type. */
    juce::var convert(DataProvider& provider, HeadData& head, const juce::XmlElement& e) const;

    HeadData parseHead(DataProvider& provider, const juce::XmlElement& head) const;
    void convertTable(const juce::XmlElement& table, const juce::var& target) const;

    /** Parses the head's CSS into its collection, loads its resources and runs
        its script in the state's engine. */
    static juce::Result applyHead(HeadData& head, DataProvider& provider, State& state);

    /** The markup as XML when it passes the nesting check, else none. */
    static std::unique_ptr<juce::XmlElement> parseMarkup(const juce::String& text);

    static constexpr int MaxMarkupDepth = 128;

    const NamePairs& getTagPairs() const noexcept { return tags; }
    const NamePairs& getAttributePairs() const noexcept { return attributes; }

private:
    NamePairs tags, attributes;
};

} // namespace runa::multipage
