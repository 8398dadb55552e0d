/*
 * Reduces a sample buffer to one number for the file analyser node, which takes 0 as nothing to
 * send.
 */
#include "weavenet/nodes/control/FileAnalyser.h"

#include "modules/dsp/PitchDetection.h"

namespace weavenet
{
namespace file_analysers
{

double dynamic::analyse(int modeIndex, const juce::AudioBuffer<float>& b, double sampleRate)
{
    const int n = b.getNumSamples();

    if (n <= 0 || b.getNumChannels() <= 0)
        return 0.0;

    switch (modeIndex)
    {
    case Peak:
        return static_cast<double>(b.getMagnitude(0, n));
    case Pitch:
        // The first channel alone is examined, and a rate of 0 gives 0 without running the
        // detection.
        return sampleRate > 0.0 ? runa::PitchDetection::detectPitchOfBuffer(b.getReadPointer(0), n, sampleRate) : 0.0;
    case Length:
        // 22050 samples at 44100 Hz give 500 ms.
        return sampleRate > 0.0 ? static_cast<double>(n) * 1000.0 / sampleRate : 0.0;
    default:
        return 0.0;
    }
}

} // namespace file_analysers
} // namespace weavenet
