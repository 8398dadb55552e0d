/*
 * Checks TensorFlowModel against recorded reference outputs, for heap use while it processes, and
 * for the errors it gives on malformed layers. loadFixture turns a JSON file into the model text
 * plus its input and output frames, and runFrames feeds those frames to a model in order, so a
 * model that keeps state between frames sees them as one sequence. The remaining tests write their
 * JSON inline and look at the error message or at a result worked out by hand.
 */
#include "core/neural/TensorFlowModel.h"
#include "core/neural/NeuralNetwork.h"
#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace runa
{
namespace
{

struct Fixture
{
    juce::String model;
    std::vector<std::vector<float>> inputs, outputs;
};

Fixture loadFixture(const char* name)
{
    const auto file = juce::File(RUNA_NEURAL_FIXTURES).getChildFile(juce::String(name) + ".json");
    const auto json = juce::JSON::parse(file.loadFileAsString());
    Fixture f;
    // TensorFlowModel::create takes JSON text rather than a parsed var, so the model part is
    // written back to a string; true keeps it on one line.
    f.model = juce::JSON::toString(json["model"], true);

    auto frames = [](const juce::var& list)
    {
        std::vector<std::vector<float>> result;

        // Both levels must be JSON arrays, because getArray gives null for anything else: the
        // outer array holds the frames, each inner one the values of a frame.
        for (const auto& frame : *list.getArray())
        {
            result.emplace_back();

            for (const auto& v : *frame.getArray())
                result.back().push_back(static_cast<float>(static_cast<double>(v)));
        }

        return result;
    };

    f.inputs = frames(json["inputs"]);
    f.outputs = frames(json["outputs"]);
    return f;
}

std::vector<std::vector<float>> runFrames(NeuralNetwork::ModelBase& m, const Fixture& f)
{
    std::vector<std::vector<float>> result;

    for (const auto& in : f.inputs)
    {
        // process writes through a raw pointer, so the row needs its full length before the call.
        result.emplace_back((size_t)m.getNumOutputs());
        m.process(in.data(), result.back().data());
    }

    return result;
}

TEST(TensorFlowModel, ConvolutionAndNormalisationLayersMatchTheReference)
{
    struct Case
    {
        const char* fixture;
        int inputs;
        int outputs;
    };

    const Case cases[] = {{"conv1d", 2, 1}, {"conv2d", 12, 6}, {"prelu_batchnorm", 3, 4}, {"batchnorm2d", 4, 6}};

    for (const auto& c : cases)
    {
        const auto f = loadFixture(c.fixture);
        ASSERT_FALSE(f.inputs.empty()) << c.fixture;

        std::unique_ptr<TensorFlowModel> m;
        const auto r = TensorFlowModel::create(f.model, m);
        ASSERT_TRUE(r.wasOk()) << c.fixture << ": " << r.getErrorMessage();
        EXPECT_EQ(m->getNumInputs(), c.inputs) << c.fixture;
        EXPECT_EQ(m->getNumOutputs(), c.outputs) << c.fixture;

        const auto out = runFrames(*m, f);

        // The recorded values are compared with a tolerance, as float rounding may differ from the
        // reference. ASSERT ends the whole test at the first wrong value, so the fixtures after it
        // are not run.
        for (size_t frame = 0; frame < out.size(); frame++)
            for (size_t i = 0; i < out[frame].size(); i++)
                ASSERT_NEAR(out[frame][i], f.outputs[frame][i], 2e-5f) << c.fixture << " frame " << frame << " " << i;

        // a clone starts fresh, whatever its source has processed
        std::unique_ptr<NeuralNetwork::ModelBase> clone(m->clone());
        // No tolerance here: equal weights, equal frames and a fresh state have to repeat the same
        // arithmetic exactly. m has already run through f, so history carried over into the clone
        // could show up in its first frames.
        EXPECT_EQ(runFrames(*clone, f), out) << c.fixture;

        // m still holds the state of its first run; reset must bring it back to where create left
        // it for the second run to match.
        m->reset();
        EXPECT_EQ(runFrames(*m, f), out) << c.fixture;
    }
}

TEST(TensorFlowModel, ProcessingAllocatesNothing)
{
    for (const char* name : {"conv1d", "conv2d", "prelu_batchnorm", "batchnorm2d"})
    {
        const auto f = loadFixture(name);
        std::unique_ptr<TensorFlowModel> m;
        ASSERT_TRUE(TensorFlowModel::create(f.model, m).wasOk()) << name;
        std::vector<float> out((size_t)m->getNumOutputs());

        // Counting starts once the fixture, the model and the output buffer exist, so the
        // allocations that build them stay out of the total.
        test::ScopedAllocationCounter counter;

        for (int i = 0; i < 64; i++)
            m->process(f.inputs[(size_t)i % f.inputs.size()].data(), out.data());

        EXPECT_EQ(counter.getNumAllocations(), 0) << name;
    }
}

TEST(TensorFlowModel, BrokenLayersFailWithAReason)
{
    // Both arguments are pasted in as raw JSON, so a case can carry a wrong type or size while the
    // text around it still parses.
    auto model = [](const juce::String& inShape, const juce::String& layer)
    { return R"({"in_shape": )" + inShape + R"(, "layers": [)" + layer + "]}"; };

    // Each case pairs a model with a fragment its error must contain, so the right check has to
    // fire, not just any. A conv2d kernel 2 wide over 4 features fits in 4 - 2 + 1 = 3 places,
    // hence "3 features" for a shape that claims 9; a kernel 3 wide over 2 features gives 0 and
    // has no place at all. With epsilon 0 a variance of -1 stays negative. The last in_shape asks
    // for 100000 * 100000 = 10^10 values, more than a 32-bit int can hold.
    const std::pair<juce::String, const char*> cases[] = {
        {model("[null, null, 2]", R"({"type": "conv1d", "shape": [null, null, 1], "kernel_size": [0],
             "weights": [[], [0]]})"),
         "kernel size"},
        {model("[null, null, 1]", R"({"type": "conv1d", "shape": [null, null, 1], "kernel_size": [2],
             "dilation": [100000], "weights": [[[[1]], [[1]]], [0]]})"),
         "dilation"},
        {model("[null, null, 1]", R"({"type": "conv1d", "shape": [null, null, 1], "kernel_size": [2],
             "dilation": [-1], "weights": [[[[1]], [[1]]], [0]]})"),
         "dilation"},
        {model("[null, null, 1]", R"({"type": "conv1d", "shape": [null, null, 1], "kernel_size": [3],
             "weights": [[[[1]], [[1]]], [0]]})"),
         "kernel: expected 3 x 1 x 1"},
        {model("[null, null, 1]", R"({"type": "conv1d", "shape": [null, null, 1], "kernel_size": 2.5,
             "weights": [[[[1]], [[1]]], [0]]})"),
         "invalid"},
        {model("[null, null, 2048]", R"({"type": "conv1d", "shape": [null, null, 2048], "kernel_size": [64],
             "dilation": [4096], "weights": [[], [0]]})"),
         "out of range"},
        {model("[null, null, 4, 1]", R"({"type": "conv2d", "shape": [null, null, 9, 1], "kernel_size": [1, 2],
             "weights": [[[[[1]], [[1]]]], [0]]})"),
         "3 features"},
        {model("[null, null, 2, 1]", R"({"type": "conv2d", "shape": [null, null, 1, 1], "kernel_size": [1, 3],
             "weights": [[[[[1]], [[1]], [[1]]]], [0]]})"),
         "out of range"},
        {model("[null, null, 4, 1]", R"({"type": "conv2d", "shape": [null, null, 3, 1], "kernel_size": [1, 2],
             "num_filters_in": 2, "weights": [[[[[1]], [[1]]]], [0]]})"),
         "invalid"},
        {model("[null, null, 2]", R"({"type": "prelu", "shape": [null, null, 2], "weights": [[1, 2, 3]]})"), "alpha"},
        {model("[null, null, 2]", R"({"type": "batchnorm", "shape": [null, null, 2],
             "weights": [[1, 1], [0, 0], [0, 0]]})"),
         "weight arrays"},
        {model("[null, null, 2]", R"({"type": "batchnorm", "shape": [null, null, 2], "epsilon": 0,
             "weights": [[1, 1], [0, 0], [0, 0], [1, -1]]})"),
         "variance"},
        {model("[null, null, 2]", R"({"type": "batchnorm", "shape": [null, null, 2], "epsilon": -1,
             "weights": [[1, 1], [0, 0], [0, 0], [1, 1]]})"),
         "epsilon"},
        {model("[null, null, 2, 3]", R"({"type": "batchnorm2d", "shape": [null, null, 2, 3],
             "weights": [[1, 1], [0, 0], [0, 0], [1, 1]]})"),
         "gamma"},
        {model("[null, null, 2]", R"({"type": "dense", "activation": "selu", "shape": [null, null, 2],
             "weights": [[[1, 0], [0, 1]], [0, 0]]})"),
         "unknown activation"},
        {model("[null, null, 100000, 100000]", "{\"type\": \"activation\", \"activation\": \"relu\"}"), "in_shape"},
    };

    for (const auto& [text, message] : cases)
    {
        std::unique_ptr<TensorFlowModel> m;
        const auto r = TensorFlowModel::create(text, m);
        EXPECT_TRUE(r.failed()) << text;
        EXPECT_TRUE(r.getErrorMessage().contains(message)) << r.getErrorMessage() << "\n" << text;
        // A failed create leaves the caller's pointer null, so no half-built model gets out.
        EXPECT_EQ(m, nullptr);
    }
}

