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
    : WeavenetExtraComponent<local_cable_base, NodeBase>(&cable, updater), newButton("new", nullptr, *this),
      debugButton("debug", nullptr, *this), dragger(updater)
{
    addAndMakeVisible(idSelector);
    addChildComponent(newButton);
    addChildComponent(debugButton);
    addAndMakeVisible(dragger);

    newButton.setTooltip("Create new local variable slot");
    debugButton.setTooltip("Show all connected local_cable nodes");
    newButton.onClick = [this]() { createNewVariable(); };
    debugButton.onClick = [this]() { showConnectedNodes(); };

    setSize(Width, Height);
    start();
}

local_cable_base::editor::~editor() = default;

juce::StringArray local_cable_base::editor::getNetworkVariableNames(const juce::ValueTree& networkTree)
{
    juce::StringArray names;

    std::function<void(const juce::ValueTree&)> walk = [&](const juce::ValueTree& t)
    {
        if (t.hasType(PropertyIds::Property) && t[PropertyIds::ID].toString() == PropertyIds::LocalId.toString())
            names.addIfNotAlreadyThere(t[PropertyIds::Value].toString());

        for (const auto& c : t)
            walk(c);
    };

    walk(networkTree);
    names.removeEmptyStrings();
    names.sortNatural();
    return names;
}

juce::Path local_cable_base::editor::createPath(const juce::String& name)
{
    addId(name);

    if (name == "new")
        return createLineIcon({{12.0f, 4.0f, 12.0f, 20.0f}, {4.0f, 12.0f, 20.0f, 12.0f}}, 2.5f);

    if (name == "debug")
    {
        // a magnifier
        juce::Path p;
        p.addEllipse(3.0f, 3.0f, 13.0f, 13.0f);
        p.addEllipse(5.5f, 5.5f, 8.0f, 8.0f);
        p.setUsingNonZeroWinding(false);
        p.addPath(createLineIcon({{14.5f, 14.5f, 21.0f, 21.0f}}, 3.0f));
        return p;
    }

    return {};
}

void local_cable_base::editor::createNewVariable()
{
    const auto id = runa::askForUniqueName("localVariableId", "Please enter the name of the local variable");

    if (id.isEmpty())
        return;

    if (auto* c = getObject())
        c->setNodeProperty(PropertyIds::LocalId, id);
}

void local_cable_base::editor::showConnectedNodes()
{
    if (auto* c = getObject())
        if (auto* n = c->getRootNetwork())
            selectLocalCableNodes(*n, idSelector.getText());
}

void local_cable_base::editor::timerCallback()
{
    auto* node = getNode();
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (network == nullptr)
        return;

    if (!idSelector.isInitialised())
    {
        idSelector.initModes(getNetworkVariableNames(network->getValueTree()), node);
        resized();
        return;
    }

    if (++tickCount > 10)
    {
        tickCount = 0;
        const auto names = getNetworkVariableNames(network->getValueTree());

        if (names.size() != idSelector.getNumItems())
        {
            const auto text = idSelector.getText();
            idSelector.clear(juce::dontSendNotification);
            idSelector.addItemList(names, 1);
            idSelector.setText(text, juce::dontSendNotification);
        }
    }

    if (newButton.isVisible() != idSelector.getText().isEmpty())
        resized();
}

void local_cable_base::editor::resized()
{
    auto b = getLocalBounds();
    auto top = b.removeFromTop(28);
    const auto square = top.removeFromLeft(juce::jmin(top.getWidth(), 28)).reduced(4);
    newButton.setBounds(square);
    debugButton.setBounds(square);

    const bool empty = idSelector.getText().isEmpty();
    newButton.setVisible(empty);
    debugButton.setVisible(!empty);

    idSelector.setBounds(top);
    b.removeFromTop(10);
    dragger.setBounds(b);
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
