/*
 * Gives the Markdown tests a text measure that does not depend on fonts, a database holder without
 * content of its own, and functions that boil parsed elements down to strings. A test passes
 * fixedMeasure to a renderer to get repeatable heights, and compares kindsOf or textsOf with one
 * literal instead of walking the elements.
 */
#pragma once

#include "markdown/MarkdownDatabaseHolder.h"
#include "markdown/MarkdownElement.h"
#include "markdown/MarkdownRenderer.h"

namespace runa::markdown_test
{

/** Every character 10 wide, whatever the font. */
inline float fixedMeasure(const juce::Font&, const juce::String& s)
{
    // "abc" measures 30 on each machine, so line breaks and heights do not vary with the installed
    // fonts.
    return 10.0f * (float)s.length();
}

/** A holder of pages in a folder that registers nothing; tests fill its
    database by hand. */
struct PageFolderHolder : public MarkdownDatabaseHolder
{
    // Without an argument the root is an empty juce::File, the same as the cache folder below.
    explicit PageFolderHolder(const juce::File& folder = {}) : root(folder) {}

    juce::URL getDocumentationBaseUrl() const override { return {}; }
    void registerDocumentationProviders(MarkdownContentProcessor&) override {}
    void registerDocumentationGenerators() override {}
    juce::File getDocumentationCacheFolder() const override { return {}; }
    juce::File getDocumentationRootFolder() const override { return root; }

    juce::File root;
};

/** A short name of an element's kind. */
inline juce::String kindOf(const MarkdownParser::Element* e)
{
    using P = MarkdownParser;

    // Tested ahead of the table, so an element that also matched a later kind would still be
    // called "enum".
    if (dynamic_cast<const P::EnumerationList*>(e) != nullptr)
        return "enum";

    // All casts are made before the loop, and the first match in table order wins. A null element
    // is allowed: each cast then gives null and the result is "?".
    const std::pair<bool, const char*> kinds[] = {{dynamic_cast<const P::TextBlock*>(e) != nullptr, "text"},
                                                  {dynamic_cast<const P::Headline*>(e) != nullptr, "headline"},
                                                  {dynamic_cast<const P::HorizontalRuler*>(e) != nullptr, "ruler"},
                                                  {dynamic_cast<const P::BulletPointList*>(e) != nullptr, "bullets"},
                                                  {dynamic_cast<const P::Comment*>(e) != nullptr, "comment"},
                                                  {dynamic_cast<const P::CodeBlock*>(e) != nullptr, "code"},
                                                  {dynamic_cast<const P::MarkdownTable*>(e) != nullptr, "table"},
                                                  {dynamic_cast<const P::ImageElement*>(e) != nullptr, "image"},
                                                  {dynamic_cast<const P::ActionButton*>(e) != nullptr, "button"}};

    for (const auto& k : kinds)
        if (k.first)
            return k.second;

    return "?";
}

/** The kinds of a parser's elements, joined by blanks. */
inline juce::String kindsOf(const MarkdownParser& p)
{
    // A headline, a paragraph and a code block give "headline text code"; a parser without
    // elements gives an empty string.
    juce::StringArray s;

    for (int i = 0; i < p.getNumElements(); ++i)
        s.add(kindOf(p.getElement(i)));

    return s.joinIntoString(" ");
}

/** The copy texts of a parser's elements, joined by '|'. */
inline juce::String textsOf(const MarkdownParser& p)
{
    juce::StringArray s;

    // An element with an empty copy text keeps its place, so "a", "" and "b" join to "a||b".
    for (int i = 0; i < p.getNumElements(); ++i)
        s.add(p.getElement(i)->getTextToCopy());

    return s.joinIntoString("|");
}

} // namespace runa::markdown_test
