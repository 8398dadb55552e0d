#pragma once

#include "core/neural/NeuralNetwork.h"

#include <nlohmann/json.hpp>

namespace runa
{

/** A model from a Keras-style model file: {"in_shape": [.., .., inputs],
    "layers": [{"type", "activation", "shape": [.., .., outputs], "weights"}]}
    with "dense" and "time-distributed-dense" (kernel inputs x outputs, bias),
    "gru" (kernel, recurrent kernel, two rows of bias), "lstm" (kernel,
    recurrent kernel, bias), "conv1d" (kernel taps x inputs x outputs, bias;
    "kernel_size", "dilation"), "conv2d" (frames of [.., .., features,
    channels]; kernel time taps x feature taps x channels x outputs, bias;
    "kernel_size", "dilation", "strides", "padding"), "prelu" (slopes),
    "batchnorm" and "batchnorm2d" (gamma, beta, mean, variance, per value or
    per channel; "epsilon") layers; an "activation" of "tanh", "relu",
    "sigmoid", "softmax" or "elu" adds that layer. Convolutions are causal
    in time. */
class TensorFlowModel : public NeuralNetwork::ModelBase
{
public:
    static juce::Result create(const juce::String& modelJSON, std::unique_ptr<TensorFlowModel>& result);

    void reset() override { layers.reset(); }
    void process(const float* input, float* output) override { layers.process(input, output); }
    int getNumInputs() const override { return layers.getNumInputs(); }
    int getNumOutputs() const override { return layers.getNumOutputs(); }
    /** The same weights with a fresh state. */
    NeuralNetwork::ModelBase* clone() const override;
    juce::Result loadWeights(const juce::String&) override;

    const NeuralLayerStack* getLayers() const override { return &layers; }

private:
    TensorFlowModel() = default;
    TensorFlowModel(const TensorFlowModel&) = default;

    static juce::Result addConvolution(TensorFlowModel& m, const nlohmann::json& layer, bool twoDimensional,
                                       int& features, int& size, const juce::String& where);
    static juce::Result addNormalisation(TensorFlowModel& m, const nlohmann::json& layer, const juce::String& type,
                                         int features, int size, const juce::String& where);

    NeuralLayerStack layers;
};

} // namespace runa
