#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace runa
{

/** What the floating-tile tables and the script labels take from the style
    sheets of the styled tree they sit in. The CSS engine lies above this layer: it implements the
    interface and installs its maker once at start-up
    (simple_css::TableStyle::install()). Selectors are CSS texts ("tr",
    ".range-slider"); every sheet is looked up with the scope component given
    to the maker. Message thread. */
class TableStyleSheets
{
public:
    virtual ~TableStyleSheets();

    using Maker = std::function<std::unique_ptr<TableStyleSheets>(juce::Component& scope)>;

    /** Returns the maker installed before. */
    static Maker setMaker(Maker f);

    /** For the scope's nearest styled tree; null outside one, or without a maker. */
    static std::unique_ptr<TableStyleSheets> makeFor(juce::Component& scope);

    /** False too once the styled tree is gone. */
    virtual bool hasSheet(const juce::String& selector) const = 0;

    /** The sheet's background in the area and pseudo-state; the state
        watcher keeps it under the component and sub-index (null: none). */
    virtual void drawBackground(juce::Graphics& g, const juce::String& selector, juce::Component* c, int subIndex,
                                juce::Rectangle<float> area, int state) = 0;

    /** The text in the sheet's text style. */
    virtual void drawText(juce::Graphics& g, const juce::String& selector, juce::Component* c, int subIndex,
                          juce::Rectangle<float> area, const juce::String& text, int state) = 0;

    /** The box of the text in the sheet's font, with its padding and margin. */
    virtual juce::Rectangle<float> getTextBounds(const juce::String& selector, const juce::String& text) const = 0;

    /** The sheet's "width" resolved against the area; 0 without one. */
    virtual float getWidth(const juce::String& selector, juce::Rectangle<float> area) const = 0;

    /** The area without the sheet's margin and then its padding. */
    virtual juce::Rectangle<float> getContentArea(const juce::String& selector, juce::Rectangle<float> area) const = 0;

    /** The measured pseudo-state of the component. */
    virtual int getPseudoState(juce::Component& c) const = 0;

    /** Gives the component the class (a selector such as ".range-slider"). */
    virtual void addClass(juce::Component& c, const juce::String& className) = 0;

    /** The tree's state watcher applies its sheet to the component. */
    virtual void watch(juce::Component& c) = 0;

    /** Forgets the sheet the tree cached for the component, so the next
        lookup reads its type and place again. */
    virtual void dropCachedSheet(juce::Component& c) = 0;

    /** A new look that draws the standard widgets from the tree's sheets. */
    virtual std::unique_ptr<juce::LookAndFeel> createLookAndFeel() = 0;
};

} // namespace runa
