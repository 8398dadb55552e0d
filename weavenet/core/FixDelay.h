#pragma once

#include "modules/dsp/DelayLine.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/RunaDspBase.h"

#include <array>

namespace weavenet
{
namespace core
{

/** A non-interpolating delay line: one crossfading line per channel; a new
    delay time fades from the old read position to the new one. */
struct fix_delay : public RunaDspBase
{
    static constexpr int Capacity = 65536;
    using Line = runa::FixedDelayLine<Capacity>;

    enum Parameters
    {
        DelayTime = 0,
        FadeTime,
        numParameters
    };

    void createParameters(ParameterDescriptionList& list) override;

    /** Rebuilds the lines when the channel count changed (losing their
        contents), resets them and sets their rate and the stored time. */
    void prepare(PrepareSpecs ps);
    void reset();

    void process(ProcessData& d) noexcept
    {
        const auto numLines = juce::jmin(d.numChannels, lines.size());

        for (int c = 0; c < numLines; ++c)
            lines.getUnchecked(c)->processBlock(d.data[c], d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        const auto numLines = juce::jmin(static_cast<int>(C), lines.size());

        for (int c = 0; c < numLines; ++c)
            frame[static_cast<size_t>(c)] = lines.getUnchecked(c)->processSample(frame[static_cast<size_t>(c)]);
    }

    void setDelayTime(double ms);
    void setFadeTime(double samples);

    juce::OwnedArray<Line> lines;
    double delayTimeSeconds = 0.1;
};

} // namespace core
} // namespace weavenet
