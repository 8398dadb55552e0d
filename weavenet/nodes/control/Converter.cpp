/*
 * Maps a mode index and an input to a converted value with stateless arithmetic, shared by the
 * node's output and the editor's text. The name list, the Mode enum and the editor's unit table
 * must keep the same order, because the position of a name selects the conversion.
 */
#include "weavenet/nodes/control/Converter.h"

#include <cmath>

namespace weavenet
{
namespace conversion_logic
{

dynamic::dynamic() : mode(getModes(), "Ms2Freq") {}

juce::StringArray dynamic::getModes()
{
    return {"Ms2Freq",  "Freq2Ms",    "Freq2Samples", "Ms2Samples", "Samples2Ms", "Ms2BPM",  "Pitch2St",
            "St2Pitch", "Pitch2Cent", "Cent2Pitch",   "Midi2Freq",  "Freq2Norm",  "Gain2dB", "db2Gain"};
}

double dynamic::convert(int modeIndex, double x, double sampleRate) noexcept
{
    switch (modeIndex)
    {
    case Ms2Freq:
        return x == 0.0 ? 0.0 : 1.0 / (x * 0.001);
    case Freq2Ms:
        return x == 0.0 ? 0.0 : (1.0 / x) * 1000.0;
    case Freq2Samples:
        return x > static_cast<double>(0.001f) ? sampleRate / x : 0.0;
    case Ms2Samples:
        return x * 0.001 * sampleRate;
    case Samples2Ms:
        return sampleRate == 0.0 ? 0.0 : x / sampleRate * 1000.0;
    case Ms2BPM:
        // Raising the input to at least 1 ms avoids a division by zero and caps the result at
        // 60000 BPM; 500 ms gives 120.
        return 60.0 / (juce::jmax(x, 1.0) * 0.001);
    case Pitch2St:
        return 12.0 * std::log2(x);
    case St2Pitch:
        return std::exp2(x / 12.0);
    case Pitch2Cent:
        return 1200.0 * std::log2(x);
    case Cent2Pitch:
        return std::exp2(x / 1200.0);
    case Midi2Freq:
    {
        // The normalised input is rounded to a whole note number: 0.5 gives 63.5, rounded to 64,
        // about 329.6 Hz.
        const auto n = std::round(static_cast<float>(x) * 127.0f);
        return 440.0 * std::exp2((static_cast<double>(n) - 69.0) / 12.0);
    }
    case Freq2Norm:
        return x * 0.00005;
    case Gain2dB:
        return x <= 0.0 ? -100.0 : juce::jmax(-100.0, 20.0 * std::log10(x));
    case db2Gain:
        return x > -100.0 ? std::pow(10.0, x * 0.05) : 0.0;
    default:
        return x;
    }
}

} // namespace conversion_logic
} // namespace weavenet
