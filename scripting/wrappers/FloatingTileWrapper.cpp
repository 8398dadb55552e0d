/*
 * Builds a FloatingTile for a script component and rebuilds its content when a property the panel
 * description depends on changes. In construction and in property refreshes the content comes
 * first and the look-and-feel last, because the look-and-feel is handed to the components that
 * exist in the tile at that moment. The helpers return early when a cast gives null.
 */
#include "scripting/wrappers/FloatingTileWrapper.h"

#include "core/data/ComplexDataUIBase.h"
#include "scripting/components/ScriptFloatingTile.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

using ScriptFloatingTileType = ScriptingApi::Content::ScriptFloatingTile;

namespace
{

// Sets the look-and-feel on the whole subtree, parent before children, so a child with one of its
// own is overridden too. Components added later are not visited.
void applyToTree(juce::Component& c, juce::LookAndFeel* laf)
{
    c.setLookAndFeel(laf);

    if (auto* editor = dynamic_cast<ComplexDataUIBase::EditorBase*>(&c))
        editor->setSpecialLookAndFeel(laf, false);

    for (auto* child : c.getChildren())
        applyToTree(*child, laf);
}

// Both ranges include their ends and lean on the order of the property enums: a property inserted
// between bgColour and textColour would trigger a rebuild as well.
bool isPanelDescriptionIndex(int i)
{
    return (i >= ScriptingApi::Content::ScriptComponent::bgColour &&
            i <= ScriptingApi::Content::ScriptComponent::textColour) ||
           (i >= ScriptFloatingTileType::ContentType && i <= ScriptFloatingTileType::Data);
}

} // namespace

ScriptCreatedComponentWrappers::FloatingTileWrapper::FloatingTileWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
    auto* sc = getScriptComponent();
    auto* p = getProcessor();
    auto* tile = new FloatingTile(p != nullptr ? p->getMainController() : nullptr, nullptr, juce::var());
    tile->setComponentID(sc->getName().toString());
    tile->setName(sc->getName().toString());
    tile->setOpaque(false);
    setWidget(tile);

    setContentFromComponent();
    applyAllProperties();
    applyLookAndFeel();
}

FloatingTile* ScriptCreatedComponentWrappers::FloatingTileWrapper::getTile() const
{
    return dynamic_cast<FloatingTile*>(getComponent());
}

void ScriptCreatedComponentWrappers::FloatingTileWrapper::setContentFromComponent()
{
    auto* ft = dynamic_cast<ScriptFloatingTileType*>(getScriptComponent());
    auto* tile = getTile();

    if (ft == nullptr || tile == nullptr)
        return;

    tile->setContent(ft->getTileData());
    tile->refreshRootLayout();
}

void ScriptCreatedComponentWrappers::FloatingTileWrapper::applyLookAndFeel()
{
    auto* tile = getTile();

    if (tile == nullptr)
        return;

    auto* laf = getLocalLookAndFeel();

    // Without a local look-and-feel the tile's effective one is taken, which may be inherited from
    // a parent. It is spread only when it is a scripted one.
    if (laf == nullptr)
        laf = &tile->getLookAndFeel();

    if (dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::LafBase*>(laf) != nullptr)
        applyToTree(*tile, laf);
}

void ScriptCreatedComponentWrappers::FloatingTileWrapper::refreshWidget(int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::refreshWidget(propertyIndex, newValue);

    auto* tile = getTile();

    // before the tile shows a panel the next rebuild applies the change
    if (tile == nullptr || tile->isEmpty() || !isPanelDescriptionIndex(propertyIndex))
        return;

    setContentFromComponent();
    applyLookAndFeel();
}

// The value itself is ignored. It only serves as a signal to build the content again from the tile
// data, and only while updateAfterInit is on.
void ScriptCreatedComponentWrappers::FloatingTileWrapper::refreshWidgetValue(const juce::var&)
{
    if (auto* sc = getScriptComponent();
        sc != nullptr && static_cast<bool>(sc->getPropertyValueAt(ScriptFloatingTileType::updateAfterInit)))
        setContentFromComponent();
}

} // namespace runa
