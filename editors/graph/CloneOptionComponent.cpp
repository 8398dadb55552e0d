/*
 * Turns three icon buttons into edits of a clone container's value tree, and works out which
 * run-time targets a connection into a clone has to reach. Deleting and duplicating both start by
 * cutting the container down to its first child; duplicating then asks for a count and appends
 * copies. Structural edits run under the network's write lock, while the removed nodes themselves
 * are deleted later on the message loop. The free functions at the end map a target object back to
 * its parameter, and a parameter to its counterparts in the sibling clones.
 */
#include "editors/graph/CloneOptionComponent.h"

#include "core/util/StoredNumber.h"
#include "resources/dialogs/DialogUtilities.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

CloneOptionComponent::CloneOptionComponent(NodeBase* n)
    : duplicateButton("duplicate", this, *this), hideButton("hide", this, *this), deleteButton("delete", this, *this),
      node(n)
{
    duplicateButton.setTooltip("Create a number of copies of the first clone");
    hideButton.setTooltip("Show / hide the clones");
    deleteButton.setTooltip("Delete all clones but the first");

    hideButton.setToggleModeWithColourChange(true);

    // Takes the state from the tree, so the button agrees with the stored setting when the
    // component is created again.
    if (n != nullptr)
        hideButton.setToggleStateAndUpdateIcon(static_cast<bool>(n->getValueTree()[PropertyIds::ShowClones]), true);

    addAndMakeVisible(duplicateButton);
    addAndMakeVisible(hideButton);
    addAndMakeVisible(deleteButton);
    setSize(Width, 90);
}

juce::Path CloneOptionComponent::createPath(const juce::String& name)
{
    addId(name);

    if (name == "duplicate")
        return createLineIcon({{0.5f, 0.15f, 0.5f, 0.85f}, {0.15f, 0.5f, 0.85f, 0.5f}}, 0.14f);

    if (name == "hide")
        return createLineIcon({{0.1f, 0.5f, 0.3f, 0.3f, 0.5f, 0.25f, 0.7f, 0.3f, 0.9f, 0.5f, 0.7f, 0.7f, 0.5f, 0.75f,
                                0.3f, 0.7f, 0.1f, 0.5f},
                               {0.45f, 0.5f, 0.55f, 0.5f}},
                              0.1f);

    if (name == "delete")
        return createLineIcon({{0.2f, 0.2f, 0.8f, 0.8f}, {0.8f, 0.2f, 0.2f, 0.8f}}, 0.14f);

    // An unknown name gives an empty path.
    return {};
}

int CloneOptionComponent::parseCloneCount(const juce::String& answer)
{
    // The clamp means duplicateFirst() never sees less than 1: a parsed 0 or -3 becomes 1, which
    // leaves just the first clone, and 500 becomes 128.
    return juce::jlimit(1, maxClones, runa::StoredNumber::toInt(answer.trim()));
}

void CloneOptionComponent::resized()
{
    auto b = getLocalBounds();
    const auto side = b.getWidth();

    // Square cells are cut from the top. At 24 x 90 each button gets a 24-pixel cell, 20 after the
    // inset; at a height of 40 the cells are 24, 16 and 0 high.
    for (auto* button : {&duplicateButton, &hideButton, &deleteButton})
        button->setBounds(b.removeFromTop(juce::jmin(side, b.getHeight())).reduced(2));
}

void CloneOptionComponent::buttonClicked(juce::Button* b)
{
    auto* n = node.get();

    if (n == nullptr)
        return;

    if (b == &hideButton)
    {
        n->getValueTree().setProperty(PropertyIds::ShowClones, hideButton.getToggleState(), n->getUndoManager());
        return;
    }

    if (b == &deleteButton)
    {
        deleteAllButFirst();
        return;
    }

    if (b == &duplicateButton)
    {
        // Going back to one clone first makes the entered number the total, not an addition: 4
        // gives the original plus three copies.
        deleteAllButFirst();

        const juce::String id("NumClones");
        const auto answer = runa::DialogPresenter::getCurrent().askForText(
            "Enter " + id, "Enter the number of clones you want to create", id);

        duplicateFirst(parseCloneCount(answer));
    }
}

