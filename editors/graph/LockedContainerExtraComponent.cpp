/*
 * Builds and draws the compact row that stands in for a locked container. The constructor asks the
 * node for its outside connections and its modulation child, picks one of two sizes, and setSize()
 * then runs resized() to place the button, the icon and the drag source. paint() relies on
 * textFits(), which measures against the same getTextArea() that the text is drawn in. The node is
 * held weakly, and both getText() and the button click look it up again when called.
 */
#include "editors/graph/LockedContainerExtraComponent.h"

#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/DspNetworkPathFactory.h"
#include "editors/graph/NodeComponentFactory.h"
#include "resources/dialogs/DialogUtilities.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NetworkEditorGlue.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace locked_container_extra_component_cpp
{

juce::Font textFont()
{
    return runa::getCurrentRegularFont(13.0f);
}

} // namespace locked_container_extra_component_cpp

LockedContainerExtraComponent::LockedContainerExtraComponent(NodeBase* n)
    : SimpleTimer(NodeComponent::getUIUpdater(n)), gotoButton("goto", this, *this), node(n)
{
    addAndMakeVisible(gotoButton);
    gotoButton.setTooltip("Show this container as root");
    lockIcon = createPath("lock");
    bool hasModulationOutput = false;

    // A null node is accepted: the connections stay empty and the component takes the small size
    // without a drag source.
    if (n != nullptr)
    {
        connections = NetworkEditorGlue::findOutsideConnections(*n);

        hasModulationOutput = ModulationSourceNode::getLockedModulationChild(n) != nullptr;
    }

    if (hasModulationOutput)
    {
        // The drag source must exist before setSize(), because resized() places it. Of the 60
        // pixels, 28 go to the drag source and 10 to the gap, which leaves a row of 22 pixels, as
        // high as the small form.
        dragSource = std::make_unique<ModulationSourceBaseComponent>(NodeComponent::getUIUpdater(n));
        addAndMakeVisible(*dragSource);
        setSize(256, 60);
    }
    else
        setSize(128, 22);
}

LockedContainerExtraComponent::~LockedContainerExtraComponent() = default;

juce::Path LockedContainerExtraComponent::createPath(const juce::String& name)
{
    if (name != "goto" && name != "lock")
        return {};

    addId(name);

    if (name == "goto")
        return NodeComponentFactory().createPath("goto");

    return DspNetworkPathFactory().createPath("lock");
}

void LockedContainerExtraComponent::buttonClicked(juce::Button*)
{
    if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
        g->setCurrentRootNode(node.get(), true, true);
}

juce::String LockedContainerExtraComponent::getText() const
{
    auto* n = node.get();
    // A node that is gone gives an empty path, so the text is then just "Locked " with nothing
    // after it.
    const auto path = n != nullptr ? n->getValueTree()[PropertyIds::FactoryPath].toString() : juce::String();
    return "Locked " + path.replace(".", "::");
}

juce::Rectangle<int> LockedContainerExtraComponent::getTextArea() const
{
    auto b = getLocalBounds();

    if (dragSource != nullptr)
        b.removeFromBottom(dragSource->getHeight() + 10);

    // Keeps two row heights free at either end. At 256 by 60 the row is 22 high, so the text gets
    // 256 - 88 = 168 pixels; the 128 pixel form leaves 40.
    const auto side = 2 * b.getHeight();
    b.removeFromLeft(side);
    b.removeFromRight(side);
    return b;
}

bool LockedContainerExtraComponent::textFits() const
{
    const auto w = locked_container_extra_component_cpp::textFont().getStringWidthFloat(getText()) + 10.0f;
    return w < (float)getTextArea().getWidth();
}

void LockedContainerExtraComponent::resized()
{
    auto b = getLocalBounds();

    if (dragSource != nullptr)
    {
        dragSource->setBounds(b.removeFromBottom(juce::jmin(b.getHeight(), 28)));
        b.removeFromBottom(juce::jmin(b.getHeight(), 10));
    }

    gotoButton.setBounds(b.removeFromLeft(juce::jmin(b.getWidth(), b.getHeight())).reduced(3));

    const auto lockArea = b.removeFromRight(juce::jmin(b.getWidth(), b.getHeight())).reduced(5).toFloat();

    if (!lockIcon.isEmpty() && !lockArea.isEmpty())
        lockIcon.scaleToFit(lockArea.getX(), lockArea.getY(), lockArea.getWidth(), lockArea.getHeight(), true);

    // b is now what the icons left of the row, while getWidth() is the full width. At 256 by 60
    // the values are 22 - 128 + 10 = -96 and 9 - 60 = -51.
    getProperties().set("circleOffsetX", b.getHeight() - getWidth() / 2 + 10);
    getProperties().set("circleOffsetY", 9 - getHeight());
}

void LockedContainerExtraComponent::paint(juce::Graphics& g)
{
    const auto colour = juce::Colours::white.withAlpha(0.2f);
    g.setColour(colour);

    if (textFits())
    {
        g.setFont(locked_container_extra_component_cpp::textFont());
        g.drawText(getText(), getTextArea(), juce::Justification::centred);
    }

    g.fillPath(lockIcon);
}

} // namespace weavenet
