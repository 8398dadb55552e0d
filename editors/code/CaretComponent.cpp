/*
 * Draws a blinking bar at each selection head over the text. A timer advances the phase and
 * repaints small areas around the bars; paint then turns the phase into an alpha. Both ask
 * getCaretRectangles for the positions, so no caret position is stored that could go stale when
 * the selections change.
 */
#include "editors/code/CaretComponent.h"

#include "ui/laf/PixelAlignedGraphics.h"

#include <cmath>

namespace mcl
{

CaretComponent::CaretComponent(const TextDocument& d) : document(d)
{
    setInterceptsMouseClicks(false, false);
    startTimer(50);
}

CaretComponent::~CaretComponent()
{
    stopTimer();
}

void CaretComponent::setViewTransform(const juce::AffineTransform& newTransform)
{
    transform = newTransform;
    repaint();
}

void CaretComponent::resetBlinkPhase()
{
    phase = 0.0f;
    repaint();
}

float CaretComponent::computeCaretAlpha(float blinkPhase) const
{
    if (!isTimerRunning())
        return 0.6f;

    // The sine is mapped to 0..1 and cut off at 0.3, so the caret fades and then vanishes at once:
    // phase 0 gives 0.5, phase 4 gives about 0.12 and thus 0.
    const auto a = 0.5f * std::sin(blinkPhase) + 0.5f;
    return a > 0.3f ? a : 0.0f;
}

juce::Array<juce::Rectangle<float>> CaretComponent::getCaretRectangles() const
{
    juce::Array<juce::Rectangle<float>> result;
    const auto rowHeight = document.getFontHeight() * document.getLineSpacing();

    for (const auto& s : document.getSelections())
    {
        if (document.getFoldableLineRangeHolder().isFolded(s.head.x))
            continue;

        const auto b = document.getGlyphBounds(s.head, GlyphArrangementArray::afterLastCharacter);
        // A glyph box narrower than the bar shifts it left to stay centred: a width of 0.5 gives
        // (0.5 - 1.5) / 2 = -0.5.
        auto r = juce::Rectangle<float>(b.getX() + (juce::jmin(b.getWidth(), 1.5f) - 1.5f) / 2.0f,
                                        b.getY() + (b.getHeight() - rowHeight) / 2.0f, 1.5f, rowHeight);

        // centred on the gap between two characters
        if (s.head.y != 0)
            r = r.translated(-0.75f, 0.0f);

        r = r.transformedBy(transform);
        // Grown after the transform, so the extra pixel above and below does not scale with the
        // view.
        result.add(r.withY(r.getY() - 1.0f).withHeight(r.getHeight() + 2.0f));
    }

    return result;
}

void CaretComponent::paint(juce::Graphics& g)
{
    const auto* colourSource = getParentComponent() != nullptr ? getParentComponent() : this;
    const auto colour = colourSource->findColour(juce::CaretComponent::caretColourId, true);
    runa::PixelAlignedGraphics pag(g, *this);

    const auto carets = getCaretRectangles();
    const bool currentLine =
        document.getNumSelections() == 1 && document.getSelection(0).head == document.getSelection(0).tail;

    for (const auto& r : carets)
    {
        g.setColour(colour.withAlpha(computeCaretAlpha(phase)));
        g.fillRect(juce::Rectangle<float>(pag.snapX(r.getX()), r.getY(), 2.0f * pag.getLineThickness(), r.getHeight()));
    }

    if (currentLine && !carets.isEmpty())
    {
        g.setColour(juce::Colours::white.withAlpha(0.04f));
        g.fillRect(
            juce::Rectangle<float>(0.0f, carets[0].getY(), (float)juce::jmax(getWidth(), 0), carets[0].getHeight()));
    }
}

void CaretComponent::timerCallback()
{
    // At 50 ms a tick, a full sine period of 2 pi takes about 20 ticks, or one second.
    phase += phasePerTick;

    for (const auto& r : getCaretRectangles())
    {
        // The margin leaves room for paint, which snaps the bar's x and uses its own width instead
        // of the rectangle's.
        const auto left = (int)std::floor(r.getX()) - 3;
        const auto top = (int)std::floor(r.getY()) - 3;
        const auto right = (int)std::ceil(r.getRight()) + 3;
        const auto bottom = (int)std::ceil(r.getBottom()) + 3;
        repaint(left, top, right - left, bottom - top);
    }
}

} // namespace mcl
