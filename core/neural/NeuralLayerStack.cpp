#include "core/neural/NeuralLayerStack.h"

#include <algorithm>
#include <cmath>

namespace runa
{

namespace
{
inline float neuralSigmoid(float x) noexcept
{
    return 1.0f / (1.0f + std::exp(-x));
}

// A matrix of cols columns of rows numbers (one column per input) times the
// vector, added to target; column by column, so the inner loop vectorises.
inline void neuralMultiplyAdd(const float* matrix, int rows, int cols, const float* x, float* target) noexcept
{
    for (int c = 0; c < cols; c++)
    {
        const float* column = matrix + (size_t)c * (size_t)rows;
        const float xc = x[c];

        for (int r = 0; r < rows; r++)
            target[r] += column[r] * xc;
    }
}
} // namespace

int NeuralLayerStack::Layer::getNumGates(Kind k) noexcept
{
    switch (k)
    {
    case Kind::Dense:
        return 1;
    case Kind::GRU:
        return 3;
    case Kind::LSTM:
        return 4;
    default:
        return 0;
    }
}

bool NeuralLayerStack::Layer::isActivation() const noexcept
{
    return getNumGates(kind) == 0;
}

juce::String NeuralLayerStack::Layer::getName() const
{
    switch (kind)
    {
    case Kind::Dense:
        return "dense";
    case Kind::Tanh:
        return "tanh";
    case Kind::ReLU:
        return "relu";
    case Kind::Sigmoid:
        return "sigmoid";
    case Kind::GRU:
        return "gru";
    case Kind::LSTM:
        return "lstm";
    }

    return {};
}

size_t NeuralLayerStack::getNumWeights(Kind kind, int inputs, int outputs) noexcept
{
    if (inputs < 1 || inputs > MaxSize || outputs < 1 || outputs > MaxSize)
        return 0;

    const auto rows = (size_t)Layer::getNumGates(kind) * (size_t)outputs;
    const bool isRecurrent = kind == Kind::GRU || kind == Kind::LSTM;
    const auto n =
        rows * (size_t)inputs + (isRecurrent ? rows * (size_t)outputs : 0) + rows * (kind == Kind::GRU ? 2 : 1);

    return n <= MaxWeights ? n : 0;
}

juce::Result NeuralLayerStack::addLayer(Kind kind, int inputs, int outputs)
{
    if (getNumLayers() >= MaxLayers)
        return juce::Result::fail("Too many layers (at most " + juce::String(MaxLayers) + ")");

    Layer l;
    l.kind = kind;

    if (l.isActivation())
    {
        inputs = layers.empty() ? inputs : layers.back().outputs;
        outputs = inputs;

        if (inputs < 1 || inputs > MaxSize)
            return juce::Result::fail("Invalid layer size " + juce::String(inputs));
    }
    else
    {
        if (getNumWeights(kind, inputs, outputs) == 0)
            return juce::Result::fail("Invalid layer size " + juce::String(inputs) + " -> " + juce::String(outputs));

        if (!layers.empty() && layers.back().outputs != inputs)
            return juce::Result::fail("Layer " + juce::String(getNumLayers()) + " expects " + juce::String(inputs) +
                                      " inputs, the layer before gives " + juce::String(layers.back().outputs));
    }

    l.inputs = inputs;
    l.outputs = outputs;

    const auto rows = (size_t)Layer::getNumGates(kind) * (size_t)outputs;
    l.kernel.assign(rows * (size_t)inputs, 0.0f);
    l.bias.assign(rows, 0.0f);
    l.output.assign((size_t)outputs, 0.0f);

    if (kind == Kind::GRU || kind == Kind::LSTM)
    {
        l.recurrent.assign(rows * (size_t)outputs, 0.0f);
        l.gates.assign(rows, 0.0f);
    }

    if (kind == Kind::GRU)
    {
        l.recurrentBias.assign(rows, 0.0f);
        l.recurrentGates.assign(rows, 0.0f);
    }

    if (kind == Kind::LSTM)
        l.cell.assign((size_t)outputs, 0.0f);

    layers.push_back(std::move(l));
    return juce::Result::ok();
}

void NeuralLayerStack::reset() noexcept
{
    for (auto& l : layers)
    {
        std::fill(l.output.begin(), l.output.end(), 0.0f);
        std::fill(l.cell.begin(), l.cell.end(), 0.0f);
    }
}

void NeuralLayerStack::process(const float* input, float* output) noexcept
{
    const float* x = input;

    for (auto& l : layers)
    {
        auto* y = l.output.data();
        const auto n = l.outputs;

        switch (l.kind)
        {
        case Kind::Dense:
            std::copy(l.bias.begin(), l.bias.end(), y);
            neuralMultiplyAdd(l.kernel.data(), n, l.inputs, x, y);
            break;
        case Kind::Tanh:
            for (int i = 0; i < n; i++)
                y[i] = std::tanh(x[i]);
            break;
        case Kind::ReLU:
            for (int i = 0; i < n; i++)
                y[i] = x[i] > 0.0f ? x[i] : 0.0f;
            break;
        case Kind::Sigmoid:
            for (int i = 0; i < n; i++)
                y[i] = neuralSigmoid(x[i]);
            break;
        case Kind::GRU:
        {
            // y holds the previous state until it is replaced below.
            auto* g = l.gates.data();
            auto* h = l.recurrentGates.data();
            std::copy(l.bias.begin(), l.bias.end(), g);
            std::copy(l.recurrentBias.begin(), l.recurrentBias.end(), h);
            neuralMultiplyAdd(l.kernel.data(), 3 * n, l.inputs, x, g);
            neuralMultiplyAdd(l.recurrent.data(), 3 * n, n, y, h);

            for (int i = 0; i < n; i++)
            {
                const auto z = neuralSigmoid(g[i] + h[i]);
                const auto r = neuralSigmoid(g[n + i] + h[n + i]);
                const auto c = std::tanh(g[2 * n + i] + r * h[2 * n + i]);
                y[i] = z * y[i] + (1.0f - z) * c;
            }
            break;
        }
        case Kind::LSTM:
        {
            auto* g = l.gates.data();
            std::copy(l.bias.begin(), l.bias.end(), g);
            neuralMultiplyAdd(l.kernel.data(), 4 * n, l.inputs, x, g);
            neuralMultiplyAdd(l.recurrent.data(), 4 * n, n, y, g);

            for (int i = 0; i < n; i++)
            {
                const auto in = neuralSigmoid(g[i]);
                const auto f = neuralSigmoid(g[n + i]);
                const auto c = std::tanh(g[2 * n + i]);
                const auto o = neuralSigmoid(g[3 * n + i]);
                l.cell[(size_t)i] = f * l.cell[(size_t)i] + in * c;
                y[i] = o * std::tanh(l.cell[(size_t)i]);
            }
            break;
        }
        }

        x = y;
    }

    if (!layers.empty())
        std::copy(x, x + layers.back().outputs, output);
}

} // namespace runa
