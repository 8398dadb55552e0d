/*
 * Keeps a tab bar in step with the container's child tiles, tab i standing for child i, and draws
 * the bar itself. A tile that joins or leaves passes through componentAdded or componentRemoved,
 * which change the bar, select the last tab and lay everything out again through resized. Close
 * buttons and the tab menu act later than the click that opened them, so they hold weak pointers
 * to the tile and look its place up again. Saving and loading go through the base container, with
 * the tabs above the display limit split off on load and joined on again on save.
 */
#include "ui/floating_tiles/FloatingTabComponent.h"

#include "core/gui/PathFactory.h"
#include "frontend/GlobalTypefaces.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/floating_tiles/EmptyComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

#include <climits>

namespace runa
{
namespace floatingtab_detail
{

juce::Font getTabFont()
{
    // Without the global bold typeface the text falls back to the default font in bold, at the
    // same height of 14.
    auto typeface = GlobalTypefaces::globalBoldTypeface();
    return typeface != nullptr ? juce::Font(typeface).withHeight(14.0f) : juce::Font(14.0f, juce::Font::bold);
}

/** Two strokes with round ends in the unit square. */
juce::Path createTwoStrokes(juce::Line<float> first, juce::Line<float> second)
{
    juce::Path lines;
    lines.addLineSegment(first, 0.0f);
    lines.addLineSegment(second, 0.0f);
    return PathFactory::createOutline(lines, 0.2f);
}

juce::Path createAddIcon()
{
    // The vertical line at x 0.5 and the horizontal line at y 0.5 cross to a plus.
    return createTwoStrokes({0.5f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f, 0.5f});
}

juce::Path createCloseIcon()
{
    return createTwoStrokes({0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
}

// Works from anything inside the container, here the bar, a tab button or a close button. The
// result is null outside such a container, so callers check it.
FloatingTabComponent* findTabs(const juce::Component& c)
{
    return c.findParentComponentOfClass<FloatingTabComponent>();
}

} // namespace floatingtab_detail

//==============================================================================

FloatingTabComponent::CloseButton::CloseButton() : juce::ShapeButton("Close", {}, {}, {})
{
    setColours(juce::Colours::white.withAlpha(0.2f), juce::Colours::white.withAlpha(0.8f), juce::Colours::white);
    setShape(floatingtab_detail::createCloseIcon(), false, true, true);
    // The button listens to itself, so its click lands in buttonClicked below.
    addListener(this);
}

FloatingTabComponent::CloseButton::~CloseButton()
{
    removeListener(this);
}

// Finds the tile through the index of the tab the button sits on at the time of the click, so
// moved tabs need no update here.
void FloatingTabComponent::CloseButton::buttonClicked(juce::Button*)
{
    auto* tabButton = findParentComponentOfClass<juce::TabBarButton>();
    auto* tabs = floatingtab_detail::findTabs(*this);

    if (tabButton == nullptr || tabs == nullptr)
        return;

    auto* tile = tabs->getComponent(tabButton->getIndex());

    if (tile == nullptr)
        return;

    if (dynamic_cast<EmptyComponent*>(tile->getCurrentPanel()) != nullptr)
    {
        // Taking the tile out also removes its tab, and this button with it, so no member may be
        // touched after this call.
        tabs->removeFloatingTile(tile);
        return;
    }

    // The question runs later; by then the tab or the container may be gone.
    juce::Component::SafePointer<FloatingTile> safeTile(tile);
    juce::Component::SafePointer<juce::TabbedComponent> safeTabs(tabs);

    juce::MessageManager::callAsync(
        [safeTile, safeTabs]
        {
            if (safeTile == nullptr || safeTabs == nullptr)
                return;

            const auto* panel = safeTile->getCurrentPanel();
            const auto title = panel != nullptr ? panel->getTitle() : juce::String();

            if (!askYesNoWithIcon("Delete tab", "Do you want to delete the tab " + title, 2))
                return;

            // Both pointers are tested again after the answer, as either object may have gone
            // while the question was open.
            if (auto* t = dynamic_cast<FloatingTabComponent*>(safeTabs.getComponent()))
                if (safeTile != nullptr)
                    t->removeFloatingTile(safeTile.getComponent());
        });
}

//==============================================================================

juce::Path FloatingTabComponent::LookAndFeel::createTabShape(juce::Rectangle<float> a)
{
    // Each top corner is cut from 4 below the top edge to 3 inwards and 1 below it. An area of 100
    // by 20 at the origin gives (0, 4), (3, 1), (97, 1), (100, 4), (100, 20), (0, 20).
    juce::Path p;
    p.startNewSubPath(a.getX(), a.getY() + 4.0f);
    p.lineTo(a.getX() + 3.0f, a.getY() + 1.0f);
    p.lineTo(a.getRight() - 3.0f, a.getY() + 1.0f);
    p.lineTo(a.getRight(), a.getY() + 4.0f);
    p.lineTo(a.getRight(), a.getBottom());
    p.lineTo(a.getX(), a.getBottom());
    p.closeSubPath();
    return p;
}

int FloatingTabComponent::LookAndFeel::getTabButtonBestWidth(juce::TabBarButton& button, int)
{
    // The extra 48 leaves room for the text inset of 5 and the close button's 18 at the right. A
    // text 52 wide gives a tab of 100.
    return (int)(floatingtab_detail::getTabFont().getStringWidthFloat(button.getButtonText()) + 48.0f);
}

juce::Rectangle<int>
FloatingTabComponent::LookAndFeel::getTabButtonExtraComponentBounds(const juce::TabBarButton& button,
                                                                    juce::Rectangle<int>&, juce::Component&)
{
    // Leaves 2 free at the right edge: on a tab 100 wide the button covers x 82 to 98. The text
    // area passed in stays unchanged.
    return {button.getWidth() - 18, 2, 16, 16};
}

void FloatingTabComponent::LookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                                      bool)
{
    if (isMouseOver)
    {
        g.setColour(juce::Colour(0x13ffffff));
        // The highlight ends at 20, where the strip drawn by paint begins.
        g.fillPath(createTabShape({0.0f, 0.0f, (float)button.getWidth(), 20.0f}));
    }

    auto* tabs = floatingtab_detail::findTabs(button);
    g.setColour(tabs != nullptr ? tabs->getStyleColour(FloatingTileContent::textColour) : juce::Colours::white);
    g.setFont(floatingtab_detail::getTabFont());
    g.drawText(button.getButtonText(), juce::Rectangle<int>(5, 2, button.getWidth() - 10, button.getHeight() - 4),
               juce::Justification::centredLeft, true);
}

void FloatingTabComponent::LookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int,
                                                                     int)
{
    auto* front = bar.getTabButton(bar.getCurrentTabIndex());

    // There is no front button while no tab is current.
    if (front == nullptr)
        return;

    auto* tabs = floatingtab_detail::findTabs(bar);
    g.setColour(tabs != nullptr ? tabs->getStyleColour(FloatingTileContent::itemColour1) : juce::Colour(0xff666666));
    // Uses the same colour as the strip in paint, so the current tab and the strip read as one
    // surface.
    g.fillPath(createTabShape(front->getBounds().toFloat()));
}

//==============================================================================

FloatingTabComponent::FloatingTabComponent(FloatingTile* parent)
    : FloatingTileContainer(parent), juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop),
      addButton("Add Column", juce::Colours::white.withAlpha(0.7f), juce::Colours::white, juce::Colours::white)
{
    setStyleColour(bgColour, juce::Colour(0xff515151));
    setStyleColour(textColour, juce::Colours::white);
    setStyleColour(itemColour1, juce::Colour(0xff666666));

    addButton.setShape(floatingtab_detail::createAddIcon(), false, false, true);
    addButton.setWantsKeyboardFocus(false);
    // An empty function installs the default action, which adds an empty tile.
    setAddButtonCallback({});
    addAndMakeVisible(addButton);

    setTabBarDepth(TabBarDepth);
    setOutline(0);
    setColour(juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);
    getTabbedButtonBar().setLookAndFeel(&tabLookAndFeel);

    addEmptyTile();
}

