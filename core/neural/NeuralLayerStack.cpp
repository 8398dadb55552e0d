/*
 * Runs a chain of neural network layers on one frame at a time. addLayer() and addConvolution()
 * check sizes through getNumWeights(), match them to the layer before and allocate the buffers;
 * weights are then written into the layers from outside. process() hands each layer's output
 * buffer to the next layer as input and copies the last one out. Those output buffers double as
 * the previous state of GRU and LSTM layers, so they must survive between frames until reset()
 * clears them. Nothing here locks, so callers keep process() apart from changes to the layers.
 */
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

// The gate count multiplies the rows of kernel and bias. Kinds that return 0 either hold no
// weights, as activations do, or are sized by their own branch: PReLU, batch normalisation and
// convolution.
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
    switch (kind)
    {
    case Kind::Tanh:
    case Kind::ReLU:
    case Kind::Sigmoid:
    case Kind::Softmax:
    case Kind::ELU:
        return true;
    default:
        return false;
    }
}

int NeuralLayerStack::Convolution::getNumOutputFeatures() const noexcept
{
    // Also keeps a zero stride out of the divisions below.
    if (features < 1 || kernelFeatures < 1 || featureStride < 1)
        return 0;

    // Rounds up: 5 features with stride 2 give (5 + 1) / 2 = 3 outputs.
    if (samePadding)
        return (features + featureStride - 1) / featureStride;

    // Without padding the kernel must fit completely: 5 features, kernel 3 and stride 2 give (5 -
    // 3) / 2 + 1 = 2 outputs.
    return features >= kernelFeatures ? (features - kernelFeatures) / featureStride + 1 : 0;
}

int NeuralLayerStack::Convolution::getPaddingBefore() const noexcept
{
    if (!samePadding)
        return 0;

    // The total is what the last kernel position needs beyond the features. For 5 features, kernel
    // 3 and stride 2 it is 2 * 2 + 3 - 5 = 2, so 1 goes before. An odd total puts the extra one
    // after: 4 features give 1 * 2 + 3 - 4 = 1, so 0 before. It is negative when the stride
    // exceeds the kernel enough, hence the clamp.
    const auto total = (getNumOutputFeatures() - 1) * featureStride + kernelFeatures - features;
    return total > 0 ? total / 2 : 0;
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
    case Kind::Convolution:
        return "conv";
    case Kind::PReLU:
        return "prelu";
    case Kind::BatchNorm:
        return "batchnorm";
    case Kind::Softmax:
        return "softmax";
    case Kind::ELU:
        return "elu";
    }

    return {};
}

size_t NeuralLayerStack::getNumWeights(Kind kind, int inputs, int outputs) noexcept
{
    // Bounding both sizes first keeps the products below within size_t.
    if (inputs < 1 || inputs > MaxSize || outputs < 1 || outputs > MaxSize)
        return 0;

    // These work value by value, so unequal sizes are refused; batch normalisation counts a factor
    // and an offset per value.
    if (kind == Kind::PReLU || kind == Kind::BatchNorm)
        return inputs == outputs ? (size_t)outputs * (kind == Kind::BatchNorm ? 2 : 1) : 0;

    if (kind == Kind::Convolution)
        return 0;

    const auto rows = (size_t)Layer::getNumGates(kind) * (size_t)outputs;
    const bool isRecurrent = kind == Kind::GRU || kind == Kind::LSTM;
    // Kernel, recurrent kernel and bias, with two biases for a GRU. A GRU of 1 input and 8 outputs
    // has 24 rows: 24 + 192 + 48 = 264. Activations have 0 rows and so give 0.
    const auto n =
        rows * (size_t)inputs + (isRecurrent ? rows * (size_t)outputs : 0) + rows * (kind == Kind::GRU ? 2 : 1);

    // The bias counts towards the limit: a dense layer of 2048 x 2048 reaches 4194304 with its
    // kernel alone, and its 2048 biases push it over.
    return n <= MaxWeights ? n : 0;
}

size_t NeuralLayerStack::getNumWeights(const Convolution& c) noexcept
{
    const auto inRange = [](int v, int high) { return v >= 1 && v <= high; };

    // These ranges come before any arithmetic on the geometry; the longest history, 63 * 4096 + 1
    // = 258049 frames, then still fits an int.
    if (!inRange(c.kernelSize, MaxKernelSize) || !inRange(c.dilation, MaxDilation) ||
        !inRange(c.kernelFeatures, MaxKernelSize) || !inRange(c.featureStride, MaxSize) ||
        !inRange(c.features, MaxSize) || !inRange(c.channels, MaxSize) || !inRange(c.outputChannels, MaxSize))
        return 0;

    const auto outFeatures = (size_t)c.getNumOutputFeatures();
    const auto inputs = (size_t)c.features * (size_t)c.channels;

    if (outFeatures == 0 || inputs > (size_t)MaxSize || outFeatures * (size_t)c.outputChannels > (size_t)MaxSize)
        return 0;

    const auto n = (size_t)c.kernelSize * (size_t)c.kernelFeatures * (size_t)c.channels * (size_t)c.outputChannels;
    // The history is limited like the weights, since a small kernel with a large dilation can
    // still need a big buffer. At 258049 frames, 16 inputs fit and 17 do not.
    const auto historySize = (size_t)c.getNumHistoryFrames() * inputs;

    return (n <= MaxWeights && historySize <= MaxWeights) ? n : 0;
}

