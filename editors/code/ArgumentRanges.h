#pragma once

#include <juce_core/juce_core.h>

namespace mcl
{

/** The character ranges [start, end) of the arguments of a call text such as
    "set(value, time)", in text order. Angle brackets count like
    parentheses; brackets do not nest (an opening one restarts the current
    argument), and one space after a comma is skipped. */
juce::Array<juce::Range<int>> getArgumentRanges(const juce::String& text);

} // namespace mcl
