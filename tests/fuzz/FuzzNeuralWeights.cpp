// Weight files of the neural networks come from users: the bytes are read as
// the weights of a small PyTorch model, once as they are and once as the
// listing of the model. Whatever fails must leave a network that still runs.

#include "tests/fuzz/FuzzNeural.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    runa::NeuralNetwork weights("weights", nullptr);
    const char* listing = "(fc1): Linear(in_features=2, out_features=3, bias=True)\n(act): ReLU()\n"
                          "(fc2): Linear(in_features=3, out_features=1, bias=True)";
    auto r = weights.loadPytorchModel(listing, text);
    FUZZ_CHECK(weights.getNumInputs() == 2 && weights.getNumOutputs() == 1);
    FUZZ_CHECK(r.wasOk() || r.getErrorMessage().isNotEmpty());
    fuzzneural::runFrames(weights);

    runa::NeuralNetwork listed("listed", nullptr);
    r = listed.loadPytorchModel(text, "{}");
    FUZZ_CHECK(r.wasOk() || r.getErrorMessage().isNotEmpty());
    fuzzneural::runFrames(listed);

    return 0;
}