FloatingTabComponent::~FloatingTabComponent()
{
    // The bar belongs to a base class and outlives the member tabLookAndFeel, so it must let go of
    // it first.
    getTabbedButtonBar().setLookAndFeel(nullptr);
    // The children go while this object is still whole: from a base class destructor, virtual
    // calls would no longer reach the overrides here.
    clearChildrenBeforeDestruction();
    clearTabs();
}

juce::var FloatingTabComponent::toDynamicObject() const
{
    auto object = FloatingTileContainer::toDynamicObject();
    storePropertyInObject(object, CurrentTabKey, getCurrentTabIndex());
    storePropertyInObject(object, CycleKeyPressKey, cycleKeyPress.toString());

    if (!unshownTabs.isEmpty())
    {
        const auto key = getDefaultablePropertyId(ContentKey);

        // The array is shared by reference count with the object, so appending here changes what
        // is saved. If the base wrote no array, the unshown tabs become the whole content. With
        // 256 shown and 44 unshown tabs, 300 are written in their old order.
        if (auto* children = object.getProperty(key, {}).getArray())
            children->addArray(unshownTabs);
        else if (auto* o = object.getDynamicObject())
            o->setProperty(key, unshownTabs);
    }

    return object;
}

void FloatingTabComponent::fromDynamicObject(const juce::var& data)
{
    removeAllTiles();
    clearTabs();
    // Entries left from an earlier load would otherwise be saved along with the new layout.
    unshownTabs.clearQuick();

    const auto key = getDefaultablePropertyId(ContentKey);
    const auto* children = data.getProperty(key, {}).getArray();

    // With 300 children, the first 256 go to the base container and the other 44 to unshownTabs.
    // Up to 256, the data is passed on as it is.
    if (children != nullptr && children->size() > MaxShownTabs && data.getDynamicObject() != nullptr)
    {
        // the first tabs are shown; the data itself stays as it was given
        auto* shown = new juce::DynamicObject();

        for (const auto& p : data.getDynamicObject()->getProperties())
            shown->setProperty(p.name, p.value);

        // Replaces the list in the copy only. The other properties were copied before, so this
        // must come after the loop or the full list would overwrite it.
        shown->setProperty(key, juce::Array<juce::var>(children->getRawDataPointer(), MaxShownTabs));
        unshownTabs.addArray(children->getRawDataPointer() + MaxShownTabs, children->size() - MaxShownTabs);
        FloatingTileContainer::fromDynamicObject(juce::var(shown));
    }
    else
    {
        FloatingTileContainer::fromDynamicObject(data);
    }

    const auto cycle = getPropertyWithDefault(data, CycleKeyPressKey).toString();

    // A juce::Identifier must not be made from an empty string.
    if (cycle.isNotEmpty())
        cycleKeyPress = cycle;

    // children of tabs are never folded
    for (int i = 0; i < getNumComponents(); ++i)
        getComponent(i)->getLayoutData().setFoldState(0);

    const int current = getIntPropertyWithDefault(data, CurrentTabKey);
    // Must follow the loading, because componentAdded makes each new tab current in turn. An index
    // without a shown tab selects none: a stored 280 with 256 tabs shown becomes -1.
    setCurrentTabIndex(juce::isPositiveAndBelow(current, getNumTabs()) ? current : -1);
}

