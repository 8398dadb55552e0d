/*
 * Shares one counted table between threads: the first acquireShared builds it and the last
 * releaseShared deletes it. One spin lock guards the count and the pointer, a second one the
 * lists. The add functions never hold both, because their Holder is built before the table lock is
 * taken and destroyed after it is released. Entries last only as long as the registry, so some
 * user must hold it between calls for them to be found later.
 */
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{

namespace node_property_registry_state
{
juce::SpinLock lock;

// node constructors on different threads may add at the same time
juce::SpinLock tableLock;

int useCount = 0;
NodePropertyRegistry* instance = nullptr;
} // namespace node_property_registry_state

NodePropertyRegistry::Holder::Holder() : registry(acquireShared()) {}

NodePropertyRegistry::Holder::~Holder()
{
    releaseShared();
}

NodePropertyRegistry* NodePropertyRegistry::acquireShared()
{
    namespace state = node_property_registry_state;
    const juce::SpinLock::ScopedLockType sl(state::lock);

    if (state::useCount++ == 0)
        state::instance = new NodePropertyRegistry();

    return state::instance;
}

void NodePropertyRegistry::releaseShared()
{
    namespace state = node_property_registry_state;
    NodePropertyRegistry* toDelete = nullptr;

    {
        const juce::SpinLock::ScopedLockType sl(state::lock);

        // A surplus release stops here: with a count of -1 the next acquireShared would skip the
        // creation and return null.
        if (state::useCount <= 0)
            return;

        // Going from 2 to 1 keeps the registry; going from 1 to 0 leaves instance null, so the
        // delete can run outside the lock and a later acquire starts with an empty registry.
        if (--state::useCount == 0)
            std::swap(toDelete, state::instance);
    }

    delete toDelete;
}

void NodePropertyRegistry::addNodeId(const juce::Identifier& nodeId, const juce::Identifier& propertyId)
{
    Holder h;
    const juce::SpinLock::ScopedLockType sl(node_property_registry_state::tableLock);
    auto& props = h->properties;

    if (props.getVarPointer(propertyId) == nullptr)
        props.set(propertyId, juce::var(juce::Array<juce::var>()));

    // Points at the array inside the stored var, so adding to it changes the table in place.
    auto* list = props.getVarPointer(propertyId)->getArray();
    const juce::var id(nodeId.toString());

    if (list != nullptr && !list->contains(id))
        list->add(id);
}

void NodePropertyRegistry::addUnscaledParameter(const juce::Identifier& nodeId, const juce::String& parameterName)
{
    Holder h;
    const juce::SpinLock::ScopedLockType sl(node_property_registry_state::tableLock);
    auto& data = h->nodeData;

    if (data.getVarPointer(nodeId) == nullptr)
        data.set(nodeId, juce::var(juce::Array<juce::var>()));

    auto* list = data.getVarPointer(nodeId)->getArray();
    const juce::var name(parameterName);

    if (list != nullptr && !list->contains(name))
        list->add(name);
}

bool NodePropertyRegistry::isUnscaledParameter(const juce::Identifier& nodeId, const juce::String& parameterName) const
{
    const juce::SpinLock::ScopedLockType sl(node_property_registry_state::tableLock);

    // An unknown node id yields a void var, whose getArray() is null, so the answer is false.
    if (auto* list = nodeData[nodeId].getArray())
        return list->contains(juce::var(parameterName));

    return false;
}

juce::Array<juce::var> NodePropertyRegistry::getNodeIds(const juce::Identifier& propertyId) const
{
    const juce::SpinLock::ScopedLockType sl(node_property_registry_state::tableLock);

    // The copy is made while the table lock is still held.
    if (auto* list = properties[propertyId].getArray())
        return *list;

    return {};
}

} // namespace weavenet