juce::Result NeuralLayerStack::addConvolution(const Convolution& c)
{
    if (getNumLayers() >= MaxLayers)
        return juce::Result::fail("Too many layers (at most " + juce::String(MaxLayers) + ")");

    const auto numWeights = getNumWeights(c);

    if (numWeights == 0)
        return juce::Result::fail("Invalid convolution: kernel " + juce::String(c.kernelSize) + " x " +
                                  juce::String(c.kernelFeatures) + ", dilation " + juce::String(c.dilation) + ", " +
                                  juce::String(c.features) + " x " + juce::String(c.channels) + " -> " +
                                  juce::String(c.outputChannels) + " channels");

    const int inputs = c.features * c.channels;

    // process() passes buffers on without checking their length, so this match is what keeps a
    // layer from reading past the previous output.
    if (!layers.empty() && layers.back().outputs != inputs)
        return juce::Result::fail("Layer " + juce::String(getNumLayers()) + " expects " + juce::String(inputs) +
                                  " inputs, the layer before gives " + juce::String(layers.back().outputs));

    Layer l;
    l.kind = Kind::Convolution;
    l.convolution = c;
    l.inputs = inputs;
    l.outputs = c.getNumOutputFeatures() * c.outputChannels;
    l.kernel.assign(numWeights, 0.0f);
    l.bias.assign((size_t)c.outputChannels, 0.0f);
    l.history.assign((size_t)c.getNumHistoryFrames() * (size_t)inputs, 0.0f);
    l.output.assign((size_t)l.outputs, 0.0f);
    layers.push_back(std::move(l));
    return juce::Result::ok();
}

