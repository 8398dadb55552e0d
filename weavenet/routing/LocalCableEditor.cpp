#include "weavenet/routing/LocalCableEditor.h"

#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"
#include "weavenet/routing/LocalCableConversions.h"

namespace weavenet
{
namespace routing
{

juce::Component* local_cable_base::createComponent()
{
    runa::PooledUIUpdater* updater = nullptr;

    if (auto* n = getRootNetwork())
        if (auto* sp = n->getScriptProcessor())
            if (auto* mc = sp->getMainController())
                updater = mc->getGlobalUIUpdater();

    return NodeComponentCreator::parameters(this, new editor(*this, updater));
}

juce::Rectangle<int> local_cable_base::getExtraComponentBounds() const
{
    return {0, 0, editor::Width, editor::Height + 10};
}

local_cable_base::editor::editor(local_cable_base& cable, runa::PooledUIUpdater* updater)
    : node(&cable), dragger(updater)
{
    addAndMakeVisible(idSelector);
    addAndMakeVisible(newButton);
    addAndMakeVisible(debugButton);
    addAndMakeVisible(dragger);

    newButton.setTooltip("Create new local variable slot");
    debugButton.setTooltip("Show all connected local_cable nodes");

    idSelector.onChange = [this]()
    {
        if (idSelector.getSelectedId() > 0)
            setLocalId(idSelector.getText());
    };

    newButton.onClick = [this]()
    {
        const auto id = runa::askForUniqueName("local_cable");

        if (id.isNotEmpty())
            setLocalId(id);
    };

    debugButton.onClick = [this]()
    {
        if (auto* c = dynamic_cast<local_cable_base*>(node.get()))
            if (auto* n = c->getRootNetwork())
                selectLocalCableNodes(*n, c->getLocalId());
    };

    refreshIds();
    setSize(Width, Height);
}

void local_cable_base::editor::refreshIds()
{
    idSelector.clear(juce::dontSendNotification);

    auto* c = dynamic_cast<local_cable_base*>(node.get());

    if (c == nullptr)
        return;

    if (auto* m = c->getManager())
        idSelector.addItemList(m->getIds(), 1);

    idSelector.setText(c->getLocalId(), juce::dontSendNotification);
}

void local_cable_base::editor::setLocalId(const juce::String& id)
{
    if (auto* c = dynamic_cast<local_cable_base*>(node.get()))
    {
        c->getLocalIdTree().setProperty(PropertyIds::Value, id, static_cast<NodeBase*>(c)->getUndoManager());
        refreshIds();
    }
}

void local_cable_base::editor::resized()
{
    auto b = getLocalBounds();
    auto top = b.removeFromTop(24);
    debugButton.setBounds(top.removeFromRight(24 + 16));
    newButton.setBounds(top.removeFromRight(24 + 8));
    idSelector.setBounds(top);
    b.removeFromTop(10);
    dragger.setBounds(b.removeFromTop(ModulationSourceBaseComponent::DefaultHeight));
}

local_cable_base::ListItem::ListItem(DspNetwork& n, const juce::String& id) : network(&n), cableId(id)
{
    setSize(200, Height);
}

void local_cable_base::ListItem::paint(juce::Graphics& g)
{
    const auto colour = juce::Colour(static_cast<juce::uint32>(getSlotColour(cableId)));
    auto b = getLocalBounds().toFloat().reduced(2.0f);

    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRoundedRectangle(b, 3.0f);
    g.setColour(colour);
    g.fillEllipse(b.removeFromLeft(b.getHeight()).reduced(5.0f));
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(runa::getCurrentBoldFont(14.0f));
    g.drawText(cableId, b.reduced(4.0f, 0.0f), juce::Justification::centredLeft);
}

void local_cable_base::ListItem::mouseDown(const juce::MouseEvent&)
{
    if (auto* n = network.get())
        selectLocalCableNodes(*n, cableId);
}

} // namespace routing
} // namespace weavenet