juce::var FloatingTabComponent::getDefaultProperty(int index) const
{
    // -1 stands for no current tab, the same value fromDynamicObject falls back to.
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
    // Takes the bar's 24 off the top. A height of 300 leaves 276, and a height of 10 leaves 0
    // instead of a negative one.
    return {b.getX(), b.getY() + TabBarDepth, b.getWidth(), juce::jmax(0, b.getHeight() - TabBarDepth)};
}

void FloatingTabComponent::showNextTab()
{
    // The test also keeps the modulo from dividing by zero. Of three tabs, 2 is followed by (2 +
    // 1) % 3 = 0; with none current, -1 leads to 0.
    if (getNumTabs() > 0)
        setCurrentTabIndex((getCurrentTabIndex() + 1) % getNumTabs());
}

int FloatingTabComponent::getNumTabsOfType(const juce::Identifier& typeId) const
{
    int n = 0;

    // A child without a panel is not counted.
    for (int i = 0; i < getNumComponents(); ++i)
        if (const auto* panel = getComponent(i)->getCurrentPanel())
            n += panel->getTypeId() == typeId ? 1 : 0;

    return n;
}

void FloatingTabComponent::setAddButtonCallback(std::function<void()> f)
{
    if (f)
        addButton.onClick = std::move(f);
    else
        addButton.onClick = [this] { addEmptyTile(); };
}

