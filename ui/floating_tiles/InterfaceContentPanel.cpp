#include "ui/floating_tiles/InterfaceContentPanel.h"

#include "frontend/MainController.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

InterfaceContentPanel::InterfaceContentPanel(FloatingTile& parent) : parentTile(parent)
{
    setOpaque(false);

    if (auto* mc = parentTile.getMainController())
        mc->getLockFreeDispatcher().addPresetLoadListener(this);
}

InterfaceContentPanel::~InterfaceContentPanel()
{
    if (auto* mc = parentTile.getMainController())
        mc->getLockFreeDispatcher().removePresetLoadListener(this);
}

void InterfaceContentPanel::newPresetLoaded()
{
    repaint();
}

} // namespace runa
