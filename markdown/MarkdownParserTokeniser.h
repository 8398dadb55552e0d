#pragma once

#include "markdown/MarkdownParser.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace runa
{

/** Colours markdown text in code views by the first characters of each
    token: headlines, emphasis, code, the YAML header, comments, links and
    tables. */
class MarkdownParser::Tokeniser : public juce::CodeTokeniser
{
public:
    enum TokenType
    {
        Normal,
        Headline,
        Highlighted,
        Fixed,
        CommentLine,
        Metadata,
        Link,
        Table
    };

    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

/** Snippet text: a line starting with '{' is content, the rest normal. */
class MarkdownParser::SnippetTokeniser : public juce::CodeTokeniser
{
public:
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

} // namespace runa
