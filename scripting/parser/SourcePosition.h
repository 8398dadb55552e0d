#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** A place in a script text: the whole program, the file it came from and a
    pointer to one token (or node) inside it.

    Every node of the tree and every script error carries one. The character
    offset of a position is its distance in bytes from the start of the
    program's UTF-8 text.
*/
struct RunaJavascriptEngine::RootObject::SourcePosition
{
    SourcePosition() = default;

    /** A position at the start of the program. */
    SourcePosition(const juce::String& programText, const juce::String& externalFileText);

    /** Line and column of the position, both counted from 1: every code point
        before the position adds a column, a newline starts the next line. */
    void getLineAndColumn(int& line, int& column) const;

    /** The callback a position belongs to: the name after "function " when the
        program is a callback's own text, "onInit" for the processor's script,
        and for an external file its name (when asked for) or an empty text. */
    juce::String getCallbackName(bool returnFileName) const;

    /** Byte offset of the position from the start of the program. */
    int getCharIndex() const;

    /** Raises a script error at this position. */
    [[noreturn]] void throwError(const juce::String& message) const;

    juce::String program;
    juce::String externalFile;
    juce::String::CharPointerType position{nullptr};
};

} // namespace runa
