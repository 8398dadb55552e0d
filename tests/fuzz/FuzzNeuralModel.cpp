// Model files of the neural networks come from users: the bytes are read as a
// Keras-style model file. Whatever fails must leave a network that still runs.

#include "core/neural/NeuralNetwork.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void runFrames(runa::NeuralNetwork& n)
{
    const auto numInputs = n.getNumInputs();
    const auto numOutputs = n.getNumOutputs();
    FUZZ_CHECK(numInputs >= 0 && numOutputs >= 0);

    std::vector<float> in((size_t)numInputs + 1, 0.5f), out((size_t)numOutputs + 1, 0.0f);

    for (int i = 0; i < 4; i++)
        n.process(0, in.data(), out.data());

    n.getModelJSON();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    runa::NeuralNetwork model("model", nullptr);
    model.setNumModels(2);
    auto r = model.loadTensorFlowModel(text);
    FUZZ_CHECK(r.wasOk() || r.getErrorMessage().isNotEmpty());
    runFrames(model);

    return 0;
}
