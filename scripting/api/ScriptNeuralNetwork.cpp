/*
 * Lets a script run and replace a neural network that the controller's registry holds under an id.
 * Script calls enter through static wrappers that cast the object back and forward the arguments.
 * Models arrive through build() or one of the two load methods, which then size this handle's own
 * input and output buffers for process(). Without a network the methods do nothing or return
 * undefined, except the listing parser, which needs none.
 */
#include "scripting/api/ScriptNeuralNetwork.h"

#include "core/neural/DynamicModel.h"
#include "core/neural/NeuralNetworkRegistry.h"
#include "frontend/MainController.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace neural_network_cpp
{

using Handle = ScriptingObjects::ScriptNeuralNetwork;

// the largest weight text a script may hand over
constexpr size_t maximumWeightBytes = 256u << 20;

juce::VariantBuffer* asBuffer(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

struct Wrapper
{
    // The cast is unchecked and relies on these functions being registered by the constructor of
    // this very class.
    static Handle& self(ApiClass* o) { return *static_cast<Handle*>(o); }

    static juce::var process(ApiClass* o, juce::var input) { return self(o).process(input); }

    static juce::var clearModel(ApiClass* o)
    {
        self(o).clearModel();
        return {};
    }

    static juce::var build(ApiClass* o, juce::var m)
    {
        self(o).build(m);
        return {};
    }

    static juce::var reset(ApiClass* o)
    {
        self(o).reset();
        return {};
    }

    static juce::var loadWeights(ApiClass* o, juce::var w)
    {
        self(o).loadWeights(w);
        return {};
    }

    static juce::var createModelJSONFromTextFile(ApiClass* o, juce::var f)
    {
        return self(o).createModelJSONFromTextFile(f);
    }

    static juce::var loadTensorFlowModel(ApiClass* o, juce::var m)
    {
        self(o).loadTensorFlowModel(m);
        return {};
    }

    static juce::var loadPytorchModel(ApiClass* o, juce::var m)
    {
        self(o).loadPytorchModel(m);
        return {};
    }

    static juce::var getModelJSON(ApiClass* o) { return self(o).getModelJSON(); }
};

// A string is taken as finished JSON and passed on unchanged; other values are serialised with a
// limit of 256 << 20, or 268435456, bytes. A failed conversion gives an empty string, so no partly
// written text reaches the network.
juce::String jsonText(const juce::var& v)
{
    if (v.isString())
        return v.toString();

    juce::String text;
    return VarGraph::toJSON(v, true, maximumWeightBytes, text) ? text : juce::String();
}

} // namespace neural_network_cpp

ScriptingObjects::ScriptNeuralNetwork::ScriptNeuralNetwork(ProcessorWithScriptingContent* p, const juce::String& id)
    : ConstScriptingObject(p, 0)
{
    using W = neural_network_cpp::Wrapper;

    addFunction(RUNA_API_NAME("process"), W::process);
    addFunction(RUNA_API_NAME("clearModel"), W::clearModel);
    addFunction(RUNA_API_NAME("build"), W::build);
    addFunction(RUNA_API_NAME("reset"), W::reset);
    addFunction(RUNA_API_NAME("loadWeights"), W::loadWeights);
    addFunction(RUNA_API_NAME("createModelJSONFromTextFile"), W::createModelJSONFromTextFile);
    addFunction(RUNA_API_NAME("loadTensorFlowModel"), W::loadTensorFlowModel);
    addFunction(RUNA_API_NAME("loadPytorchModel"), W::loadPytorchModel);
    addFunction(RUNA_API_NAME("getModelJSON"), W::getModelJSON);

    if (p != nullptr && p->getMainController() != nullptr && id.isNotEmpty())
        network = p->getMainController()->getNeuralNetworks().getOrCreate(juce::Identifier(id));
}

ScriptingObjects::ScriptNeuralNetwork::~ScriptNeuralNetwork() = default;

// Must follow a model change, since the sizes come from the network. A single value needs no
// buffer: with 4 inputs and 1 output just inputBuffer is renewed. Renewal makes a new object, so a
// result that a script still holds stays as it was.
void ScriptingObjects::ScriptNeuralNetwork::updateBuffers()
{
    if (network == nullptr)
        return;

    if (const auto n = network->getNumInputs(); n > 1)
        inputBuffer = juce::var(new juce::VariantBuffer(n));

    if (const auto n = network->getNumOutputs(); n > 1)
        outputBuffer = juce::var(new juce::VariantBuffer(n));
}

bool ScriptingObjects::ScriptNeuralNetwork::runModel(const juce::var& input, int numInputs, float* output)
{
    using neural_network_cpp::asBuffer;

    if (numInputs == 1)
    {
        const auto x = static_cast<float>(static_cast<double>(input));
        network->process(0, &x, output);
        return true;
    }

    if (auto* a = input.getArray())
    {
        // The array holds variants while the network reads plain floats, so the values go through
        // inputBuffer. Its size is checked first, as another handle may have loaded a model with
        // more inputs since it was made.
        auto* in = asBuffer(inputBuffer);

        if (in == nullptr || a->size() > numInputs || in->getNumSamples() < numInputs)
            return false;

        for (int i = 0; i < a->size(); ++i)
            in->setSample(i, static_cast<float>(static_cast<double>(a->getReference(i))));

        network->process(0, in->getReadPointer(), output);
        return true;
    }

    // a buffer of exactly the input count runs as well
    if (auto* b = asBuffer(input); b != nullptr && numInputs > 0 && b->getNumSamples() >= numInputs)
    {
        // The test above is a minimum: with 8 inputs, a buffer of 10 samples is passed on without
        // a copy.
        network->process(0, b->getReadPointer(), output);
        return true;
    }

    return false;
}

juce::var ScriptingObjects::ScriptNeuralNetwork::process(const juce::var& input)
{
    if (network == nullptr)
        return juce::var::undefined();

    const auto numInputs = network->getNumInputs();
    const auto numOutputs = network->getNumOutputs();

    if (numOutputs == 1)
    {
        // Stays 0.0 when the input doesn't suit the model or the run is skipped, so the script
        // gets a number either way.
        float r = 0.0f;
        runModel(input, numInputs, &r);
        return static_cast<double>(r);
    }

    // Sized for the last multi-output model set through this handle. If it has 4 samples and
    // another handle loads a model with 6 outputs, 4 >= 6 fails and nothing is written past its
    // end.
    auto* out = neural_network_cpp::asBuffer(outputBuffer);

    // without buffers nothing runs
    if (out != nullptr && out->getNumSamples() >= numOutputs && numOutputs > 0)
        runModel(input, numInputs, out->getWritePointer());

    // The same buffer object is returned until the next model change through this handle, so a
    // later run overwrites the values a script has kept by reference.
    return outputBuffer.isVoid() ? juce::var::undefined() : outputBuffer;
}

void ScriptingObjects::ScriptNeuralNetwork::clearModel()
{
    if (network != nullptr)
        network->clearModel();
}

void ScriptingObjects::ScriptNeuralNetwork::build(const juce::var& modelJSON)
{
    if (network == nullptr)
        return;

    network->build(modelJSON);
    updateBuffers();
}

void ScriptingObjects::ScriptNeuralNetwork::reset()
{
    if (network != nullptr)
        network->reset(-1);
}

void ScriptingObjects::ScriptNeuralNetwork::loadWeights(const juce::var& weightData)
{
    if (network != nullptr)
        network->loadWeights(neural_network_cpp::jsonText(weightData));
}

// Works from the file's text alone and returns the parsed description without touching the
// network; anything but a file object gives undefined.
juce::var ScriptingObjects::ScriptNeuralNetwork::createModelJSONFromTextFile(const juce::var& fileObject) const
{
    if (auto* f = dynamic_cast<ScriptFile*>(fileObject.getObject()))
        return DynamicModel::parsePytorchListing(f->loadAsString());

    return juce::var::undefined();
}

void ScriptingObjects::ScriptNeuralNetwork::loadTensorFlowModel(const juce::var& modelJSON)
{
    if (network == nullptr)
        return;

    network->loadTensorFlowModel(neural_network_cpp::jsonText(modelJSON));
    updateBuffers();
}

void ScriptingObjects::ScriptNeuralNetwork::loadPytorchModel(const juce::var& modelJSON)
{
    if (network == nullptr)
        return;

    // The object is split in two: layers goes over in its plain string form, weights as JSON text.
    network->loadPytorchModel(modelJSON["layers"].toString(), neural_network_cpp::jsonText(modelJSON["weights"]));
    updateBuffers();
}

juce::var ScriptingObjects::ScriptNeuralNetwork::getModelJSON() const
{
    return network != nullptr ? network->getModelJSON() : juce::var::undefined();
}

} // namespace runa
