/*
 * Shows a label for the area under the mouse after a delay. mouseMove() asks the component for its
 * record, stores it and restarts the timer when the id differs from the last one; timerCallback()
 * then removes the old label and builds the new one from the stored record. A quick trip from one
 * area to nothing and back within 400 ms leaves the label alone, because the ids agree again when
 * the timer fires.
 */
#include "editors/code/TooltipWithArea.h"

#include "ui/laf/PixelAlignedGraphics.h"

namespace mcl
{

TooltipWithArea::Display::Display(const Data& d) : font(14.0f, juce::Font::plain), data(d)
{
    setSize(juce::roundToInt(font.getStringWidthFloat(data.text) + 20.0f), (int)(font.getHeight() + 10.0f));
}

void TooltipWithArea::Display::paint(juce::Graphics& g)
{
    runa::PixelAlignedGraphics pag(g, *this);
    const auto b = getLocalBounds().toFloat();
    const auto left = pag.snapX(b.getX()), right = pag.snapX(b.getRight());
    const auto top = pag.snapY(b.getY()), bottom = pag.snapY(b.getBottom());

    g.setColour(juce::Colours::white.withAlpha(0.85f));
    g.fillRect(juce::Rectangle<float>::leftTopRightBottom(left, top, right, bottom));

    g.setFont(font);
    g.setColour(juce::Colours::black);
    pag.drawOnePixelRect(b);
    g.drawText(data.text, b, juce::Justification::centred, true);
}

//==============================================================================

TooltipWithArea::TooltipWithArea(juce::Component& p) : parent(p) {}

TooltipWithArea::~TooltipWithArea()
{
    stopTimer();
    shadower.reset();

    if (display != nullptr)
        parent.removeChildComponent(display.get());
}

void TooltipWithArea::removeDisplay()
{
    // The shadower refers to the label as its owner, so it goes first.
    shadower.reset();

    if (display != nullptr)
    {
        // JUCE fades a proxy image of the component, so the label itself can be deleted right
        // after.
        juce::Desktop::getInstance().getAnimator().fadeOut(display.get(), fadeMilliseconds);
        parent.removeChildComponent(display.get());
        display.reset();
    }
}

void TooltipWithArea::hide()
{
    stopTimer();
    removeDisplay();
}

void TooltipWithArea::mouseMove(const juce::MouseEvent& e)
{
    auto* client = dynamic_cast<Client*>(e.eventComponent);

    if (client == nullptr)
        return;

    auto d = client->getTooltip(e.position);

    if (d.id == current.id)
        return;

    current = std::move(d);
    position = parent.getLocalPoint(e.eventComponent, current.relativePosition);

    // a running timer that has not ticked yet would keep its old countdown
    stopTimer();
    startTimer(delayMilliseconds);
}

void TooltipWithArea::timerCallback()
{
    stopTimer();

    // The mouse resting on the label itself also keeps it, even if the area has changed.
    if (display != nullptr && (display->getData().id == current.id || display->isMouseOver(true)))
        return;

    removeDisplay();

    if (current.id.isNull())
        return;

    display = std::make_unique<Display>(current);
    parent.addAndMakeVisible(*display);
    display->setTopLeftPosition(position);

    if (dropShadow.has_value())
    {
        shadower = std::make_unique<juce::DropShadower>(*dropShadow);
        shadower->setOwner(display.get());
    }
}

} // namespace mcl