FloatingTabComponent::CloseButton* FloatingTabComponent::getCloseButton(int tabIndex) const
{
    auto* b = getTabbedButtonBar().getTabButton(tabIndex);
    // Null for an index without a tab, and also once resized has taken the close button off in a
    // layout that is not dynamic.
    return b != nullptr ? dynamic_cast<CloseButton*>(b->getExtraComponent()) : nullptr;
}

// The item ids are the ones performTabMenuAction switches on. They start at 1 because a dismissed
// menu reports 0.
juce::PopupMenu FloatingTabComponent::createTabMenu(int tabIndex)
{
    juce::PopupMenu m;
    m.setLookAndFeel(&popupLookAndFeel);
    m.addItem(RenameTab, "Rename Tab");
    m.addSeparator();
    m.addItem(ExportTab, "Export Tab as JSON");
    m.addItem(ReplaceTab, "Replace Tab with JSON in clipboard");
    m.addItem(CloseAllTabs, "Close all tabs", getNumTabs() > 0);
    m.addItem(CloseOtherTabs, "Close other tabs", getNumTabs() > 1);
    // The last argument is the tick, shown on the tab that is already in front.
    m.addItem(MoveToFront, "Move to front", getComponent(tabIndex) != nullptr, tabIndex == 0);
    m.addItem(SortTabs, "Sort tabs");
    return m;
}

std::function<void(int)> FloatingTabComponent::createTabMenuCallback(int tabIndex)
{
    // The menu closes later: the container or the tab may be gone, or the tab may have moved.
    juce::Component::SafePointer<juce::TabbedComponent> safeThis(this);
    juce::Component::SafePointer<FloatingTile> clicked(getComponent(tabIndex));

    return [safeThis, clicked](int result)
    {
        auto* tabs = dynamic_cast<FloatingTabComponent*>(safeThis.getComponent());

        if (result == 0 || tabs == nullptr || clicked == nullptr)
            return;

        // Looks the tile up afresh: if the clicked tab 2 has since moved to 0, the action runs on
        // 0. A tile that has left this container is ignored.
        const int index = tabs->getIndexOf(clicked.getComponent());

        if (index >= 0)
            tabs->performTabMenuAction(index, result);
    };
}

void FloatingTabComponent::performTabMenuAction(int tabIndex, int itemId)
{
    auto* tile = getComponent(tabIndex);

    if (tile == nullptr)
        return;

    switch (itemId)
    {
    case RenameTab:
        if (auto* panel = tile->getCurrentPanel())
        {
            panel->setTitle(askForUniqueName("Tab", "Enter the tab name"));
            getTabbedButtonBar().repaint();
        }
        break;
    case ExportTab:
        if (auto* panel = tile->getCurrentPanel())
            juce::SystemClipboard::copyTextToClipboard(juce::JSON::toString(panel->toDynamicObject(), false, 8));
        break;
    case ReplaceTab:
        tile->loadFromJSON(juce::SystemClipboard::getTextFromClipboard());
        break;
    case CloseAllTabs:
        // Takes child 0 each time, because the rest move down after a removal and a counting index
        // would skip some.
        while (getNumComponents() > 0)
            removeFloatingTile(getComponent(0));
        break;
    case MoveToFront:
        moveTabAndTile(tabIndex, 0, true);
        break;
    case SortTabs:
        // A selection sort by the panels' getCurrentIndex: each round brings the lowest one from i
        // onwards to i. Tabs with other panels are passed over and end up behind. The values 3,
        // none, 1 become 1, 3, none after one move. The strict comparison picks the first of equal
        // values.
        for (int i = 0; i < getNumTabs(); ++i)
        {
            int lowest = INT_MAX, found = -1;

            for (int j = i; j < getNumTabs(); ++j)
            {
                auto* bound = dynamic_cast<PanelWithProcessorConnection*>(getComponent(j)->getCurrentPanel());

                if (bound != nullptr && bound->getCurrentIndex() < lowest)
                {
                    lowest = bound->getCurrentIndex();
                    found = j;
                }
            }

            if (found > i)
                moveTabAndTile(found, i, true);
        }
        break;
    case CloseOtherTabs:
        // With the clicked tab at 0, everything from 1 onwards can go. It moves without animation,
        // since the others are removed right after.
        moveTabAndTile(tabIndex, 0, false);

        while (getNumComponents() > 1)
            removeFloatingTile(getComponent(1));
        break;
    default:
        break;
    }
}

