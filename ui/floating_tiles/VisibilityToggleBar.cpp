/*
 * Keeps a strip of icons in step with a set of tiles and flips a tile's visibility on a click. The
 * set is either the custom panels, when there are some, or the children of the controlled
 * container. Saved ids wait in pendingIconIds after loading, and siblingsChanged turns them into
 * custom panels once every one of them can be found. refreshButtons rebuilds the icons from the
 * current set and ends in resized(), which places them. Tiles are held by weak reference, so they
 * may be deleted before the bar.
 */
#include "ui/floating_tiles/VisibilityToggleBar.h"

#include "ui/floating_tiles/EmptyComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"
#include "ui/floating_tiles/SpacerPanel.h"

namespace runa
{

VisibilityToggleBar::Icon::Icon(FloatingTile* t)
    : button("button", juce::Colours::white.withAlpha(0.4f), juce::Colours::white.withAlpha(0.5f),
             juce::Colours::white.withAlpha(0.6f)),
      tile(t)
{
    offColours[0] = juce::Colours::white.withAlpha(0.4f);
    offColours[1] = juce::Colours::white.withAlpha(0.5f);
    offColours[2] = juce::Colours::white.withAlpha(0.6f);

    for (auto& c : onColours)
        c = juce::Colours::white;

    addAndMakeVisible(button);

    if (t != nullptr)
    {
        // Takes over the tile's present state, so a tile that starts hidden gets the dimmer
        // colours at once.
        on = t->getLayoutData().isVisible();
        button.setShape(t->getIcon(), false, true, true);
    }

    refreshColours();
    button.addListener(this);
}

VisibilityToggleBar::Icon::~Icon()
{
    button.removeListener(this);
}

FloatingTile* VisibilityToggleBar::Icon::getTile() const
{
    return tile.get();
}

// Brings tooltip and colours in line with the on flag. The tooltip names what a click will do,
// hence "Hide " while the tile is shown; without a tile or panel the previous text stays.
void VisibilityToggleBar::Icon::refreshColours()
{
    if (auto* t = tile.get())
        if (auto* p = t->getCurrentPanel())
            button.setTooltip((on ? "Hide " : "Show ") + p->getBestTitle());

    const auto* c = on ? onColours : offColours;
    button.setColours(c[0], c[1], c[2]);
    button.repaint();
}

void VisibilityToggleBar::Icon::buttonClicked(juce::Button*)
{
    auto* t = tile.get();

    // the tile has gone: nothing to show or hide
    if (t == nullptr)
        return;

    // Toggles the tile's real state rather than the cached flag. If other code hid the tile while
    // on was still true, this click shows it instead of hiding it again.
    on = !t->getLayoutData().isVisible();
    t->getLayoutData().setVisible(on);

    // The flag alone moves nothing; the parent container has to share out its space again.
    if (auto* c = t->getParentContainer())
        c->refreshLayout();

    refreshColours();
}

void VisibilityToggleBar::Icon::resized()
{
    button.setBounds(getLocalBounds().reduced(3));
}

//==============================================================================

VisibilityToggleBar::VisibilityToggleBar(FloatingTile* parent) : FloatingTileContent(parent)
{
    setStyleColour(bgColour, juce::Colour(0xff515151));

    // By default the bar controls the container it sits in; setControlledContainer can point it to
    // another.
    if (parent != nullptr)
        if (auto* c = parent->getParentContainer())
            controlledContainer = c->asComponent();

    refreshButtons();
}

VisibilityToggleBar::~VisibilityToggleBar()
{
    icons.clear();
}

juce::var VisibilityToggleBar::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();

    juce::Array<juce::var> ids;

    // Deleted tiles are left out, so the saved list names just those that still exist.
    for (const auto& p : customPanels)
        if (auto* t = p.get())
            ids.add(t->getLayoutData().getID().toString());

    // ids not resolved yet are kept for the next load
    if (ids.isEmpty())
        for (const auto& id : pendingIconIds)
            ids.add(id);

    storePropertyInObject(object, IconIdsKey, ids, juce::var());
    storePropertyInObject(object, AlignmentKey, alignment, juce::var());
    return object;
}

// The ids are merely stored here, because the tiles they name may not have been created yet.
// siblingsChanged does the lookup.
void VisibilityToggleBar::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);
    alignment = getIntPropertyWithDefault(data, AlignmentKey);

    // the list must outlive the loop: the default is a fresh array
    const auto iconIds = getPropertyWithDefault(data, IconIdsKey);

    if (auto* ids = iconIds.getArray())
        for (const auto& id : *ids)
            pendingIconIds.add(id.toString());
}

juce::var VisibilityToggleBar::getDefaultProperty(int index) const
{
    // Has to agree with the initial value of the alignment member, so that a bar without stored
    // data behaves like a loaded one.
    if (index == AlignmentKey)
        return 36;

    if (index == IconIdsKey)
        return juce::Array<juce::var>();

    return FloatingTileContent::getDefaultProperty(index);
}

