#pragma once

#include "editors/code/LambdaCodeDocumentListener.h"
#include "editors/code/TextDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mcl
{

/** The narrow strip beside the text that marks soft line breaks: a faint
    return arrow at every display row of a wrapped line that continues on the
    next row. Repaints on every change of the document.
*/
class LinebreakDisplay : public juce::Component, public LambdaCodeDocumentListener
{
public:
    explicit LinebreakDisplay(TextDocument& document);

    /** The editor's view transform from document to strip coordinates. */
    void setTransform(const juce::AffineTransform& newTransform);

    void paint(juce::Graphics& g) override;

    /** The arrow: down the right side, round the corner, left to the head. */
    static juce::Path createArrow();

private:
    TextDocument& document;
    juce::AffineTransform transform;
    const juce::Path arrow = createArrow();

    JUCE_DECLARE_NON_COPYABLE(LinebreakDisplay)
};

} // namespace mcl
