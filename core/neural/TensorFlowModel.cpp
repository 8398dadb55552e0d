/*
 * Turns a JSON model description into a NeuralLayerStack, which then does the processing. create
 * walks the "layers" array in order and carries two numbers from layer to layer: size, the values
 * in a frame, and features, how many groups of channels these form. Each layer's weight arrays are
 * checked against those numbers before the stack gets the layer and the weights are copied in. The
 * small readers report malformed fields as 0, false or an empty string, which the callers turn
 * into a failed Result naming the layer.
 */
#include "core/neural/TensorFlowModel.h"

#include "core/neural/NeuralJsonReader.h"

#include <cmath>

namespace runa
{

namespace
{
// The last entry of a shape array, or 0.
int tensorFlowLastDimension(const nlohmann::json& layer, const char* key)
{
    // The key is looked for first because at() throws on a missing one, and errors here are to be
    // reported as 0.
    if (!layer.is_object() || !layer.contains(key))
        return 0;

    const auto& shape = layer.at(key);

    if (!shape.is_array() || shape.empty() || !shape.back().is_number_integer())
        return 0;

    // Read as long long so that a huge number is refused by the range check instead of being cut
    // down to a plausible int. A shape of [null, null, 40] gives 40; one ending in null gives 0.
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
    // Row-major order: with 6 columns, entry (2, 1) goes to 2 * 6 + 1 = 13. The indexing isn't
    // range checked, so callers run checkMatrix with the same sizes first.
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            target[(size_t)(r * cols + c)] = m[(size_t)r][(size_t)c].get<float>();
}

void tensorFlowCopy(const nlohmann::json& v, std::vector<float>& target)
{
    // The target's size sets the count, so v must have been checked to hold at least that many
    // numbers.
    for (size_t i = 0; i < target.size(); i++)
        target[i] = v[i].get<float>();
}

// True when j is nested arrays of exactly these sizes holding finite numbers.
bool tensorFlowIsTensor(const nlohmann::json& j, const std::vector<int>& dims, size_t level = 0)
{
    // Past the last dimension only a number may follow. For dims {3, 2, 4} the outer array needs 3
    // entries, each of these 2, each of those 4, and level 3 is the number itself; a ragged array
    // fails at the level where its size differs.
    if (level == dims.size())
        return j.is_number() && std::isfinite(j.get<double>());

    if (!j.is_array() || j.size() != (size_t)dims[level])
        return false;

    for (const auto& e : j)
        if (!tensorFlowIsTensor(e, dims, level + 1))
            return false;

    return true;
}

// Row by row, the last dimension fastest; checked before by tensorFlowIsTensor.
void tensorFlowFlatten(const nlohmann::json& j, float*& target)
{
    // target is a reference to the caller's pointer, so the write position carries on from one
    // nested array to the next: [[1, 2], [3, 4]] is written as 1, 2, 3, 4.
    if (j.is_number())
    {
        *target++ = j.get<float>();
        return;
    }

    for (const auto& e : j)
        tensorFlowFlatten(e, target);
}

juce::String tensorFlowDims(const std::vector<int>& dims)
{
    juce::StringArray s;

    for (auto d : dims)
        s.add(juce::String(d));

    return s.joinIntoString(" x ");
}

// An integer field, or the first (or last) entry of an integer array; fallback when missing.
bool tensorFlowInteger(const nlohmann::json& layer, const char* key, bool last, int fallback, int& result)
{
    // Set first, so a missing key counts as success with the fallback. The fallback arrives by
    // value, which lets a caller pass the same variable as fallback and result.
    result = fallback;

    if (!layer.contains(key))
        return true;

    const auto* v = &layer.at(key);

    // [3, 5] gives 3, or 5 when last is set, and a plain 3 gives 3 either way. An empty array
    // isn't unwrapped and fails the integer test below.
    if (v->is_array() && !v->empty())
        v = last ? &v->back() : &v->front();

    if (!v->is_number_integer())
        return false;

    const auto n = v->get<long long>();

    if (n < 0 || n > (1 << 24))
        return false;

    result = (int)n;
    return true;
}

// The entry before the last of a shape with four entries (batch, time, features, channels), or 1.
int tensorFlowFeatures(const nlohmann::json& layer, const char* key)
{
    // A shape without four entries simply has no feature axis and counts as 1, while a four-entry
    // shape with an unusable feature entry gives 0, which callers refuse.
    if (!layer.contains(key) || !layer.at(key).is_array() || layer.at(key).size() != 4)
        return 1;

    const auto& f = layer.at(key)[2];

    if (!f.is_number_integer())
        return 0;

    const auto v = f.get<long long>();
    return (v > 0 && v <= NeuralLayerStack::MaxSize) ? (int)v : 0;
}

// A PReLU slope of n values, kept as an array inside arrays of one (the time axis).
const nlohmann::json& tensorFlowInnermost(const nlohmann::json& j)
{
    const auto* v = &j;

    // Stops at the array that holds the numbers: [[[0.1, 0.2]]] gives [0.1, 0.2], and [[[0.3]]]
    // gives [0.3], still an array. The returned reference points into j and is valid only as long
    // as j is.
    while (v->is_array() && v->size() == 1 && v->front().is_array())
        v = &v->front();

    return *v;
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
    // Built in a local model and handed over at the end, so a failure part way leaves the caller's
    // result untouched.
    std::unique_ptr<TensorFlowModel> m(new TensorFlowModel());
    int size = tensorFlowLastDimension(j, "in_shape");
    int features = tensorFlowFeatures(j, "in_shape");

    // The product is formed in 64 bits, since two values that are each within MaxSize could
    // overflow an int. For an in_shape of [null, null, 40, 2], size is 2 and features 40 here, and
    // size becomes 80 below.
    if (size == 0 || features == 0 || (juce::int64)size * features > NeuralLayerStack::MaxSize)
        return juce::Result::fail("The model needs an \"in_shape\" of 1 to " + juce::String(NeuralLayerStack::MaxSize));

    // size counts the values of a frame, features x channels
    size *= features;

    for (const auto& layer : j.at("layers"))
    {
        if (!layer.is_object())
            return juce::Result::fail("A layer must be an object");

        const auto type = tensorFlowText(layer, "type");
        const auto activation = tensorFlowText(layer, "activation");
        // This counts the layers in the stack, not the entries of the JSON array: a first dense
        // layer with "tanh" takes 0 and 1, so the next entry is reported as layer 2.
        const int index = m->layers.getNumLayers();
        const auto where = "Layer " + juce::String(index) + " (" + type + ")";

        if (type == "dense" || type == "time-distributed-dense" || type == "gru" || type == "lstm")
        {
            const auto kind = type == "gru" ? Kind::GRU : (type == "lstm" ? Kind::LSTM : Kind::Dense);
            const int gates = NeuralLayerStack::Layer::getNumGates(kind);
            const int outputs = tensorFlowLastDimension(layer, "shape");

            // A weight count of 0 is how the stack refuses a combination of sizes.
            if (outputs == 0 || NeuralLayerStack::getNumWeights(kind, size, outputs) == 0)
                return juce::Result::fail(where + ": invalid shape");

            if (!layer.contains("weights") || !layer.at("weights").is_array())
                return juce::Result::fail(where + ": no weights");

            const auto& w = layer.at("weights");
            // In the kernels this is the number of columns, one per gate and output: 3 gates and 8
            // outputs would make 24 numbers for each input.
            const int rows = gates * outputs;
            const bool recurrent = kind != Kind::Dense;

            if (w.size() != (recurrent ? 3u : 2u))
                return juce::Result::fail(where + ": wrong number of weight arrays");

            // The checks form a chain in which each step runs only if the one before passed. The
            // first error is the one returned, and the layer is added only when all of its arrays
            // have the right sizes for the unchecked copies below.
            auto ok = NeuralJsonReader::checkMatrix(w[0], size, rows, where + " kernel");

            if (ok.wasOk() && recurrent)
                ok = NeuralJsonReader::checkMatrix(w[1], outputs, rows, where + " recurrent kernel");

            // The GRU bias is a matrix of two rows; the other kinds have a flat list, for which
            // the row count passed is 0.
            if (ok.wasOk())
                ok = kind == Kind::GRU ? NeuralJsonReader::checkMatrix(w[2], 2, rows, where + " bias")
                                       : NeuralJsonReader::checkMatrix(w[recurrent ? 2 : 1], 0, rows, where + " bias");

            if (ok.wasOk())
                ok = m->layers.addLayer(kind, size, outputs);

            if (ok.failed())
                return ok;

            // index was taken before addLayer, so it now refers to the layer just added.
            auto& l = m->layers.getLayer(index);
            tensorFlowCopyMatrix(w[0], l.kernel, size, rows);

            if (kind == Kind::Dense)
                tensorFlowCopy(w[1], l.bias);
            else
                tensorFlowCopyMatrix(w[1], l.recurrent, outputs, rows);

            // The two GRU bias rows go to separate vectors, the first to bias and the second to
            // recurrentBias.
            if (kind == Kind::GRU)
            {
                tensorFlowCopy(w[2][0], l.bias);
                tensorFlowCopy(w[2][1], l.recurrentBias);
            }
            else if (kind == Kind::LSTM)
                tensorFlowCopy(w[2], l.bias);

            // The next layer reads this one's outputs as a flat frame. With features back at 1, a
            // conv1d may follow, and a conv2d would see one feature with size channels.
            size = outputs;
            features = 1;
        }
        else if (type == "conv1d" || type == "conv2d")
        {
            // size and features are passed by reference and updated for the next layer, unlike in
            // addNormalisation, which keeps the frame's layout.
            auto r = addConvolution(*m, layer, type == "conv2d", features, size, where);

            if (r.failed())
                return r;
        }
        else if (type == "prelu" || type == "batchnorm" || type == "batchnorm2d")
        {
            auto r = addNormalisation(*m, layer, type, features, size, where);

            if (r.failed())
                return r;
        }
        else if (type != "activation")
            return juce::Result::fail(where + ": unknown layer type");

        // The activation becomes a stack layer of its own behind the layer just added. "linear" or
        // no text adds nothing, which is an error for a bare "activation" entry, as it would have
        // no effect.
        if (activation.isEmpty() || activation == "linear")
        {
            if (type == "activation")
                return juce::Result::fail(where + ": no activation");

            continue;
        }

        static const std::pair<const char*, Kind> activations[] = {{"tanh", Kind::Tanh},
                                                                   {"relu", Kind::ReLU},
                                                                   {"sigmoid", Kind::Sigmoid},
                                                                   {"softmax", Kind::Softmax},
                                                                   {"elu", Kind::ELU}};

        auto a = std::find_if(std::begin(activations), std::end(activations),
                              [&activation](const auto& k) { return activation == k.first; });

        if (a == std::end(activations))
            return juce::Result::fail(where + ": unknown activation " + activation);

        // size already holds the output count of the layer above. features isn't touched, so a
        // conv2d after the activation still finds its feature axis.
        auto added = m->layers.addLayer(a->second, size, size);

        if (added.failed())
            return added;
    }

    result = std::move(m);
    return juce::Result::ok();
}

// Reads and checks the whole description before adding the layer; features and size change only on
// success.
juce::Result TensorFlowModel::addConvolution(TensorFlowModel& m, const nlohmann::json& layer, bool twoDimensional,
                                             int& features, int& size, const juce::String& where)
{
    NeuralLayerStack::Convolution c;
    c.features = features;
    // size is features x channels, so 80 values in 40 features make 2 channels.
    c.channels = size / features;
    c.outputChannels = tensorFlowLastDimension(layer, "shape");

    bool ok = c.outputChannels > 0;

    if (twoDimensional)
    {
        // The order matters: "kernel_size" is read first and its results are the fallbacks for the
        // two specific keys. With [3, 5] the kernel has 3 time and 5 feature taps, and a
        // "kernel_size_time" of 2 then changes only the 3. A single number is used for both.
        ok = ok && tensorFlowInteger(layer, "kernel_size", false, 1, c.kernelSize) &&
             tensorFlowInteger(layer, "kernel_size", true, 1, c.kernelFeatures) &&
             tensorFlowInteger(layer, "kernel_size_time", false, c.kernelSize, c.kernelSize) &&
             tensorFlowInteger(layer, "kernel_size_feature", false, c.kernelFeatures, c.kernelFeatures) &&
             tensorFlowInteger(layer, "dilation", false, 1, c.dilation) &&
             tensorFlowInteger(layer, "strides", true, 1, c.featureStride);

        // A key that is missing falls back to the expected value and so passes the comparison;
        // only a stated, different size fails.
        int given = 0;

        // the sizes a file states must be the ones the layer before gives
        ok = ok && tensorFlowInteger(layer, "num_features_in", false, c.features, given) && given == c.features;
        ok = ok && tensorFlowInteger(layer, "num_filters_in", false, c.channels, given) && given == c.channels;
        ok = ok && tensorFlowInteger(layer, "num_filters_out", false, c.outputChannels, given) &&
             given == c.outputChannels;
    }
    else
    {
        // A conv1d has no feature axis, so it can't directly take the output of a conv2d that
        // still has several features.
        ok = ok && features == 1 && tensorFlowInteger(layer, "kernel_size", false, 1, c.kernelSize) &&
             tensorFlowInteger(layer, "dilation", false, 1, c.dilation);
    }

    const auto padding = tensorFlowText(layer, "padding");

    if (!ok || (padding.isNotEmpty() && padding != "valid" && padding != "same" && padding != "causal"))
        return juce::Result::fail(where + ": invalid shape, kernel size, dilation or stride");

    // For conv1d this stays false whichever of the accepted padding texts is given.
    c.samePadding = twoDimensional && padding == "same";

    // Has to come before the sizes are used for the output features and the kernel dimensions,
    // since the readers above let values through up to 1 << 24.
    if (NeuralLayerStack::getNumWeights(c) == 0)
        return juce::Result::fail(where + ": kernel size " + juce::String(c.kernelSize) + ", dilation " +
                                  juce::String(c.dilation) + " or sizes out of range");

    // A shape without four entries counts as one feature here, so it passes only when the
    // convolution leaves a single one.
    if (twoDimensional && tensorFlowFeatures(layer, "shape") != c.getNumOutputFeatures())
        return juce::Result::fail(where + ": the shape should have " + juce::String(c.getNumOutputFeatures()) +
                                  " features");

    if (!layer.contains("weights") || !layer.at("weights").is_array() || layer.at("weights").size() != 2)
        return juce::Result::fail(where + ": wrong number of weight arrays");

    const auto& w = layer.at("weights");
    // With 3 time taps, 2 channels and 8 outputs this is {3, 2, 8}; 5 feature taps make it {3, 5,
    // 2, 8}, which is 240 numbers.
    std::vector<int> dims{c.kernelSize, c.channels, c.outputChannels};

    if (twoDimensional)
        dims.insert(dims.begin() + 1, c.kernelFeatures);

    if (!tensorFlowIsTensor(w[0], dims))
        return juce::Result::fail(where + " kernel: expected " + tensorFlowDims(dims) + " finite numbers");

    auto r = NeuralJsonReader::checkMatrix(w[1], 0, c.outputChannels, where + " bias");

    if (r.wasOk())
        r = m.layers.addConvolution(c);

    if (r.failed())
        return r;

    auto& l = m.layers.getLayer(m.layers.getNumLayers() - 1);
    // A separate pointer, because tensorFlowFlatten moves it forward with each number. The tensor
    // check above fixed how many numbers it will write.
    auto* target = l.kernel.data();
    tensorFlowFlatten(w[0], target);
    tensorFlowCopy(w[1], l.bias);

    features = c.getNumOutputFeatures();
    size = l.outputs;
    return juce::Result::ok();
}

// Adds a PReLU or batch normalisation layer with one kernel entry per value of the frame,
// spreading shared or per-channel weights over the whole frame. A failure can come after the layer
// was added; create then drops the whole model.
juce::Result TensorFlowModel::addNormalisation(TensorFlowModel& m, const nlohmann::json& layer,
                                               const juce::String& type, int features, int size,
                                               const juce::String& where)
{
    const bool perChannel = type == "batchnorm2d";
    const int channels = size / features;
    // The length each batch normalisation array must have: for 40 features of 2 channels, 2 with
    // "batchnorm2d" and 80 with "batchnorm".
    const int n = perChannel ? channels : size;

    if (!layer.contains("weights") || !layer.at("weights").is_array())
        return juce::Result::fail(where + ": no weights");

    const auto& w = layer.at("weights");
    const auto kind = type == "prelu" ? NeuralLayerStack::Kind::PReLU : NeuralLayerStack::Kind::BatchNorm;

    if (kind == NeuralLayerStack::Kind::PReLU)
    {
        if (w.size() != 1)
            return juce::Result::fail(where + ": wrong number of weight arrays");

        const auto& alpha = tensorFlowInnermost(w[0]);
        // A single slope applies to the whole frame and is repeated for each value below;
        // otherwise there must be exactly size slopes.
        const bool shared = alpha.is_array() && alpha.size() == 1;
        auto r = NeuralJsonReader::checkMatrix(alpha, 0, shared ? 1 : size, where + " alpha");

        if (r.wasOk())
            r = m.layers.addLayer(kind, size, size);

        if (r.failed())
            return r;

        auto& l = m.layers.getLayer(m.layers.getNumLayers() - 1);

        for (int i = 0; i < size; i++)
            l.kernel[(size_t)i] = alpha[shared ? 0 : (size_t)i].get<float>();

        return juce::Result::ok();
    }

    // gamma, beta, mean and variance; without gamma and beta only the mean and variance
    if (w.size() != 4 && w.size() != 2)
        return juce::Result::fail(where + ": wrong number of weight arrays");

    // With two arrays the names are shifted by 2, so that an error in the first one is reported as
    // the mean, not as gamma.
    for (size_t i = 0; i < w.size(); i++)
    {
        static const char* names[] = {"gamma", "beta", "mean", "variance"};
        auto r = NeuralJsonReader::checkMatrix(w[i], 0, n, where + " " + names[w.size() == 4 ? i : i + 2]);

        if (r.failed())
            return r;
    }

    double epsilon = 0.001;

    if (layer.contains("epsilon"))
    {
        // Written as a negated comparison so that a NaN would be refused as well.
        if (!layer.at("epsilon").is_number() || !(layer.at("epsilon").get<double>() >= 0.0) ||
            !std::isfinite(layer.at("epsilon").get<double>()))
            return juce::Result::fail(where + ": invalid epsilon");

        epsilon = layer.at("epsilon").get<double>();
    }

    auto r = m.layers.addLayer(kind, size, size);

    if (r.failed())
        return r;

    auto& l = m.layers.getLayer(m.layers.getNumLayers() - 1);
    // The index of the mean, with the variance right after it. An offset of 0 also means that
    // gamma and beta are absent and default to 1 and 0.
    const size_t offset = w.size() == 4 ? 2 : 0;

    for (int i = 0; i < size; i++)
    {
        // Channels vary fastest within a frame, so with 2 channels the values 0, 1, 2, 3 use the
        // entries 0, 1, 0, 1.
        const auto p = (size_t)(perChannel ? i % channels : i);
        const auto gamma = offset > 0 ? w[0][p].get<double>() : 1.0;
        const auto beta = offset > 0 ? w[1][p].get<double>() : 0.0;
        const auto variance = w[offset + 1][p].get<double>();

        // Keeps the square root and the division below defined, for example when both the variance
        // and epsilon are 0.
        if (!(variance + epsilon > 0.0))
            return juce::Result::fail(where + ": the variance plus epsilon must be above 0");

        // gamma * (x - mean) / sqrt(variance + epsilon) + beta is folded into x * scale + bias.
        // With gamma 2, beta 1, mean 3, variance 4 and epsilon 0, scale is 1 and bias -2, so an
        // input of 5 gives 3 either way. The arithmetic stays in double until the result is
        // stored.
        const auto scale = gamma / std::sqrt(variance + epsilon);
        l.kernel[(size_t)i] = (float)scale;
        l.bias[(size_t)i] = (float)(beta - w[offset][p].get<double>() * scale);
    }

    return juce::Result::ok();
}

NeuralNetwork::ModelBase* TensorFlowModel::clone() const
{
    // The copy constructor takes over the running state along with the weights, hence the reset.
    // The caller owns the returned object.
    auto* m = new TensorFlowModel(*this);
    m->reset();
    return m;
}

// Fails for any input, because create has already filled in the weights.
juce::Result TensorFlowModel::loadWeights(const juce::String&)
{
    return juce::Result::fail("Tensor Flow models will initialise their weights with the model JSON");
}

} // namespace runa
