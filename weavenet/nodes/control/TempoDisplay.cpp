/*
 * Shows a tempo-synced duration as text with a blinking dot. Each timer tick runs update, which
 * copies the node's current duration and decides whether the dot flips; paint only draws that
 * stored state. The node is held by weak reference, so the display goes idle once it is gone.
 */
#include "weavenet/nodes/control/TempoDisplay.h"

#include "weavenet/node/WeavenetExtraComponent.h"

namespace weavenet
{
namespace control
{

TempoDisplay::TempoDisplay(tempo_sync_base* o, runa::PooledUIUpdater* u) : ModulationSourceBaseComponent(u), object(o)
{
    setSize(Width, Height);
    start();
}

juce::Component* TempoDisplay::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    // The void pointer must have been made from a mothernode pointer, as static_cast can't check
    // it. The dynamic_cast then yields null for another node type, and update does nothing.
    return new TempoDisplay(dynamic_cast<tempo_sync_base*>(static_cast<mothernode*>(o)), u);
}

void TempoDisplay::update(juce::uint32 now)
{
    auto* o = dynamic_cast<tempo_sync_base*>(object.get());

    if (o == nullptr)
        return;

    if (const auto t = o->getCurrentDuration(); t != time)
    {
        time = t;
        repaint();
    }

    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps. The
    // test is strict: at 500 ms the dot flips on the first tick with at least 501 ms elapsed, and
    // counting restarts from that tick.
    if (time < static_cast<double>(now - lastToggle))
    {
        blinkOn = !blinkOn;
        lastToggle = now;
        repaint();
    }
}

void TempoDisplay::paint(juce::Graphics& g)
{
    auto a = getLocalBounds().toFloat();
    a = {a.getX() + 6.0f, a.getY() + 6.0f, juce::jmax(a.getWidth() - 12.0f, 0.0f),
         juce::jmax(a.getHeight() - 12.0f, 0.0f)};

    g.setColour(juce::Colours::black.withAlpha(0.1f));
    g.fillRoundedRectangle(a, a.getHeight() * 0.5f);

    // a node without a colour (transparent) draws in grey
    const auto c = ExtraComponentHelpers::getNodeColour(this, juce::Colour(0xffaaaaaa));
    g.setColour(c);
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));

    // At 200 by 40 the inset area is 188 by 28: 28 pixels each for icon and dot, 132 between them
    // for the text.
    const auto s = juce::jmin(a.getWidth(), a.getHeight());
    const auto left = a.removeFromLeft(s);
    auto icon = createDragIcon();
    icon.scaleToFit(left.getX() + 3.0f, left.getY() + 3.0f, juce::jmax(s - 6.0f, 0.0f),
                    juce::jmax(left.getHeight() - 6.0f, 0.0f), true);
    g.fillPath(icon);

    const auto r = juce::jmin(a.getWidth(), a.getHeight());
    const auto right = a.removeFromRight(r);
    g.drawText(getTimeText(time), a, juce::Justification::centred, true);

    const juce::Rectangle<float> dot(right.getX() + 6.0f, right.getY() + 6.0f, juce::jmax(r - 12.0f, 0.0f),
                                     juce::jmax(right.getHeight() - 12.0f, 0.0f));
    g.drawEllipse(dot, 2.0f);

    if (blinkOn)
        g.fillEllipse(dot.reduced(4.0f));
}

} // namespace control
} // namespace weavenet
