// The network's inference against the same dense-tanh-dense model written as
// a plain Eigen loop, one frame per call as the audio thread runs it. Then an
// LSTM(16) + dense model file over one second at 48 kHz against the same
// step in Eigen; run both with --benchmark_enable_random_interleaving=true.

#include "bench/BenchMain.h"
#include "core/neural/NeuralNetwork.h"

#include <Eigen/Dense>

#include <cmath>
#include <random>

namespace
{
// The layer sizes written out in the listing below must equal this value.
constexpr int hidden = 32;

// Fills the matrices for the Eigen loop and returns the same values as JSON for the network. The
// fixed seed gives both benchmarks the same model, apart from the rounding to 9 decimals in the
// text.
juce::String makeWeights(Eigen::MatrixXf& w1, Eigen::VectorXf& b1, Eigen::MatrixXf& w2, Eigen::VectorXf& b2)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    w1.resize(hidden, 1);
    b1.resize(hidden);
    w2.resize(hidden, hidden);
    b2.resize(hidden);

    auto row = [&](auto get, int n)
    {
        juce::StringArray s;
        for (int i = 0; i < n; i++)
            s.add(juce::String(get(i), 9));
        return "[" + s.joinIntoString(",") + "]";
    };

    juce::StringArray fc1, fc2;

    for (int o = 0; o < hidden; o++)
    {
        w1(o, 0) = d(rng);
        b1(o) = d(rng);
        b2(o) = d(rng);
        for (int i = 0; i < hidden; i++)
            w2(o, i) = d(rng);

        // The weights are written as one row per output. The first layer has one input, so its 32
        // rows hold a single number, while those of fc2 hold 32.
        fc1.add("[" + juce::String(w1(o, 0), 9) + "]");
        fc2.add(row([&](int i) { return w2(o, i); }, hidden));
    }

    return "{\"fc1.weight\": [" + fc1.joinIntoString(",") +
           "], \"fc1.bias\": " + row([&](int i) { return b1(i); }, hidden) + ", \"fc2.weight\": [" +
           fc2.joinIntoString(",") + "], \"fc2.bias\": " + row([&](int i) { return b2(i); }, hidden) + "}";
}

// The names fc1 and fc2 tie these layers to the keys such as fc1.weight that makeWeights writes.
// The tanh layer has no weights and so no key.
const juce::String listing = "(fc1): Linear(in_features=1, out_features=32, bias=True)\n(act): Tanh()\n"
                             "(fc2): Linear(in_features=32, out_features=32, bias=True)";

void NeuralNetworkProcess(benchmark::State& state)
{
    Eigen::MatrixXf w1, w2;
    Eigen::VectorXf b1, b2;
    runa::NeuralNetwork n("bench", nullptr);

    // After SkipWithError the loop below does not run, so a failed load shows up as an error and
    // not as a time.
    if (n.loadPytorchModel(listing, makeWeights(w1, b1, w2, b2)).failed())
        state.SkipWithError("model not built");

    float in = 0.0f, out[hidden] = {};

    for (auto _ : state)
    {
        in += 0.001f;
        n.process(0, &in, out);
        benchmark::DoNotOptimize(out);
    }
}

void EigenLoop(benchmark::State& state)
{
    Eigen::MatrixXf w1, w2;
    Eigen::VectorXf b1, b2;
    // Only the matrices are needed here, so the returned text is dropped.
    makeWeights(w1, b1, w2, b2);

    Eigen::VectorXf x(1), h(hidden), y(hidden);
    float in = 0.0f;

    for (auto _ : state)
    {
        in += 0.001f;
        x(0) = in;
        // noalias lets the product be written straight into h without a temporary, which is valid
        // because h is not one of its factors.
        h.noalias() = w1 * x;
        h = (h + b1).array().tanh().matrix();
        y.noalias() = w2 * h;
        y += b2;
        benchmark::DoNotOptimize(y.data());
    }
}
// The shape of the LSTM layer in toModelFile states this size as a literal 16, so the two must
// change together.
constexpr int lstmSize = 16;
constexpr int framesPerSecond = 48000;

// Holds the four gates stacked in blocks of 16 rows: i in 0 to 15, f in 16 to 31, c in 32 to 47
// and o in 48 to 63. The fixed seed gives both LSTM benchmarks equal weights.
struct LstmWeights
{
    Eigen::MatrixXf kernel{4 * lstmSize, 1}, recurrent{4 * lstmSize, lstmSize}, dense{1, lstmSize};
    Eigen::VectorXf bias{4 * lstmSize};
    float denseBias = 0.0f;

