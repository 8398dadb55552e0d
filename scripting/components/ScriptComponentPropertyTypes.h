#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace runa
{

/** Which editor a component property gets in a property panel. A property
    sits in one list per editor type; one never registered is edited as
    text. Slider properties keep their range. */
class ScriptComponentPropertyTypes
{
public:
    enum EditorType
    {
        Toggle = 0,
        Colour,
        Slider,
        Choice,
        File,
        Text,
        Code,
        Multiline,
        numEditorTypes
    };

    struct SliderRange
    {
        double min = 0.0;
        double max = 1.0;
        double stepSize = 0.01;
    };

    /** The first list holding the property, searched in the order toggle,
        slider, colour, choice, file, code, multiline; Text when none does. */
    EditorType getTypeFor(const juce::Identifier& id) const;

    /** Adds the property to the list of its type; a slider also stores its
        range, replacing an earlier one. Text or an unknown type adds nothing. */
    void registerType(int type, const juce::Identifier& id, SliderRange range);
    void registerType(int type, const juce::Identifier& id) { registerType(type, id, SliderRange()); }

    /** The range a slider property was registered with. */
    SliderRange getSliderRange(const juce::Identifier& id) const;

private:
    juce::Array<juce::Identifier> lists[numEditorTypes];
    std::map<juce::String, SliderRange> sliderRanges;
};

} // namespace runa
