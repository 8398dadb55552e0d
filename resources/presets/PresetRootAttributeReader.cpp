/*
 * Fetches one attribute of an XML document's root element without parsing anything beyond that
 * start tag. The file variant checks size and content, then passes the text to read(), which moves
 * a cursor over the prolog, the root name and the attributes in order until the wanted one turns
 * up. Its raw text is then decoded and checked as UTF-8. The output value is written only on
 * success, and malformed input met on the way gives false.
 */
#include "resources/presets/PresetRootAttributeReader.h"

#include "core/util/Utf8.h"

#include <cstring>

namespace runa
{
namespace
{

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '=' || c == '/' || c == '>' || c == '<' || c == '"' || c == '\'';
}

// Holds a reference, so the string must outlive the cursor. The position never passes the string's
// size, which compare() in startsWith() relies on, as it throws beyond that.
struct Cursor
{
    const std::string& s;
    size_t pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    bool startsWith(const char* t) const { return s.compare(pos, std::strlen(t), t) == 0; }

    void skipSpace()
    {
        while (!atEnd() && isSpace(s[pos]))
            ++pos;
    }

    /** Moves past the next occurrence of the text; false when there is none. */
    bool skipPast(const char* t)
    {
        // On failure the position stays where it was.
        const auto found = s.find(t, pos);

        if (found == std::string::npos)
            return false;

        pos = found + std::strlen(t);
        return true;
    }
};

// A code point takes at most four bytes in UTF-8, so the buffer has room for the terminator that
// the append relies on. Zero would append nothing, and the caller rules it out.
void appendCodePoint(std::string& out, juce::uint32 c)
{
    char buffer[8] = {};
    juce::CharPointer_UTF8 p(buffer);
    p.write(static_cast<juce::juce_wchar>(c));
    p.writeNull();
    out += buffer;
}

/** Decodes the five named entities and character references; anything else
    stays as written. */
std::string decodeEntities(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());

    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] != '&')
        {
            out += raw[i];
            continue;
        }

        const auto end = raw.find(';', i);

        // The limit stops a lone ampersand from pairing with a distant semicolon. The longest
        // plain reference, "#x10FFFF", puts the semicolon 9 places after the ampersand and fits.
        if (end == std::string::npos || end - i > 12)
        {
            out += raw[i];
            continue;
        }

        const auto name = raw.substr(i + 1, end - i - 1);
        static const struct
        {
            const char* name;
            char c;
        } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};

        bool done = false;

        for (const auto& n : named)
        {
            if (name == n.name)
            {
                out += n.c;
                done = true;
            }
        }

        if (!done && name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            // A bare "#x" leaves no digits and counts as invalid.
            const auto digits = name.substr(hex ? 2 : 1);
            juce::uint32 value = 0;
            bool valid = !digits.empty();

            for (char d : digits)
            {
                int v = -1;

                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;

                // Testing the range before each multiplication keeps the value far below the
                // 32-bit limit, however many digits follow.
                if (v < 0 || value > 0x10FFFF)
                {
                    valid = false;
                    break;
                }

                // Decimal "65" gives 6, then 6 * 10 + 5 = 65, and hex "41" gives 4 * 16 + 1 = 65,
                // both the letter A.
                value = value * (hex ? 16u : 10u) + static_cast<juce::uint32>(v);
            }

            // Zero and the surrogate range are no valid characters, so such references stay as
            // written.
            if (valid && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
            {
                appendCodePoint(out, value);
                done = true;
            }
        }

        // Continuing after the semicolon means decoded output is not decoded again. If nothing
        // matched, only the ampersand is copied and the loop goes on with the next character.
        if (done)
            i = end;
        else
            out += raw[i];
    }

    return out;
}

} // namespace

bool PresetRootAttributeReader::read(const std::string& utf8, const char* attributeName, juce::String& value)
{
    Cursor c{utf8};

    // Skips a UTF-8 byte order mark.
    if (c.startsWith("\xEF\xBB\xBF"))
        c.pos = 3;

    // the prolog
    for (;;)
    {
        c.skipSpace();

        if (c.atEnd() || c.s[c.pos] != '<')
            return false;

        // Comments are tested before other declarations, since a comment may contain a ">" that
        // does not end it.
        if (c.startsWith("<?"))
        {
            if (!c.skipPast("?>"))
                return false;
        }
        else if (c.startsWith("<!--"))
        {
            if (!c.skipPast("-->"))
                return false;
        }
        else if (c.startsWith("<!"))
        {
            if (!c.skipPast(">"))
                return false;
        }
        else
            break;
    }

    ++c.pos;

    const auto nameStart = c.pos;

    while (!c.atEnd() && !isNameEnd(c.s[c.pos]))
        ++c.pos;

    if (c.pos == nameStart)
        return false;

    for (;;)
    {
        c.skipSpace();

        // The start tag ends here, so the root does not have the attribute.
        if (c.atEnd() || c.s[c.pos] == '>' || c.s[c.pos] == '/')
            return false;

        const auto attrStart = c.pos;

        while (!c.atEnd() && !isNameEnd(c.s[c.pos]))
            ++c.pos;

        // Without progress, as on a stray quote, the loop would never end.
        if (c.pos == attrStart)
            return false;

        const auto name = c.s.substr(attrStart, c.pos - attrStart);
        c.skipSpace();

        if (c.atEnd() || c.s[c.pos] != '=')
            return false;

        ++c.pos;
        c.skipSpace();

        if (c.atEnd() || (c.s[c.pos] != '"' && c.s[c.pos] != '\''))
            return false;

        const char quote = c.s[c.pos++];
        // Only the opening kind of quote closes the value, so the other kind may appear inside it.
        const auto end = c.s.find(quote, c.pos);

        if (end == std::string::npos)
            return false;

        const auto raw = c.s.substr(c.pos, end - c.pos);

        if (raw.find('<') != std::string::npos)
            return false;

        c.pos = end + 1;

        if (name == attributeName)
        {
            const auto decoded = decodeEntities(raw);

            // Checked after decoding, and only for the wanted attribute.
            if (!Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(decoded.data()), decoded.size()))
                return false;

            value = juce::String::fromUTF8(decoded.data(), static_cast<int>(decoded.size()));
            return true;
        }

        // Attributes must be separated by white space, so a name directly after a closing quote is
        // refused.
        if (!c.atEnd() && !isSpace(c.s[c.pos]) && c.s[c.pos] != '>' && c.s[c.pos] != '/')
            return false;
    }
}

bool PresetRootAttributeReader::readFile(const juce::File& file, const char* attributeName, juce::String& value)
{
    if (!file.existsAsFile() || file.getSize() > MaxFileSize)
        return false;

    juce::MemoryBlock bytes;

    if (!file.loadFileAsData(bytes))
        return false;

    // The explicit length keeps embedded null bytes in the string, so the test below can refuse
    // them.
    const std::string text(static_cast<const char*>(bytes.getData()), bytes.getSize());

    if (text.find('\0') != std::string::npos)
        return false;

    return read(text, attributeName, value);
}

} // namespace runa
