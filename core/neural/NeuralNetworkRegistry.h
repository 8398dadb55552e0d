#pragma once

#include "core/neural/NeuralNetwork.h"

namespace runa
{

/** The controller's networks by id, in creation order. */
class NeuralNetworkRegistry
{
public:
    NeuralNetworkRegistry();
    ~NeuralNetworkRegistry();

    /** The network of that id, created with the registry's factory when missing. */
    NeuralNetwork::Ptr getOrCreate(const juce::Identifier& id);

    juce::StringArray getIdList() const;

    /** Per-id creators for networks made after the change. */
    void setFactory(std::shared_ptr<const NeuralNetwork::Factory> newFactory);

private:
    juce::CriticalSection networkLock;
    std::shared_ptr<const NeuralNetwork::Factory> factory;
    juce::ReferenceCountedArray<NeuralNetwork> networks;
};

} // namespace runa
