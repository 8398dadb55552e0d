#pragma once

#include "editors/code/TextDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mcl
{

/** The selection highlight: one rounded outline around the text of every
    selection, filled with a soft gradient, and a small box around every
    search result. It paints nothing itself; the editor calls
    paintHighlights from its own paint with its view transform applied, so
    the outline is in document coordinates.
*/
class HighlightComponent : public juce::Component, public FoldableLineRange::Listener
{
public:
    explicit HighlightComponent(TextDocument& document);
    ~HighlightComponent() override;

    /** Keeps the transform for its scale and rebuilds the outline. */
    void setViewTransform(const juce::AffineTransform& newTransform);

    /** Rebuilds the outline from the document's selections. */
    void updateOutline();

    void foldStateChanged(FoldableLineRange::WeakPtr) override;

    void paintHighlights(juce::Graphics& g);

    /** The outline of one selection: down the right ends of its rows, up the
        left ends, never moving back vertically, corners rounded by 2. */
    static juce::Path createSelectionOutline(const TextDocument& document, const Selection& selection);

    const juce::Path& getOutline() const noexcept { return outline; }

private:
    TextDocument& document;
    juce::AffineTransform transform;
    juce::Path outline;

    JUCE_DECLARE_NON_COPYABLE(HighlightComponent)
};

} // namespace mcl
