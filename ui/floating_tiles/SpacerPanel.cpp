#include "ui/floating_tiles/SpacerPanel.h"

#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

SpacerPanel::SpacerPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    setInterceptsMouseClicks(false, false);
}

void SpacerPanel::paint(juce::Graphics& g)
{
    auto* tile = getParentShell();
    auto area = getLocalBounds();

    // Content bounds are in the tile's coordinates, so they are converted before filling.
    if (tile != nullptr)
        area = getLocalArea(tile, tile->getContentBounds());

    g.setColour(getStyleColour(bgColour));
    g.fillRect(area);
}

PlaceholderPanel::PlaceholderPanel(FloatingTile* parent, const juce::Identifier& typeId)
    : FloatingTileContent(parent), id(typeId)
{
}

} // namespace runa
