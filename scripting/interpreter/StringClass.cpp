#include "scripting/interpreter/StringClass.h"

#include "scripting/interpreter/IntegerClass.h"
#include "scripting/interpreter/JsonReader.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/TextIndex.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/parser/Tokenizer.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace string_class_helpers
{
using Args = juce::var::NativeFunctionArgs;

// Blowfish takes keys of at most this many bytes.
constexpr int maximumKeyBytes = 72;

static juce::var argument(const Args& a, int index)
{
    return index < a.numArguments ? a.arguments[index] : juce::var();
}

static juce::String thisText(const Args& a)
{
    return a.thisObject.toString();
}

static juce::String textArgument(const Args& a, int index)
{
    return argument(a, index).toString();
}

static int numberArgument(const Args& a, int index)
{
    // a double beyond the int range, or NaN, has no plain conversion
    return VarKind::toInt(argument(a, index));
}

static std::string_view bytesOf(const juce::String& s)
{
    // A String's bytes end at the first zero byte: strlen counts them faster
    // than the character walk of getNumBytesAsUTF8().
    const auto* bytes = s.toRawUTF8();
    return {bytes, std::strlen(bytes)};
}

static juce::String fromBytes(const char* start, const char* end)
{
    if (start == end)
        return {};

    return juce::String(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(end));
}

/** Raises "Out of memory" unless a text of that many bytes may be made. */
static void checkTextSize(std::uint64_t numBytes)
{
    if (!MemoryGuard::canHoldText(numBytes))
        throw juce::String(MemoryGuard::errorMessage);
}

/** The text, or "Out of memory" when it came out longer than a text can be. */
static juce::String checkedText(juce::String text)
{
    checkTextSize(std::strlen(text.toRawUTF8()));
    return text;
}

static bool isValidCodePoint(int code)
{
    return code >= 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
}

//==============================================================================
static juce::var substring(const Args& a)
{
    return TextIndex::substring(a.thisObject, numberArgument(a, 0), numberArgument(a, 1));
}

static juce::var indexOf(const Args& a)
{
    return TextIndex::indexOf(a.thisObject, textArgument(a, 0));
}

static juce::var charAt(const Args& a)
{
    // 0 outside the text; inside it, no character of a text is 0
    const auto c = TextIndex::characterAt(a.thisObject, numberArgument(a, 0));
    return c != 0 ? juce::String::charToString(c) : juce::String();
}

static juce::var charCodeAt(const Args& a)
{
    // Outside the text (the end included) there is no character to read.
    return static_cast<int>(TextIndex::characterAt(a.thisObject, numberArgument(a, 0)));
}

static juce::var fromCharCode(const Args& a)
{
    const int code = numberArgument(a, 0);

    // A number that is no code point would make a broken UTF-8 text.
    return juce::String::charToString(static_cast<juce::juce_wchar>(isValidCodePoint(code) ? code : 0xfffd));
}

static juce::var replace(const Args& a)
{
    const auto text = thisText(a);
    const auto toFind = textArgument(a, 0);
    const auto replacement = textArgument(a, 1);

    if (toFind.isEmpty())
        return text;

    // UTF-8 is matched byte by byte: a match always starts at a character.
    const auto haystack = bytesOf(text);
    const auto needle = bytesOf(toFind);
    auto found = haystack.find(needle);

    if (found == std::string_view::npos)
        return text;

    // The matches are counted only when the most there can be might make
    // the text too long.
    const auto pieceBytes = bytesOf(replacement);
    const std::uint64_t growth = pieceBytes.size() > needle.size() ? pieceBytes.size() - needle.size() : 0;
    auto numBytes = static_cast<std::uint64_t>(haystack.size());

    if (numBytes + haystack.size() / needle.size() * growth > MemoryGuard::maximumTextBytes)
    {
        for (auto at = found; at != std::string_view::npos; at = haystack.find(needle, at + needle.size()))
            numBytes += growth;

        checkTextSize(numBytes);
    }

    // A string of the standard library: it throws when it cannot grow.
    std::string out;
    out.reserve(static_cast<size_t>(numBytes));
    size_t start = 0;

    while (found != std::string_view::npos)
    {
        out.append(haystack.data() + start, found - start);
        out.append(pieceBytes.data(), pieceBytes.size());
        start = found + needle.size();
        found = haystack.find(needle, start);
    }

    out.append(haystack.data() + start, haystack.size() - start);
    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}

static juce::var split(const Args& a)
{
    const auto text = thisText(a);
    const auto separator = textArgument(a, 0);

    // Made in the value that is given back, grown as far as the memory allows.
    juce::var result(juce::Array<juce::var>{});
    auto& tokens = *result.getArray();

    if (separator.isEmpty())
    {
        for (auto p = text.getCharPointer(); !p.isEmpty();)
        {
            MemoryGuard::makeRoomIn(tokens);
            tokens.add(juce::String::charToString(p.getAndAdvance()));
        }
    }
    else if (text.isNotEmpty())
    {
        // Only the separator's first character breaks the text.
        const auto breakChar = juce::String::charToString(separator[0]);
        const auto haystack = bytesOf(text);
        const auto needle = bytesOf(breakChar);
        size_t start = 0;
        juce::int64 numTokens = 1;

        for (auto found = haystack.find(needle); found != std::string_view::npos;
             found = haystack.find(needle, found + needle.size()))
            ++numTokens;

        MemoryGuard::makeRoomIn(tokens, numTokens);
        tokens.ensureStorageAllocated(static_cast<int>(numTokens));

        for (;;)
        {
            const auto found = haystack.find(needle, start);
            const auto end = found == std::string_view::npos ? haystack.size() : found;
            tokens.add(fromBytes(haystack.data() + start, haystack.data() + end));

            if (found == std::string_view::npos)
                break;

            start = found + needle.size();
        }
    }

    if (tokens.isEmpty())
        return {};

    return result;
}

static juce::var splitCamelCase(const Args& a)
{
    const auto text = thisText(a).removeCharacters(" \t\n\r");
    juce::var result(juce::Array<juce::var>{});
    auto& words = *result.getArray();

    auto p = text.getCharPointer();
    auto wordStart = p;

    auto closeWord = [&]
    {
        if (p.getAddress() != wordStart.getAddress())
        {
            MemoryGuard::makeRoomIn(words);
            words.add(juce::String(wordStart, p));
        }

        wordStart = p;
    };

    while (!p.isEmpty())
    {
        const auto c = *p;

        if (juce::CharacterFunctions::isDigit(c))
        {
            closeWord();

            while (!p.isEmpty() && juce::CharacterFunctions::isDigit(*p))
                ++p;
        }
        else if (juce::CharacterFunctions::isUpperCase(c))
        {
            closeWord();

            while (!p.isEmpty() && juce::CharacterFunctions::isUpperCase(*p))
                ++p;
        }
        else
        {
            ++p;
        }
    }

    closeWord();
    return result;
}

static juce::var lastIndexOf(const Args& a)
{
    return TextIndex::lastIndexOf(a.thisObject, textArgument(a, 0));
}

// A character's other case may take more bytes: the result is measured.
static juce::var toLowerCase(const Args& a)
{
    return checkedText(thisText(a).toLowerCase());
}

static juce::var toUpperCase(const Args& a)
{
    return checkedText(thisText(a).toUpperCase());
}

static juce::var capitalize(const Args& a)
{
    // The first character after each blank, and the text's first, in upper
    // case: one pass into a string that throws when it cannot grow.
    const auto text = thisText(a);
    std::string out;
    out.reserve(bytesOf(text).size());
    bool startsWord = true;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        if (startsWord)
            c = juce::CharacterFunctions::toUpperCase(c);

        startsWord = c == ' ';
        char encoded[4];
        juce::CharPointer_UTF8 w(encoded);
        w.write(c);
        out.append(encoded, static_cast<size_t>(w.getAddress() - encoded));
    }

    checkTextSize(out.size());
    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}

