#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** Small routines the DSP code shares. */
struct DspHelpers
{
    /** n for a power of two, 0 or 2; 2 for 1; otherwise the next higher power of two. */
    static int nextPowerOfTwo(int n) noexcept
    {
        if (n <= 0)
            return 0;

        if (n == 1)
            return 2;

        int p = 1;

        while (p < n)
            p <<= 1;

        return p;
    }

    static void convertFloatToDouble(double* destination, const float* source, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] = static_cast<double>(source[i]);
    }

    static void convertDoubleToFloat(float* destination, const double* source, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] = static_cast<float>(source[i]);
    }

    DspHelpers() = delete;
};

} // namespace runa
