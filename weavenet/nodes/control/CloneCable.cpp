/*
 * Computes the value of one clone from its index, the clone count, the input, the gamma and a
 * random number, without keeping state between calls.
 */
#include "weavenet/nodes/control/CloneCable.h"

namespace weavenet
{
namespace duplilogic
{

dynamic::dynamic() : mode(getModes(), "Spread") {}

// The order matches enum Mode, as getValue() switches on the position.
juce::StringArray dynamic::getModes()
{
    return {"Spread", "Scale", "Harmonics", "Random", "Triangle", "Fixed", "Nyquist", "Ducker", "Toggle"};
}

double dynamic::getValue(int modeIndex, int i, int n, double x, double g, double r) noexcept
{
    const auto pi = juce::MathConstants<double>::pi;
    // 0 for the first clone, 1 for the last; a lone clone gets 0 instead of dividing by zero.
    const double e = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;

    switch (modeIndex)
    {
    case Spread:
    {
        if (n == 1)
            return 0.5;

        auto d = e - 0.5;

        if (g != 0.0)
            d = 0.5 * std::sin(pi * d) * g + (1.0 - g) * d;

        return d * x + 0.5;
    }
    case Scale:
        return n == 1 ? x : std::pow(x * e, 1.0 + g);
    case Harmonics:
        return static_cast<double>(i + 1) * x;
    case Random:
    {
        const auto c = n == 1 ? 0.5 : e;
        return juce::jlimit(0.0, 1.0, (2.0 * r - 1.0) * x + c);
    }
    case Triangle:
    {
        if (n == 1)
            return 1.0;

        auto t = 2.0 * std::abs(e - 0.5);

        if (g != 0.0)
        {
            const auto s = std::sin(t * pi * 0.5);
            t = s * s * g + (1.0 - g) * t;
        }

        return 1.0 - t * x;
    }
    case Fixed:
        return x;
    case Nyquist:
    {
        // The divisor stays at or below -0.01. With g = 0.5 a product of 0.75 gives h = -0.25 /
        // -0.5 = 0.5; products up to 0.5 give 1, from 1 upwards 0.
        const auto h = juce::jlimit(0.0, 1.0, (static_cast<double>(i + 1) * x - 1.0) / (juce::jmin(g, 0.99) - 1.0));
        return juce::jlimit(0.0, 1.0, (3.0 - 2.0 * h) * h * h);
    }
    case Ducker:
    {
        const auto d = 1.0 / static_cast<double>(juce::jmax(n, 1));
        return g != 0.0 ? std::pow(d, 1.0 - g) : d;
    }
    case Toggle:
        // With x = 0.5 and n = 4 the thresholds 0, 0.25, 0.5 and 0.75 switch on the first three
        // clones.
        return x >= static_cast<double>(i) / static_cast<double>(n) ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

} // namespace duplilogic
} // namespace weavenet
