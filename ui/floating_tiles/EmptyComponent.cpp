/*
 * Fills a tile with a tint picked once at construction, and hands a mouse press it receives to the
 * parent tile.
 */
#include "ui/floating_tiles/EmptyComponent.h"

#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

EmptyComponent::EmptyComponent(FloatingTile* parent) : FloatingTileContent(parent)
{
    setTooltip("Right click to create a Panel");
    setInterceptsMouseClicks(false, true);

    juce::Random r;
    r.setSeedRandomly();
    // The random alpha bits are replaced here, so the tint is faint whatever the number.
    tint = juce::Colour((juce::uint32)r.nextInt()).withAlpha(0.1f);
}

void EmptyComponent::paint(juce::Graphics& g)
{
    g.fillAll(tint);
}

void EmptyComponent::mouseDown(const juce::MouseEvent& e)
{
    if (auto* tile = getParentShell())
        tile->mouseDown(e.getEventRelativeTo(tile));
}

} // namespace runa