void CloneOptionComponent::deleteAllButFirst()
{
    auto* n = node.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    auto* container = dynamic_cast<NodeContainer*>(n);

    if (network == nullptr || container == nullptr)
        return;

    n->getValueTree().removeProperty(PropertyIds::DisplayedClones, n->getUndoManager());

    juce::StringArray removed;

    {
        // The lock covers just the tree edit; it is released before the deletion is posted.
        DspNetwork::ScopedNetworkWriteLock sl(network, true);
        auto nodes = container->getNodeTree();

        // Index 1 is removed until one child is left, since the rest move up: with A, B, C it
        // takes B, then C. The ID is read before the removal, as it is the only link to the node
        // kept for later.
        while (nodes.getNumChildren() > 1)
        {
            removed.add(nodes.getChild(1)[PropertyIds::ID].toString());
            nodes.removeChild(1, nullptr);
        }
    }

    if (removed.isEmpty())
        return;

    // the nodes go once nothing in the graph holds them any more
    juce::WeakReference<DspNetwork> safeNetwork(network);

    // Captures the IDs and a weak reference, not this component, so the call still works when the
    // component is gone and does nothing when the network is.
    juce::MessageManager::callAsync(
        [safeNetwork, removed]
        {
            if (auto* net = safeNetwork.get())
                for (const auto& id : removed)
                    net->deleteIfUnused(id);
        });
}

void CloneOptionComponent::duplicateFirst(int numClones)
{
    auto* n = node.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    auto* container = dynamic_cast<NodeContainer*>(n);

    if (network == nullptr || container == nullptr)
        return;

    auto nodes = container->getNodeTree();
    const auto first = nodes.getChild(0);

    // An empty container has nothing to copy.
    if (!first.isValid())
        return;

    auto* um = n->getUndoManager();
    DspNetwork::ScopedNetworkWriteLock sl(network, true);

    // Starts at 1 because the first clone already counts: 4 runs for i = 1, 2, 3, and 1 adds
    // nothing.
    for (int i = 1; i < numClones; ++i)
    {
        juce::Array<DspNetwork::IdChange> changes;
        auto copy = network->copyTreeWithUniqueIds(first, changes, true);
        // The node objects are created before the tree joins the container, because addChild()
        // notifies its listeners at once and they may look the new nodes up.
        network->createFromValueTree(container->isPolyphonicContainer(), copy, true);
        nodes.addChild(copy, -1, um);
    }
}

Parameter* findParameterForTarget(NodeBase* root, const parameter::dynamic_base* target)
{
    Parameter* found = nullptr;

    if (root == nullptr || target == nullptr)
        return nullptr;

    root->forEach(
        [&](NodeBase* n)
        {
            for (auto* p : n->getParameterList())
            {
                // Compares object identity, so a different target with equal settings does not
                // match.
                if (p->getDynamicParameter().get() == target)
                {
                    found = p;
                    return true;
                }
            }

            return false;
        });

    return found;
}

namespace clone_option_cpp
{

/** The parameter object of a "Parameter" tree, looked up without creating nodes. */
Parameter* getParameterOfTree(DspNetwork& network, const juce::ValueTree& parameterTree)
{
    // A parameter tree sits in a parameter list, which sits in the node's tree, hence two steps
    // up.
    auto* n = network.getNodeForValueTree(parameterTree.getParent().getParent(), false);

    if (n == nullptr)
        return nullptr;

    // ValueTree equality means the same underlying tree, not equal content, so the matching
    // parameters of two identical clones stay distinct.
    for (auto* p : n->getParameterList())
        if (p->getTreeData() == parameterTree)
            return p;

    return nullptr;
}

} // namespace clone_option_cpp

juce::Array<parameter::dynamic_base::Ptr> getCloneTargets(Parameter* p)
{
    juce::Array<parameter::dynamic_base::Ptr> targets;
    auto* n = p != nullptr ? p->getParentNode() : nullptr;
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    if (network == nullptr)
        return targets;

    CloneNode* container = nullptr;

    // Walks outwards and stops at the first clone container, so with nested ones the innermost
    // decides.
    for (auto* parent = n->getParentNode(); parent != nullptr && container == nullptr; parent = parent->getParentNode())
        container = dynamic_cast<CloneNode*>(parent);

    if (container == nullptr)
        return targets;

    const auto trees = container->getTreesInEveryClone(p->getTreeData());

    if (trees.isEmpty())
        return targets;

    auto& errors = network->getErrorHandler();

    // Clears an earlier mismatch on the first clone's node before checking again, so the error
    // does not outlive its cause there.
    if (auto* first = clone_option_cpp::getParameterOfTree(*network, trees.getFirst()))
        errors.removeError(first->getParentNode(), Error::CloneMismatch);

    if (trees.getFirst() != p->getTreeData())
    {
        errors.addError(n, Error(Error::CloneMismatch, 0, 0), "You need to connect the first clone");
        return targets;
    }

    // Clones without a node object, or whose parameter has no run-time target, are skipped. The
    // result can therefore be shorter than the number of clones, and an index into it is not a
    // clone index.
    for (const auto& t : trees)
        if (auto* cloneParameter = clone_option_cpp::getParameterOfTree(*network, t))
            if (auto target = cloneParameter->getDynamicParameter())
                targets.add(target);

    return targets;
}

} // namespace weavenet
