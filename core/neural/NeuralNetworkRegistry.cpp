/*
 * Looks networks up by id with a linear scan and creates the missing ones, with one lock guarding
 * both the list and the factory that new networks receive.
 */
#include "core/neural/NeuralNetworkRegistry.h"

namespace runa
{

NeuralNetworkRegistry::NeuralNetworkRegistry() : factory(std::make_shared<const NeuralNetwork::Factory>()) {}

NeuralNetworkRegistry::~NeuralNetworkRegistry() = default;

NeuralNetwork::Ptr NeuralNetworkRegistry::getOrCreate(const juce::Identifier& id)
{
    const juce::ScopedLock sl(networkLock);

    for (auto* n : networks)
        if (n->getId() == id)
            return n;

    return networks.add(new NeuralNetwork(id, factory));
}

juce::StringArray NeuralNetworkRegistry::getIdList() const
{
    const juce::ScopedLock sl(networkLock);
    juce::StringArray ids;

    for (auto* n : networks)
        ids.add(n->getId().toString());

    return ids;
}

void NeuralNetworkRegistry::setFactory(std::shared_ptr<const NeuralNetwork::Factory> newFactory)
{
    const juce::ScopedLock sl(networkLock);

    // A null argument leaves the current factory in place, so getOrCreate has a non-null one to
    // pass on.
    if (newFactory != nullptr)
        factory = std::move(newFactory);
}

} // namespace runa
