/*
 * Finds the network that a panel shows and fills the property view for its selected nodes.
 * NetworkPanel resolves the module, then the index, then the network, and leaves the making of the
 * component to createComponentForNetwork(). NodePropertyContent listens to the network's selection
 * and rebuilds its editors whenever that changes.
 */
#include "editors/graph/NetworkPanel.h"

#include "editors/graph/WrapperWithMenuBar.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

NetworkPanel::NetworkPanel(runa::FloatingTile* parent) : PanelWithProcessorConnection(parent) {}

void NetworkPanel::fillModuleIds(juce::StringArray& ids)
{
    // Modules are matched by interface, so any processor with scripting content is listed,
    // whatever its type name.
    for (auto& p : collectModules([](runa::Processor* m)
                                  { return dynamic_cast<runa::ProcessorWithScriptingContent*>(m) != nullptr; }))
        if (p != nullptr)
            ids.add(p->getId());
}

void NetworkPanel::fillIndexNames(juce::StringArray& names)
{
    if (auto* h = dynamic_cast<DspNetwork::Holder*>(getConnectedModule()))
        names = h->getIdList();
}

juce::Component* NetworkPanel::createContent(int index)
{
    auto* h = dynamic_cast<DspNetwork::Holder*>(getConnectedModule());

    if (h == nullptr)
        return createEmptyComponent();

    const auto id = h->getIdList()[index];

    // An index outside the id list gives an empty string, which must not reach getOrCreate().
    if (id.isEmpty())
        return createEmptyComponent();

    return createComponentForNetwork(h->getOrCreate(id));
}

juce::Component* DspNetworkGraphPanel::createComponentForNetwork(DspNetwork* n)
{
    return n != nullptr ? new DspNetworkGraph::WrapperWithMenuBar(new DspNetworkGraph(n)) : nullptr;
}

//==============================================================================

NodePropertyContent::NodePropertyContent(DspNetwork* n) : network(n)
{
    addAndMakeVisible(viewport);
    // The false leaves ownership here: content is a member, and the viewport must not delete it.
    viewport.setViewedComponent(&content, false);

    if (n != nullptr)
        n->getSelectionUpdater().addSelectionListener(this);
}

NodePropertyContent::~NodePropertyContent()
{
    // If the network went first there is nothing to unregister from.
    if (auto* n = network.get())
        n->getSelectionUpdater().removeSelectionListener(this);
}

void NodePropertyContent::selectionChanged(const juce::Array<juce::WeakReference<NodeBase>>& selection)
{
    // Clearing the owned array deletes the old editors, which also takes them out of content.
    editors.clear();
    int y = 0;

    for (auto& w : selection)
    {
        auto* n = w.get();

        // The selection holds weak references, so a deleted node can still have an entry.
        if (n == nullptr)
            continue;

        auto* e = editors.add(new PropertyEditor(
            n, false, n->getValueTree(), {PropertyIds::ID, PropertyIds::FactoryPath, PropertyIds::Bypassed}, true));
        // Editors keep their own height and stack downwards: heights of 60 and 80 put the second
        // at y 60 and make content 140 high.
        e->setBounds(0, y, content.getWidth(), e->getHeight());
        content.addAndMakeVisible(e);
        y = e->getBottom();
    }

    content.setSize(content.getWidth(), y);
}

void NodePropertyContent::resized()
{
    viewport.setBounds(getLocalBounds());
    // The scroll bar's width is left free even when no bar shows, so its appearance does not
    // change the editors' width.
    content.setSize(juce::jmax(0, viewport.getWidth() - viewport.getScrollBarThickness()), content.getHeight());

    for (auto* e : editors)
        e->setSize(content.getWidth(), e->getHeight());
}

} // namespace weavenet
