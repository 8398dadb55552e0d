#pragma once

#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/RunaDspBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace weavenet
{
namespace core
{

/** Copies the first channel into the second; a mono signal passes. */
struct mono2stereo : public RunaDspBase
{
    static const char* getDescription() { return "converts a mono signal to a stereo signal (`L->L+R`)"; }

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels > 1)
            juce::FloatVectorOperations::copy(d.data[1], d.data[0], d.numSamples);
    }

    void processFrame(std::array<float, 2>& frame) noexcept { frame[1] = frame[0]; }
};

} // namespace core
} // namespace weavenet
