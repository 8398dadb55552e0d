#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Reads JSON text into values the way juce::JSON::parse does: the same
    values, error texts and positions, and the same leniencies (single-quoted
    texts, trailing commas, text after the value ignored). It copies less:
    texts without escapes and property names are taken from the bytes at
    once.

    Where the toolkit's reader would make broken text it refuses instead:
    a text holding a broken UTF-8 sequence or a lone surrogate escape, and a
    minus sign without a digit after it, are errors; an escaped surrogate
    pair gives its one character. Nesting is bounded only by the calling
    thread's stack: a text nested deeper than it holds fails with "Stack
    overflow". Callers that keep what they read in structures that recurse
    (value trees, the toolkit's var operations) bound it before they read. */
struct JsonReader
{
    /** Reads the object or array the text starts with into result (void for
        a text of white space only). */
    static juce::Result parse(const juce::String& text, juce::var& result);

    /** True when brackets and braces outside quoted texts nest deeper than
        the limit: the bound callers check before they read. */
    static bool nestsDeeperThan(const juce::String& text, int limit);
};

} // namespace runa
