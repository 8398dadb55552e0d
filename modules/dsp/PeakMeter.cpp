/*
 * Measures the peak and RMS level of each metered channel once per block and lets the readings
 * fall gradually. prepareToPlay supplies the block duration, from which updateCoefficients derives
 * the fall per block; processBlock feeds each new measurement through decay into the level array.
 * getParameter reads that array, and setParameter changes the switches and decay factors.
 */
#include "modules/dsp/PeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace runa
{
namespace ScriptingDsp
{

void PeakMeter::updateCoefficients()
{
    // a factor is the fall per reference block, rescaled to the real one
    if (!(blockDuration > 0.0))
        return;

    // The exponent is the block duration divided by the reference one, taken through logarithms.
    // For 256 samples at 44.1 kHz it is 0.5, so a factor of 0.3 becomes about 0.548, and two such
    // blocks fall by 0.3 together.
    const auto e = static_cast<float>(std::exp2(std::log2(blockDuration) - std::log2(ReferenceBlockDuration)));
    peakCoefficient = std::pow(peakDecayFactor, e);
    rmsCoefficient = std::pow(rmsDecayFactor, e);
}

void PeakMeter::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    if (samplesPerBlock != 0 && sampleRate > 0.0)
        blockDuration = samplesPerBlock / sampleRate;

    updateCoefficients();
}

float PeakMeter::decay(float v, float old, float coefficient) noexcept
{
    // A rise is taken at once, while a fall is limited but never goes below the new value. With
    // old 1.0, coefficient 0.3 and a steady v of 0.1, the results are 0.3 and then 0.1, as 0.09
    // would be too low.
    return v > old ? v : juce::jmax(v, old * coefficient);
}

void PeakMeter::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels <= 0 || data[0] == nullptr)
        return;

    const int numMetered = stereo && numChannels == 2 && data[1] != nullptr ? 2 : 1;

    for (int c = 0; c < numMetered; ++c)
    {
        const float* d = data[c];

        if (peakEnabled)
        {
            const float v = numSamples > 0 ? juce::FloatVectorOperations::findMaximum(d, numSamples) : 0.0f;
            const float negative = numSamples > 0 ? juce::FloatVectorOperations::findMinimum(d, numSamples) : 0.0f;
            // Negating the minimum gives the largest magnitude: extremes of 0.5 and -0.8 measure
            // 0.8. An empty block measures 0 and so only decays the level.
            levels[c] = decay(juce::jmax(v, -negative), levels[c], peakCoefficient);
        }

        if (rmsEnabled)
        {
            double sum = 0.0;

            for (int i = 0; i < numSamples; ++i)
                sum += static_cast<double>(d[i]) * d[i];

            const float v = numSamples > 0 ? static_cast<float>(std::sqrt(sum / numSamples)) : 0.0f;
            // Slots 0 and 1 hold the peaks, 2 and 3 the RMS values, left before right.
            levels[2 + c] = decay(v, levels[2 + c], rmsCoefficient);
        }
    }
}

float PeakMeter::getParameter(int index) const
{
    switch (index)
    {
    case EnablePeak:
        return peakEnabled ? 1.0f : 0.0f;
    case EnableRMS:
        return rmsEnabled ? 1.0f : 0.0f;
    case StereoMode:
        return stereo ? 1.0f : 0.0f;
    case PeakDecayFactor:
        return peakDecayFactor;
    case RMSDecayFactor:
        return rmsDecayFactor;
    case PeakLevelLeft:
    case PeakLevelRight:
    case RMSLevelLeft:
    case RMSLevelRight:
        // This relies on the four level entries of the enum being consecutive and in slot order:
        // RMSLevelRight is 8 - 5 = 3.
        return levels[index - PeakLevelLeft];
    default:
        return 0.0f;
    }
}

void PeakMeter::setParameter(int index, float newValue)
{
    switch (index)
    {
    case EnablePeak:
        peakEnabled = newValue > 0.5f;
        // Setting the switch clears both peaks, even when its state stays the same.
        levels[0] = levels[1] = 0.0f;
        break;
    case EnableRMS:
        rmsEnabled = newValue > 0.5f;
        levels[2] = levels[3] = 0.0f;
        break;
    case StereoMode:
        stereo = newValue > 0.5f;
        break;
    case PeakDecayFactor:
        peakDecayFactor = newValue;
        updateCoefficients();
        break;
    case RMSDecayFactor:
        rmsDecayFactor = newValue;
        updateCoefficients();
        break;
    default:
        break;
    }
}

} // namespace ScriptingDsp
} // namespace runa
