/*
 * Takes the C++ colour scheme and appends two entries, whose order must match the token types 11
 * and 12.
 */
#include "editors/script/JavascriptTokeniser.h"

namespace runa
{

juce::CodeEditorComponent::ColourScheme JavascriptTokeniser::getDefaultColourScheme()
{
    auto scheme = juce::CPlusPlusCodeTokeniser::getDefaultColourScheme();
    scheme.set("ScopedStatement", juce::Colour(0xff88bec5));
    scheme.set("Preprocessor Deactive", juce::Colour(0xff444444));
    return scheme;
}

} // namespace runa