TEST(TensorFlowModel, SharedSlopesAndTheHolderReportFailures)
{
    // One slope serves all three values. Only negative inputs are scaled: -2 * 0.5 = -1 and -1 *
    // 0.5 = -0.5, while 1 passes unchanged. These numbers are exact in binary, so the result can
    // be compared with ==.
    const char* shared = R"({"in_shape": [null, null, 3], "layers": [
        {"type": "prelu", "shape": [null, null, 3], "weights": [[[0.5]]]}]})";

    std::unique_ptr<TensorFlowModel> m;
    ASSERT_TRUE(TensorFlowModel::create(shared, m).wasOk());
    const float in[] = {-2.0f, 1.0f, -1.0f};
    float out[3] = {};
    m->process(in, out);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>({-1.0f, 1.0f, -0.5f}));

    // The holder has to pass on the layer's own message, including the rejected number 65, and not
    // only the fact that loading failed.
    NeuralNetwork n("n", nullptr);
    const auto r = n.loadTensorFlowModel(R"({"in_shape": [null, null, 1], "layers": [{"type": "conv1d",
        "shape": [null, null, 1], "kernel_size": [65], "weights": [[], [0]]}]})");
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.getErrorMessage().contains("kernel size 65")) << r.getErrorMessage();
}

} // namespace
} // namespace runa
