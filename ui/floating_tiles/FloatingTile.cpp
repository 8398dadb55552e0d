#include "ui/floating_tiles/FloatingTile.h"

#include "ui/floating_tiles/FloatingTilePopup.h"

namespace runa
{

FloatingTile::FloatingTile() = default;

FloatingTile::~FloatingTile()
{
    currentPopup.reset();
}

FloatingTilePopup* FloatingTile::showComponentAsPopup(juce::Component* newComponent, juce::Component* attachedComponent,
                                                      juce::Point<int> point)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (currentPopup != nullptr)
    {
        // The animator fades a snapshot, so the popup can go at once.
        animator.fadeOut(currentPopup.get(), 150);
        currentPopup.reset();
    }

    if (newComponent == nullptr)
        return nullptr;

    if (attachedComponent == nullptr)
    {
        // A popup needs a component to stay attached to.
        delete newComponent;
        return nullptr;
    }

    currentPopup = std::make_unique<FloatingTilePopup>(newComponent, attachedComponent, point);
    addChildComponent(currentPopup.get());
    currentPopup->updatePosition();
    animator.fadeIn(currentPopup.get(), 150);
    currentPopup->grabKeyboardFocus();

    return currentPopup.get();
}

} // namespace runa
