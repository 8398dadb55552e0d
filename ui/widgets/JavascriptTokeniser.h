#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

namespace runa
{

/** Colours script source in code views: the C-like token classes with the
    script's own keyword list and, when switched on, the scoped statements
    that open a block with a dot (".lock(x);", ".trace:print;" and the like).

    The scoped-statement state is kept between calls; editors tokenise
    sequentially, and position 0 starts afresh. */
class JavascriptTokeniser : public juce::CodeTokeniser
{
public:
    enum TokenType
    {
        tokenType_error = 0,
        tokenType_comment,
        tokenType_keyword,
        tokenType_operator,
        tokenType_identifier,
        tokenType_integer,
        tokenType_float,
        tokenType_string,
        tokenType_bracket,
        tokenType_punctuation,
        tokenType_preprocessor,
        tokenType_scopedStatement,
        tokenType_deactivated
    };

    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    void setEnableScopedStatements(bool shouldBeEnabled) noexcept { scopedStatementsEnabled = shouldBeEnabled; }

    /** Whether the whole text is one of the script keywords (case-sensitive). */
    static bool isReservedKeyword(const juce::String& text);

    /** The same test on an ASCII word of the given length. */
    static bool isReservedKeyword(const char* word, int length) noexcept;

    /** The type of the next token by the lexical rules alone; any iterator
        with JUCE's code-iterator interface. */
    template <typename Iterator>
    static int readPlainToken(Iterator& source);

private:
    struct ScopeEntry
    {
        bool active = true;
        bool inArguments = false;
        int bracketDepth = 0;
        int braceDepth = 0;
    };

    int readScopedToken(juce::CodeDocument::Iterator& source);
    static int readScopedWord(juce::CodeDocument::Iterator& source);
    static void skipBlanks(juce::CodeDocument::Iterator& source);

    bool scopedStatementsEnabled = false;
    bool afterOpenBrace = false;
    std::vector<ScopeEntry> scopeStack;
};

template <typename Iterator>
int JavascriptTokeniser::readPlainToken(Iterator& source)
{
    using F = juce::CppTokeniserFunctions;

    source.skipWhitespace();
    const auto firstChar = source.peekNextChar();

    if (F::isIdentifierStart(firstChar))
    {
        char word[17] = {};
        int length = 0;
        bool ascii = true;

        while (F::isIdentifierBody(source.peekNextChar()))
        {
            const auto c = source.nextChar();

            if (length < 16)
                word[length] = static_cast<char>(c);

            ascii = ascii && c < 128;
            ++length;
        }

        if (ascii && length >= 2 && length <= 16 && isReservedKeyword(word, length))
            return tokenType_keyword;

        return tokenType_identifier;
    }

    // Everything else follows the C-like rules; an identifier never gets here.
    return F::readNextToken(source);
}

} // namespace runa
