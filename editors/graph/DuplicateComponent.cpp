/*
 * Paints a placeholder for hidden clones: a stack of boxes that fades with depth, under a
 * translucent panel that shows the count. paint works out the position of each box, takes its
 * opacity from getBoxAlpha and hands both to drawDuplicateBox.
 */
#include "editors/graph/DuplicateComponent.h"

#include "weavenet/node/NodeBase.h"

namespace weavenet
{

DuplicateComponent::DuplicateComponent(NodeBase* n, int hidden) : node(n), numHidden(hidden) {}

float DuplicateComponent::getBoxAlpha(int index)
{
    // Negative indices count as 0. Index 3 gives 0.6, and from index 7 on the floor of 0.2 holds.
    return juce::jmax(0.2f, 0.9f - 0.1f * static_cast<float>(juce::jmax(0, index)));
}

void DuplicateComponent::drawDuplicateBox(juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    const auto header = area.withHeight(juce::jmin(area.getHeight(), 24.0f));

    g.setColour(juce::Colour(0xff353535).withMultipliedAlpha(alpha));
    g.fillRect(area);
    g.setColour(juce::Colour(0xff555555).withMultipliedAlpha(alpha));
    g.drawRect(area, 1.0f);
    // Still uses the border colour set above, so the order of these calls matters.
    g.fillRect(header);
    g.setColour(juce::Colour(0x2b000000));
    g.fillRect(header.withTrimmedLeft(1.0f).withTrimmedTop(1.0f).withTrimmedRight(1.0f));

    const auto below = area.withTrimmedTop(header.getHeight());
    const auto shadow = below.withHeight(juce::jmin(below.getHeight(), 15.0f));

    // A box of 24 pixels or less is all header, with no room for a shadow.
    if (!shadow.isEmpty())
    {
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.15f * alpha), 0.0f, shadow.getY(),
                                               juce::Colours::transparentBlack, 0.0f, shadow.getBottom(), false));
        g.fillRect(shadow);
    }
}

void DuplicateComponent::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().reduced(10).toFloat();

    // the hidden clones as a stack of boxes, the nearest one first
    const int numBoxes = juce::jmin(numHidden, MaxBoxes);
    const float offset = 4.0f;

    // Drawn from the back, so that box 0 ends up on top.
    for (int i = numBoxes - 1; i >= 0; --i)
    {
        // The trim makes room for the shifts: with 3 boxes in a width of 200, each is 192 wide and
        // the last, moved by 8, ends at 200.
        const auto box = area.withTrimmedRight(offset * static_cast<float>(numBoxes - 1))
                             .translated(offset * static_cast<float>(i), 0.0f);
        drawDuplicateBox(g, box, getBoxAlpha(i));
    }

    g.setColour(juce::Colours::white.withAlpha(isMouseOver() ? 0.1f : 0.05f));
    g.fillRoundedRectangle(area, 5.0f);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText("+" + juce::String(numHidden) + " clones", area, juce::Justification::centred, true);
}

} // namespace weavenet
