/*
 * Shows the search label, and in replace mode the replace label as well.
 */
#include "editors/code/SearchReplaceComponent.h"

namespace mcl
{

SearchReplaceComponent::SearchReplaceComponent(juce::Component* o, bool replaceMode) : owner(o)
{
    addAndMakeVisible(searchLabel);

    if (replaceMode)
        addAndMakeVisible(replaceLabel);
}

} // namespace mcl
