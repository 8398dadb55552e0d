/*
 * Scans audio for its lowest and highest sample and keeps one peak taken from the two. Block and
 * frame rendering gather the extremes separately, then meet in one private step that picks the
 * value and feeds the display. The modulation query only reads what that step left behind, so it
 * reflects the latest rendering call.
 */
#pragma once

#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DisplayBufferBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace weavenet
{
namespace core
{

/** Measures the peak of each block or frame, reports it as modulation value
    and shows it in the display buffer; the audio passes unchanged. Unscaled
    0 gives the magnitude (a normalised output), 1 the signed extreme. */
template <int Unscaled>
struct peak_base : public data::display_buffer_base
{
    static constexpr bool isNormalisedModulation = Unscaled == 0;

    void prepare(PrepareSpecs ps) override
    {
        display_buffer_base::prepare(ps);
        // A disabled handler is stored as null, so store() treats a monophonic host just like a
        // missing handler.
        polyHandler = ps.polyHandler != nullptr && ps.polyHandler->isEnabled() ? ps.polyHandler : nullptr;
    }

    void reset() noexcept { peakValue = 0.0; }

    void process(ProcessData& d) noexcept
    {
        float lo = 0.0f, hi = 0.0f;

        for (int c = 0; c < d.numChannels; ++c)
        {
            const auto r = juce::FloatVectorOperations::findMinAndMax(d.data[c], d.numSamples);
            lo = juce::jmin(lo, r.getStart());
            hi = juce::jmax(hi, r.getEnd());
        }

        store(lo, hi, d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        float lo = 0.0f, hi = 0.0f;

        for (auto s : frame)
        {
            lo = juce::jmin(lo, s);
            hi = juce::jmax(hi, s);
        }

        store(lo, hi, 1);
    }

    bool handleModulation(double& v) noexcept
    {
        v = peakValue;
        return true;
    }

    double peakValue = 0.0;
    runa::PolyHandler* polyHandler = nullptr;

private:
    void store(float lo, float hi, int numSamples) noexcept
    {
        // With lo = -0.8 and hi = 0.5 the first branch gives 0.8 and the second -0.8; on a tie the
        // second takes hi.
        if constexpr (Unscaled == 0)
            peakValue = static_cast<double>(juce::jmax(std::abs(lo), std::abs(hi)));
        else
            peakValue = static_cast<double>(std::abs(lo) > std::abs(hi) ? lo : hi);

        // Among several voices only index 0 draws, so the others don't mix their peaks into one
        // display.
        if (polyHandler == nullptr || polyHandler->getRawVoiceIndex() <= 0)
            updateBuffer(peakValue, numSamples);
    }
};

struct peak : public peak_base<0>
{
};

struct peak_unscaled : public peak_base<1>
{
};

} // namespace core
} // namespace weavenet
