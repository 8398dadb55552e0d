/*
 * Computes how much of an input each output of the crossfader gets, from the mode, the output's
 * index and the number of outputs. Several curves reshape one shared triangle, while the others
 * work from the input directly. The node property delivers the mode as text, which is stored as an
 * atomic index and read again for each value.
 */
#include "weavenet/nodes/control/Faders.h"

#include <cmath>

namespace weavenet
{
namespace faders
{

namespace faders_cpp
{

/** The linear share: a triangle of width two output steps around I / (N - 1). */
double triangle(int i, int n, double x) noexcept
{
    // The general formula would give a constant 1 for a single output, so that output fades out as
    // x rises.
    if (n == 1)
        return 1.0 - x;

    // With three outputs at x = 0.25 the position is 0.5, so outputs 0 and 1 get 0.5 each and
    // output 2 gets 0.
    return juce::jlimit(0.0, 1.0, 1.0 - std::abs(x * static_cast<double>(n - 1) - static_cast<double>(i)));
}

double overlap(int i, int n, double x) noexcept
{
    if ((n == 2 || n == 3) && (i == 0 || i == 1))
    {
        // With two outputs both are at full level at x = 0.5; at 0.75 the first has dropped to 0.5
        // while the second is held at 1.
        const auto v = i == 0 ? n - n * x : n * x;
        return juce::jlimit(0.0, 1.0, v);
    }

    // kept as it always was: zero for every input from 0 to 1
    if (n == 4 && i == 1)
        return juce::jlimit(0.0, 1.0, 1.0 - std::abs((x + 0.66) * -4.0));

    return 0.0;
}

} // namespace faders_cpp

dynamic::dynamic() : modeProperty("Mode", juce::String("Linear")) {}

juce::StringArray dynamic::getModes()
{
    return {"Switch", "Linear", "Overlap", "Squared", "RMS", "Cosine", "Cosine Half", "Harmonics", "Threshold"};
}

void dynamic::initialise(NodeBase* n)
{
    modeProperty.initialise(n);
    modeProperty.setAdditionalCallback([this](const juce::Identifier&, const juce::var& v) { setMode(v.toString()); });
}

void dynamic::setMode(const juce::String& name)
{
    // An unknown name is stored as -1, which falls to the default case and gives 0 for each
    // output.
    mode.store(getModes().indexOf(name), std::memory_order_relaxed);
}

double dynamic::getFadeValue(int outputIndex, int numElements, double x) const noexcept
{
    return getFadeValue(getMode(), outputIndex, numElements, x);
}

double dynamic::getFadeValue(int modeIndex, int i, int n, double x) noexcept
{
    using namespace faders_cpp;

    // Besides rejecting bad indices, this keeps n above 0 for the division in Threshold.
    if (i < 0 || i >= MaxOutputs || n <= 0)
        return 0.0;

    switch (modeIndex)
    {
    case Switch:
    {
        // clamped as a double first, so NaN and huge inputs select nothing or the last output
        const auto scaled = static_cast<double>(n) * x;

        if (std::isnan(scaled))
            return 0.0;

        // With four outputs x = 0.5 gives 2, and x = 1 gives 4, limited to 3, so the top of the
        // range still selects the last output.
        const auto k = static_cast<int>(juce::jlimit(-1.0, static_cast<double>(n - 1), scaled));
        return k == i ? 1.0 : 0.0;
    }
    case Linear:
        return triangle(i, n, x);
    case Overlap:
        return overlap(i, n, x);
    case Squared:
    {
        const auto t = triangle(i, n, x);
        return t * t;
    }
    case RMS:
        // Halfway between two outputs each gets about 0.707, so their squares add up to 1.
        return std::sqrt(triangle(i, n, x));
    case Cosine:
        return (std::sin(triangle(i, n, x) * juce::MathConstants<double>::pi - juce::MathConstants<double>::halfPi) +
                1.0) *
               0.5;
    case CosineHalf:
        return std::sin(triangle(i, n, x) * juce::MathConstants<double>::halfPi);
    case Harmonics:
        return x * static_cast<double>(i + 1);
    case Threshold:
        // Outputs switch on one after another and stay on: with four outputs at x = 0.5, outputs
        // 0, 1 and 2 are at 1.
        return x >= static_cast<double>(i) / static_cast<double>(n) ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

} // namespace faders
} // namespace weavenet