void FloatingTabComponent::moveTabAndTile(int from, int to, bool animate)
{
    if (from == to)
        return;

    // The tab bar and the container keep separate lists, and both must get the same move, or a tab
    // would show and close another tab's tile.
    moveTab(from, to, animate);
    moveTile(from, to);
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
    // Layout needs the parent shell further down. Calls that come before the container has a
    // parent end here.
    if (getParentComponent() == nullptr || getParentShell() == nullptr)
        return;

    juce::TabbedComponent::resized();
    auto& bar = getTabbedButtonBar();

    // The loop uses each child without a null check, so it runs only when every tab has one.
    if (getNumComponents() == getNumTabs())
    {
        for (int i = 0; i < getNumTabs(); ++i)
        {
            const auto* panel = getComponent(i)->getCurrentPanel();
            const auto title = panel != nullptr ? panel->getBestTitle() : juce::String();
            setTabName(i, title.isEmpty() ? "Untitled" : title);

            // A layout that is not dynamic has no close buttons. The tab button owns its extra
            // component, so setting null deletes it.
            if (!isDynamic())
                if (auto* b = bar.getTabButton(i))
                    b->setExtraComponent(nullptr, juce::TabBarButton::afterText);
        }
    }

    if (!isDynamic())
        addButton.setVisible(false);

    const int shift = getParentShell()->shouldShowFoldButton() ? 16 : 0;

    // Has to come after the base class's resized, which places the bar itself and would undo the
    // shift.
    if (shift != 0)
        bar.setTopLeftPosition(shift, 0);

    const auto* last = bar.getTabButton(getNumTabs() - 1);
    // The tab's right edge is relative to the bar, so the bar's own shift is added: a last tab
    // ending at 120 with the fold button shown gives 16 + 120 + 4 = 140. Without tabs, the button
    // sits 2 from the bar's start.
    const int x = last != nullptr ? shift + last->getRight() + 4 : shift + 2;
    addButton.setBounds(x, 2, 16, 16);
}

void FloatingTabComponent::currentTabChanged(int newCurrentTabIndex, const juce::String&)
{
    if (auto* tile = getComponent(newCurrentTabIndex))
        if (auto* panel = dynamic_cast<juce::Component*>(tile->getCurrentPanel()))
            if (panel->isShowing())
                panel->grabKeyboardFocus();
}

void FloatingTabComponent::popupMenuClickOnTab(int tabIndex, const juce::String&)
{
    createTabMenu(tabIndex).showMenuAsync(juce::PopupMenu::Options().withMousePosition(),
                                          createTabMenuCallback(tabIndex));
}

void FloatingTabComponent::refreshOwnLayout()
{
    // Called directly, because setting the same bounds again would not make the child lay itself
    // out.
    if (auto* current = getCurrentContentComponent())
        current->resized();

    resized();
}

void FloatingTabComponent::componentAdded(FloatingTile* tile)
{
    // The last argument leaves the tile's ownership out of the tab component, so removing a tab
    // does not delete the tile.
    addTab(tile->getName(), juce::Colours::transparentBlack, tile, false);

    // The tab button takes ownership of the new close button.
    if (auto* b = getTabbedButtonBar().getTabButton(getNumTabs() - 1))
        b->setExtraComponent(new CloseButton(), juce::TabBarButton::afterText);

    // Also covers the tile's nested children; componentRemoved takes the listener off again.
    tile->addMouseListener(this, true);

    const auto* panel = tile->getCurrentPanel();
    const auto title = panel != nullptr ? panel->getStoredTitle() : juce::String();
    // Set here as well, since resized returns before naming the tabs while the container has no
    // parent.
    setTabName(getNumTabs() - 1, title.isEmpty() ? "Untitled" : title);

    setCurrentTabIndex(getNumTabs() - 1);
    notifySiblingChange();
    resized();
    repaint();
}

void FloatingTabComponent::componentRemoved(FloatingTile* tile)
{
    // from the end: a container taken down removes its last tab first
    for (int i = getNumTabs(); --i >= 0;)
    {
        if (getTabContentComponent(i) == tile)
        {
            removeTab(i);
            break;
        }
    }

    tile->removeMouseListener(this);
    // The last remaining tab becomes current, whichever was current before; with none left the
    // index is -1.
    setCurrentTabIndex(getNumTabs() - 1);
    notifySiblingChange();

    resized();
    repaint();
}

} // namespace runa
