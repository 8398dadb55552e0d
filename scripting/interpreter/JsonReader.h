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
    pair gives its one character.

    The reader itself does not recurse. By default a text nests at most as
    deep as the rest of the calling thread's stack would hold for walking the
    value recursively (the toolkit's var operations, a level counted as
    stackBytesPerLevel bytes): a text nested deeper fails with "Stack
    overflow". Callers that keep what they read in structures that recurse
    (value trees) bound it tighter before they read; callers whose values are
    only walked without recursion (the interpreter's) read any depth. */
struct JsonReader
{
    /** How deep parse() lets containers nest. */
    enum class Nesting
    {
        boundedByStack, ///< as deep as the calling thread's stack holds
        unbounded       ///< as deep as the memory holds
    };

    /** How many distinct property names parse() lets a text hold. */
    enum class Names
    {
        bounded,  ///< at most maximumDistinctNames
        unbounded ///< as many as the memory holds
    };

    /** Texts read with Names::bounded of more distinct property names are
        refused ("More than 65536 distinct property names") as soon as they
        name one more: for callers whose values go where a name is looked up
        along a list (the toolkit's value trees and property sets). */
    static constexpr int maximumDistinctNames = 65536;

    /** Stack a level of nesting is counted with for the stack's bound. */
    static constexpr size_t stackBytesPerLevel = 256;

    /** Reads the object or array the text starts with into result (void for
        a text of white space only). Values the memory cannot hold fail with
        "Out of memory" (MemoryGuard::errorMessage). */
    static juce::Result parse(const juce::String& text, juce::var& result, Nesting nesting = Nesting::boundedByStack,
                              Names names = Names::bounded);

    /** True when brackets and braces outside quoted texts nest deeper than
        the limit: the bound callers check before they read. */
    static bool nestsDeeperThan(const juce::String& text, int limit);
};

} // namespace runa