    LstmWeights()
    {
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        kernel = kernel.unaryExpr([&](float) { return d(rng); });
        recurrent = recurrent.unaryExpr([&](float) { return d(rng); });
        dense = dense.unaryExpr([&](float) { return d(rng); });
        bias = bias.unaryExpr([&](float) { return d(rng); });
        denseBias = d(rng);
    }

    // the exported layout: kernels inputs x (gates x outputs), gates i, f, c, o
    juce::String toModelFile() const
    {
        // The outer loop runs over columns, so the text is the transpose of the matrix: the 64 x
        // 16 recurrent kernel becomes 16 lists of 64 numbers, and the 1 x 16 dense kernel 16 lists
        // of one.
        auto matrix = [](const Eigen::MatrixXf& m)
        {
            juce::StringArray rows;
            for (int c = 0; c < m.cols(); c++)
            {
                juce::StringArray row;
                for (int r = 0; r < m.rows(); r++)
                    row.add(juce::String(m(r, c), 9));
                rows.add("[" + row.joinIntoString(",") + "]");
            }
            return "[" + rows.joinIntoString(",") + "]";
        };

        juce::StringArray b;
        for (int i = 0; i < bias.size(); i++)
            b.add(juce::String(bias(i), 9));

        return R"({"in_shape": [null, null, 1], "layers": [{"type": "lstm", "activation": "", "shape": [null, null, 16],
            "weights": [)" +
               matrix(kernel) + "," + matrix(recurrent) + ",[" + b.joinIntoString(",") +
               R"(]]}, {"type": "dense", "activation": "", "shape": [null, null, 1], "weights": [)" + matrix(dense) +
               ",[" + juce::String(denseBias, 9) + "]]}]}";
    }
};

void LstmModelFile(benchmark::State& state)
{
    const LstmWeights w;
    runa::NeuralNetwork n("bench", nullptr);

    if (auto r = n.loadTensorFlowModel(w.toModelFile()); r.failed())
        state.SkipWithError(r.getErrorMessage().toRawUTF8());

    float in = 0.0f, out = 0.0f;

    for (auto _ : state)
    {
        // One iteration is a second of audio, fed one frame per call. The sine is computed in the
        // loop here and in LstmEigen, so both times include it.
        for (int i = 0; i < framesPerSecond; i++)
        {
            in = std::sin(0.01f * (float)i);
            n.process(0, &in, &out);
        }

        benchmark::DoNotOptimize(out);
    }

    // The counter is iterations per second, and as an iteration is one second of audio, it tells
    // how many times faster than real time the model runs: 20 ms per iteration gives 50.
    state.counters["realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void LstmEigen(benchmark::State& state)
{
    const LstmWeights w;
    // The state h and c starts at zero and carries over from frame to frame and from one iteration
    // to the next.
    Eigen::VectorXf h = Eigen::VectorXf::Zero(lstmSize), c = Eigen::VectorXf::Zero(lstmSize), g(4 * lstmSize);
    auto sigmoid = [](const auto& x) { return (1.0f + (-x).array().exp()).inverse().matrix(); };
    float out = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < framesPerSecond; i++)
        {
            const float in = std::sin(0.01f * (float)i);
            g.noalias() = w.kernel.col(0) * in + w.bias;
            // Uses the h of the previous frame, so h must not be overwritten until the gates have
            // been computed.
            g.noalias() += w.recurrent * h;
            const Eigen::VectorXf ig = sigmoid(g.segment(0, lstmSize));
            const Eigen::VectorXf fg = sigmoid(g.segment(lstmSize, lstmSize));
            const Eigen::VectorXf og = sigmoid(g.segment(3 * lstmSize, lstmSize));
            // The cell state comes before h, which is computed from the new c. The operations are
            // element by element, so c may stand on both sides.
            c = (fg.array() * c.array() + ig.array() * g.segment(2 * lstmSize, lstmSize).array().tanh()).matrix();
            h = (og.array() * c.array().tanh()).matrix();
            out = w.dense.row(0).dot(h) + w.denseBias;
        }

        benchmark::DoNotOptimize(out);
    }

    state.counters["realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

// The dense benchmarks time a single frame and keep the default unit, while the LSTM ones time
// 48000 frames and report milliseconds.
BENCHMARK(NeuralNetworkProcess);
BENCHMARK(EigenLoop);
BENCHMARK(LstmModelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(LstmEigen)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
