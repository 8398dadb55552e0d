/*
 * Ties a member value to a child of the node's property tree: initialise() finds or creates the
 * child and listens to it, and later changes of its value update the member and call the owner's
 * callback.
 */
#include "weavenet/node/NodeProperty.h"

#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

NodeProperty::NodeProperty(const juce::Identifier& i, const juce::var& d) : id(i), defaultValue(d), currentValue(d) {}

NodeProperty::~NodeProperty() = default;

void NodeProperty::initialise(NodeBase* n)
{
    auto* um = n->getUndoManager();
    auto props = n->getPropertyTree();
    propertyTree = props.getChildWithProperty(PropertyIds::ID, id.toString());

    if (!propertyTree.isValid())
    {
        propertyTree = juce::ValueTree(PropertyIds::Property);
        // The new child is filled without undo while still detached, so adding it is the one
        // undoable step.
        propertyTree.setProperty(PropertyIds::ID, id.toString(), nullptr);
        propertyTree.setProperty(PropertyIds::Value, defaultValue, nullptr);
        props.addChild(propertyTree, -1, um);
    }

    // The listener must be synchronous: storing is true only while storeValue() runs, so a later
    // call would reach the owner's callback.
    valueListener.setCallback(propertyTree, {PropertyIds::Value}, runa::valuetree::AsyncMode::Synchronously,
                              [this](const juce::Identifier& valueId, const juce::var& v)
                              {
                                  currentValue = v;

                                  if (!storing && additionalCallback)
                                      additionalCallback(valueId, v);
                              });
}

void NodeProperty::setAdditionalCallback(const Callback& c)
{
    additionalCallback = c;

    if (additionalCallback)
        additionalCallback(PropertyIds::Value, currentValue);
}

void NodeProperty::storeValue(const juce::var& newValue, juce::UndoManager* um)
{
    const juce::ScopedValueSetter<bool> svs(storing, true);
    // Set directly as well, so the value also holds before initialise(), when there is no tree to
    // write to.
    currentValue = newValue;

    if (propertyTree.isValid())
        propertyTree.setProperty(PropertyIds::Value, newValue, um);
}

} // namespace weavenet
