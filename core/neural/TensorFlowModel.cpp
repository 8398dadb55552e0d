#include "core/neural/TensorFlowModel.h"

#include "core/neural/NeuralJsonReader.h"

namespace runa
{

namespace
{
// The last entry of a shape array, or 0.
int tensorFlowLastDimension(const nlohmann::json& layer, const char* key)
{
    if (!layer.is_object() || !layer.contains(key))
        return 0;

    const auto& shape = layer.at(key);

    if (!shape.is_array() || shape.empty() || !shape.back().is_number_integer())
        return 0;

    const auto v = shape.back().get<long long>();
    return (v > 0 && v <= NeuralLayerStack::MaxSize) ? (int)v : 0;
}

juce::String tensorFlowText(const nlohmann::json& layer, const char* key)
{
    if (layer.contains(key) && layer.at(key).is_string())
        return NeuralJsonReader::toText(layer.at(key).get_ref<const std::string&>().c_str());

    return {};
}

// Keras kernels are inputs x (gates x outputs), as the stack keeps them.
void tensorFlowCopyMatrix(const nlohmann::json& m, std::vector<float>& target, int rows, int cols)
{
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            target[(size_t)(r * cols + c)] = m[(size_t)r][(size_t)c].get<float>();
}

void tensorFlowCopy(const nlohmann::json& v, std::vector<float>& target)
{
    for (size_t i = 0; i < target.size(); i++)
        target[i] = v[i].get<float>();
}
} // namespace

juce::Result TensorFlowModel::create(const juce::String& modelJSON, std::unique_ptr<TensorFlowModel>& result)
{
    nlohmann::json j;
    auto r = NeuralJsonReader::parse(modelJSON, j);

    if (r.failed())
        return r;

    if (!j.is_object() || !j.contains("layers") || !j.at("layers").is_array())
        return juce::Result::fail("The model needs a \"layers\" array");

    using Kind = NeuralLayerStack::Kind;
    std::unique_ptr<TensorFlowModel> m(new TensorFlowModel());
    int size = tensorFlowLastDimension(j, "in_shape");

    if (size == 0)
        return juce::Result::fail("The model needs an \"in_shape\" of 1 to " + juce::String(NeuralLayerStack::MaxSize));

    for (const auto& layer : j.at("layers"))
    {
        if (!layer.is_object())
            return juce::Result::fail("A layer must be an object");

        const auto type = tensorFlowText(layer, "type");
        const auto activation = tensorFlowText(layer, "activation");
        const int index = m->layers.getNumLayers();
        const auto where = "Layer " + juce::String(index) + " (" + type + ")";

        if (type == "dense" || type == "time-distributed-dense" || type == "gru" || type == "lstm")
        {
            const auto kind = type == "gru" ? Kind::GRU : (type == "lstm" ? Kind::LSTM : Kind::Dense);
            const int gates = NeuralLayerStack::Layer::getNumGates(kind);
            const int outputs = tensorFlowLastDimension(layer, "shape");

            if (outputs == 0 || NeuralLayerStack::getNumWeights(kind, size, outputs) == 0)
                return juce::Result::fail(where + ": invalid shape");

            if (!layer.contains("weights") || !layer.at("weights").is_array())
                return juce::Result::fail(where + ": no weights");

            const auto& w = layer.at("weights");
            const int rows = gates * outputs;
            const bool recurrent = kind != Kind::Dense;

            if (w.size() != (recurrent ? 3u : 2u))
                return juce::Result::fail(where + ": wrong number of weight arrays");

            auto ok = NeuralJsonReader::checkMatrix(w[0], size, rows, where + " kernel");

            if (ok.wasOk() && recurrent)
                ok = NeuralJsonReader::checkMatrix(w[1], outputs, rows, where + " recurrent kernel");

            if (ok.wasOk())
                ok = kind == Kind::GRU ? NeuralJsonReader::checkMatrix(w[2], 2, rows, where + " bias")
                                       : NeuralJsonReader::checkMatrix(w[recurrent ? 2 : 1], 0, rows, where + " bias");

            if (ok.wasOk())
                ok = m->layers.addLayer(kind, size, outputs);

            if (ok.failed())
                return ok;

            auto& l = m->layers.getLayer(index);
            tensorFlowCopyMatrix(w[0], l.kernel, size, rows);

            if (kind == Kind::Dense)
                tensorFlowCopy(w[1], l.bias);
            else
                tensorFlowCopyMatrix(w[1], l.recurrent, outputs, rows);

            if (kind == Kind::GRU)
            {
                tensorFlowCopy(w[2][0], l.bias);
                tensorFlowCopy(w[2][1], l.recurrentBias);
            }
            else if (kind == Kind::LSTM)
                tensorFlowCopy(w[2], l.bias);

            size = outputs;
        }
        else if (type != "activation")
            return juce::Result::fail(where + ": unknown layer type");

        if (activation.isEmpty() || activation == "linear")
        {
            if (type == "activation")
                return juce::Result::fail(where + ": no activation");

            continue;
        }

        static const std::pair<const char*, Kind> activations[] = {
            {"tanh", Kind::Tanh}, {"relu", Kind::ReLU}, {"sigmoid", Kind::Sigmoid}};

        auto a = std::find_if(std::begin(activations), std::end(activations),
                              [&activation](const auto& k) { return activation == k.first; });

        if (a == std::end(activations))
            return juce::Result::fail(where + ": unknown activation " + activation);

        auto added = m->layers.addLayer(a->second, size, size);

        if (added.failed())
            return added;
    }

    result = std::move(m);
    return juce::Result::ok();
}

juce::Result TensorFlowModel::loadWeights(const juce::String&)
{
    return juce::Result::fail("Tensor Flow models will initialise their weights with the model JSON");
}

} // namespace runa
