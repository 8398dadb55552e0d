#pragma once

#include "markdown/MarkdownParser.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace runa
{

/** The code tokeniser of markdown pages. It keeps no state: each token is
    decided by its first characters, without the page parser. Token types:
    0 normal, 1 headline, 2 highlighted, 3 fixed, 4 comment, 5 metadata (the
    YAML header), 6 link, 7 table. */
class MarkdownParser::Tokeniser : public juce::CodeTokeniser
{
public:
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

} // namespace runa
