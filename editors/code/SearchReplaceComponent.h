#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mcl
{

/** The shell of a search-and-replace panel: a search text and, in replace
    mode, a replace text. It has no layout or behaviour of its own yet. */
class SearchReplaceComponent : public juce::Component
{
public:
    SearchReplaceComponent(juce::Component* owner, bool replaceMode);

    juce::Component* getOwner() const noexcept { return owner; }

private:
    juce::Component* owner;
    juce::Label searchLabel, replaceLabel;

    JUCE_DECLARE_NON_COPYABLE(SearchReplaceComponent)
};

} // namespace mcl
