#include "markdown/MarkdownParserTokeniser.h"

namespace runa
{

namespace
{

void skipUntil(juce::CodeDocument::Iterator& s, juce::juce_wchar c)
{
    while (!s.isEOF() && s.peekNextChar() != c)
        s.skip();
}

} // namespace

int MarkdownParser::Tokeniser::readNextToken(juce::CodeDocument::Iterator& s)
{
    s.skipWhitespace();

    switch (s.peekNextChar())
    {
    case '!':
    case '[':
        s.skip();

        if (!s.isEOF())
            skipUntil(s, ']');

        skipUntil(s, ')');
        s.skip();
        return Link;
    case '#':
        s.skipToEndOfLine();
        return Headline;
    case '*':
        while (s.peekNextChar() == '*')
            s.skip();

        skipUntil(s, '*');

        while (s.peekNextChar() == '*')
            s.skip();

        return Highlighted;
    case '-':
    {
        s.skip();
        const bool second = s.nextChar() == '-';
        const bool third = second && s.nextChar() == '-';

        if (!third)
            return Normal;

        while (!s.isEOF())
        {
            s.skipToEndOfLine();

            if (s.peekNextChar() == '-')
            {
                auto copy = s;
                copy.skip();

                if (copy.nextChar() == '-' && copy.nextChar() == '-')
                {
                    s.skipToEndOfLine();
                    break;
                }
            }
        }

        return Metadata;
    }
    case '>':
        s.skipToEndOfLine();
        return CommentLine;
    case '`':
        s.skip();

        if (!s.isEOF())
            skipUntil(s, '`');

        s.skip();
        return Fixed;
    case '|':
        s.skipToEndOfLine();
        return Table;
    default:
        s.skip();
        return Normal;
    }
}

juce::CodeEditorComponent::ColourScheme MarkdownParser::Tokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    scheme.set("normal", juce::Colour(0xffaaaaaa));
    scheme.set("headline", juce::Colour(0xff90ffb1).withAlpha(0.7f));
    scheme.set("highlighted", juce::Colour(0xffffffff));
    scheme.set("fixed", juce::Colour(0xffadd8e6));
    scheme.set("comment", juce::Colour(0xff777777));
    scheme.set("metadata", juce::Colour(0xffaa7777));
    scheme.set("link", juce::Colour(0xff8888ff));
    scheme.set("table", juce::Colour(0xffcccccc));
    return scheme;
}

int MarkdownParser::SnippetTokeniser::readNextToken(juce::CodeDocument::Iterator& s)
{
    if (s.nextChar() == '{')
    {
        s.skipToEndOfLine();
        return 1;
    }

    return 0;
}

juce::CodeEditorComponent::ColourScheme MarkdownParser::SnippetTokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    scheme.set("normal", juce::Colour(0xffaaaaaa));
    scheme.set("content", juce::Colour(0xff555555));
    return scheme;
}

} // namespace runa
