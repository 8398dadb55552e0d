#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <utility>

namespace runa
{

/** The preset list's entry for one user-preset file: a "PresetFile" tree with
    "FileName" (the name without extension), "isDirectory" false and the
    file's content as its only child. An invalid tree for another extension, a
    name starting with '.', or a file that is not XML. */
juce::ValueTree createPresetFileTree(const juce::File& presetFile);

/** Whether a component's "saveInPreset" and "isPluginParameter" properties
    are both set. */
template <typename ComponentType>
bool isPluginParameterComponent(const ComponentType& component)
{
    static const juce::Identifier saveInPreset("saveInPreset");
    static const juce::Identifier isPluginParameter("isPluginParameter");

    return static_cast<bool>(component.getScriptObjectProperty(saveInPreset)) &&
           static_cast<bool>(component.getScriptObjectProperty(isPluginParameter));
}

/** Calls f(component, object) for every component of the content, in order,
    that is saved in presets and is a plug-in parameter, except
    componentToSkip. Stops and returns false as soon as f does; true otherwise.

    The content answers getNumComponents() and getComponent(index) (a pointer,
    null for a gap); a component answers getScriptObjectProperty(id) with a
    var. */
template <typename ContentType, typename ObjectType, typename Function, typename ComponentType>
bool forEachPluginParameterComponent(ContentType& content, ObjectType&& object, Function&& f,
                                     const ComponentType* componentToSkip)
{
    for (int i = 0; i < content.getNumComponents(); ++i)
    {
        auto* c = content.getComponent(i);

        if (c == nullptr || c == componentToSkip || !isPluginParameterComponent(*c))
            continue;

        if (!f(c, object))
            return false;
    }

    return true;
}

/** "Samples" below the maker's and the product's folder in the programs
    folder; created with its parents when missing. */
juce::File getDefaultSampleFolder();

/** Appends a new tree of the type with the single property "value". */
void addChildWithValue(juce::ValueTree parent, const juce::Identifier& type, const juce::var& value);

} // namespace runa
