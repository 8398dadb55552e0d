#pragma once

#include "scripting/parser/SourcePosition.h"

namespace runa
{

/** Reads RunaScript source text as a stream of tokens with one token of
    lookahead.

    Token kinds are interned texts compared by pointer identity; the same text
    at another address is not the same kind. The tokenizer works on the UTF-8
    bytes of the program text in place and never moves backwards.
*/
struct RunaJavascriptEngine::RootObject::Tokenizer
{
    using TokenType = const char*;

    // clang-format off
#define RUNA_JS_SPECIAL_TOKENS(X) \
    X(eof, "$eof") X(literal, "$literal") X(identifier, "$identifier")

    /** The 29 keywords, grouped by length. */
#define RUNA_JS_KEYWORDS(X) \
    X(if_, "if") X(do_, "do") X(in, "in") \
    X(var, "var") X(for_, "for") X(new_, "new") X(reg, "reg") \
    X(else_, "else") X(null_, "null") X(true_, "true") X(case_, "case") \
    X(while_, "while") X(break_, "break") X(false_, "false") X(const_, "const") X(local, "local") \
    X(return_, "return") X(typeof_, "typeof") X(switch_, "switch") X(inline_, "inline") X(global, "global") \
    X(extern_, "extern") \
    X(default_, "default") X(include_, "include") \
    X(continue_, "continue") X(function, "function") \
    X(undefined, "undefined") X(namespace_, "namespace") X(isDefined, "isDefined")

    /** The 48 punctuators in the order they are tried: longer forms before
        their prefixes. */
#define RUNA_JS_PUNCTUATORS(X) \
    X(semicolon, ";") X(dot, ".") X(comma, ",") \
    X(openParen, "(") X(closeParen, ")") X(openBrace, "{") X(closeBrace, "}") \
    X(openBracket, "[") X(closeBracket, "]") X(colon, ":") X(question, "?") \
    X(typeEquals, "===") X(equals, "==") X(arrow, "=>") X(assign, "=") \
    X(typeNotEquals, "!==") X(notEquals, "!=") X(logicalNot, "!") \
    X(plusEquals, "+=") X(plusplus, "++") X(plus, "+") \
    X(minusEquals, "-=") X(minusminus, "--") X(minus, "-") \
    X(timesEquals, "*=") X(times, "*") X(divideEquals, "/=") X(divide, "/") \
    X(moduloEquals, "%=") X(modulo, "%") X(xorEquals, "^=") X(bitwiseXor, "^") \
    X(andEquals, "&=") X(logicalAnd, "&&") X(bitwiseAnd, "&") \
    X(orEquals, "|=") X(logicalOr, "||") X(bitwiseOr, "|") \
    X(leftShiftEquals, "<<=") X(lessThanOrEqual, "<=") X(leftShift, "<<") X(lessThan, "<") \
    X(rightShiftUnsigned, ">>>") X(rightShiftEquals, ">>=") X(rightShift, ">>") \
    X(greaterThanOrEqual, ">=") X(greaterThan, ">") X(hash, "#")
    // clang-format on

    /** The interned kinds. Static constexpr members are inline, so each kind
        has exactly one address in the program. */
    struct TokenTypes
    {
#define RUNA_JS_DECLARE_TOKEN(name, text) static constexpr char name[] = text;
        RUNA_JS_SPECIAL_TOKENS(RUNA_JS_DECLARE_TOKEN)
        RUNA_JS_KEYWORDS(RUNA_JS_DECLARE_TOKEN)
        RUNA_JS_PUNCTUATORS(RUNA_JS_DECLARE_TOKEN)
#undef RUNA_JS_DECLARE_TOKEN
    };

    /** Stores the texts and reads the first token. */
    Tokenizer(const juce::String& programText, const juce::String& externalFileText);

    /** Skips blanks and comments and reads the next token. */
    void advance();

    /** Consumes a token of the given kind or raises "Found X when expecting Y". */
    void expect(TokenType expected);

    /** Consumes a token of the given kind if it is the current one. */
    bool accept(TokenType expected);

    bool matchesAny(TokenType t1, TokenType t2) const
    {
        return currentType == t1 || currentType == t2;
    }

    bool matchesAny(TokenType t1, TokenType t2, TokenType t3) const
    {
        return matchesAny(t1, t2) || currentType == t3;
    }

    /** The text of a kind in messages: special kinds without their "$",
        keywords and punctuators between single quotes. */
    static juce::String tokenName(TokenType t);

    /** Raises a syntax error at the start of the current token. */
    [[noreturn]] void throwError(const juce::String& message) const
    {
        location.throwError(message);
    }

    [[noreturn]] void throwUnexpected(const juce::String& expected) const
    {
        throwError("Found " + tokenName(currentType) + " when expecting " + expected);
    }

    /** The text itself when it is valid UTF-8; otherwise a copy in which every
        byte that starts no complete UTF-8 sequence stands for the character of
        that code (as in Latin-1), so that a script saved in another encoding
        is read safely. */
    static juce::String withValidUTF8(const juce::String& text);

    /** Keyword kind of an identifier text of the given length, or null. */
    static TokenType findKeyword(int length, juce::String::CharPointerType text);

    /** The identifier of the current value: the one the tokenizer made for a
        name, or one of the value's text. */
    juce::Identifier currentName() const;

    /** The current value as text; the same as currentValue.toString(), also
        while names are made on demand. */
    juce::String currentValueText() const;

    /** From the next token on, a name token makes no identifier and leaves
        currentValue void: currentName() and currentValueText() make them
        when asked. For a pass that looks at only a few of the names. */
    void makeNamesOnDemand() noexcept
    {
        namesOnDemand = true;
    }

    SourcePosition location;
    TokenType currentType = TokenTypes::eof;
    juce::var currentValue;
    juce::String lastComment;
    juce::String::CharPointerType p{nullptr};

private:
    juce::Identifier currentIdentifier;
    bool namesOnDemand = false;
    const char* lastNameStart = nullptr;
    std::size_t lastNameBytes = 0;

    TokenType nextToken();
    void skipWhitespaceAndComments();
    bool matchToken(TokenType name, size_t len);
    bool parseHexLiteral();
    bool parseFloatLiteral();
    bool parseOctalLiteral();
    bool parseDecimalLiteral();
    void parseStringLiteral(juce::juce_wchar quoteType);
};

} // namespace runa
