#pragma once

#include <juce_core/juce_core.h>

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

        return s.replace(".md", "").replaceCharacter(' ', '-').toLowerCase();
    }

    UrlId() = delete;
};

} // namespace runa
