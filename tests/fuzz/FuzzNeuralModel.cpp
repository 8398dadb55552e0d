// Model files of the neural networks come from users: the bytes are read as a
// Keras-style model file. Whatever fails must leave a network that still runs.

#include "tests/fuzz/FuzzNeural.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    runa::NeuralNetwork model("model", nullptr);
    model.setNumModels(2);
    auto r = model.loadTensorFlowModel(text);
    FUZZ_CHECK(r.wasOk() || r.getErrorMessage().isNotEmpty());
    fuzzneural::runFrames(model);

    return 0;
}
