/*
 * Shows whether the master clock is playing, beside a handle for dragging the node's modulation. A
 * timer polls the clock through a controller looked up anew on each tick, and stores the result
 * for paint to choose the icon.
 */
#include "weavenet/nodes/control/TransportDisplay.h"

#include "frontend/MainController.h"
#include "modules/midi/MidiPlayerBaseType.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/WeavenetExtraComponent.h"

namespace weavenet
{
namespace control
{

TransportDisplay::TransportDisplay(void*, runa::PooledUIUpdater* u) : SimpleTimer(u), dragger(u)
{
    addAndMakeVisible(dragger);
    setSize(Width, Height);
    start();
}

juce::Component* TransportDisplay::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new TransportDisplay(o, u);
}

runa::MainController* TransportDisplay::findController() const
{
    // The nearest parent that is a ControlledObject wins. The search depends on the component's
    // place in the window, so it can come back null, and the timer then keeps the last state.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* co = dynamic_cast<runa::ControlledObject*>(p))
            return co->getMainController();

    // a node component outside a controlled window: the node's own controller
    if (auto* n = ExtraComponentHelpers::findNode(this))
        if (auto* network = n->getRootNetwork())
            return network->getMainController();

    return nullptr;
}

void TransportDisplay::timerCallback()
{
    auto* mc = findController();

    if (mc == nullptr)
        return;

    // Repaints only when the state flips, not on every tick.
    if (const bool p = mc->getMasterClock().isPlaying(); p != playing)
    {
        playing = p;
        repaint();
    }
}

void TransportDisplay::resized()
{
    const auto b = getLocalBounds();
    const int s = juce::jmin(b.getWidth(), b.getHeight());
    // At 128 by 32 the square s is 32, so the icon gets 24 by 24 pixels at (4, 4) and the handle
    // the remaining 96 pixels. paint relies on this area, which the constructor's setSize already
    // triggers.
    iconArea = {b.getX() + 4.0f, b.getY() + 4.0f, static_cast<float>(juce::jmax(s - 8, 0)),
                static_cast<float>(juce::jmax(b.getHeight() - 8, 0))};
    dragger.setBounds(b.withTrimmedLeft(s));
    repaint();
}

void TransportDisplay::paint(juce::Graphics& g)
{
    runa::MidiPlayerBaseType::TransportPaths paths;
    // the factory names its icons in lower case
    auto icon = paths.createPath(getIconName().toLowerCase());
    icon.scaleToFit(iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), true);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.fillPath(icon);
}

} // namespace control
} // namespace weavenet
