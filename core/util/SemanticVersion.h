#pragma once

#include "core/util/StoredNumber.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** A "major.minor.patch" version text: every "v" (either case) removed and
    split at "."; exactly three parts make it valid, each read as an integer.
    Any other text is invalid and reads as 0.0.0. */
struct SemanticVersion
{
    static SemanticVersion parse(const juce::String& text)
    {
        const auto parts = juce::StringArray::fromTokens(text.removeCharacters("vV"), ".", "");

        if (parts.size() != 3)
            return {};

        return {true, StoredNumber::toInt(parts[0]), StoredNumber::toInt(parts[1]), StoredNumber::toInt(parts[2])};
    }

    /** Compares major first, then minor, then patch. */
    bool isNewerThan(const SemanticVersion& other) const noexcept
    {
        if (major != other.major)
            return major > other.major;

        if (minor != other.minor)
            return minor > other.minor;

        return patch > other.patch;
    }

    bool valid = false;
    int major = 0;
    int minor = 0;
    int patch = 0;
};

} // namespace runa
