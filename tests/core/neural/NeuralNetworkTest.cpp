/*
 * Compares networks loaded from PyTorch listings with JSON weights, or from TensorFlow model
 * files, with formulas computed in double precision in the tests. A network starts empty, a load
 * call fills all its models, and process() runs one of them by index on buffers of the caller.
 * Recurrent models carry state from call to call, so their references must advance once for each
 * processed sample. Other tests cover failed loads, which must leave the working models in place,
 * memory allocation in process(), and loading while another thread is processing.
 */
#include "core/neural/DynamicModel.h"
#include "core/neural/NeuralNetworkRegistry.h"
#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// The header line becomes a record of its own with a name but no type, so this form parses into
// four records and cannot be built as it stands.
const char* listing = R"(Net(
  (fc1): Linear(in_features=1, out_features=8, bias=True)
  (act): Tanh()
  (fc2): Linear(in_features=8, out_features=1, bias=True)
))";

// Each record of the listing without its header line.
const char* plainListing = R"((fc1): Linear(in_features=1, out_features=8, bias=True)
(act): Tanh()
(fc2): Linear(in_features=8, out_features=1, bias=True))";

// Random weights for the 1-8-1 network of the listings, offered both as JSON for the loader and as
// a formula for the expected output. The seed fixes them, so a failing run can be repeated.
struct Weights
{
    std::vector<double> w1, b1, w2;
    double b2 = 0.0;

    explicit Weights(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> d(-1.0, 1.0);

        for (int i = 0; i < 8; i++)
        {
            w1.push_back(d(rng));
            b1.push_back(d(rng));
            w2.push_back(d(rng));
        }

        b2 = d(rng);
    }

    juce::String toJSON() const
    {
        // nested puts each number into a row of its own, as fc1.weight needs: eight outputs by one
        // input. The values 1 and 2 become [[1], [2]] in structure, while a bias stays a flat
        // list.
        auto list = [](const std::vector<double>& v, bool nested)
        {
            juce::StringArray s;
            for (auto x : v)
                s.add(nested ? "[" + juce::String(x, 15) + "]" : juce::String(x, 15));
            return "[" + s.joinIntoString(", ") + "]";
        };

        // fc2 has one output and eight inputs, so its weights form a single row inside the outer
        // brackets.
        juce::StringArray w2Row;
        for (auto x : w2)
            w2Row.add(juce::String(x, 15));

        return "{\"fc1.weight\": " + list(w1, true) + ", \"fc1.bias\": " + list(b1, false) + ", \"fc2.weight\": [[" +
               w2Row.joinIntoString(", ") + "]], \"fc2.bias\": [" + juce::String(b2, 15) + "]}";
    }

    // Follows the order of the listing: the first linear layer, tanh on each of its eight outputs,
    // then the second linear layer.
    double reference(double x) const
    {
        double y = b2;
        for (size_t i = 0; i < 8; i++)
            y += w2[i] * std::tanh(w1[i] * x + b1[i]);
        return y;
    }
};

// Makes a record with the properties that parsePytorchListing() gives its layers, so build() can
// be tried with layers no listing here contains.
juce::var layer(const char* type, const char* name, int inputs, int outputs, bool isActivation = false)
{
    // The object is reference-counted and the returned var holds on to it, so nobody has to delete
    // it.
    auto* o = new juce::DynamicObject();
    o->setProperty("type", type);
    o->setProperty("name", name);
    o->setProperty("inputs", inputs);
    o->setProperty("outputs", outputs);
    o->setProperty("isActivation", isActivation);
    return juce::var(o);
}

TEST(NeuralNetwork, ANewNetworkIsEmptyAndLeavesTheOutputAlone)
{
    NeuralNetworkRegistry registry;
    auto n = registry.getOrCreate("first");
    registry.getOrCreate("second");
    // A known id gives back the same network and adds nothing to the id list.
    EXPECT_EQ(registry.getOrCreate("first"), n);
    EXPECT_EQ(registry.getIdList(), juce::StringArray({"first", "second"}));

    // One model slot is counted before anything is loaded, though it has neither inputs nor
    // outputs.
    EXPECT_EQ(n->getNumModels(), 1);
    EXPECT_EQ(n->getNumInputs(), 0);
    EXPECT_EQ(n->getNumOutputs(), 0);
    EXPECT_EQ(n->getType(), 3);
    EXPECT_EQ(n->getRuntimeHash(), juce::String("first").hashCode());
    EXPECT_EQ(n->createConnection().source, n.get());

    // The 7 is a marker: without a loaded model process() must not write to the output, not even a
    // zero.
    float in = 1.0f, out = 7.0f;
    n->process(0, &in, &out);
    EXPECT_EQ(out, 7.0f);
    EXPECT_EQ(n->loadWeights("{}").getErrorMessage(), "network is not initialised");
    EXPECT_TRUE(n->getModelJSON().isUndefined());
}

