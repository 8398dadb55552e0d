#include "core/util/XmlNestingCheck.h"

#include "core/util/Utf8.h"

#include <cstring>

namespace runa
{

namespace xml_nesting_check_cpp
{
/** True when the reference at p ('&') is one the toolkit's parser reads
    within the text: one of the five named entities, or the number of a
    Unicode character ended by ';'. It resolves any other name to the name
    itself, and a name starting with '<' is parsed again as a document of its
    own, past whose end a broken reference makes it read. */
bool isKnownReference(juce::CharPointer_UTF8 p)
{
    ++p;

    for (auto name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        if (p.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(name), static_cast<int>(std::strlen(name))) == 0)
            return true;

    if (*p != '#')
        return false;

    ++p;
    const bool hex = *p == 'x' || *p == 'X';

    if (hex)
        ++p;

    std::uint32_t code = 0;
    int numDigits = 0;

    for (; *p != ';'; ++p)
    {
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue(*p)
                               : (*p >= '0' && *p <= '9' ? static_cast<int>(*p - '0') : -1);

        if (digit < 0 || ++numDigits > 7)
            return false;

        code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
    }

    return numDigits > 0 && code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}
} // namespace xml_nesting_check_cpp

bool XmlNestingCheck::isUnsafeToParse(const juce::String& text, int maxDepth)
{
    using xml_nesting_check_cpp::isKnownReference;

    // the toolkit's parser steps over the end of broken multi-byte characters
    if (!Utf8::isWellFormed(text))
        return true;

    auto p = text.getCharPointer();
    int depth = 0;
    bool insideRoot = false;

    auto skipPast = [&p](int markerLength, const char* end)
    {
        p += markerLength;
        const auto index = p.indexOf(juce::CharPointer_ASCII(end));

        if (index < 0)
            p = p.findTerminatingNull();
        else
            p += index + static_cast<int>(std::strlen(end));
    };

    while (!p.isEmpty())
    {
        if (*p == '&' && !isKnownReference(p))
            return true;

        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p[1] == '!')
        {
            if (p.compareUpTo(juce::CharPointer_ASCII("<!--"), 4) == 0)
                skipPast(4, "-->");
            else if (p.compareUpTo(juce::CharPointer_ASCII("<![CDATA["), 9) == 0)
                skipPast(9, "]]>");
            else
                return true; // a document type
        }
        else if (p[1] == '?')
        {
            skipPast(2, "?>");
        }
        else if (p[1] == '/')
        {
            // closings beyond the root never lower the count below zero
            depth = juce::jmax(0, depth - 1);
            skipPast(2, ">");
        }
        else
        {
            // The toolkit's parser never ends on a processing instruction
            // between elements. Its reading of broken tags differs from this
            // scan's, so any "<?" after the root's start counts, wherever it
            // stands (no document of ours has one there).
            if (!insideRoot && p.indexOf(juce::CharPointer_ASCII("<?")) >= 0)
                return true;

            insideRoot = true;

            // an opening tag: its end lies outside quoted values
            ++p;
            juce::juce_wchar quote = 0;
            juce::juce_wchar previous = 0;

            while (!p.isEmpty())
            {
                if (*p == '&' && !isKnownReference(p))
                    return true;

                const auto c = p.getAndAdvance();

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;

                previous = c;
            }

            if (previous != '/' && ++depth > maxDepth)
                return true;
        }
    }

    return false;
}

} // namespace runa
