#pragma once

#include "core/dispatch/DispatchTypes.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

    /** 911 gives sync, 912 async, 913 async high priority; another true
        value sync; a false one no notification when offWhenFalse is set,
        else async. */
    static dispatch::DispatchType notificationTypeFromVar(const juce::var& v, bool offWhenFalse);

    /** The script form: the three constants, true for plain sending, false
        for none. */
    static juce::var notificationTypeToVar(dispatch::DispatchType n);

    /** A key description text or an object with "keyCode", "shift", "cmd" or
        "ctrl", "alt" and "character"; the empty key press for anything else.
        A text without a key or a key code of 0 still gives its key press. */
    static juce::KeyPress keyPressFromVar(const juce::var& v, juce::Result* r = nullptr);

    /** The twenty standard cursor names, indexed by cursor type. */
    static juce::StringArray getCursorNames();

    /** The cursor type of the exact name; NormalCursor (2) when unknown. */
    static int cursorFromVar(const juce::String& name, juce::Result* r = nullptr);

    /** The float with NaN, infinity and denormals replaced by 0. */
    static float cleanFloat(const juce::var& v);
    static float cleanFloat(float v);
};

} // namespace runa
