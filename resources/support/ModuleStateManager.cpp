/*
 * Takes chosen properties out of a module's state tree and puts them back, or strips them, by
 * colon-joined path. Both methods recurse through the tree; a ValueTree passed by value still
 * refers to the same node, so the caller's tree changes.
 */
#include "resources/support/ModuleStateManager.h"

namespace runa
{

void ModuleStateManager::StoredModuleData::collectRemovedProperty(juce::String path, juce::ValueTree v,
                                                                  const juce::Identifier& property)
{
    if (path.isNotEmpty())
        path << ":";

    // path is this call's own copy, so siblings do not see each other's types.
    path << v.getType().toString();

    if (v.hasProperty(property))
    {
        removedProperties.set(juce::Identifier(path + ":" + property.toString()), v.getProperty(property));
        v.removeProperty(property, nullptr);
    }

    for (auto child : v)
        collectRemovedProperty(path, child, property);
}

void ModuleStateManager::StoredModuleData::applyPropertyPath(juce::ValueTree v, juce::StringArray parts,
                                                             const juce::var& value, bool restore)
{
    // Fewer than two parts name no property anywhere below.
    if (parts.size() < 2 || !v.isValid())
        return;

    if (parts.size() == 2)
    {
        // An empty name is turned away here because a juce::Identifier must not be empty.
        if (v.getType().toString() == parts[0] && parts[1].isNotEmpty())
        {
            const juce::Identifier property(parts[1]);

            if (restore)
                v.setProperty(property, value, nullptr);
            else
                v.removeProperty(property, nullptr);
        }

        return;
    }

    // For "A:B:P" the root drops "A", then each child of type B has P set or removed.
    parts.remove(0);

    for (auto child : v)
        applyPropertyPath(child, parts, value, restore);
}

} // namespace runa