TEST(NeuralNetwork, PytorchListingParsesIntoLayerRecords)
{
    auto d = DynamicModel::parsePytorchListing(plainListing);
    ASSERT_EQ(d.size(), 3);

    struct Expected
    {
        const char *type, *name;
        int inputs, outputs;
        bool isActivation;
    };
    // The listing gives no sizes for Tanh. It takes 8 for both from the outputs of the layer
    // before it.
    const Expected expected[] = {
        {"Linear", "fc1", 1, 8, false}, {"Tanh", "act", 8, 8, true}, {"Linear", "fc2", 8, 1, false}};

    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(d[i]["type"].toString(), expected[i].type);
        EXPECT_EQ(d[i]["name"].toString(), expected[i].name);
        EXPECT_EQ((int)d[i]["inputs"], expected[i].inputs);
        EXPECT_EQ((int)d[i]["outputs"], expected[i].outputs);
        EXPECT_EQ((bool)d[i]["isActivation"], expected[i].isActivation);
    }

    auto withHeader = DynamicModel::parsePytorchListing(listing);
    ASSERT_EQ(withHeader.size(), 4);
    EXPECT_EQ(withHeader[0]["name"].toString(), "Net");
    EXPECT_EQ(withHeader[0]["type"].toString(), "");

    NeuralNetwork n("n", nullptr);
    // The type of the header record is empty, which is why the message ends without an ID.
    EXPECT_EQ(n.build(withHeader).getErrorMessage(), "Can't create layer with ID ");

    auto sequential = DynamicModel::parsePytorchListing(R"(Model(
  (net): Sequential(
    (0): Linear(in_features=2, out_features=4, bias=True)
    (1): ReLU()
  )
  (out): Linear(in_features=4, out_features=1, bias=True)
))");
    // The four records are Model, net.0, net.1 and out. The Sequential container gets none and
    // only lends its name to its children as a prefix.
    ASSERT_EQ(sequential.size(), 4);
    EXPECT_EQ(sequential[1]["name"].toString(), "net.0");
    EXPECT_EQ(sequential[2]["name"].toString(), "net.1");
    EXPECT_EQ((int)sequential[2]["inputs"], 4);
    EXPECT_EQ(sequential[3]["name"].toString(), "out");
}

TEST(NeuralNetwork, PytorchModelMatchesTheReference)
{
    const Weights w(7);
    NeuralNetwork n("n", nullptr);
    // Set before the load, which must keep the count and give both models the weights.
    n.setNumModels(2);
    ASSERT_TRUE(n.loadPytorchModel(plainListing, w.toJSON()).wasOk());
    EXPECT_EQ(n.getNumModels(), 2);
    EXPECT_EQ(n.getNumInputs(), 1);
    EXPECT_EQ(n.getNumOutputs(), 1);

    // 0.125 is exact in binary, so x meets 2.0 without rounding and the loop makes 33 passes.
    for (double x = -2.0; x <= 2.0; x += 0.125)
    {
        for (int model = 0; model < 2; model++)
        {
            float in = (float)x, out = 0.0f;
            n.process(model, &in, &out);
            EXPECT_NEAR(out, w.reference((float)x), 1e-6) << "x " << x;
        }
    }

    auto json = n.getModelJSON();
    ASSERT_EQ(json.size(), 3);
    EXPECT_EQ(json[1]["type"].toString(), "Tanh");
    // The model reports its activation as tanh. The name act from the listing is not kept.
    EXPECT_EQ(json[1]["name"].toString(), "tanh");
    EXPECT_TRUE((bool)json[1]["isActivation"]);

    // The copy has its own number of models, and the highest index, 2, works at once without
    // loading weights again.
    auto copy = n.clone(3);
    EXPECT_EQ(copy->getNumModels(), 3);
    float in = 0.5f, out = 0.0f;
    copy->process(2, &in, &out);
    EXPECT_NEAR(out, w.reference(0.5), 1e-6);
}

