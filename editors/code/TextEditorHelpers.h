/*
 * Stateless inline helpers for view scale, blank tests and code points, shared by the text
 * editor's source files.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace mcl
{
/** Small helpers the text editor's source files share. */
namespace text_editor_helpers
{

inline float scaleOf(const juce::AffineTransform& t)
{
    // A uniform zoom of 2 gives determinant 4 and returns 2; abs keeps a mirrored transform's
    // negative determinant out of the root.
    return std::sqrt(std::abs(t.getDeterminant()));
}

inline bool isBlank(juce::juce_wchar c)
{
    return c == ' ' || c == '\t';
}

inline std::vector<juce::juce_wchar> toCodePoints(const juce::String& text)
{
    std::vector<juce::juce_wchar> result;
    result.reserve((size_t)text.length());

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        result.push_back(p.getAndAdvance());

    return result;
}

} // namespace text_editor_helpers
} // namespace mcl
