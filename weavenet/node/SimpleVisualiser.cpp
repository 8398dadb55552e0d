/*
 * Draws two paths that a subclass supplies through rebuildPaths(). Each timer tick clears and
 * refills them, then requests a repaint; paint() only scales and draws what is stored, and
 * rebuilds by itself just when both are empty.
 */
#include "weavenet/node/SimpleVisualiser.h"

namespace weavenet
{

simple_visualiser::simple_visualiser(runa::PooledUIUpdater* updater) : SimpleTimer(updater)
{
    setSize(Width, Height);
    start();
}

void simple_visualiser::timerCallback()
{
    rebuild();
    repaint();
}

void simple_visualiser::rebuild()
{
    original.clear();
    processed.clear();
    rebuildPaths(original, processed);
}

void simple_visualiser::paint(juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat().reduced(4.0f);
    g.setColour(juce::Colour(0xff1d1d1d));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 3.0f);

    if (original.isEmpty() && processed.isEmpty())
        rebuild();

    auto fitted = [&](juce::Path p)
    {
        // Both paths share one transform, taken from their combined bounds, so their relative size
        // and position survive the scaling. Empty bounds cannot be stretched, so the path is then
        // left unscaled.
        auto bounds = original.getBounds().getUnion(processed.getBounds());

        if (!bounds.isEmpty())
            p.applyTransform(
                juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit).getTransformToFit(bounds, area));

        return p;
    };

    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.strokePath(fitted(original), juce::PathStrokeType(1.0f));

    g.setColour(juce::Colour(0xff90ffb1));

    if (strokeProcessed)
        g.strokePath(fitted(processed), juce::PathStrokeType(1.5f));
    else
        g.fillPath(fitted(processed));
}

} // namespace weavenet
