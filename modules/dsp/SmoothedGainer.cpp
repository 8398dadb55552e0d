/*
 * Multiplies one or two channels by a gain that follows its target sample by sample. processBlock
 * advances only the smoother that fast mode selects, so the other one keeps its old state and
 * resumes from there after a switch.
 */
#include "modules/dsp/SmoothedGainer.h"

namespace runa
{
namespace ScriptingDsp
{

SmoothedGainer::SmoothedGainer()
{
    smoother.setSmoothingTime(200.0f);
    smoother.setPreviousOutput(1.0f);
}

void SmoothedGainer::prepareToPlay(double sampleRate, int)
{
    smoother.prepareToPlay(sampleRate);
}

void SmoothedGainer::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || (numChannels != 1 && numChannels != 2) || data[0] == nullptr)
        return;

    float* r = numChannels == 2 ? data[1] : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        float g;

        if (fastMode)
        {
            // Covers 1 percent of the remaining distance per sample, whatever the sample rate:
            // from 0 towards 1 it stands near 0.63 after 100 samples.
            g = fastGain = 0.99f * fastGain + (1.0f - 0.99f) * gain;
        }
        else
        {
            g = smoother.smooth(gain);
        }

        data[0][i] *= g;

        if (r != nullptr)
            r[i] *= g;
    }
}

void SmoothedGainer::setState(float value) noexcept
{
    // Setting both states makes the jump hold in either mode. The target gain stays as it was, and
    // the next samples move towards it.
    fastGain = value;
    smoother.setPreviousOutput(value);
}

float SmoothedGainer::getParameter(int index) const
{
    switch (index)
    {
    case Gain:
        return gain;
    case SmoothingTime:
        return smoother.getSmoothingTime();
    case FastMode:
        return fastMode ? 1.0f : 0.0f;
    case TargetValue:
        return smoother.getPreviousOutput();
    default:
        return -1.0f;
    }
}

void SmoothedGainer::setParameter(int index, float newValue)
{
    switch (index)
    {
    case Gain:
        gain = newValue;
        break;
    case SmoothingTime:
        smoother.setSmoothingTime(newValue);
        break;
    case FastMode:
        fastMode = newValue > 0.5f;
        break;
    case TargetValue:
        // fastGain is left alone, so this has no effect on the sound while fast mode is on.
        smoother.setPreviousOutput(newValue);
        break;
    default:
        break;
    }
}

} // namespace ScriptingDsp
} // namespace runa
