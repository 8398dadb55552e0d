#pragma once

#include "core/util/Utf8.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstring>

namespace runa
{

/** A tool's command-line arguments as text: they are UTF-8, as the
    program's paths are. */
struct ArgumentText
{
    /** The argument's text; false, after an error on stderr, when its bytes
        are not UTF-8. */
    static bool read(const char* argument, juce::String& text)
    {
        const auto size = std::strlen(argument);

        if (Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(argument), size))
        {
            text = juce::String::fromUTF8(argument, static_cast<int>(size));
            return true;
        }

        std::fprintf(stderr, "error: the argument \"%s\" is not UTF-8 text\n", argument);
        return false;
    }

    ArgumentText() = delete;
};

} // namespace runa
