#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** The stored text of a complex component value, by the component tree's
    "type": table points ("ScriptTable"), slider values as 32-bit floats
    ("ScriptSliderPack"), the text itself ("ScriptAudioWaveform"). An empty
    text or another type gives a void value. */
juce::var componentValueFromText(const juce::String& text, const juce::ValueTree& componentTree);

/** The counterpart: the empty text for a value that is no array or a type
    without a stored text. */
juce::String componentValueToText(const juce::var& value, const juce::ValueTree& componentTree);

} // namespace runa
