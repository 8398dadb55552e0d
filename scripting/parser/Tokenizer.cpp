/*
 * Turns script text into one current token at a time. The constructor repairs the text's encoding
 * and reads the first token; from then on advance() skips blanks and comments, records where the
 * token starts and lets nextToken() choose a reader by the first character. The readers move the
 * shared read pointer p and leave their result in currentValue, while the returned kind is a
 * pointer to one of the TokenTypes texts. A number reader that does not recognise its input
 * returns false so that the next can try, which makes the order of the attempts part of the
 * grammar.
 */
#include "scripting/parser/Tokenizer.h"

#include "core/util/DecimalText.h"
#include "core/util/IdentifierCache.h"
#include "core/util/Utf8.h"

#include <cstdint>
#include <cstring>
#include <locale>
#include <memory>
#include <stdexcept>

namespace runa
{

using ScriptTokenizer = RunaJavascriptEngine::RootObject::Tokenizer;

namespace tokenizer_detail
{

// Accepts the ten ASCII digits and nothing else, because the octal and decimal readers get a
// digit's value by subtracting '0'.
bool isAsciiDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Letters beyond ASCII are classified by a UTF-8 locale's character table,
// independent of the locale the process runs in.
const std::ctype<wchar_t>* findUnicodeCharacterTable()
{
    // Built on the first call and kept from then on: the returned table lives inside this locale
    // and would dangle without it. A name the system does not have makes the locale constructor
    // throw, so the next one is tried; null remains when none exists.
    static const auto unicodeLocale = []() -> std::unique_ptr<std::locale>
    {
        for (auto name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        {
            try
            {
                return std::make_unique<std::locale>(name);
            }
            catch (const std::runtime_error&)
            {
            }
        }

        return nullptr;
    }();

    return unicodeLocale != nullptr ? &std::use_facet<std::ctype<wchar_t>>(*unicodeLocale) : nullptr;
}

// Looks the table up once and falls back to JUCE's own letter test when no UTF-8 locale was found.
bool isUnicodeLetter(juce::juce_wchar c)
{
    static const auto* table = findUnicodeCharacterTable();

    if (table == nullptr)
        return juce::CharacterFunctions::isLetter(c);

    return table->is(std::ctype_base::alpha, static_cast<wchar_t>(c));
}

// ASCII is decided by plain comparisons, so the locale table is consulted only from code 128 up.
bool isIdentifierStart(juce::juce_wchar c)
{
    if (c < 128)
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');

    return isUnicodeLetter(c);
}

bool isIdentifierBody(juce::juce_wchar c)
{
    return isIdentifierStart(c) || isAsciiDigit(c);
}

int hexDigitValue(juce::juce_wchar c)
{
    return juce::CharacterFunctions::getHexDigitValue(c);
}

// Moves over one code point without ever stepping past the terminating zero,
// also inside a broken UTF-8 sequence.
juce::juce_wchar nextCodePoint(juce::String::CharPointerType& p)
{
    return p.isEmpty() ? 0 : p.getAndAdvance();
}

} // namespace tokenizer_detail

// location is declared before p, so program already holds the repaired text when p takes its
// address. Both pointers must lie in the same buffer, or the offsets and the progress check in
// advance() would mean nothing.
ScriptTokenizer::Tokenizer(const juce::String& programText, const juce::String& externalFileText)
    : location(withValidUTF8(programText), externalFileText), p(location.program.getCharPointer())
{
    advance();
}

void ScriptTokenizer::advance()
{
    skipWhitespaceAndComments();
    // The start is stored before the token is read, so an error raised inside nextToken() points
    // at the token's first character and not at the place where reading stopped.
    location.position = p;
    currentType = nextToken();

    // Every token but the end moves the read position; a broken UTF-8
    // sequence that would not is refused instead of read forever.
    if (p.getAddress() == location.position.getAddress() && currentType != TokenTypes::eof)
        throwError("Unexpected character '" + juce::String::charToString(*p) + "' in source");
}

void ScriptTokenizer::expect(TokenType expected)
{
    if (currentType != expected)
        throwUnexpected(tokenName(expected));

    advance();
}

bool ScriptTokenizer::accept(TokenType expected)
{
    if (currentType != expected)
        return false;

    advance();
    return true;
}

juce::Identifier ScriptTokenizer::currentName() const
{
    // With names on demand the identifier is built from the bytes nextToken() remembered; they lie
    // in location.program, which the tokenizer keeps. For a token that is no name, the text of
    // currentValue is used instead.
    if (currentType == TokenTypes::identifier)
        return namesOnDemand && lastNameStart != nullptr ? IdentifierCache::get(lastNameStart, lastNameBytes)
                                                         : currentIdentifier;

    return IdentifierCache::get(currentValueText());
}

juce::String ScriptTokenizer::currentValueText() const
{
    // A literal read after the last name replaces the void it left.
    if (namesOnDemand && lastNameStart != nullptr && currentValue.isVoid())
        return juce::String::fromUTF8(lastNameStart, static_cast<int>(lastNameBytes));

    return currentValue.toString();
}

juce::String ScriptTokenizer::withValidUTF8(const juce::String& text)
{
    // Counted by bytes: the text's own size walks the code points, which broken
    // sequences throw off.
    const auto* bytes = reinterpret_cast<const juce::uint8*>(text.toRawUTF8());
    const auto numBytes = (int)std::strlen(text.toRawUTF8());

    int i = 0;

    while (i < numBytes)
    {
        // runs of ASCII, most of a script, eight bytes at a time
        if (bytes[i] < 0x80)
        {
            while (i + 8 <= numBytes)
            {
                std::uint64_t word = 0;
                std::memcpy(&word, bytes + i, 8);

                // The mask picks the top bit of each of the eight bytes. If one is set, the word
                // holds a non-ASCII byte, and the byte loop below walks up to it. Copying with
                // memcpy puts no demand on the alignment of the text.
                if ((word & 0x8080808080808080ull) != 0)
                    break;

                i += 8;
            }

            while (i < numBytes && bytes[i] < 0x80)
                ++i;

            continue;
        }

        const auto length = Utf8::getValidSequenceLength(bytes + i, (size_t)(numBytes - i));

        if (length == 0)
            break;

        i += length;
    }

    // Valid text is handed back as it is, so it costs one scan and no rewriting.
    if (i == numBytes)
        return text;

    juce::MemoryOutputStream out((size_t)numBytes + 16);
    // The first i bytes have already passed the check and are copied in one go; only the rest is
    // examined again.
    out.write(bytes, (size_t)i);

    while (i < numBytes)
    {
        const auto length = Utf8::getValidSequenceLength(bytes + i, (size_t)(numBytes - i));

        if (length == 0)
        {
            // A lone byte 0xe9 becomes the character U+00E9, written as the two bytes c3 a9, and
            // reading resumes at the very next byte.
            out.appendUTF8Char((juce::juce_wchar)bytes[i]);
            ++i;
            continue;
        }

        out.write(bytes + i, (size_t)length);
        i += length;
    }

    return out.toUTF8();
}

juce::String ScriptTokenizer::tokenName(TokenType t)
{
    // "$eof" gives eof and ";" gives ';' in quotes. The second test keeps a bare "$" from turning
    // into an empty name.
    if (t[0] == '$' && t[1] != 0)
        return juce::String(t + 1);

    return "'" + juce::String(t) + "'";
}

// Returns the TokenTypes pointer itself, since kinds are compared by address. length is used as a
// byte count here, so the caller must pass ASCII text of at least that many bytes; the switch
// offers only keywords of exactly this length.
ScriptTokenizer::TokenType ScriptTokenizer::findKeyword(int length, juce::String::CharPointerType text)
{
    // Keywords are ASCII, so an identifier matches one only byte for byte.
    auto matches = [&](TokenType keyword)
    {
        auto s = text.getAddress();

        for (int i = 0; i < length; ++i)
            if (s[i] != keyword[i])
                return false;

        return true;
    };

    auto findIn = [&](std::initializer_list<TokenType> candidates) -> TokenType
    {
        for (auto k : candidates)
            if (matches(k))
                return k;

        return nullptr;
    };

    using T = TokenTypes;

    switch (length)
    {
    case 2:
        return findIn({T::if_, T::do_, T::in});
    case 3:
        return findIn({T::var, T::for_, T::new_, T::reg});
    case 4:
        return findIn({T::else_, T::null_, T::true_, T::case_});
    case 5:
        return findIn({T::while_, T::break_, T::false_, T::const_, T::local});
    case 6:
        return findIn({T::return_, T::typeof_, T::switch_, T::inline_, T::global, T::extern_});
    case 7:
        return findIn({T::default_, T::include_});
    case 8:
        return findIn({T::continue_, T::function});
    case 9:
        return findIn({T::undefined, T::namespace_, T::isDefined});
    default:
        return nullptr;
    }
}

void ScriptTokenizer::skipWhitespaceAndComments()
{
    for (;;)
    {
        auto* s = p.getAddress();

        // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
        while (*s == ' ' || (*s >= 9 && *s <= 13))
            ++s;

        p = juce::String::CharPointerType(s);

        if (s[0] != '/')
            return;

        if (s[1] == '/')
        {
            // The newline itself is left in place; the next round takes it as a blank.
            while (*s != 0 && *s != '\n')
                ++s;

            p = juce::String::CharPointerType(s);
            continue;
        }

        if (s[1] != '*')
            return;

        // Set early so that the error for an unterminated comment points at its opening; advance()
        // overwrites it when the comment is complete.
        location.position = p;

        auto* end = s + 2;

        while (*end != 0 && !(end[0] == '*' && end[1] == '/'))
            ++end;

        auto commentText = juce::String(juce::String::CharPointerType(s), juce::String::CharPointerType(end));
        lastComment = commentText.fromFirstOccurrenceOf("/**", false, false).trim();

        if (*end == 0)
            throwError("Unterminated '/*' comment");

        p = juce::String::CharPointerType(end + 2);
    }
}

// Moves p only on a full match, so after a failed try the next candidate starts from the same
// place. At the end of the text the zero byte differs from every character of a token, which stops
// the loop before it reads further.
bool ScriptTokenizer::matchToken(TokenType name, size_t len)
{
    auto* s = p.getAddress();

    for (size_t i = 0; i < len; ++i)
        if (s[i] != name[i])
            return false;

    p = juce::String::CharPointerType(s + len);
    return true;
}

// Tries a name or keyword first, then a number, a string, a number that starts with a point, a
// punctuator and the end of the text. Keywords and punctuators leave currentValue as it was, so it
// belongs to the current token only after a literal or an identifier.
ScriptTokenizer::TokenType ScriptTokenizer::nextToken()
{
    using namespace tokenizer_detail;

    auto c = *p;

    if (isIdentifierStart(c))
    {
        auto start = p;
        int length = 0;

        while (isIdentifierBody(*p))
        {
            nextCodePoint(p);
            ++length;
        }

        // length counts code points and the pointer difference counts bytes; they agree only for
        // pure ASCII. "größe" has 5 code points in 7 bytes and skips the lookup. The whole name
        // has been read by now, so "variable" is not cut into "var" and a rest.
        if (length >= 2 && length <= 9 && (size_t)length == (size_t)(p.getAddress() - start.getAddress()))
            if (auto keyword = findKeyword(length, start))
                return keyword;

        if (namesOnDemand)
        {
            lastNameStart = start.getAddress();
            lastNameBytes = static_cast<std::size_t>(p.getAddress() - start.getAddress());
            currentValue = juce::var();
            return TokenTypes::identifier;
        }

        // the name's text is the identifier's own: no copy of it is made
        currentIdentifier =
            IdentifierCache::get(start.getAddress(), static_cast<std::size_t>(p.getAddress() - start.getAddress()));
        currentValue = currentIdentifier.toString();
        return TokenTypes::identifier;
    }

    // Numbers are read byte by byte, so the test is on the byte too: an
    // overlong UTF-8 form of a digit is no digit.
    if (isAsciiDigit((juce::juce_wchar)(juce::uint8)*p.getAddress()))
    {
        // The order matters. "0x1F" must reach the hex reader before the octal one takes its zero,
        // "0.5" and "08.5" must be read as floats before the octal reader sees them, and "010"
        // must become 8 before the decimal reader could make it 10.
        if (parseHexLiteral() || parseFloatLiteral() || parseOctalLiteral() || parseDecimalLiteral())
            return TokenTypes::literal;
    }

    if (c == '"' || c == '\'')
    {
        parseStringLiteral(c);
        return TokenTypes::literal;
    }

    // Without this test ".5" would be split into the dot punctuator and the number 5.
    if (p.getAddress()[0] == '.' && isAsciiDigit((juce::juce_wchar)(juce::uint8)p.getAddress()[1]) &&
        parseFloatLiteral())
        return TokenTypes::literal;

#define RUNA_JS_MATCH_PUNCTUATOR(name, text)                                                                           \
    if (matchToken(TokenTypes::name, sizeof(text) - 1))                                                                \
        return TokenTypes::name;
    // Expands to one attempt per punctuator, in the order of the list. ">>=" fails on ">>>" and
    // then matches its own entry, before ">>" could take its first two characters.
    RUNA_JS_PUNCTUATORS(RUNA_JS_MATCH_PUNCTUATOR)
#undef RUNA_JS_MATCH_PUNCTUATOR

    if (c == 0)
        return TokenTypes::eof;

    throwError("Unexpected character '" + juce::String::charToString(c) + "' in source");
}

bool ScriptTokenizer::parseHexLiteral()
{
    if (*p != '0' || (p[1] != 'x' && p[1] != 'X'))
        return false;

    // The zero stays consumed when no digit follows: "0xg" reads 0, then "xg".
    ++p;

    auto* s = p.getAddress() + 1;

    if (tokenizer_detail::hexDigitValue((juce::juce_wchar)(juce::uint8)*s) < 0)
        return false;

    // "0x1F" gives 1 * 16 + 15 = 31.
    juce::uint64 value = 0;

    for (int digit; (digit = tokenizer_detail::hexDigitValue((juce::juce_wchar)(juce::uint8)*s)) >= 0; ++s)
        value = value * 16 + (juce::uint64)digit;

    p = juce::String::CharPointerType(s);
    currentValue = (juce::int64)value;
    return true;
}

bool ScriptTokenizer::parseFloatLiteral()
{
    using tokenizer_detail::isAsciiDigit;

    auto* start = p.getAddress();
    auto* s = start;
    int numDigits = 0;

    while (isAsciiDigit(*s))
    {
        ++s;
        ++numDigits;
    }

    const bool hasPoint = (*s == '.');

    if (hasPoint)
    {
        ++s;

        while (isAsciiDigit(*s))
        {
            ++s;
            ++numDigits;
        }
    }

    if (numDigits == 0)
        return false;

    const bool hasExponent = (*s == 'e' || *s == 'E');

    if (hasExponent)
    {
        ++s;

        if (*s == '+' || *s == '-')
            ++s;

        // "1e" and "1e+" are no floats. p has not moved yet, so the decimal reader takes the 1 and
        // the "e" starts a name.
        if (!isAsciiDigit(*s))
            return false;

        while (isAsciiDigit(*s))
            ++s;
    }

    // Plain digits are left to the octal and decimal readers, which store integers.
    if (!hasPoint && !hasExponent)
        return false;

    currentValue = DecimalText::toDouble(start, s);
    p = juce::String::CharPointerType(s);
    return true;
}

bool ScriptTokenizer::parseOctalLiteral()
{
    auto* s = p.getAddress();

    if (*s != '0')
        return false;

    juce::uint64 value = 0;

    // "017" gives 1 * 8 + 7 = 15, and a single "0" ends the loop at once with the value 0. An 8 or
    // 9 raises an error, since merely stopping there would split "018" into 1 and 8.
    for (++s;; ++s)
    {
        if (*s >= '0' && *s <= '7')
            value = value * 8 + (juce::uint64)(*s - '0');
        else if (*s == '8' || *s == '9')
            throwError("Decimal digit in octal constant");
        else
            break;
    }

    p = juce::String::CharPointerType(s);
    currentValue = (juce::int64)value;
    return true;
}

// The last of the number readers, and the one that always succeeds. With no digit at p it yields
// 0, which supplies the zero of "0xg" after the hex reader has consumed it.
bool ScriptTokenizer::parseDecimalLiteral()
{
    auto* start = p.getAddress();
    auto* s = start;
    juce::uint64 value = 0;
    bool tooLarge = false;
    constexpr auto maxValue = (juce::uint64)std::numeric_limits<juce::int64>::max();

    for (; tokenizer_detail::isAsciiDigit(*s); ++s)
    {
        auto digit = (juce::uint64)(*s - '0');

        // Tests before multiplying, so value itself cannot overflow. With value 922337203685477580
        // a next digit 7 still fits and gives the largest 64-bit integer; for 8 the limit drops to
        // 922337203685477579 and the literal is marked as too large.
        if (value > (maxValue - digit) / 10)
            tooLarge = true;
        else
            value = value * 10 + digit;
    }

    p = juce::String::CharPointerType(s);

    // Beyond the 64-bit range the literal keeps its magnitude as a double.
    if (tooLarge)
        currentValue = DecimalText::toDouble(start, s);
    else
        currentValue = (juce::int64)value;

    return true;
}

void ScriptTokenizer::parseStringLiteral(juce::juce_wchar quoteType)
{
    using tokenizer_detail::nextCodePoint;

    ++p;
    auto start = p;

    // Most literals hold no escape and are copied in one piece.
    for (auto* s = start.getAddress();; ++s)
    {
        // Searching bytes is enough, because no byte of a multi-byte UTF-8 character equals a
        // quote, a backslash or zero. p stays behind the opening quote when this loop breaks off,
        // so the slower path below reads the literal again from its start.
        if (*s == 0 || *s == '\\')
            break;

        if ((juce::juce_wchar)*s == quoteType)
        {
            currentValue = juce::String(start, juce::String::CharPointerType(s));
            p = juce::String::CharPointerType(s + 1);
            return;
        }
    }

    const auto readFourHexDigits = [this](juce::String::CharPointerType& text)
    {
        juce::juce_wchar code = 0;

        for (int i = 0; i < 4; ++i)
        {
            // At the end of the text nextCodePoint() returns 0, which is no hex digit, so an
            // escape that is cut off raises this error too.
            auto digit = tokenizer_detail::hexDigitValue(nextCodePoint(text));

            if (digit < 0)
                throwError("Syntax error in unicode escape sequence");

            code = (juce::juce_wchar)((code << 4) + digit);
        }

        return code;
    };

    juce::MemoryOutputStream out;

    for (;;)
    {
        auto c = nextCodePoint(p);

        if (c == 0)
            throwError("Unexpected EOF in string constant");

        // Tested before an escape is decoded, so an escaped quote becomes text and does not end
        // the literal.
        if (c == quoteType)
            break;

        if (c == '\\')
        {
            c = nextCodePoint(p);

            switch (c)
            {
            case 0:
                throwError("Unexpected EOF in string constant");
            case 'a':
                c = 7;
                break;
            case 'b':
                c = 8;
                break;
            case 'f':
                c = 12;
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'u':
            {
                c = readFourHexDigits(p);

                // A surrogate pair stands for one character; half a pair
                // stands for none.
                if (c >= 0xdc00 && c <= 0xdfff)
                    throwError("Syntax error in unicode escape sequence");

                if (c >= 0xd800 && c <= 0xdbff)
                {
                    if (nextCodePoint(p) != '\\' || nextCodePoint(p) != 'u')
                        throwError("Syntax error in unicode escape sequence");

                    const auto low = readFourHexDigits(p);

                    if (low < 0xdc00 || low > 0xdfff)
                        throwError("Syntax error in unicode escape sequence");

                    c = (juce::juce_wchar)(0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00));
                }

                break;
            }
            // Any other character stands for itself, which covers the escaped backslash and both
            // quotes.
            default:
                break;
            }

            // A zero character would cut the text short; the reader takes it
            // for the end of the text.
            if (c == 0)
                throwError("Unexpected EOF in string constant");
        }

        out.appendUTF8Char(c);
    }

    currentValue = out.toUTF8();
}

} // namespace runa