static juce::var parseAsJSON(const Args& a)
{
    const auto text = thisText(a);
    juce::var result;

    // Values read here are walked without recursion, however deep, and
    // their objects find a name through a hash, however many.
    if (const auto r = JsonReader::parse(text, result, JsonReader::Nesting::unbounded, JsonReader::Names::unbounded);
        r.failed())
    {
        // a text the memory cannot hold the values of ends the script
        if (r.getErrorMessage().endsWith(MemoryGuard::errorMessage))
            throw juce::String(MemoryGuard::errorMessage);

        return {};
    }

    return result;
}

static juce::var trim(const Args& a)
{
    return thisText(a).trim();
}

static juce::var concat(const Args& a)
{
    auto text = thisText(a);
    juce::StringArray pieces;
    auto numBytes = static_cast<std::uint64_t>(bytesOf(text).size());

    for (int i = 0; i < a.numArguments; ++i)
    {
        pieces.add(a.arguments[i].toString());
        numBytes += bytesOf(pieces.getReference(i)).size();
    }

    checkTextSize(numBytes);

    for (const auto& piece : pieces)
        text << piece;

    return text;
}

static juce::var encrypt(const Args& a)
{
    return RootObject::StringClass::encrypt(thisText(a), textArgument(a, 0));
}

static juce::var decrypt(const Args& a)
{
    return RootObject::StringClass::decrypt(thisText(a), textArgument(a, 0));
}

