/*
 * Shows the intensity node's response as a curve and marks the part up to the current input. The
 * timer copies amount and value from the node; when either has changed, rebuild makes both paths
 * in unit coordinates, fits them to the graph area and asks for a repaint. paint draws only these
 * cached paths.
 */
#include "weavenet/nodes/control/IntensityEditor.h"

#include "ui/laf/WeavenetComboBoxLookAndFeel.h"

namespace weavenet
{
namespace control
{

intensity_editor::intensity_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), dragger(u)
{
    addAndMakeVisible(dragger);
    setSize(Width, Height);
    start();
}

juce::Component* intensity_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    // The pointer is read as a mothernode first, so o must have been passed as one. The
    // dynamic_cast gives null for another node class, and timerCallback then does nothing.
    return new intensity_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

void intensity_editor::createPaths(juce::Path& full, juce::Path& value, double i, double v)
{
    full.clear();
    value.clear();

    for (auto* p : {&full, &value})
    {
        // These two bare points stretch the bounds of both paths to the whole unit square, so that
        // fitting scales them alike even when the value curve is short.
        p->startNewSubPath(1.0f, 0.0f);
        p->startNewSubPath(0.0f, 1.0f);
    }

    const auto fi = static_cast<float>(i), fv = static_cast<float>(v);
    full.startNewSubPath(0.0f, fi);
    full.lineTo(1.0f, 0.0f);
    value.startNewSubPath(0.0f, fi);
    // y runs downwards, so the output is 1 - y. With intensity 0.5 and input 0.5 the line goes
    // from (0, 0.5) to (0.5, 0.25), an output of 0.75.
    value.lineTo(fv, (1.0f - fv) * fi);
}

void intensity_editor::paintCurves(juce::Graphics& g, const juce::Component& c, juce::Rectangle<float> a,
                                   const juce::Path& full, const juce::Path& value)
{
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, a, false);

    const float d = ExtraComponentHelpers::getDevicePixel(&c);
    const auto inner = a.reduced(5.0f);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.fillRect(inner.getX(), a.getCentreY(), inner.getWidth(), d);
    g.fillRect(a.getCentreX(), inner.getY(), d, inner.getHeight());
    g.drawRect(inner, d);

    g.setColour(ExtraComponentHelpers::getNodeColour(&c, juce::Colours::white.withAlpha(0.8f)));
    ExtraComponentHelpers::fillDashed(g, full, d);
    g.strokePath(value, juce::PathStrokeType(4.0f * d));
}

void intensity_editor::rebuild()
{
    createPaths(fullPath, valuePath, intensity, input);
    ExtraComponentHelpers::fitPaths(fullPath, valuePath, area.reduced(10.0f));

    repaint();
}

void intensity_editor::resized()
{
    auto b = getLocalBounds();
    dragger.setBounds(b.removeFromBottom(28));
    // At 256 by 256 the handle takes 28 from the height, which leaves a square of 208 at x 24, y
    // 10.
    const int side = juce::jmax(0, b.getHeight() - 20);
    area = juce::Rectangle<int>((getWidth() - side) / 2, 10, side, side).toFloat();
    // The paths are fitted to the area, so a new area needs them built again.
    rebuild();
}

void intensity_editor::timerCallback()
{
    auto* o = getObject();

    if (o == nullptr)
        return;

    const auto d = o->getUIData();

    if (d.amount.get() != intensity || d.value.get() != input)
    {
        intensity = d.amount;
        input = d.value;
        rebuild();
    }
}

void intensity_editor::paint(juce::Graphics& g)
{
    paintCurves(g, *this, area, fullPath, valuePath);
}

} // namespace control
} // namespace weavenet
