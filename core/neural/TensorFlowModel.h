#pragma once

#include "core/neural/NeuralNetwork.h"

namespace runa
{

/** A model from a Keras-style model file: {"in_shape": [.., .., inputs],
    "layers": [{"type", "activation", "shape": [.., .., outputs], "weights"}]}
    with "dense" (kernel inputs x outputs, bias), "gru" (kernel, recurrent
    kernel, two rows of bias) and "lstm" (kernel, recurrent kernel, bias)
    layers; an "activation" of "tanh", "relu" or "sigmoid" adds that layer. */
class TensorFlowModel : public NeuralNetwork::ModelBase
{
public:
    static juce::Result create(const juce::String& modelJSON, std::unique_ptr<TensorFlowModel>& result);

    void reset() override { layers.reset(); }
    void process(const float* input, float* output) override { layers.process(input, output); }
    int getNumInputs() const override { return layers.getNumInputs(); }
    int getNumOutputs() const override { return layers.getNumOutputs(); }
    NeuralNetwork::ModelBase* clone() const override { return new TensorFlowModel(*this); }
    juce::Result loadWeights(const juce::String&) override;

    const NeuralLayerStack* getLayers() const override { return &layers; }

private:
    TensorFlowModel() = default;
    TensorFlowModel(const TensorFlowModel&) = default;

    NeuralLayerStack layers;
};

} // namespace runa
