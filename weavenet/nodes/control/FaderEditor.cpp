/*
 * Draws the crossfader's fade curves and a marker at the current input, beside a mode box and the
 * output list. The graph keeps two sets of paths: unscaled ones, rebuilt when the node's
 * properties change, and copies fitted to the component, made again on each resize. Its timer
 * first attaches the property listener, then polls the object for new input values. The editor's
 * own timer has the single task of filling the mode box.
 */
#include "weavenet/nodes/control/FaderEditor.h"

#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{
namespace faders
{

dynamic::editor::FaderGraph::FaderGraph(ObjectType* o, runa::PooledUIUpdater* u) : SimpleTimer(u), object(o)
{
    start();
}

void dynamic::editor::FaderGraph::setInputValue(double v)
{
    inputValue = v;
    repaint();
}

void dynamic::editor::FaderGraph::rebuild()
{
    unitCurves.clear();
    auto* o = object.get();

    if (o != nullptr)
    {
        // The curves are computed for the full number of outputs even when fewer are drawn: with
        // nine outputs, the first eight appear in the shape they have among nine.
        const int numOutputs = o->getParameter().getNumParameters();
        const int mode = o->fader.getMode();

        for (int k = 0; k < juce::jmin(numOutputs, MaxCurves); ++k)
        {
            juce::Path p;
            p.startNewSubPath(0.0f, 0.0f);

            // Values are negated because y grows downwards on screen. The input runs from 0 to
            // 255/256, one step per x unit.
            for (int i = 0; i < 256; ++i)
                p.lineTo(static_cast<float>(i),
                         -static_cast<float>(dynamic::getFadeValue(mode, k, numOutputs, i / 256.0)));

            // Returning to the baseline before closing makes the path an area, which both the fill
            // and the clipping in paint rely on.
            p.lineTo(255.0f, 0.0f);
            p.closeSubPath();
            unitCurves.add(p);
        }
    }

    layoutCurves();
}

void dynamic::editor::FaderGraph::layoutCurves()
{
    // Scaling starts from a fresh copy of the unscaled paths, so repeated resizes add no rounding
    // errors.
    curves = unitCurves;
    const auto inner = getLocalBounds().toFloat().reduced(2.0f);
    float tallest = 0.0f;

    for (auto& c : curves)
        tallest = juce::jmax(tallest, c.getBounds().getHeight());

    for (auto& c : curves)
    {
        const auto h = c.getBounds().getHeight();

        // A curve that is zero throughout has no height, and scaling it would divide by zero.
        if (tallest <= 0.0f || h <= 0.0f || inner.isEmpty())
            continue;

        // Heights stay relative to the tallest curve. In Harmonics with two outputs the second
        // curve is twice as tall as the first, so in an inner height of 66 they take 66 and 33
        // pixels.
        const float height = inner.getHeight() * h / tallest;
        c.scaleToFit(inner.getX(), inner.getBottom() - height, inner.getWidth(), height, false);
    }

    repaint();
}

void dynamic::editor::FaderGraph::resized()
{
    layoutCurves();
}

void dynamic::editor::FaderGraph::timerCallback()
{
    auto* o = object.get();

    if (o == nullptr)
        return;

    // The node is looked up on each tick until it is found. Until then the curves are built
    // without a listener, so that the graph is not left empty.
    if (!listening)
    {
        if (auto* n = ExtraComponentHelpers::findNode(this))
        {
            // The callback is asynchronous and may run after the graph is gone; the safe pointer
            // is null by then.
            juce::Component::SafePointer<FaderGraph> safeThis(this);
            listener.setCallback(n->getValueTree(), {PropertyIds::NumParameters, PropertyIds::Value},
                                 runa::valuetree::AsyncMode::Coalesced,
                                 [safeThis](juce::ValueTree&, const juce::Identifier&)
                                 {
                                     if (safeThis != nullptr)
                                         safeThis->rebuild();
                                 });
            listening = true;
            rebuild();
        }
        else if (unitCurves.isEmpty())
            rebuild();
    }

    // Exchange reads and clears the flag in one step, so a flag raised after it is kept for the
    // next tick.
    if (o->changed.exchange(false))
        setInputValue(o->lastValue.get());
}

void dynamic::editor::FaderGraph::paint(juce::Graphics& g)
{
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, getLocalBounds().toFloat(), false);

    const float x = static_cast<float>(getWidth() * inputValue);
    const float h = static_cast<float>(getHeight());
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.drawLine(x, 2.0f, x, h - 2.0f);

    const int n = curves.size();

    for (int i = 0; i < n; ++i)
    {
        // Hues spread from 0.2 towards 0.8 by index; four outputs get 0.2, 0.35, 0.5 and 0.65.
        const auto c = juce::Colour::fromHSV(static_cast<float>(i) / n * 0.6f + 0.2f, 0.3f, 1.0f, 0.4f);
        g.setColour(c.withMultipliedAlpha(0.7f));
        g.fillPath(curves.getReference(i));
        g.setColour(c);
        g.strokePath(curves.getReference(i), juce::PathStrokeType(1.0f));
    }

    // A second pass puts the dots above all the fills, in the same hue as their curve but opaque.
    for (int i = 0; i < n; ++i)
    {
        const juce::Line<float> line(x, 5.0f, x, h - 5.0f);
        // Passing false keeps the part of the line inside the path, whose upper end lies on the
        // curve at the current input.
        const auto clipped = curves.getReference(i).getClippedLine(line, false);

        if (clipped.getLength() <= 0.0f)
            continue;

        // The smaller y is the higher point on screen, whichever way the clipped line runs.
        const auto top = clipped.getStartY() < clipped.getEndY() ? clipped.getStart() : clipped.getEnd();

        if (top == juce::Point<float>())
            continue;

        g.setColour(juce::Colour::fromHSV(static_cast<float>(i) / n * 0.6f + 0.2f, 0.3f, 1.0f, 1.0f));
        g.fillEllipse(juce::Rectangle<float>(5.0f, 5.0f).withCentre(top));
    }
}

//==============================================================================

dynamic::editor::editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), outputs(o != nullptr ? &o->getParameter() : nullptr, u), graph(o, u)
{
    addAndMakeVisible(modeSelector);
    addAndMakeVisible(graph);
    addAndMakeVisible(outputs);
    setSize(Width, Height);

    // the graph polls; this timer runs only until the mode box is filled
    start();
}

void dynamic::editor::timerCallback()
{
    // Filling the box may not succeed on the first tick, so it is tried again until the box
    // reports that it is initialised.
    if (!modeSelector.isInitialised())
        modeSelector.initModes(dynamic::getModes(), getNode());

    if (modeSelector.isInitialised())
        stop();
}

juce::Component* dynamic::editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new editor(static_cast<ObjectType*>(o), u);
}

void dynamic::editor::resized()
{
    auto b = getLocalBounds();
    modeSelector.setBounds(b.removeFromTop(24));
    b.removeFromTop(10);
    graph.setBounds(b.removeFromTop(70));
    outputs.setBounds(b);
}

} // namespace faders
} // namespace weavenet
