#pragma once

#include <juce_graphics/juce_graphics.h>

namespace runa
{

/** Turns script values into colours, points, rectangles, paths and stroke
    types. Failures give a neutral value and, when a result is passed, its
    error text. */
struct ScriptConversions
{
    /** Integers as they are (low 32 bits), "0x" texts as hexadecimal, other
        texts as decimal numbers; anything else 0. */
    static juce::uint32 colourFromVar(const juce::var& v);

    /** The ARGB value as the signed 32-bit integer scripts see. */
    static juce::var colourToVar(juce::Colour c);

    /** An array of four numbers, each cleaned of NaN, infinity and denormals. */
    static juce::Rectangle<float> rectangleFromVar(const juce::var& v, juce::Result* r = nullptr);

    /** As rectangleFromVar, with integer conversion and no cleaning. */
    static juce::Rectangle<int> intRectangleFromVar(const juce::var& v, juce::Result* r = nullptr);

    /** An array of exactly two numbers, cleaned; (0, 0) otherwise. */
    static juce::Point<float> pointFromVar(const juce::var& v, juce::Result* r = nullptr);

    /** Element index of an array as a float, 0 when the value is no array or
        too short. Never reads past the array. */
    static float elementAsFloat(const juce::var& v, int index);

    /** A case-sensitive alignment name; unknown names give centred. */
    static juce::Justification justificationFromVar(const juce::var& v, juce::Result* r = nullptr);

    /** A number is a plain thickness; an object gives "Thickness",
        "JointStyle" and "EndCapStyle". Unknown style names keep JUCE's
        defaults. */
    static juce::PathStrokeType strokeTypeFromVar(const juce::var& v);

    /** Reads a path from base-64 text, an array of bytes or a script path;
        false and the path unchanged for any other value. */
    static bool pathFromVar(juce::Path& p, const juce::var& v);

    static juce::var rectangleToVar(juce::Rectangle<float> area);

    /** True for SyncNotification; false for AsyncNotification and
        AsyncHiPriorityNotification; any other value as a boolean. */
    static bool isSynchronousNotification(const juce::var& v);

    /** The float with NaN, infinity and denormals replaced by 0. */
    static float cleanFloat(const juce::var& v);
    static float cleanFloat(float v);
};

} // namespace runa
