#pragma once

#include "core/neural/NeuralNetwork.h"
#include "scripting/api/ScriptingObjects.h"

namespace runa
{

/** A script's handle to the registry's network of one id, shared with every
    other handle and node of that id. process() only tries the network's
    lock: while a model is being replaced the run is skipped. */
class ScriptingObjects::ScriptNeuralNetwork : public ConstScriptingObject
{
public:
    ScriptNeuralNetwork(ProcessorWithScriptingContent* p, const juce::String& id);
    ~ScriptNeuralNetwork() override;

    juce::Identifier objectTypeId() const override { return "NeuralNetwork"; }

    /** A number for a one-output model, else the output buffer. */
    juce::var process(const juce::var& input);

    void clearModel();
    void build(const juce::var& modelJSON);
    void reset();
    void loadWeights(const juce::var& weightData);
    juce::var createModelJSONFromTextFile(const juce::var& fileObject) const;
    void loadTensorFlowModel(const juce::var& modelJSON);
    void loadPytorchModel(const juce::var& modelJSON);
    juce::var getModelJSON() const;

    NeuralNetwork* getNetwork() const noexcept { return network.get(); }

private:
    void updateBuffers();

    /** Runs the first model into output when the input suits it. */
    bool runModel(const juce::var& input, int numInputs, float* output);

    juce::var inputBuffer;
    juce::var outputBuffer;
    NeuralNetwork::Ptr network;

    JUCE_DECLARE_NON_COPYABLE(ScriptNeuralNetwork)
};

} // namespace runa
