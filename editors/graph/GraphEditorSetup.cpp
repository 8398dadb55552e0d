/*
 * Connects the node graph to its concrete components by installing one process-wide
 * NodeComponentCreator, whose overrides build the node components, icons and property editors.
 * Code that holds only the creator interface reaches the graph's classes through these overrides.
 * install() fills the creator slot first and registers the markdown panel type second; once the
 * slot is filled, later calls do nothing.
 */
#include "editors/graph/GraphEditorSetup.h"

#include "editors/code/MarkdownEditorPanel.h"
#include "editors/graph/ContainerComponent.h"
#include "editors/graph/DefaultParameterNodeComponent.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/LockedContainerExtraComponent.h"
#include "editors/graph/NetworkPanel.h"
#include "editors/graph/NodeComponentFactory.h"
#include "editors/graph/ParallelNodeComponent.h"
#include "editors/graph/PropertyEditor.h"
#include "editors/graph/RingBufferPropertyEditor.h"
#include "editors/graph/SerialNodeComponent.h"
#include "ui/widgets/ZoomableViewport.h"

namespace weavenet
{

namespace graph_editor_setup_cpp
{

class Creator : public NodeComponentCreator
{
public:
    juce::Component* createNodeComponent(NodeBase* n) override { return new NodeComponent(n); }
    juce::Component* createSerialComponent(NodeBase* n) override { return new SerialNodeComponent(n); }
    juce::Component* createParallelComponent(NodeBase* n) override { return new ParallelNodeComponent(n); }

    // release() gives up ownership before the call, so setExtraComponent() receives a bare
    // pointer; a null extra arrives there as null.
    juce::Component* createParameterComponent(NodeBase* n, std::unique_ptr<juce::Component> extra) override
    {
        auto* c = new DefaultParameterNodeComponent(n);
        c->setExtraComponent(extra.release());
        return c;
    }

    juce::Component* createLockedContainerComponent(NodeBase* n) override
    {
        return createParameterComponent(n, std::make_unique<LockedContainerExtraComponent>(n));
    }

    juce::Component* showRingBufferProperties(runa::SimpleRingBuffer* b, juce::Component* attached) override
    {
        return data::ui::pimpl::RingBufferPropertyEditor::showProperties(b, attached);
    }

    std::unique_ptr<runa::PathFactory> createIconFactory() override { return std::make_unique<NodeComponentFactory>(); }

    int getContainerStripWidth(const NodeBase& container) override
    {
        return ContainerComponent::ParameterComponent::getLeftComponentWidth(container);
    }

    std::unique_ptr<juce::Component> createPropertyEditor(NodeBase* n, juce::ValueTree data) override
    {
        return std::make_unique<PropertyEditor>(n, false, data, juce::Array<juce::Identifier>(), false);
    }

    bool showNodeInGraph(NodeBase* n, juce::Component* from) override
    {
        // The graph is looked up from the asking component upwards. A null component, no enclosing
        // viewport or a viewport with other content each leave g null, and the method then returns
        // false with the popup still open.
        auto* vp = from != nullptr ? from->findParentComponentOfClass<runa::ZoomableViewport>() : nullptr;
        auto* g = vp != nullptr ? dynamic_cast<DspNetworkGraph*>(vp->getContentComponent()) : nullptr;

        if (g == nullptr)
            return false;

        // closing the popup deletes the component that asked
        vp->setCurrentModalWindow(nullptr, {});
        // Uses only the graph and the node, since from may be gone by now.
        return DspNetworkGraph::Actions::selectAndShowNode(*g, n);
    }
};

} // namespace graph_editor_setup_cpp

void GraphEditorSetup::install()
{
    // The creator slot serves as the flag for both steps below, so a filled slot also skips the
    // panel registration.
    if (NodeComponentCreator::get() != nullptr)
        return;

    NodeComponentCreator::install(std::make_unique<graph_editor_setup_cpp::Creator>());
    runa::MarkdownEditorPanel::registerPanelType();
}

} // namespace weavenet
