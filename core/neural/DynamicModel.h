#pragma once

#include "core/neural/NeuralNetwork.h"

namespace runa
{

/** A model built from a layer description, or from a printed PyTorch module
    and its weights (one key "<name>.weight" and "<name>.bias" per linear
    layer). */
class DynamicModel : public NeuralNetwork::ModelBase
{
public:
    struct LayerInfo
    {
        juce::String type;
        juce::String name;
        int inputs = 0;
        int outputs = 0;
        bool isActivation = false;
    };

    /** "Linear", "Tanh", "ReLU" and "Sigmoid" layers; any other type fails
        with "Can't create layer with ID " and the type. */
    static juce::Result create(const juce::var& layerDescription, std::unique_ptr<DynamicModel>& result);

    /** The layer description of the text that printing a PyTorch module gives. */
    static juce::var parsePytorchListing(const juce::String& text);

    void reset() override { layers.reset(); }
    void process(const float* input, float* output) override { layers.process(input, output); }
    int getNumInputs() const override { return layers.getNumInputs(); }
    int getNumOutputs() const override { return layers.getNumOutputs(); }
    NeuralNetwork::ModelBase* clone() const override;

    /** Checks every weight and bias before any is copied: a failure leaves
        the weights as they were. */
    juce::Result loadWeights(const juce::String& weightsJSON) override;

    const NeuralLayerStack* getLayers() const override { return &layers; }

private:
    DynamicModel() = default;
    DynamicModel(const DynamicModel&) = default;

    juce::Array<LayerInfo> info;
    NeuralLayerStack layers;
    juce::String weights;
};

} // namespace runa
