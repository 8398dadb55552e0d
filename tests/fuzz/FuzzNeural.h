#pragma once

// What the neural-network fuzz targets run on every network they build.

#include "core/neural/NeuralNetwork.h"
#include "tests/fuzz/FuzzCheck.h"

#include <vector>

namespace fuzzneural
{
/** A few frames through model 0 and its layer description. */
inline void runFrames(runa::NeuralNetwork& n)
{
    const auto numInputs = n.getNumInputs();
    const auto numOutputs = n.getNumOutputs();
    FUZZ_CHECK(numInputs >= 0 && numOutputs >= 0);

    std::vector<float> in((size_t)numInputs + 1, 0.5f), out((size_t)numOutputs + 1, 0.0f);

    for (int i = 0; i < 4; i++)
        n.process(0, in.data(), out.data());

    n.getModelJSON();
}
} // namespace fuzzneural
