/*
 * Splits markdown text into coloured tokens for JUCE's code editor. The editor calls readNextToken
 * again and again; each call looks at one character, consumes a whole token and returns its type.
 * The type is an index into the colour scheme below, so the order of the scheme's entries and the
 * returned numbers must change together.
 */
#include "markdown/MarkdownParserTokeniser.h"

namespace runa
{

namespace
{

void skipUntil(juce::CodeDocument::Iterator& source, juce::juce_wchar c)
{
    // The end check is needed because a missing closing character would otherwise keep the loop at
    // the end of the text for ever.
    while (!source.isEOF() && source.peekNextChar() != c)
        source.skip();
}

void skipAll(juce::CodeDocument::Iterator& source, juce::juce_wchar c)
{
    while (!source.isEOF() && source.peekNextChar() == c)
        source.skip();
}

/** A line that begins with three dashes, read from the iterator's position. */
bool startsWithThreeDashes(juce::CodeDocument::Iterator source)
{
    // The iterator came in by value, so these reads leave the caller's position untouched.
    for (int i = 0; i < 3; ++i)
        if (source.nextChar() != '-')
            return false;

    return true;
}

} // namespace

int MarkdownParser::Tokeniser::readNextToken(juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();

    switch (source.peekNextChar())
    {
    case '!':
    case '[':
        source.skip();

        if (!source.isEOF())
            skipUntil(source, ']');

        skipUntil(source, ')');
        source.skip();
        return 6;
    case '#':
        source.skipToEndOfLine();
        return 1;
    case '*':
        skipAll(source, '*');
        skipUntil(source, '*');
        skipAll(source, '*');
        return 2;
    case '-':
    {
        source.skip();

        // The test stops at the first character that is not a dash, so "- a" is returned as normal
        // text after two characters.
        if (source.nextChar() != '-' || source.nextChar() != '-')
            return 0;

        // the YAML header runs to its closing line of dashes
        for (;;)
        {
            // JUCE moves the iterator past the line break here, so the dash test below reads the
            // start of the next line.
            source.skipToEndOfLine();

            if (source.isEOF())
                break;

            if (startsWithThreeDashes(source))
            {
                source.skipToEndOfLine();
                break;
            }
        }

        return 5;
    }
    case '>':
        source.skipToEndOfLine();
        return 4;
    case '`':
        source.skip();

        if (!source.isEOF())
            skipUntil(source, '`');

        source.skip();
        return 3;
    case '|':
        source.skipToEndOfLine();
        return 7;
    default:
        // One character is consumed even for plain text, since a token that consumes nothing would
        // stall the editor.
        source.skip();
        return 0;
    }
}

juce::CodeEditorComponent::ColourScheme MarkdownParser::Tokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    scheme.set("normal", juce::Colour(0xffaaaaaa));
    scheme.set("headline", juce::Colour(0xff90ffb1).withAlpha(0.7f));
    scheme.set("highlighted", juce::Colours::white);
    scheme.set("fixed", juce::Colour(0xffadd8e6));
    scheme.set("comment", juce::Colour(0xff777777));
    scheme.set("metadata", juce::Colour(0xffaa7777));
    scheme.set("link", juce::Colour(0xff8888ff));
    scheme.set("table", juce::Colour(0xffcccccc));
    return scheme;
}

} // namespace runa
