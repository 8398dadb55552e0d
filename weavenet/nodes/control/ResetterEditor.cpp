/*
 * Shows a node's trigger count as a flashing dot beside its drag handle. The timer compares the
 * count with the one it saw last, sets the dot's opacity and asks for a repaint only when that
 * changes; paint just uses the stored opacity and area.
 */
#include "weavenet/nodes/control/ResetterEditor.h"

namespace weavenet
{
namespace control
{

resetter_editor::resetter_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), dragger(u)
{
    // triggers before the editor opened do not flash
    if (o != nullptr)
        lastCount = o->triggers.load(std::memory_order_relaxed);

    addAndMakeVisible(dragger);
    setSize(Width, Height);
}

juce::Component* resetter_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new resetter_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

void resetter_editor::timerCallback()
{
    auto* o = getObject();

    if (o == nullptr)
        return;

    const auto count = o->triggers.load(std::memory_order_relaxed);
    // A new count jumps to 0.7; after that each tick keeps 80 %: 0.56, 0.448 and so on down to the
    // floor of 0.1, where the repaints stop. Triggers between two ticks share one flash.
    const auto next = count != lastCount ? 0.7f : juce::jmax(alpha * 0.8f, 0.1f);
    lastCount = count;

    if (next != alpha)
    {
        alpha = next;
        repaint();
    }
}

void resetter_editor::resized()
{
    const auto b = getLocalBounds().toFloat();
    const auto s = juce::jmin(b.getWidth(), b.getHeight());
    // At 100 x 30 this is a 24 pixel square at 73, 3.
    indicator = {b.getX() + b.getWidth() - s + 3.0f, b.getY() + 3.0f, juce::jmax(s - 6.0f, 0.0f),
                 juce::jmax(b.getHeight() - 6.0f, 0.0f)};
    dragger.setBounds(getLocalBounds());
}

void resetter_editor::paint(juce::Graphics& g)
{
    // a node without a colour (transparent) draws in white
    const auto c = ExtraComponentHelpers::getNodeColour(this, juce::Colours::white);
    g.setColour(c.withAlpha(0.2f));
    g.drawEllipse(indicator.reduced(2.0f), 1.0f);
    g.setColour(c.withAlpha(alpha));
    g.fillEllipse(indicator.reduced(6.0f));
}

} // namespace control
} // namespace weavenet