TEST(NeuralNetwork, FailuresKeepTheOldModels)
{
    const Weights w(3);
    NeuralNetwork n("n", nullptr);
    ASSERT_TRUE(n.loadPytorchModel(plainListing, w.toJSON()).wasOk());

    // The first record is a valid layer, so the build fails only at the second one and must still
    // leave the loaded models alone.
    juce::var lstm(juce::Array<juce::var>{layer("Linear", "a", 1, 4), layer("LSTM", "b", 4, 4)});
    EXPECT_EQ(n.build(lstm).getErrorMessage(), "Can't create layer with ID LSTM");

    // The second text is only a part of the expected message. The fourth row is valid JSON, but
    // its fc1.weight has two rows where the network needs eight.
    const std::pair<const char*, const char*> badWeights[] = {
        {"{\"fc1.weight\": [[1", "parse error"},
        {"[1, 2]", "must be an object"},
        {"{}", "Missing fc1.weight"},
        {R"({"fc1.weight": [[1],[1]], "fc1.bias": [1], "fc2.weight": [[1]], "fc2.bias": [1]})", "fc1.weight"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "nested"}};

    for (const auto& [text, message] : badWeights)
    {
        auto r = n.loadWeights(text);
        EXPECT_TRUE(r.failed()) << text;
        EXPECT_TRUE(r.getErrorMessage().contains(message)) << r.getErrorMessage();
    }

    // In the fourth row the dense layer has shape 2 and two biases but only one kernel value, so
    // the message names the kernel.
    const std::pair<const char*, const char*> badModels[] = {
        {"{\"layers\": [", "parse error"},
        {"{\"in_shape\": [null, 1], \"layers\": [{\"type\": \"conv3d\", \"shape\": [1]}]}", "unknown layer type"},
        {"{\"in_shape\": [null, 1000000], \"layers\": []}", "in_shape"},
        {R"({"in_shape": [1], "layers": [{"type": "dense", "shape": [2], "weights": [[[1]], [1, 2]]}]})", "kernel"},
        {R"({"in_shape": [1], "layers": [{"type": "dense", "activation": "selu", "shape": [1],
             "weights": [[[1]], [1]]}]})",
         "unknown activation"}};

    for (const auto& [text, message] : badModels)
    {
        auto r = n.loadTensorFlowModel(text);
        EXPECT_TRUE(r.failed()) << text;
        EXPECT_TRUE(r.getErrorMessage().contains(message)) << r.getErrorMessage();
    }

    // Checked once after all the failures, so any one of them that damaged the model would show
    // here.
    float in = 0.25f, out = 0.0f;
    n.process(0, &in, &out);
    EXPECT_NEAR(out, w.reference(0.25), 1e-6) << "the old model still runs";
}

TEST(NeuralNetwork, ResetReachesTheModelsOfItsIndex)
{
    // A GRU keeps state, so a reset shows in the next output.
    const char* gru = R"({"in_shape": [null, null, 1], "layers": [
        {"type": "gru", "activation": "", "shape": [null, null, 1],
         "weights": [[[0.5, 0.25, 1.0]], [[0.1, 0.2, 0.3]], [[0.0, 0.1, 0.2], [0.3, 0.0, -0.1]]]}]})";

    NeuralNetwork n("n", nullptr);
    n.setNumModels(2);
    ASSERT_TRUE(n.loadTensorFlowModel(gru).wasOk());

    // Reference of the gated unit in double precision.
    double h = 0.0;
    auto sigmoid = [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
    // Every call moves h one step on, so it has to be called exactly once for each sample a model
    // processes.
    auto step = [&](double x)
    {
        // The columns of the weights belong to the update gate, the reset gate and the candidate,
        // here 0.5, 0.25 and 1.0. The first bias row goes with the input and the second with the
        // state, so this gate adds 0.0 and 0.3.
        const auto z = sigmoid(0.5 * x + 0.0 + 0.1 * h + 0.3);
        const auto r = sigmoid(0.25 * x + 0.1 + 0.2 * h + 0.0);
        // The reset gate scales the whole recurrent term with its bias, r * (0.3 * h - 0.1), and
        // not h alone.
        const auto c = std::tanh(1.0 * x + 0.2 + r * (0.3 * h - 0.1));
        h = z * h + (1.0 - z) * c;
        return h;
    };

    float out[2] = {};
    for (int i = 0; i < 4; i++)
    {
        const float in = 1.0f;
        const auto expected = step(1.0);
        n.process(0, &in, out);
        n.process(1, &in, out + 1);
        EXPECT_NEAR(out[0], expected, 1e-6);
        // Both models do the same arithmetic from the same state, so the results must be equal
        // without a tolerance.
        EXPECT_EQ(out[0], out[1]);
    }

    const float in = 1.0f;
    n.reset(5);
    n.process(0, &in, out);
    EXPECT_NEAR(out[0], step(1.0), 1e-6) << "an invalid index resets nothing";

    n.reset(-1);
    // Model 0 has run one step more than model 1 by now. The reset clears both, so a reference
    // restarted at 0 fits either.
    h = 0.0;
    n.process(1, &in, out + 1);
    EXPECT_NEAR(out[1], step(1.0), 1e-6) << "-1 resets every model";

    auto json = n.getModelJSON();
    ASSERT_EQ(json.size(), 1);
    EXPECT_EQ(json[0]["type"].toString(), "") << "recurrent layers have no type";
    EXPECT_EQ(json[0]["name"].toString(), "gru");
}

