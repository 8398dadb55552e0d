#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace runa
{

/** The URL form of a title or icon name, so that differently written names
    of one thing meet: without ( ) : , ; ?, a trailing "/" cut, every ".md"
    removed, blanks as "-", lower case. */
struct UrlId
{
    static juce::String makeUrlId(const juce::String& text)
    {
        auto s = text.removeCharacters("():,;?");

        if (s.endsWithChar('/'))
            s = s.upToLastOccurrenceOf("/", false, false);

        return withoutMdParts(s).replaceCharacter(' ', '-').toLowerCase();
    }

    /** The text without each ".md" found from left to right, in one pass:
        the toolkit's replace copies the whole text at each one. */
    static juce::String withoutMdParts(const juce::String& text)
    {
        const auto* bytes = text.toRawUTF8();
        const auto numBytes = text.getNumBytesAsUTF8();
        std::string out;
        out.reserve(numBytes);

        for (size_t i = 0; i < numBytes; ++i)
        {
            if (bytes[i] == '.' && i + 2 < numBytes && bytes[i + 1] == 'm' && bytes[i + 2] == 'd')
                i += 2;
            else
                out += bytes[i];
        }

        return juce::String(juce::CharPointer_UTF8(out.data()), juce::CharPointer_UTF8(out.data() + out.size()));
    }

    UrlId() = delete;
};

} // namespace runa
