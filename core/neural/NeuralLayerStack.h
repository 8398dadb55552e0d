#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace runa
{

/** The inference of small neural networks: a chain of dense, activation,
    recurrent, convolution and normalisation layers run one frame at a time.

    Every buffer is made when a layer is added, so process() allocates
    nothing. Sizes are checked before anything is allocated; weights are
    stored by input: one column of outputs (gates x outputs for the recurrent
    layers) per input.
*/
class NeuralLayerStack
{
public:
    enum class Kind
    {
        Dense,
        Tanh,
        ReLU,
        Sigmoid,
        GRU,
        LSTM,
        Convolution,
        PReLU,
        BatchNorm,
        Softmax,
        ELU
    };

    /** The geometry of a convolution over time (causal, with a history of
        (kernelSize - 1) * dilation + 1 frames) and over the features of a
        frame. A frame holds features x channels values, channel by channel
        per feature; a one-dimensional convolution has one feature. */
    struct Convolution
    {
        int kernelSize = 1;
        int dilation = 1;
        int kernelFeatures = 1;
        int featureStride = 1;
        bool samePadding = false;
        int features = 1;
        int channels = 1;
        int outputChannels = 1;

        /** 0 when the sizes leave no output feature. */
        int getNumOutputFeatures() const noexcept;
        int getPaddingBefore() const noexcept;
        int getNumHistoryFrames() const noexcept { return (kernelSize - 1) * dilation + 1; }
    };

    static constexpr int MaxKernelSize = 64;
    static constexpr int MaxDilation = 4096;

    /** The largest input or output size of a layer. */
    static constexpr int MaxSize = 2048;

    /** The largest number of weights of one layer. */
    static constexpr size_t MaxWeights = size_t(1) << 22;

    /** The largest number of layers. */
    static constexpr int MaxLayers = 256;

    struct Layer
    {
        Kind kind = Kind::Dense;
        int inputs = 0;
        int outputs = 0;

        /** One column of gates x outputs numbers per input. The gates are
            update, reset and candidate for a GRU; input, forget, cell and
            output for an LSTM. A convolution keeps time taps x feature taps x
            channels x output channels; PReLU one slope and batch
            normalisation one factor per value. */
        std::vector<float> kernel;

        /** GRU and LSTM: one column of gates x outputs numbers per output. */
        std::vector<float> recurrent;

        /** One per gate and output (a convolution: per output channel, batch
            normalisation: the offset per value). */
        std::vector<float> bias;

        /** GRU: one per gate and output of the recurrent kernel, added
            before the reset gate applies. */
        std::vector<float> recurrentBias;

        Convolution convolution;

        /** Convolution: the last frames of input, a ring from historyPosition. */
        std::vector<float> history;
        int historyPosition = 0;

        std::vector<float> output;
        std::vector<float> cell;
        std::vector<float> gates;
        std::vector<float> recurrentGates;

        static int getNumGates(Kind k) noexcept;
        bool isActivation() const noexcept;

        /** The lower-case layer name ("dense", "tanh", "relu", "sigmoid",
            "gru", "lstm", "conv", "prelu", "batchnorm", "softmax", "elu"). */
        juce::String getName() const;
    };

    /** Appends a layer after checking its sizes: a trainable layer takes as
        many inputs as the last layer gives (any for the first), an activation
        keeps the size of the last layer (or takes size for the first).
        Weights start at zero. */
    juce::Result addLayer(Kind kind, int inputs, int outputs);

    /** Appends a convolution after checking its geometry; the input size is
        features x channels. */
    juce::Result addConvolution(const Convolution& c);

    /** The number of weights a layer of that kind and size holds, or 0 when
        its sizes are out of range. */
    static size_t getNumWeights(Kind kind, int inputs, int outputs) noexcept;

    /** The kernel size of a convolution, or 0 when its geometry is out of range. */
    static size_t getNumWeights(const Convolution& c) noexcept;

    int getNumLayers() const noexcept { return (int)layers.size(); }
    Layer& getLayer(int index) { return layers[(size_t)index]; }
    const Layer& getLayer(int index) const { return layers[(size_t)index]; }

    int getNumInputs() const noexcept { return layers.empty() ? 0 : layers.front().inputs; }
    int getNumOutputs() const noexcept { return layers.empty() ? 0 : layers.back().outputs; }

    /** Clears the recurrent state, the convolution histories and the outputs. */
    void reset() noexcept;

    /** One frame: getNumInputs() numbers in, getNumOutputs() numbers out. */
    void process(const float* input, float* output) noexcept;

private:
    static void processConvolution(Layer& l, const float* x) noexcept;

    std::vector<Layer> layers;
};

} // namespace runa
