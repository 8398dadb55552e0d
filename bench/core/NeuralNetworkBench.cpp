// The network's inference against the same dense-tanh-dense model written as
// a plain Eigen loop, one frame per call as the audio thread runs it.

#include "bench/BenchMain.h"
#include "core/neural/NeuralNetwork.h"

#include <Eigen/Dense>

#include <random>

namespace
{
constexpr int hidden = 32;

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

        fc1.add("[" + juce::String(w1(o, 0), 9) + "]");
        fc2.add(row([&](int i) { return w2(o, i); }, hidden));
    }

    return "{\"fc1.weight\": [" + fc1.joinIntoString(",") +
           "], \"fc1.bias\": " + row([&](int i) { return b1(i); }, hidden) + ", \"fc2.weight\": [" +
           fc2.joinIntoString(",") + "], \"fc2.bias\": " + row([&](int i) { return b2(i); }, hidden) + "}";
}

const juce::String listing = "(fc1): Linear(in_features=1, out_features=32, bias=True)\n(act): Tanh()\n"
                             "(fc2): Linear(in_features=32, out_features=32, bias=True)";

void NeuralNetworkProcess(benchmark::State& state)
{
    Eigen::MatrixXf w1, w2;
    Eigen::VectorXf b1, b2;
    runa::NeuralNetwork n("bench", nullptr);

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
    makeWeights(w1, b1, w2, b2);

    Eigen::VectorXf x(1), h(hidden), y(hidden);
    float in = 0.0f;

    for (auto _ : state)
    {
        in += 0.001f;
        x(0) = in;
        h.noalias() = w1 * x;
        h = (h + b1).array().tanh().matrix();
        y.noalias() = w2 * h;
        y += b2;
        benchmark::DoNotOptimize(y.data());
    }
}
} // namespace

BENCHMARK(NeuralNetworkProcess);
BENCHMARK(EigenLoop);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
