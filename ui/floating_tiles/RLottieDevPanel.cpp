/*
 * Hosts the animation authoring component as a tile panel: it hands over the main controller's
 * manager, or null without a controller, and fills the panel on resize.
 */
#include "ui/floating_tiles/RLottieDevPanel.h"

#include "frontend/MainController.h"

namespace runa
{

RLottieDevPanel::RLottieDevPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    auto* mc = getMainController();
    content = std::make_unique<RLottieDevComponent>(mc != nullptr ? mc->getRLottieManager() : nullptr);
    addAndMakeVisible(*content);
    setSize(content->getWidth(), content->getHeight());
}

RLottieDevPanel::~RLottieDevPanel() = default;

void RLottieDevPanel::resized()
{
    content->setBounds(getLocalBounds());
}

} // namespace runa
