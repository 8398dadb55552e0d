#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Readable texts from camel-case identifiers. */
struct CamelCase
{
    /** Puts a blank before every upper-case letter that follows a character
        that is not upper case: EmbedAudioFiles gives Embed Audio Files,
        UseIPP gives Use IPP. */
    static juce::String spaceOutWords(const juce::String& name)
    {
        juce::String result;
        juce::juce_wchar previous = 0;

        for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (previous != 0 && juce::CharacterFunctions::isUpperCase(c) &&
                !juce::CharacterFunctions::isUpperCase(previous))
                result << ' ';

            result << juce::String::charToString(c);
            previous = c;
        }

        return result;
    }
};

} // namespace runa
