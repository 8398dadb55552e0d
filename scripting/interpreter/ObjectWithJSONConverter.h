#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** An object that writes a JSON form of its own in place of its properties.
    The toolkit of this build has no such base; the interpreter's JSON writer
    (VarGraph::toJSON) asks it of every object that is not a plain one, and a
    juce::DynamicObject that derives from it forwards the toolkit's
    writeAsJSON to it. */
class ObjectWithJSONConverter
{
public:
    virtual ~ObjectWithJSONConverter();

    /** Writes the form; lines after the first start at the indent level. */
    virtual void writeJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine) const = 0;

    /** The object of the value as a converter, or null. */
    static const ObjectWithJSONConverter* fromVar(const juce::var& value) noexcept;
};

} // namespace runa
