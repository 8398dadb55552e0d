#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa::valuetree
{

/** Keeps listed properties of two trees equal: a change of one is copied to
    the other. */
class PropertySyncer : public juce::ValueTree::Listener
{
public:
    PropertySyncer() = default;
    ~PropertySyncer() override;

    /** Watches both trees and first gives the second tree the first tree's
        value of every listed property where they differ. */
    void setPropertiesToSync(juce::ValueTree firstTree, juce::ValueTree secondTree,
                             const juce::Array<juce::Identifier>& ids, juce::UndoManager* um);

    void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id) override;

private:
    juce::Array<juce::Identifier> syncedIds;
    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree first, second;

    JUCE_DECLARE_NON_COPYABLE(PropertySyncer)
};

} // namespace runa::valuetree
