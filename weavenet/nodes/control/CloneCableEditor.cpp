/*
 * Lays out and draws the editor of the clone cable. A timer tick repaints, and paint() reads the
 * node's present settings and calls dynamic::getValue() for each clone, so the plot follows the
 * same formula as the values sent. The mode box is bound to the node on the first tick that finds
 * one.
 */
#include "weavenet/nodes/control/CloneCableEditor.h"

#include "ui/laf/WeavenetComboBoxLookAndFeel.h"

namespace weavenet
{
namespace duplilogic
{

dynamic::editor::editor(ObjectType* o, runa::PooledUIUpdater* u) : WeavenetExtraComponent<ObjectType>(o, u), dragger(u)
{
    addAndMakeVisible(modeSelector);
    addAndMakeVisible(dragger);
    setSize(Width, Height);
    start();
}

juce::Component* dynamic::editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    // The pointer was passed as void and has to denote the mothernode base, which static_cast
    // recovers; dynamic_cast then finds the whole object from there.
    return new editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

void dynamic::editor::timerCallback()
{
    if (!initialised)
        if (auto* n = getNode())
        {
            modeSelector.initModes(dynamic::getModes(), n);
            initialised = true;
        }

    repaint();
}

void dynamic::editor::resized()
{
    // At the default height of 236 the two 28 pixel rows and two 10 pixel gaps leave 160 for the
    // graph.
    auto b = getLocalBounds();
    modeSelector.setBounds(b.removeFromTop(28));
    b.removeFromTop(10);
    dragger.setBounds(b.removeFromBottom(28));
    b.removeFromBottom(10);
    graphArea = b.toFloat();
}

void dynamic::editor::paint(juce::Graphics& g)
{
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, graphArea, false);
    // Reset ahead of the early returns, so getNumPoints() does not tell the count of an older
    // paint.
    numPoints = 0;

    auto* o = getObject();

    if (o == nullptr)
        return;

    const double v = o->value;
    const int n = o->numClones;
    const double gamma = o->gamma;
    const int mode = o->logic.getMode();

    const auto inner = graphArea.reduced(5.0f);
    const float d = ExtraComponentHelpers::getDevicePixel(this);
    const auto markColour = ExtraComponentHelpers::isInsideNodeComponent(this)
                                ? ExtraComponentHelpers::getNodeColour(this, juce::Colour(0xffdadada))
                                : juce::Colours::white.withAlpha(0.6f);

    juce::Array<float> ys;

    for (int i = 0; i < n; ++i)
    {
        // "Random" draws anew on every send; the plot shows the middle
        const auto w = dynamic::getValue(mode, i, n, v, gamma, 0.5);
        // Flipped, as y grows downwards: value 1 lies on the top edge, 0 on the bottom.
        ys.add(inner.getY() + static_cast<float>(1.0 - w) * inner.getHeight());
    }

    g.setColour(juce::Colours::white.withAlpha(0.03f));

    for (auto y : ys)
        g.fillRect(inner.getX(), y, inner.getWidth(), d);

    if (!ys.isEmpty())
    {
        float lo = ys[0], hi = ys[0];

        for (auto y : ys)
        {
            lo = juce::jmin(lo, y);
            hi = juce::jmax(hi, y);
        }

        g.setColour(juce::Colours::white.withAlpha(0.02f));
        g.fillRect(inner.getX(), lo, inner.getWidth(), hi - lo);
    }

    // One clone shows its horizontal line alone; the return also keeps the step below from
    // dividing by n - 1 = 0.
    if (n <= 1)
        return;

    const float step = inner.getWidth() / static_cast<float>(n - 1);
    juce::Path p;

    for (int i = 0; i < n; ++i)
    {
        const float x = inner.getX() + i * step;
        g.setColour(juce::Colours::white.withAlpha(0.03f));
        g.fillRect(x, inner.getY(), d, inner.getHeight());

        if (i == 0)
            p.startNewSubPath(x, ys[i]);
        else
            p.lineTo(x, ys[i]);

        g.setColour(markColour);
        g.fillEllipse(juce::Rectangle<float>(4.0f, 4.0f).withCentre({x, ys[i]}));
        ++numPoints;
    }

    g.setColour(markColour);
    g.strokePath(p, juce::PathStrokeType(1.0f));
}

} // namespace duplilogic
} // namespace weavenet
