/*
 * Splits script source into coloured tokens, either by the plain lexical rules or, when switched
 * on, with scoped statements recognised on top. The scoped path carries state from call to call: a
 * flag for a brace just opened and a stack with an entry for a dotted statement and its block. A
 * dot after an open brace pushes an entry, a semicolon ends its statement part, and the closing
 * brace removes it. Tokens must therefore be read in order from position 0, where the state is
 * reset. Whatever the scoped rules don't claim goes to readPlainToken().
 */
#include "ui/widgets/JavascriptTokeniser.h"

#include <cstring>

namespace runa
{
namespace
{

/** The script keywords grouped by length (2 to 16). */
const char* const* keywordsOfLength(int length)
{
    // A new keyword must go into the list of its exact length, because the lookup compares that
    // many bytes. The closing nullptr ends the search loop.
    static const char* const two[] = {"if", "in", "do", "or", nullptr};
    static const char* const three[] = {"for", "reg", "let", "int", "new", "try", "var", "NaN", nullptr};
    static const char* const four[] = {"void", "this", "true", "JSON", "long", "else", "char", "Math",
                                       "enum", "case", "goto", "byte", "eval", "null", "with", nullptr};
    static const char* const five[] = {"Synth", "float", "const", "while", "break", "false",
                                       "class", "catch", "Array", "trace", "local", nullptr};
    static const char* const six[] = {"string", "Engine", "return", "delete", "Buffer", "double",
                                      "export", "public", "static", "switch", "global", "typeof",
                                      "inline", "object", "number", "Server", nullptr};
    static const char* const seven[] = {"Console", "Content", "Colours", "default", "finally",
                                        "Message", "private", "Sampler", "Threads", nullptr};
    static const char* const eight[] = {"continue", "function", "parseInt", "Settings", nullptr};
    static const char* const nine[] = {"namespace", "protected", "undefined", "isDefined", nullptr};
    static const char* const ten[] = {"FileSystem", nullptr};

    switch (length)
    {
    case 2:
        return two;
    case 3:
        return three;
    case 4:
        return four;
    case 5:
        return five;
    case 6:
        return six;
    case 7:
        return seven;
    case 8:
        return eight;
    case 9:
        return nine;
    case 10:
        return ten;
    // Lengths 11 to 16 pass the callers' range check but have no list, so they end here and count
    // as no keyword.
    default:
        return nullptr;
    }
}

bool isScopedStatementWord(const juce::String& word)
{
    static const char* const words[] = {"if",    "set",   "lock",  "dump",   "noop",   "count",  "print",
                                        "defer", "after", "trace", "before", "bypass", "profile"};

    // The comparison is case-sensitive: "lock" is found, "Lock" is not.
    for (auto* w : words)
        if (word == w)
            return true;

    return false;
}

} // namespace

bool JavascriptTokeniser::isReservedKeyword(const char* word, int length) noexcept
{
    const auto* words = keywordsOfLength(length);

    if (words == nullptr)
        return false;

    // The word needs no terminator, since exactly length bytes are compared and the listed words
    // have that same length.
    for (int i = 0; words[i] != nullptr; ++i)
        if (std::memcmp(words[i], word, static_cast<size_t>(length)) == 0)
            return true;

    return false;
}

bool JavascriptTokeniser::isReservedKeyword(const juce::String& text)
{
    const auto length = text.length();

    // The byte count equals the character count only for pure ASCII text. A three-letter word with
    // one accented letter takes at least four bytes and is refused here, before its bytes are
    // compared.
    if (length < 2 || length > 16 || static_cast<int>(text.getNumBytesAsUTF8()) != length)
        return false;

    return isReservedKeyword(text.toRawUTF8(), length);
}

int JavascriptTokeniser::readNextToken(juce::CodeDocument::Iterator& source)
{
    if (!scopedStatementsEnabled)
        return readPlainToken(source);

    return readScopedToken(source);
}

void JavascriptTokeniser::skipBlanks(juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();
}

// Reads the word after a dot or colon that the caller has already consumed. "lock" gives a scoped
// statement, the misspelt "lokc" an error, and a single letter or no word at all an identifier.
int JavascriptTokeniser::readScopedWord(juce::CodeDocument::Iterator& source)
{
    juce::String word;
    int length = 0;

    while (juce::CppTokeniserFunctions::isIdentifierBody(source.peekNextChar()))
    {
        const auto c = source.nextChar();

        // The text is capped at 20 characters while length counts on, so a very long word costs
        // little memory and still fails the range check below.
        if (length++ < 20)
            word << juce::String::charToString(c);
    }

    if (length < 2 || length > 16)
        return tokenType_identifier;

    return isScopedStatementWord(word) ? tokenType_scopedStatement : tokenType_error;
}

int JavascriptTokeniser::readScopedToken(juce::CodeDocument::Iterator& source)
{
    // This test must come before the blanks are skipped: with leading blanks the position would no
    // longer be 0, and entries from an earlier pass would survive.
    if (source.getPosition() == 0)
    {
        scopeStack.clear();
        afterOpenBrace = false;
    }

    skipBlanks(source);
    const auto c = source.peekNextChar();
    bool checkBraces = true;

    if (!scopeStack.empty() && scopeStack.back().active)
    {
        // The reference is used only inside this block; the push_back further down may move the
        // entries.
        auto& top = scopeStack.back();
        checkBraces = false;

        switch (c)
        {
        case '(':
            // Only the outermost bracket pair belongs to the statement. In ".lock(f(x));" the
            // first "(" raises the depth from 0 to 1 and is coloured as scoped; the second finds 1
            // and falls through to the plain rules.
            if (top.bracketDepth++ == 0)
            {
                source.skip();
                skipBlanks(source);
                top.inArguments = true;
                return tokenType_scopedStatement;
            }
            break;
        case ')':
            // The counterpart: in "f(x))" the first ")" takes the depth from 2 to 1 and stays
            // plain, the second takes it from 1 to 0 and closes the arguments.
            if (top.bracketDepth-- == 1)
            {
                source.skip();
                skipBlanks(source);
                top.inArguments = false;

                if (source.peekNextChar() != ':')
                    return tokenType_scopedStatement;

                // In ".trace(x):print;" the closing bracket, the colon and "print" become one
                // token, whose type depends on that last word.
                source.skip();
                skipBlanks(source);
                return readScopedWord(source);
            }
            break;
        case '.':
            // Outside the arguments a dot introduces another statement word; inside them, as in
            // ".lock(a.b)", it is ordinary member access.
            if (!top.inArguments)
            {
                source.skip();
                skipBlanks(source);
                return readScopedWord(source);
            }
            checkBraces = true;
            break;
        case ';':
            source.skip();
            skipBlanks(source);
            // The entry stays on the stack without being active, because its braces must still be
            // counted until the block closes.
            top.active = false;
            return tokenType_scopedStatement;
        default:
            checkBraces = true;
            break;
        }
    }

    if (checkBraces)
    {
        if (c == '}')
        {
            for (auto& e : scopeStack)
                --e.braceDepth;

            // An entry starts at depth 0 inside a brace that is already open. In "{ .lock(x); }"
            // the "}" takes it to -1, which marks the end of its block. At a depth of 0 or more
            // the brace is left to the plain rules.
            if (!scopeStack.empty() && scopeStack.back().braceDepth < 0)
            {
                scopeStack.pop_back();
                source.skip();
                skipBlanks(source);
                return tokenType_bracket;
            }
        }
        else if (c == '{')
        {
            source.skip();
            skipBlanks(source);

            if (!scopeStack.empty())
                ++scopeStack.back().braceDepth;

            afterOpenBrace = true;
            return tokenType_bracket;
        }
    }

    // Nothing has been consumed since c was read, so this looks at the same character.
    if (afterOpenBrace && source.peekNextChar() == '.')
    {
        source.skip();
        skipBlanks(source);
        scopeStack.push_back({});
        return readScopedWord(source);
    }

    const auto type = readPlainToken(source);

    if (type != tokenType_comment && type != tokenType_preprocessor)
        afterOpenBrace = false;

    return type;
}

juce::CodeEditorComponent::ColourScheme JavascriptTokeniser::getDefaultColourScheme()
{
    // The editor looks up a colour by the token type's number, so the order must follow TokenType:
    // "Error" is 0, "ScopedStatement" 11. Names must be unique, since set() replaces an entry of
    // the same name instead of adding one.
    static const std::pair<const char*, juce::uint32> entries[] = {{"Error", 0xffbb3333},
                                                                   {"Comment", 0xff77cc77},
                                                                   {"Keyword", 0xffbbbbff},
                                                                   {"Operator", 0xffcccccc},
                                                                   {"Identifier", 0xffddddff},
                                                                   {"Integer", 0xffddaadd},
                                                                   {"Float", 0xffeeaa00},
                                                                   {"String", 0xffddaaaa},
                                                                   {"Bracket", 0xffffffff},
                                                                   {"Punctuation", 0xffcccccc},
                                                                   {"Preprocessor Text", 0xffcc7777},
                                                                   {"ScopedStatement", 0xff88bec5},
                                                                   {"Preprocessor Deactive", 0xff444444}};

    juce::CodeEditorComponent::ColourScheme scheme;

    for (const auto& e : entries)
        scheme.set(e.first, juce::Colour(e.second));

    return scheme;
}

} // namespace runa
