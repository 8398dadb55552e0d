#pragma once

#include "editors/code/TextDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mcl
{

/** The blinking carets of every selection of a document, drawn on top of the
    text, and a faint band across the current line while there is exactly one
    caret without extent. Transparent to the mouse. While its timer runs the
    carets blink; stopped, they stay at alpha 0.6.
*/
class CaretComponent : public juce::Component, public juce::Timer
{
public:
    explicit CaretComponent(const TextDocument& document);
    ~CaretComponent() override;

    /** The editor's view transform from document to component coordinates. */
    void setViewTransform(const juce::AffineTransform& newTransform);

    void resetBlinkPhase();

    float computeCaretAlpha(float blinkPhase) const;

    /** One bar per selection head whose row is not folded, in component coordinates. */
    juce::Array<juce::Rectangle<float>> getCaretRectangles() const;

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    static constexpr float phasePerTick = 0.32f;

private:
    const TextDocument& document;
    float phase = 0.0f;
    juce::AffineTransform transform;

    JUCE_DECLARE_NON_COPYABLE(CaretComponent)
};

} // namespace mcl
