#pragma once

#include "modules/core/RestorableObject.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** Everything whose state travels inside a user preset as one child of the
    preset's root, found by the child's type (getUserPresetStateId()).

    Register a manager with the user-preset handler (addStateManager()); the
    handler holds it by weak reference, so a manager that goes without
    unregistering is skipped. By default the preset child is the object's
    own saveToValueTree() / loadFromValueTree() tree.
*/
class UserPresetStateManager : public RestorableObject
{
public:
    ~UserPresetStateManager() override;

    /** The state for a preset, or an invalid tree when there is nothing to
        store. */
    virtual juce::ValueTree exportAsValueTree() const { return saveToValueTree(); }

    /** Restores the state from the preset's child. */
    virtual void restoreFromValueTree(const juce::ValueTree& v) { loadFromValueTree(v); }

    /** The type of the preset child this manager owns. */
    virtual juce::Identifier getUserPresetStateId() const = 0;

    /** Called instead of restoreFromValueTree() when a preset has no child
        of this manager. */
    virtual void resetUserPresetState() = 0;

    /** Restores from the root's child of this manager's type, or resets when
        there is none; returns true. */
    bool restoreUserPresetState(const juce::ValueTree& presetRoot);

    /** Appends a valid export to the root. */
    void saveUserPresetState(juce::ValueTree& presetRoot) const;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(UserPresetStateManager)
};

} // namespace runa