static juce::var contains(const Args& a)
{
    return thisText(a).contains(textArgument(a, 0));
}

static juce::var getTrailingIntValue(const Args& a)
{
    const auto text = thisText(a);
    const auto bytes = bytesOf(text);

    // Digits are read from the end; the value wraps like a 32-bit integer.
    juce::uint32 value = 0, multiplier = 1;
    size_t i = bytes.size();

    while (i > 0 && bytes[i - 1] >= '0' && bytes[i - 1] <= '9')
    {
        value += static_cast<juce::uint32>(bytes[i - 1] - '0') * multiplier;
        multiplier *= 10;
        --i;
    }

    if (i > 0 && i < bytes.size() && bytes[i - 1] == '-')
        value = 0u - value;

    return static_cast<int>(value);
}

static juce::var getIntValue(const Args& a)
{
    const auto text = thisText(a);
    auto p = text.getCharPointer().findEndOfWhitespace();

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    // The value wraps like a 64-bit integer.
    juce::uint64 value = 0;

    while (*p >= '0' && *p <= '9')
        value = value * 10 + static_cast<juce::uint64>(p.getAndAdvance() - '0');

    return static_cast<juce::int64>(negative ? 0u - value : value);
}

static juce::var hash(const Args& a)
{
    return static_cast<juce::int64>(thisText(a).hashCode64());
}

static juce::var fromFirstOccurrenceOf(const Args& a)
{
    return thisText(a).fromFirstOccurrenceOf(textArgument(a, 0), false, false);
}

static juce::var fromLastOccurrenceOf(const Args& a)
{
    return thisText(a).fromLastOccurrenceOf(textArgument(a, 0), false, false);
}

static juce::var upToFirstOccurrenceOf(const Args& a)
{
    return thisText(a).upToFirstOccurrenceOf(textArgument(a, 0), false, false);
}

static juce::var upToLastOccurrenceOf(const Args& a)
{
    return thisText(a).upToLastOccurrenceOf(textArgument(a, 0), false, false);
}

//==============================================================================
static juce::BlowFish makeCipher(const juce::String& key)
{
    const int numKeyBytes = static_cast<int>(key.getNumBytesAsUTF8());

    // An empty key acts as one zero byte.
    if (numKeyBytes == 0)
    {
        static const char zero = 0;
        return juce::BlowFish(&zero, 1);
    }

    return juce::BlowFish(key.toRawUTF8(), juce::jmin(numKeyBytes, maximumKeyBytes));
}

/** Reads the memory-block base-64 form ("size.characters"); a size that the
    characters cannot fill is refused before anything is allocated. */
