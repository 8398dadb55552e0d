#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class ThreadPool;
}

namespace runa
{

/** The 25 ways a source channel S is mixed with a destination channel D,
    in the order of their names. */
enum class BlendMode : int
{
    Normal = 0,
    Lighten,
    Darken,
    Multiply,
    Average,
    Add,
    Subtract,
    Difference,
    Negation,
    Screen,
    Exclusion,
    Overlay,
    SoftLight,
    HardLight,
    ColorDodge,
    ColorBurn,
    LinearDodge,
    LinearBurn,
    LinearLight,
    VividLight,
    PinLight,
    HardMix,
    Reflect,
    Glow,
    Phoenix,
    numBlendModes
};

/** "Normal" .. "Phoenix" in index order. */
const juce::StringArray& getBlendModeNames();

/** Blends source, its top-left pixel placed at offset, onto destination in
    place with the mode and an opacity (limited to 0..1). Pixel bytes are
    used as stored; the destination's alpha byte is never written. A source
    of another format is converted to the destination's first. ARGB and RGB
    destinations only; other formats, a mode out of range or an empty overlap
    change nothing. With a pool, rows are spread over it when the overlap is
    at least 256 pixels wide or high. */
void blendImage(juce::Image& destination, const juce::Image& source, BlendMode mode, float alpha,
                juce::Point<int> offset, juce::ThreadPool* pool = nullptr);

/** Blends one colour onto every pixel of the destination, its alpha as coverage. */
void blendColour(juce::Image& destination, BlendMode mode, juce::Colour colour, juce::ThreadPool* pool = nullptr);

} // namespace runa