TEST(NeuralNetwork, LstmAndDenseActivationsOfTheModelFile)
{
    const char* model = R"({"in_shape": [null, null, 1], "layers": [
        {"type": "dense", "activation": "relu", "shape": [null, null, 1], "weights": [[[2.0]], [-0.5]]},
        {"type": "lstm", "activation": "", "shape": [null, null, 1],
         "weights": [[[0.5, 0.25, 1.0, -0.5]], [[0.1, 0.2, 0.3, 0.4]], [0.0, 1.0, 0.1, 0.2]]},
        {"type": "activation", "activation": "sigmoid", "shape": [null, null, 1]}]})";

    NeuralNetwork n("n", nullptr);
    ASSERT_TRUE(n.loadTensorFlowModel(model).wasOk()) << n.loadTensorFlowModel(model).getErrorMessage();
    // The file has three layers, but the relu of the dense layer counts as one of its own. The
    // empty activation of the LSTM adds none.
    EXPECT_EQ(n.getModelJSON().size(), 4);
    EXPECT_EQ(n.loadWeights("{}").getErrorMessage(),
              "Tensor Flow models will initialise their weights with the model JSON");

    double h = 0.0, c = 0.0;
    auto sigmoid = [](double x) { return 1.0 / (1.0 + std::exp(-x)); };

    // The dense layer and its relu turn these inputs into 0, 1, 2.5 and 0, so both the clipped and
    // the linear side are covered.
    for (float x : {0.0f, 0.75f, 1.5f, -1.0f})
    {
        const auto d = std::max(0.0, 2.0 * x - 0.5);
        // The weight columns stand for input gate, forget gate, cell candidate and output gate, in
        // that order. The forget gate, for example, takes 0.25, 0.2 and the bias 1.0.
        const auto i = sigmoid(0.5 * d + 0.1 * h);
        const auto f = sigmoid(0.25 * d + 0.2 * h + 1.0);
        const auto g = std::tanh(1.0 * d + 0.3 * h + 0.1);
        const auto o = sigmoid(-0.5 * d + 0.4 * h + 0.2);
        // All four values above use h of the previous step, and the new h needs the new c, so
        // these two lines must come last and in this order.
        c = f * c + i * g;
        h = o * std::tanh(c);

        float out = 0.0f;
        n.process(0, &x, &out);
        EXPECT_NEAR(out, sigmoid(h), 1e-6) << x;
    }
}

TEST(NeuralNetwork, ProcessAllocatesNothing)
{
    NeuralNetwork n("n", nullptr);
    ASSERT_TRUE(n.loadPytorchModel(plainListing, Weights(1).toJSON()).wasOk());

    float in = 0.5f, out = 0.0f;
    // Created after the model is loaded, so the allocations of the load are not counted.
    test::ScopedAllocationCounter counter;

    for (int i = 0; i < 64; i++)
        n.process(0, &in, &out);

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

TEST(NeuralNetwork, ProcessSkipsWhileTheModelsAreReplaced)
{
    NeuralNetwork n("n", nullptr);
    const auto weights = Weights(2).toJSON();
    ASSERT_TRUE(n.loadPytorchModel(plainListing, weights).wasOk());

    std::atomic<bool> running{true};
    // Stands in for an audio thread. Its output is not checked, since a call may find a model or
    // none.
    std::thread audio(
        [&]
        {
            float in = 0.5f, out = 0.0f;
            while (running)
                n.process(0, &in, &out);
        });

    for (int i = 0; i < 200; i++)
    {
        // Even rounds clear the models and odd rounds load them, so the other thread meets both
        // kinds of change. A load must succeed even while process() is running.
        if (i % 2 == 0)
            n.clearModel();
        else
            ASSERT_TRUE(n.loadPytorchModel(plainListing, weights).wasOk());
    }

    // Must come before the join, as the thread leaves its loop only when it sees this flag.
    running = false;
    audio.join();
}

} // namespace
} // namespace runa