static bool readBase64(const juce::String& text, juce::MemoryBlock& block)
{
    const int dot = text.indexOfChar('.');

    if (dot < 0)
        return false;

    const auto numBytes = VarKind::leadingInt64(text.substring(0, dot));
    const auto numCharacters = static_cast<juce::int64>(text.length() - dot - 1);

    if (numBytes < 0 || numBytes > (numCharacters * 6 + 7) / 8)
        return false;

    // the toolkit's block goes on without memory when refused
    if (!MemoryGuard::canReserve(static_cast<std::uint64_t>(numBytes)))
        throw juce::String(MemoryGuard::errorMessage);

    return block.fromBase64Encoding(text);
}
} // namespace string_class_helpers

//==============================================================================
RootObject::StringClass::StringClass()
{
    namespace helpers = string_class_helpers;

    setMethod("substring", helpers::substring);
    setMethod("indexOf", helpers::indexOf);
    setMethod("charAt", helpers::charAt);
    setMethod("charCodeAt", helpers::charCodeAt);
    setMethod("fromCharCode", helpers::fromCharCode);
    setMethod("replace", helpers::replace);
    setMethod("split", helpers::split);
    setMethod("splitCamelCase", helpers::splitCamelCase);
    setMethod("lastIndexOf", helpers::lastIndexOf);
    setMethod("toLowerCase", helpers::toLowerCase);
    setMethod("toUpperCase", helpers::toUpperCase);
    setMethod("capitalize", helpers::capitalize);
    setMethod("parseAsJSON", helpers::parseAsJSON);
    setMethod("trim", helpers::trim);
    setMethod("concat", helpers::concat);
    setMethod("encrypt", helpers::encrypt);
    setMethod("decrypt", helpers::decrypt);
    setMethod("contains", helpers::contains);
    setMethod("getTrailingIntValue", helpers::getTrailingIntValue);
    setMethod("getIntValue", helpers::getIntValue);
    setMethod("hash", helpers::hash);
    setMethod("fromFirstOccurrenceOf", helpers::fromFirstOccurrenceOf);
    setMethod("fromLastOccurrenceOf", helpers::fromLastOccurrenceOf);
    setMethod("upToFirstOccurrenceOf", helpers::upToFirstOccurrenceOf);
    setMethod("upToLastOccurrenceOf", helpers::upToLastOccurrenceOf);
}

RootObject::StringClass::~StringClass() = default;

juce::String RootObject::StringClass::encrypt(const juce::String& text, const juce::String& key)
{
    const auto cipher = string_class_helpers::makeCipher(key);

    // The text's bytes and a closing zero byte, with room for the padding;
    // the base-64 text has four characters for every three bytes.
    const auto size = text.getNumBytesAsUTF8() + 1;
    string_class_helpers::checkTextSize((static_cast<std::uint64_t>(size) + 8) / 3 * 4 + 24);

    // the toolkit's block goes on without memory when refused
    if (!MemoryGuard::canReserve(size + 8))
        throw juce::String(MemoryGuard::errorMessage);

    juce::MemoryBlock data(text.toRawUTF8(), size);
    data.setSize(size + 8 - size % 8, false);

    [[maybe_unused]] const int encryptedSize = cipher.encrypt(data.getData(), size, data.getSize());
    jassert(encryptedSize == static_cast<int>(data.getSize()));

    return data.toBase64Encoding();
}

juce::String RootObject::StringClass::decrypt(const juce::String& encrypted, const juce::String& key)
{
    juce::MemoryBlock data;

    if (!string_class_helpers::readBase64(encrypted, data))
        return {};

    // Whole blocks are decrypted; the padding goes when its count is valid.
    const int decryptedSize = string_class_helpers::makeCipher(key).decrypt(data.getData(), data.getSize());

    if (decryptedSize >= 0)
        data.setSize(static_cast<size_t>(decryptedSize));

    if (data.isEmpty())
        return {};

    const auto* bytes = static_cast<const char*>(data.getData());
    const auto* zero = static_cast<const char*>(std::memchr(bytes, 0, data.getSize()));
    const auto* end = zero != nullptr ? zero : bytes + data.getSize();

    // A wrong key gives arbitrary bytes: they are read as a valid text.
    return Tokenizer::withValidUTF8(string_class_helpers::fromBytes(bytes, end));
}

} // namespace runa
