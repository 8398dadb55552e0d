/*
 * Moves one manager's state into and out of a preset root, as the child whose type is its id. An
 * invalid export adds no child, so restoring that preset later resets the manager.
 */
#include "frontend/UserPresetStateManager.h"

namespace runa
{

UserPresetStateManager::~UserPresetStateManager()
{
    masterReference.clear();
}

bool UserPresetStateManager::restoreUserPresetState(const juce::ValueTree& presetRoot)
{
    const auto child = presetRoot.getChildWithName(getUserPresetStateId());

    if (child.isValid())
        restoreFromValueTree(child);
    else
        resetUserPresetState();

    return true;
}

void UserPresetStateManager::saveUserPresetState(juce::ValueTree& presetRoot) const
{
    const auto v = exportAsValueTree();

    if (v.isValid())
        presetRoot.appendChild(v, nullptr);
}

} // namespace runa
