/*
 * Lets the user pick a smoother's mode and drag its modulation, and shows whether its value is
 * moving. The constructor starts a timer; each tick takes the object's change flag, turns it into
 * a dot colour and requests a repaint. The mode box is filled from the timer too, on ticks that
 * find it uninitialised.
 */
#include "weavenet/nodes/control/SmootherEditor.h"

namespace weavenet
{
namespace smoothers
{

dynamic_base::editor::editor(dynamic_base* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<dynamic_base>(o, u), dragger(u)
{
    addAndMakeVisible(modeSelector);
    addAndMakeVisible(dragger);
    setSize(Width, Height);
    start();
}

juce::Component* dynamic_base::editor::createExtraComponent(dynamic_base* o, runa::PooledUIUpdater* u)
{
    return new editor(o, u);
}

void dynamic_base::editor::timerCallback()
{
    auto* o = getObject();

    if (o == nullptr)
        return;

    // The exchange reads and clears the flag in one step, so a change raised between ticks still
    // lights the dot for one tick.
    dotColour = o->changed.exchange(0) != 0 ? juce::Colour(0xff90ffb1) : juce::Colour(0xff808080);
    repaint();

    if (!modeSelector.isInitialised())
        modeSelector.initModes(o->mode.getModeNames(), getNode());
}

void dynamic_base::editor::resized()
{
    auto b = getLocalBounds();
    auto row = b.removeFromTop(24);
    modeSelector.setBounds(row.removeFromLeft(juce::jmax(0, row.getWidth() - row.getHeight() - 10)));
    b.removeFromTop(10);
    // At 200 by 58, row and gap take 34 pixels, leaving a 24 pixel square on the right for the
    // dot.
    dragger.setBounds(b.withTrimmedRight(juce::jmin(b.getWidth(), b.getHeight())));
}

void dynamic_base::editor::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    b.removeFromTop(static_cast<float>(modeSelector.getHeight()) + 10.0f);
    const float side = juce::jmin(b.getWidth(), b.getHeight());
    g.setColour(dotColour.withAlpha(0.4f));
    g.fillEllipse(b.removeFromRight(side).reduced(5.0f));
}

} // namespace smoothers
} // namespace weavenet
