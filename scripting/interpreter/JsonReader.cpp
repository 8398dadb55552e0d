#include "scripting/interpreter/JsonReader.h"

#include "core/util/NamePool.h"
#include "core/util/Utf8.h"
#include "scripting/interpreter/IndexedObject.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/StackGuard.h"
#include "scripting/interpreter/VarGraph.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace runa
{

namespace json_reader_helpers
{
struct ReadError
{
    const char* message;
    const char* location;
};

/** Bytes that end the quick scan of a text: quotes, the backslash, the end
    and the lead bytes of longer characters. */
struct ByteClasses
{
    bool endsPlainRun[256] = {};
    bool mayBeSpace[256] = {};

    ByteClasses()
    {
        for (int c = 0; c < 256; ++c)
        {
            endsPlainRun[c] = c == 0 || c == '"' || c == '\'' || c == '\\' || c >= 0x80;
            mayBeSpace[c] = c != 0 && !(c >= 0x21 && c <= 0x7e);
        }
    }
};

static const ByteClasses& byteClasses()
{
    static const ByteClasses classes;
    return classes;
}

/** Names met before in this text, by their bytes, and how many distinct
    names the text has given where they are bounded. */
class NameCache
{
public:
    explicit NameCache(bool bounded) : isBounded(bounded) {}

    /** The identifier of the name's bytes; fails at the name when it is
        one more than a text may hold. */
    juce::Identifier get(const char* start, const char* end)
    {
        const auto length = static_cast<size_t>(end - start);
        std::uint32_t hash = 2166136261u;

        for (auto* p = start; p != end; ++p)
            hash = (hash ^ static_cast<std::uint8_t>(*p)) * 16777619u;

        auto& e = entries[hash % NumEntries];

        if (e.length != length || e.start == nullptr || std::memcmp(e.start, start, length) != 0)
        {
            e.start = start;
            e.length = length;
            e.id = NamePool::get(juce::String(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(end)));
            count(e.id, start);
        }

        return e.id;
    }

    /** Counts a name made apart from the cache. */
    void count(const juce::Identifier& id, const char* location)
    {
        if (!isBounded)
            return;

        // identifiers of one text share the pooled text
        distinct.insert(id.getCharPointer().getAddress());

        if (distinct.size() > static_cast<size_t>(JsonReader::maximumDistinctNames))
            throw ReadError{tooManyNames, location};
    }

    static constexpr const char* tooManyNames = "More than 65536 distinct property names";
    static_assert(JsonReader::maximumDistinctNames == 65536, "the message gives the bound");

private:
    struct Entry
    {
        const char* start = nullptr;
        size_t length = 0;
        juce::Identifier id;
    };

    static constexpr std::uint32_t NumEntries = 64;
    Entry entries[NumEntries];
    const bool isBounded;
    std::unordered_set<const void*> distinct;
};

class Reader
{
public:
    /** A reader that lets containers nest at most maximumDepth deep. */
    Reader(const char* text, size_t size, size_t maximumDepth, bool namesBounded)
        : start(text), end(text + size), p(text), names(namesBounded), depthLimit(maximumDepth)
    {
    }

    juce::var parseObjectOrArray()
    {
        skipWhitespace();

        if (*p == '{' || *p == '[')
        {
            juce::var root;
            const bool isObject = *p++ == '{';
            openContainer(isObject, [&root](const juce::var& v) { root = v; });
            readContainers(root);
            return root;
        }

        if (*p != 0)
            fail("Expected '{' or '['", p);

        return {};
    }

    /** Where the reading is. */
    const char* position() const noexcept { return p; }

private:
    [[noreturn]] static void fail(const char* message, const char* location) { throw ReadError{message, location}; }

    void skipWhitespace()
    {
        const auto& classes = byteClasses();

        for (;;)
        {
            const auto c = static_cast<std::uint8_t>(*p);

            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            {
                ++p;
                continue;
            }

            // Other control bytes and longer characters go by the toolkit's
            // own test.
            if (classes.mayBeSpace[c])
            {
                juce::CharPointer_UTF8 cp(p);

                if (juce::CharacterFunctions::isWhitespace(*cp))
                {
                    ++cp;
                    p = cp.getAddress();
                    continue;
                }
            }

            return;
        }
    }

    bool matchIf(char c)
    {
        if (*p != c)
            return false;

        ++p;
        return true;
    }

    bool matchString(const char* t)
    {
        while (*t != 0)
            if (!matchIf(*t++))
                return false;

        return true;
    }

    static int hexValue(char c) noexcept
    {
        return juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(static_cast<std::uint8_t>(c)));
    }

    /** Four hex digits after "\u"; the error points at the 'u'. */
    juce::juce_wchar readHexEscape(const char* errorLocation)
    {
        juce::juce_wchar c = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit = hexValue(*p);

            if (digit < 0)
                fail("Syntax error in unicode escape sequence", errorLocation);

            ++p;
            c = (c << 4) + static_cast<juce::juce_wchar>(digit);
        }

        return c;
    }

    /** Steps over one well-formed character of a text. */
    void skipCharacter()
    {
        const auto length =
            Utf8::getValidSequenceLength(reinterpret_cast<const std::uint8_t*>(p), static_cast<size_t>(end - p));

        if (length == 0)
            fail("Invalid UTF-8 in string constant", p);

        p += length;
    }

    /** Scans a text from p on: true with p on the closing quote when the text
        holds no escape, false with p on its first backslash. */
    bool scanPlain(char quote)
    {
        const auto& classes = byteClasses();

        for (;;)
        {
            while (!classes.endsPlainRun[static_cast<std::uint8_t>(*p)])
                ++p;

            const auto c = *p;

            if (c == quote)
                return true;

            if (c == 0)
                fail("Unexpected EOF in string constant", p);

            if (c == '\\')
                return false;

            skipCharacter(); // the other quote or a longer character
        }
    }

    /** A "\u" escape after its 'u', with the low half of a surrogate pair;
        errors point at the 'u'. */
    juce::juce_wchar readUnicodeEscape(const char* errorLocation)
    {
        auto code = readHexEscape(errorLocation);

        if (code >= 0xDC00 && code <= 0xDFFF)
            fail("Syntax error in unicode escape sequence", errorLocation);

        if (code >= 0xD800 && code <= 0xDBFF)
        {
            if (p[0] != '\\' || p[1] != 'u')
                fail("Syntax error in unicode escape sequence", errorLocation);

            p += 2;
            const auto low = readHexEscape(errorLocation);

            if (low < 0xDC00 || low > 0xDFFF)
                fail("Syntax error in unicode escape sequence", errorLocation);

            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }

        return code;
    }

    /** The rest of a text from its first backslash on, into the buffer; p
        ends after the closing quote. */
    void readEscapedRest(char quote, std::string& buffer)
    {
        for (;;)
        {
            const auto* runStart = p;
            const bool closed = scanPlain(quote);
            buffer.append(runStart, static_cast<size_t>(p - runStart));

            if (closed)
            {
                ++p;
                return;
            }

            const auto* errorLocation = ++p;
            juce::juce_wchar code = 0;

            switch (*p)
            {
            case 'a':
                code = '\a';
                break;
            case 'b':
                code = '\b';
                break;
            case 'f':
                code = '\f';
                break;
            case 'n':
                code = '\n';
                break;
            case 'r':
                code = '\r';
                break;
            case 't':
                code = '\t';
                break;
            case 'u':
                break;
            case 0:
                fail("Unexpected EOF in string constant", p);
            default:
            {
                // Any other character stands for itself.
                const auto* s = p;
                skipCharacter();
                buffer.append(s, static_cast<size_t>(p - s));
                continue;
            }
            }

            if (*p++ == 'u')
                code = readUnicodeEscape(errorLocation);

            if (code == 0)
                fail("Unexpected EOF in string constant", p);

            char encoded[4];
            juce::CharPointer_UTF8 w(encoded);
            w.write(code);
            buffer.append(encoded, static_cast<size_t>(w.getAddress() - encoded));
        }
    }

    /** A text after its opening quote, up to and over the closing one. */
    juce::String parseString(char quote)
    {
        const auto* textStart = p;

        if (scanPlain(quote))
        {
            const auto* textEnd = p++;
            return textStart == textEnd
                       ? juce::String()
                       : juce::String(juce::CharPointer_UTF8(textStart), juce::CharPointer_UTF8(textEnd));
        }

        std::string buffer(textStart, static_cast<size_t>(p - textStart));
        readEscapedRest(quote, buffer);
        return juce::String::fromUTF8(buffer.data(), static_cast<int>(buffer.size()));
    }

    juce::Identifier parseName()
    {
        const auto* nameStart = p;

        if (scanPlain('"'))
        {
            const auto* nameEnd = p++;

            if (nameStart == nameEnd)
                fail("Invalid property name", nameStart);

            return names.get(nameStart, nameEnd);
        }

        std::string buffer(nameStart, static_cast<size_t>(p - nameStart));
        readEscapedRest('"', buffer);
        const auto id = NamePool::get(juce::String::fromUTF8(buffer.data(), static_cast<int>(buffer.size())));
        names.count(id, nameStart);
        return id;
    }

    /** A value other than a container; p is past its first byte c, which
        lies at originalLocation. */
    juce::var parseScalar(char c, const char* originalLocation)
    {
        switch (c)
        {
        case '"':
            return parseString('"');
        case '\'':
            return parseString('\'');
        case '-':
            skipWhitespace();
            return parseNumber(true);
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            p = originalLocation;
            return parseNumber(false);
        case 't':
            if (matchString("rue"))
                return true;
            break;
        case 'f':
            if (matchString("alse"))
                return false;
            break;
        case 'n':
            if (matchString("ull"))
                return {};
            break;
        default:
            break;
        }

        fail("Syntax error", originalLocation);
    }

    juce::var parseNumber(bool isNegative)
    {
        const auto* originalPosition = p;

        if (*p < '0' || *p > '9')
            fail("Syntax error in number", p);

        // Wraps as the toolkit's signed sum does.
        std::uint64_t value = static_cast<std::uint64_t>(*p++ - '0');

        for (;;)
        {
            const auto* lastPosition = p;
            const auto c = *p;

            if (c >= '0' && c <= '9')
            {
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
                ++p;
                continue;
            }

            if (c == 'e' || c == 'E' || c == '.')
            {
                juce::CharPointer_UTF8 cp(originalPosition);
                const auto asDouble = juce::CharacterFunctions::readDoubleValue(cp);
                p = cp.getAddress();
                return isNegative ? -asDouble : asDouble;
            }

            if (c == ',' || c == '}' || c == ']' || c == 0 ||
                juce::CharacterFunctions::isWhitespace(*juce::CharPointer_UTF8(p)))
            {
                p = lastPosition;
                break;
            }

            fail("Syntax error in number", lastPosition);
        }

        const auto magnitude = static_cast<juce::int64>(value);
        const auto corrected = isNegative ? static_cast<juce::int64>(0 - value) : magnitude;
        return (magnitude >> 31) != 0 ? juce::var(corrected) : juce::var(static_cast<int>(corrected));
    }

    /** One container being read: its elements or properties, and where its
        text starts (after the bracket), where an end of text inside it is
        reported. */
    struct OpenContainer
    {
        juce::Array<juce::var>* items = nullptr;
        IndexedObject* object = nullptr;
        const char* contentStart = nullptr;
        bool afterValue = false; ///< a value was read: a comma or the close comes next
    };

    /** Makes a container after its opening bracket, hands it to whoever holds
        it (before it is filled, so that everything read hangs from the root)
        and opens it. */
    template <typename AttachFunction>
    void openContainer(bool isObject, AttachFunction&& attach)
    {
        if (open.size() >= depthLimit)
            fail(StackGuard::errorMessage, p);

        OpenContainer c;
        c.contentStart = p;

        if (isObject)
        {
            auto* o = new IndexedObject();
            attach(juce::var(o));
            c.object = o;
        }
        else
        {
            juce::var array(juce::Array<juce::var>{});
            attach(array);
            c.items = array.getArray();
        }

        open.push_back(c);
    }

    /** A value of an open container: a scalar is handed over at once, a
        container is opened. */
    template <typename AttachFunction>
    void readValue(AttachFunction&& attach)
    {
        skipWhitespace();
        const auto* originalLocation = p;
        const auto c = *p++;

        if (c == '{' || c == '[')
            openContainer(c == '{', attach);
        else
            attach(parseScalar(c, originalLocation));
    }

    /** Reads the open containers to the end of the outermost, with a list
        of them instead of recursion: nesting is bounded by the limit alone.
        What a failed read leaves behind is let go of without recursion. */
    void readContainers(juce::var& root)
    {
        try
        {
            while (!open.empty())
            {
                if (open.back().object != nullptr)
                    readObjectStep();
                else
                    readArrayStep();
            }
        }
        catch (...)
        {
            open.clear();
            VarGraph::release(root);
            throw;
        }
    }

    /** After a value of the innermost container: a comma goes on to the
        next one, the closing bracket closes the container. */
    void readAfterValue(char closingBracket, const char* expected)
    {
        skipWhitespace();
        open.back().afterValue = false;

        if (matchIf(','))
            return;

        if (matchIf(closingBracket))
            return open.pop_back();

        fail(expected, p);
    }

    void readObjectStep()
    {
        auto& o = open.back();

        if (o.afterValue)
            return readAfterValue('}', "Expected ',' or '}'");

        skipWhitespace();
        const auto* errorLocation = p;
        const auto c = *p;

        if (c == 0)
            fail("Unexpected EOF in object declaration", o.contentStart);

        ++p;

        if (c == '}')
            return open.pop_back();

        if (c != '"')
            fail("Expected a property name in double-quotes", errorLocation);

        const auto name = parseName();
        skipWhitespace();

        if (*p != ':')
            fail("Expected ':'", p);

        ++p;
        o.afterValue = true;

        // no comparison with a value of the same name before: that recurses
        auto* object = o.object;
        readValue([object, &name](const juce::var& v) { object->assign(name, v); });
    }

    void readArrayStep()
    {
        auto& a = open.back();

        if (a.afterValue)
            return readAfterValue(']', "Expected ',' or ']'");

        skipWhitespace();

        if (matchIf(']'))
            return open.pop_back();

        if (*p == 0)
            fail("Unexpected EOF in array declaration", a.contentStart);

        a.afterValue = true;
        auto* items = a.items;
        readValue(
            [items](const juce::var& v)
            {
                MemoryGuard::makeRoomIn(*items);
                items->add(v);
            });
    }

    const char* start;
    const char* end;
    const char* p;
    NameCache names;

    const size_t depthLimit;
    std::vector<OpenContainer> open;
};

