/*
 * Shows the mix of two values as a dot on a pill and as a printed number. The timer callback
 * copies the object's state into the editor when alpha or one of the values differs, and asks for
 * a repaint. The areas of the pill, dot and text are worked out from the current size and alpha at
 * each paint, so only the drag handle needs a layout step.
 */
#include "weavenet/nodes/control/BlendEditor.h"

#include "ui/laf/WeavenetComboBoxLookAndFeel.h"

namespace weavenet
{
namespace control
{

blend_editor::blend_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), dragger(u)
{
    addAndMakeVisible(dragger);
    setSize(Width, Height);
}

juce::Component* blend_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new blend_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

void blend_editor::timerCallback()
{
    auto* o = getObject();

    if (o == nullptr)
        return;

    const auto d = o->getUIData();

    if (d.alpha.get() != alpha || d.value1.get() != value1 || d.value2.get() != value2)
    {
        alpha = d.alpha;
        value1 = d.value1;
        value2 = d.value2;
        pending = d.dirty.get() ? 1.0 : 0.0;
        repaint();
    }
}

void blend_editor::resized()
{
    auto b = getLocalBounds();
    const auto part = b.removeFromLeft(juce::jmin(b.getWidth(), getWidth() / 3));
    // At 256 x 50 the left part is 85 wide, which puts the 32 pixel handle at x 26, y 9.
    dragger.setBounds(part.getX() + (part.getWidth() - 32) / 2, part.getY() + (part.getHeight() - 32) / 2, 32, 32);
}

juce::Rectangle<float> blend_editor::getBoxArea() const
{
    const auto b = getLocalBounds();
    // At 256 x 50 c is 170, so the pill starts at x 126 and measures 90 x 20.
    const int c = juce::jmin(b.getWidth(), (2 * getWidth()) / 3);
    return juce::Rectangle<int>(b.getX() + b.getWidth() - c + 40, b.getY() + 15, juce::jmax(c - 80, 0),
                                juce::jmax(b.getHeight() - 30, 0))
        .toFloat();
}

juce::Rectangle<float> blend_editor::getDotArea() const
{
    const auto box = getBoxArea();
    const float m = juce::jmax(box.getHeight() - 8.0f, 0.0f);
    const float o = juce::jmax(box.getWidth() - 8.0f, 0.0f);
    // The dot can travel o - m, here 82 - 12 = 70 pixels: its x runs from 130 at alpha 0 to 200 at
    // alpha 1, which leaves 4 pixels at either end.
    return {box.getX() + 4.0f + static_cast<float>(alpha) * (o - m), box.getY() + 4.0f, m, m};
}

juce::Rectangle<float> blend_editor::getTextArea() const
{
    const auto box = getBoxArea();
    return {box.getX() + 4.0f, box.getY() + 24.0f, juce::jmax(box.getWidth() - 8.0f, 0.0f),
            juce::jmax(box.getHeight() - 8.0f, 0.0f)};
}

juce::String blend_editor::getValueText() const
{
    // An alpha of 0.25 between 2 and 10 gives 1.5 + 2.5, printed as 4.00.
    return juce::String((1.0 - alpha) * value1 + alpha * value2, 2);
}

void blend_editor::paint(juce::Graphics& g)
{
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, getBoxArea(), true);

    // transparent black outside a node component, white for a node without colour
    auto c = juce::Colours::transparentBlack;

    if (ExtraComponentHelpers::isInsideNodeComponent(this))
        c = ExtraComponentHelpers::getNodeColour(this, juce::Colours::white);

    g.setColour(c);
    g.fillEllipse(getDotArea());

    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));
    pending = 0.0;
    g.drawText(getValueText(), getTextArea(), juce::Justification::centred, true);
}

} // namespace control
} // namespace weavenet
