#include "ui/floating_tiles/FloatingTile.h"

#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/floating_tiles/InterfaceContentPanel.h"

namespace runa
{

FloatingTile::FloatingTile() = default;

FloatingTile::FloatingTile(MainController* controller, FloatingTile* parent, const juce::var& data)
    : mc(controller), parentTile(parent), layoutData(data)
{
}

FloatingTile::~FloatingTile()
{
    currentPopup.reset();
    content.reset();
}

bool FloatingTile::setContent(const juce::String& panelTypeName)
{
    content.reset();
    contentType = {};

    if (panelTypeName == InterfaceContentPanel::getPanelTypeName())
        content = std::make_unique<InterfaceContentPanel>(*this);

    if (content == nullptr)
        return false;

    contentType = panelTypeName;
    addAndMakeVisible(*content);
    resized();
    return true;
}

juce::String FloatingTile::getCurrentContentType() const
{
    return contentType;
}

juce::StringArray FloatingTile::getRegisteredPanelTypes()
{
    return {InterfaceContentPanel::getPanelTypeName()};
}

void FloatingTile::resized()
{
    if (content != nullptr)
        content->setBounds(getLocalBounds());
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