juce::Result NeuralLayerStack::addLayer(Kind kind, int inputs, int outputs)
{
    if (getNumLayers() >= MaxLayers)
        return juce::Result::fail("Too many layers (at most " + juce::String(MaxLayers) + ")");

    if (kind == Kind::Convolution)
        return juce::Result::fail("A convolution needs its geometry");

    Layer l;
    l.kind = kind;

    if (l.isActivation())
    {
        // An activation ignores the sizes passed in unless it is the first layer, and even then
        // only inputs counts.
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

    // 0 for activations, which leaves their kernel and bias empty.
    const auto rows = (size_t)Layer::getNumGates(kind) * (size_t)outputs;
    l.output.assign((size_t)outputs, 0.0f);

    if (kind == Kind::PReLU || kind == Kind::BatchNorm)
    {
        // Batch normalisation starts as the identity (factor 1, offset 0); a PReLU with slope 0
        // acts as a ReLU until its weights are set.
        l.kernel.assign((size_t)outputs, kind == Kind::BatchNorm ? 1.0f : 0.0f);

        if (kind == Kind::BatchNorm)
            l.bias.assign((size_t)outputs, 0.0f);

        // Leaves early because rows is 0 for these kinds, and the assignments below would empty
        // the kernel again.
        layers.push_back(std::move(l));
        return juce::Result::ok();
    }

    l.kernel.assign(rows * (size_t)inputs, 0.0f);
    l.bias.assign(rows, 0.0f);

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

// Stores the new frame in the ring, starts each output feature from the bias and adds the kernel
// taps over time and features. The ring holds just the frames the oldest tap reaches back to, so
// the frame has to be written before any tap is read.
void NeuralLayerStack::processConvolution(Layer& l, const float* x) noexcept
{
    const auto& c = l.convolution;
    const int frames = c.getNumHistoryFrames();
    const int inputs = l.inputs;
    const int outFeatures = c.getNumOutputFeatures();
    const int co = c.outputChannels;
    const int pad = c.getPaddingBefore();
    auto* y = l.output.data();

    std::copy(x, x + inputs, l.history.data() + (size_t)l.historyPosition * (size_t)inputs);

    for (int f = 0; f < outFeatures; f++)
        std::copy(l.bias.begin(), l.bias.end(), y + (size_t)f * (size_t)co);

    // tap 0 is the oldest frame, the last tap the frame just written
    for (int t = 0; t < c.kernelSize; t++)
    {
        // Steps back by dilation frames per tap. With kernel 3 and dilation 2 the ring has 5
        // frames; at position 1 the taps read -3, -1 and 1, which wrap to 2, 4 and 1. One wrap is
        // enough, as the furthest step back is frames - 1.
        auto frame = l.historyPosition - (c.kernelSize - 1 - t) * c.dilation;

        if (frame < 0)
            frame += frames;

        const float* in = l.history.data() + (size_t)frame * (size_t)inputs;

        for (int f = 0; f < outFeatures; f++)
        {
            for (int k = 0; k < c.kernelFeatures; k++)
            {
                const int source = f * c.featureStride + k - pad;

                // Positions outside the frame count as zeros, so skipping them is the padding:
                // with pad 1, feature 0 and tap 0 the source is -1.
                if (source < 0 || source >= c.features)
                    continue;

                // Each pair of time tap and feature tap has its own matrix of channels columns by
                // co rows, laid out with the feature tap moving faster.
                const float* kernel =
                    l.kernel.data() + (size_t)(t * c.kernelFeatures + k) * (size_t)c.channels * (size_t)co;
                neuralMultiplyAdd(kernel, co, c.channels, in + (size_t)source * (size_t)c.channels,
                                  y + (size_t)f * (size_t)co);
            }
        }
    }

    // Advances to the oldest frame, which the next call overwrites.
    if (++l.historyPosition == frames)
        l.historyPosition = 0;
}

void NeuralLayerStack::reset() noexcept
{
    for (auto& l : layers)
    {
        // For GRU and LSTM layers the output is the recurrent state, so it has to be cleared with
        // the cell. The gate buffers need no clearing because process() refills them from the
        // bias.
        std::fill(l.output.begin(), l.output.end(), 0.0f);
        std::fill(l.cell.begin(), l.cell.end(), 0.0f);
        std::fill(l.history.begin(), l.history.end(), 0.0f);
        l.historyPosition = 0;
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
            // The multiply adds to its target, so the bias must be copied in first to replace the
            // last frame's values.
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
        case Kind::ELU:
            // expm1(x) is exp(x) - 1 without the loss of precision near zero.
            for (int i = 0; i < n; i++)
                y[i] = x[i] > 0.0f ? x[i] : std::expm1(x[i]);
            break;
        case Kind::Softmax:
        {
            // Subtracting the largest value changes no ratio but keeps the exponents at or below
            // 0. Two inputs of 100 become exp(0) = 1 each and end as 0.5, where exp(100) would
            // overflow a float.
            const auto top = *std::max_element(x, x + n);
            float sum = 0.0f;

            for (int i = 0; i < n; i++)
                sum += (y[i] = std::exp(x[i] - top));

            for (int i = 0; i < n; i++)
                y[i] /= sum;
            break;
        }
        case Kind::PReLU:
            for (int i = 0; i < n; i++)
                y[i] = x[i] > 0.0f ? x[i] : l.kernel[(size_t)i] * x[i];
            break;
        case Kind::BatchNorm:
            for (int i = 0; i < n; i++)
                y[i] = x[i] * l.kernel[(size_t)i] + l.bias[(size_t)i];
            break;
        case Kind::Convolution:
            processConvolution(l, x);
            break;
        case Kind::GRU:
        {
            // y holds the previous state until it is replaced below.
            auto* g = l.gates.data();
            auto* h = l.recurrentGates.data();
            std::copy(l.bias.begin(), l.bias.end(), g);
            std::copy(l.recurrentBias.begin(), l.recurrentBias.end(), h);
            neuralMultiplyAdd(l.kernel.data(), 3 * n, l.inputs, x, g);
            // The recurrent part stays apart from g because the reset gate scales it, bias
            // included, for the candidate alone. It is complete before the loop, so y can be
            // overwritten in place.
            neuralMultiplyAdd(l.recurrent.data(), 3 * n, n, y, h);

            for (int i = 0; i < n; i++)
            {
                const auto z = neuralSigmoid(g[i] + h[i]);
                const auto r = neuralSigmoid(g[n + i] + h[n + i]);
                const auto c = std::tanh(g[2 * n + i] + r * h[2 * n + i]);
                // z is the share of the old state that is kept: z 0.75, old state 0.4 and
                // candidate 0.8 give 0.3 + 0.2 = 0.5.
                y[i] = z * y[i] + (1.0f - z) * c;
            }
            break;
        }
        case Kind::LSTM:
        {
            auto* g = l.gates.data();
            std::copy(l.bias.begin(), l.bias.end(), g);
            neuralMultiplyAdd(l.kernel.data(), 4 * n, l.inputs, x, g);
            // Input and recurrent parts share one sum here. It reads the previous output, so it
            // must finish before the loop overwrites y.
            neuralMultiplyAdd(l.recurrent.data(), 4 * n, n, y, g);

            for (int i = 0; i < n; i++)
            {
                const auto in = neuralSigmoid(g[i]);
                const auto f = neuralSigmoid(g[n + i]);
                const auto c = std::tanh(g[2 * n + i]);
                const auto o = neuralSigmoid(g[3 * n + i]);
                // The cell is updated first because the output on the next line is taken from the
                // new cell value.
                l.cell[(size_t)i] = f * l.cell[(size_t)i] + in * c;
                y[i] = o * std::tanh(l.cell[(size_t)i]);
            }
            break;
        }
        }

        x = y;
    }

    // Without layers the output is left untouched. It is written after the last layer has run, so
    // input and output may be the same buffer.
    if (!layers.empty())
        std::copy(x, x + layers.back().outputs, output);
}

} // namespace runa
