#pragma once

#include "css/StyleSheetCollection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace simple_css
{

/** A component whose children are laid out by the flexbox rules of its sheets. */
struct FlexboxContainer
{
    virtual ~FlexboxContainer() = default;

    /** Sets the inline "style" when the component has none. */
    virtual void setDefaultStyleSheet(const juce::String& css) = 0;

    /** Takes the sheets of itself and its children from the collection. */
    virtual void setCSS(StyleSheet::Collection& css) = 0;

    /** Adds and shows a child. */
    virtual void addFlexItem(juce::Component& c) = 0;

    /** Recomputes child visibility and lays out again. */
    virtual void rebuildLayout() = 0;

    /** Lays out again after a child below changed and was laid out itself:
        nested containers whose size stays are not laid out again. */
    virtual void rebuildLayoutAboveChange() { rebuildLayout(); }

    /** The next layout also re-lays out nested containers of unchanged size. */
    bool fullRebuild = true;
};

} // namespace simple_css
} // namespace runa