juce::Identifier VisibilityToggleBar::getDefaultablePropertyId(int index) const
{
    if (index == AlignmentKey)
        return "Alignment";

    if (index == IconIdsKey)
        return "IconIds";

    return FloatingTileContent::getDefaultablePropertyId(index);
}

FloatingTileContainer* VisibilityToggleBar::getControlledContainer() const
{
    // Null when no container was set, and also once its component has been deleted, so callers
    // must check.
    return dynamic_cast<FloatingTileContainer*>(controlledContainer.getComponent());
}

void VisibilityToggleBar::setControlledContainer(FloatingTileContainer* c)
{
    controlledContainer = c != nullptr ? c->asComponent() : nullptr;
    refreshButtons();
}

VisibilityToggleBar::Icon* VisibilityToggleBar::getIcon(int i) const
{
    return juce::isPositiveAndBelow(i, (int)icons.size()) ? icons[(size_t)i].get() : nullptr;
}

void VisibilityToggleBar::refreshButtons()
{
    // The icons are rebuilt from scratch, so pointers obtained from getIcon are invalid after this
    // call.
    icons.clear();

    if (!customPanels.isEmpty())
    {
        // Removes tiles deleted since the last refresh as well as null entries from
        // addCustomPanel.
        customPanels.removeIf([](const juce::WeakReference<FloatingTile>& t) { return t.get() == nullptr; });

        for (const auto& t : customPanels)
            addIcon(t.get());
    }
    else if (auto* c = getControlledContainer())
    {
        auto* own = getParentShell();

        for (int i = 0; i < c->getNumComponents(); ++i)
        {
            auto* child = c->getComponent(i);

            // skip the branch that holds this bar
            if (auto* branch = dynamic_cast<FloatingTileContainer*>(child->getCurrentPanel()))
                if (branch->getIndexOf(own) >= 0)
                    continue;

            addIcon(child);
        }
    }

    // New icons have no bounds yet, and the bar's own size may not change, so the layout is
    // started by hand.
    resized();
}

// Filters both sources in one place: the bar's own tile, empty tiles and spacers get no icon,
// because hiding them is pointless or would remove the bar itself.
void VisibilityToggleBar::addIcon(FloatingTile* tile)
{
    if (tile == nullptr || tile == getParentShell() || tile->isEmpty() ||
        dynamic_cast<SpacerPanel*>(tile->getCurrentPanel()) != nullptr)
        return;

    // The vector owns the icon; addAndMakeVisible just makes it a child of the bar.
    icons.push_back(std::make_unique<Icon>(tile));
    addAndMakeVisible(*icons.back());
}

// Resolves the pending ids all or nothing. With "A" and "B" pending and just "A" present, the
// custom panels are emptied, the bar falls back to its container's children, and both ids stay for
// the next call. When "B" exists too, both become custom panels in the order of the ids.
void VisibilityToggleBar::siblingsChanged()
{
    if (!pendingIconIds.isEmpty())
    {
        customPanels.clear();

        auto* own = getParentShell();
        auto* container = own != nullptr ? own->getParentContainer() : nullptr;
        // The search starts at the tile that holds the bar's container, so it covers the bar's
        // neighbours and what lies below them. Without such a tile no id is found.
        auto* searchRoot = container != nullptr ? container->getParentShell() : nullptr;

        for (const auto& id : pendingIconIds)
        {
            FloatingTile* found = nullptr;

            if (searchRoot != nullptr)
                searchRoot->forEachPanel(
                    [&](FloatingTileContent* p)
                    {
                        auto* t = p->getParentShell();

                        if (t != nullptr && (id.isEmpty() || t->getLayoutData().getID().toString() == id))
                        {
                            found = t;
                            return true;
                        }

                        return false;
                    });

            if (found == nullptr)
            {
                // Drops the ids resolved so far. A partial list would make toDynamicObject save
                // those few and lose the rest.
                customPanels.clear();
                refreshButtons();
                return;
            }

            customPanels.add(found);
        }

        // Reached after every id was found; from now on the custom panels are what gets saved.
        pendingIconIds.clear();
    }

    refreshButtons();
}

void VisibilityToggleBar::paint(juce::Graphics& g)
{
    g.fillAll(getStyleColour(bgColour));
}

// In a vertical container the icons run from left to right, otherwise from top to bottom. They are
// square, as large as the strip is thick but at most 40. In a strip 26 high, with an alignment
// other than 36, they start at 0, 31 and 62.
void VisibilityToggleBar::resized()
{
    auto* c = dynamic_cast<ResizableFloatingTileContainer*>(getControlledContainer());
    const bool vertical = c != nullptr ? c->isVertical() : true;

    const auto a = juce::jmin(40, vertical ? getHeight() : getWidth());
    const auto n = (int)icons.size();
    auto offset = alignment == 36 ? ((vertical ? getWidth() : getHeight()) - a * n) / 2 : 0;

    // Needs a resizable container to know the direction; with any other kind the icons keep their
    // old bounds.
    if (c == nullptr || n == 0)
        return;

    for (auto& icon : icons)
    {
        if (vertical)
            icon->setBounds(offset, 0, a, a);
        else
            icon->setBounds(0, offset, a, a);

        offset += a + 5;
    }
}

} // namespace runa
