#include "ui/floating_tiles/FloatingTabComponent.h"

#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

FloatingTabComponent::FloatingTabComponent(FloatingTile* parent)
    : FloatingTileContainer(parent), juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop)
{
    setStyleColour(bgColour, juce::Colour(0xff515151));
    setStyleColour(textColour, juce::Colours::white);
    setStyleColour(itemColour1, juce::Colour(0xff666666));

    setTabBarDepth(TabBarDepth);
    setOutline(0);
    setColour(juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);

    addEmptyTile();
}

FloatingTabComponent::~FloatingTabComponent()
{
    clearChildrenBeforeDestruction();
    clearTabs();
}

juce::var FloatingTabComponent::toDynamicObject() const
{
    auto object = FloatingTileContainer::toDynamicObject();
    storePropertyInObject(object, CurrentTabKey, getCurrentTabIndex());
    storePropertyInObject(object, CycleKeyPressKey, cycleKeyPress.toString());
    return object;
}

void FloatingTabComponent::fromDynamicObject(const juce::var& data)
{
    removeAllTiles();
    clearTabs();

    FloatingTileContainer::fromDynamicObject(data);

    const auto cycle = getPropertyWithDefault(data, CycleKeyPressKey).toString();

    if (cycle.isNotEmpty())
        cycleKeyPress = cycle;

    // children of tabs are never folded
    for (int i = 0; i < getNumComponents(); ++i)
        getComponent(i)->getLayoutData().setFoldState(0);

    const int current = (int)getPropertyWithDefault(data, CurrentTabKey);
    setCurrentTabIndex(juce::isPositiveAndBelow(current, getNumTabs()) ? current : -1);
}

juce::var FloatingTabComponent::getDefaultProperty(int index) const
{
    if (index == CurrentTabKey)
        return -1;

    if (index == CycleKeyPressKey)
        return juce::String();

    return FloatingTileContainer::getDefaultProperty(index);
}

juce::Identifier FloatingTabComponent::getDefaultablePropertyId(int index) const
{
    if (index == CurrentTabKey)
        return "CurrentTab";

    if (index == CycleKeyPressKey)
        return "CycleKeyPress";

    return FloatingTileContainer::getDefaultablePropertyId(index);
}

juce::Rectangle<int> FloatingTabComponent::getContainerBounds() const
{
    const auto b = getLocalBounds();
    return {b.getX(), b.getY() + TabBarDepth, b.getWidth(), juce::jmax(0, b.getHeight() - TabBarDepth)};
}

void FloatingTabComponent::showNextTab()
{
    if (getNumTabs() > 0)
        setCurrentTabIndex((getCurrentTabIndex() + 1) % getNumTabs());
}

void FloatingTabComponent::paint(juce::Graphics& g)
{
    g.setColour(getStyleColour(bgColour));
    g.fillRect(0, 0, getWidth(), TabBarDepth);
    g.setColour(getStyleColour(itemColour1));
    g.fillRect(0, 20, getWidth(), 4);
}

void FloatingTabComponent::resized()
{
    if (getParentComponent() == nullptr || getParentShell() == nullptr)
        return;

    juce::TabbedComponent::resized();

    if (getNumComponents() != getNumTabs())
        return;

    for (int i = 0; i < getNumTabs(); ++i)
    {
        const auto* panel = getComponent(i)->getCurrentPanel();
        const auto title = panel != nullptr ? panel->getBestTitle() : juce::String();
        setTabName(i, title.isEmpty() ? "Untitled" : title);
    }
}

void FloatingTabComponent::refreshOwnLayout()
{
    if (auto* current = getCurrentContentComponent())
        current->resized();

    resized();
}

void FloatingTabComponent::componentAdded(FloatingTile* tile)
{
    addTab(tile->getName(), juce::Colours::transparentBlack, tile, false);

    const auto* panel = tile->getCurrentPanel();
    const auto title = panel != nullptr ? panel->getStoredTitle() : juce::String();
    setTabName(getNumTabs() - 1, title.isEmpty() ? "Untitled" : title);

    setCurrentTabIndex(getNumTabs() - 1);
    notifySiblingChange();
    resized();
    repaint();
}

void FloatingTabComponent::componentRemoved(FloatingTile* tile)
{
    for (int i = 0; i < getNumTabs(); ++i)
    {
        if (getTabContentComponent(i) == tile)
        {
            removeTab(i);
            break;
        }
    }

    setCurrentTabIndex(getNumTabs() - 1);

    for (int i = 0; i < getNumComponents(); ++i)
        if (auto* panel = getComponent(i)->getCurrentPanel())
            panel->siblingsChanged();

    resized();
    repaint();
}

} // namespace runa
