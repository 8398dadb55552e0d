#include "core/util/XmlNestingCheck.h"

#include "core/util/Utf8.h"

#include <cstring>

namespace runa
{

bool XmlNestingCheck::isUnsafeToParse(const juce::String& text, int maxDepth)
{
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
