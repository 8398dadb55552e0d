#pragma once

#include "css/Selector.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace simple_css
{

/** The CSS side of a component: its selectors, read from and written to
    its properties "class", "id", "custom-type", "style" and
    "manualPseudoState". Writers clear the component's cached sheet. */
Selector getTypeSelector(juce::Component& c);
Selector getIdSelector(juce::Component& c);
juce::Array<Selector> getClassSelectors(juce::Component& c);

/** Appends the selector unless the list has it or "*" is on either side
    (an empty list takes "*" too); true when appended. */
bool addSelectorToList(juce::Array<Selector>& list, const Selector& s);

/** Type, classes, id, in that order, each once. */
juce::Array<Selector> getSelectorsForComponent(juce::Component& c);
juce::String getSelectorString(juce::Component& c);

void writeClassSelectors(juce::Component& c, const juce::Array<Selector>& classes, bool append);
void writeSelectorsToProperties(juce::Component& c, const juce::StringArray& selectors);
void writeInlineStyleDefault(juce::Component& c, const juce::String& css);
void appendInlineStyle(juce::Component& c, const juce::String& css);
void invalidateCachedStyle(juce::Component& c);
void setCustomType(juce::Component& c, const Selector& s);
void setManualPseudoState(juce::Component& c, int flags);

/** The measured pseudo-state of a component: first/last child, hover,
    active, focus, disabled, checked, and its "manualPseudoState". */
int getPseudoState(juce::Component& c);

} // namespace simple_css
} // namespace runa
