/*
 * Files property ids into one list per editor type and finds the type again by searching the
 * lists. Registering an id under a second type leaves the first entry in place, so the search
 * order decides.
 */
#include "scripting/components/ScriptComponentPropertyTypes.h"

namespace runa
{

ScriptComponentPropertyTypes::EditorType ScriptComponentPropertyTypes::getTypeFor(const juce::Identifier& id) const
{
    // An id in both the Colour and the Slider list yields Slider, although Colour has the lower
    // enum value.
    static const EditorType searchOrder[] = {Toggle, Slider, Colour, Choice, File, Code, Multiline};

    for (auto t : searchOrder)
        if (lists[t].contains(id))
            return t;

    return Text;
}

void ScriptComponentPropertyTypes::registerType(int type, const juce::Identifier& id, SliderRange range)
{
    // The raw int becomes an array index below, so values such as -1 or 8, the value of
    // numEditorTypes, are dropped here.
    if (!juce::isPositiveAndBelow(type, static_cast<int>(numEditorTypes)) || type == Text)
        return;

    lists[type].addIfNotAlreadyThere(id);

    if (type == Slider)
        sliderRanges[id.toString()] = range;
}

ScriptComponentPropertyTypes::SliderRange ScriptComponentPropertyTypes::getSliderRange(const juce::Identifier& id) const
{
    const auto it = sliderRanges.find(id.toString());
    return it != sliderRanges.end() ? it->second : SliderRange();
}

} // namespace runa