/** "line:column: error: message", counted in characters as the toolkit does. */
static juce::String describe(const char* text, const ReadError& e)
{
    int line = 1, column = 1;

    for (juce::CharPointer_UTF8 i(text); i.getAddress() < e.location && !i.isEmpty(); ++i)
    {
        ++column;

        if (*i == '\n')
        {
            column = 1;
            ++line;
        }
    }

    return juce::String(line) + ":" + juce::String(column) + ": error: " + e.message;
}
} // namespace json_reader_helpers

juce::Result JsonReader::parse(const juce::String& text, juce::var& result, Nesting nesting, Names names)
{
    using namespace json_reader_helpers;

    const auto* bytes = text.toRawUTF8();

    // what the rest of the stack holds, beyond the guard's margin
    auto maximumDepth = std::numeric_limits<size_t>::max();

    if (nesting == Nesting::boundedByStack)
    {
        const auto remaining = StackGuard::getRemainingBytes();
        maximumDepth =
            remaining > StackGuard::safetyMargin ? (remaining - StackGuard::safetyMargin) / stackBytesPerLevel : 0;
    }

    Reader reader(bytes, std::strlen(bytes), maximumDepth, names == Names::bounded);

    try
    {
        result = reader.parseObjectOrArray();
    }
    catch (const ReadError& e)
    {
        return juce::Result::fail(describe(bytes, e));
    }
    catch (const std::bad_alloc&)
    {
        // what was read is let go of already
        return juce::Result::fail(describe(bytes, {MemoryGuard::errorMessage, reader.position()}));
    }

    return juce::Result::ok();
}

bool JsonReader::nestsDeeperThan(const juce::String& text, int limit)
{
    // Quotes, brackets and the backslash are single bytes in UTF-8, and the
    // bytes of longer characters are never one of them.
    struct Marks
    {
        bool isMark[256] = {};

        Marks()
        {
            for (auto c : {'\0', '"', '\'', '\\', '[', ']', '{', '}'})
                isMark[static_cast<unsigned char>(c)] = true;
        }
    };

    static const Marks marks;
    int depth = 0;
    char quote = 0;

    for (auto* p = text.toRawUTF8();;)
    {
        // Most bytes are none of these: skip them with one table look-up each.
        while (!marks.isMark[static_cast<unsigned char>(*p)])
            ++p;

        const auto c = *p++;

        if (c == 0)
            break;

        if (quote != 0)
        {
            if (c == '\\' && *p != 0)
                ++p;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return false;
}

} // namespace runa
