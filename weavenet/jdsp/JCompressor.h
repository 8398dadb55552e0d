#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/jdsp/JWrapper.h"

namespace weavenet
{
namespace jdsp
{

/** JUCE's compressor as a monophonic node, and a modulation source of the
    gain reduction (1 minus the gain of the last sample). */
struct jcompressor : public base::jwrapper<juce::dsp::Compressor<float>, 1>, public base::jmod<1>
{
    static constexpr bool isNormalisedModulation = true;

    enum Parameters
    {
        Treshold = 0,
        Ratio,
        Attack,
        Release,
        numParameters
    };

    void createParameters(ParameterDescriptionList& list);

    void prepare(PrepareSpecs ps);
    void reset() { jwrapper::reset(); }

    /** The compressor's sample step on every channel. */
    void process(ProcessData& d);

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        processEachSample(frame, [this](auto& c, int channel, float x) { return step(c, channel, x); });
    }

    /** Always a new value: the gain reduction, also written to the display. */
    bool handleModulation(double& value);

    void setThreshold(double dB);
    void setRatio(double ratio);
    void setAttack(double ms);
    void setRelease(double ms);

    /** The gain the compressor applied to the last sample it processed. */
    float getLastGain() const noexcept { return lastGain; }

private:
    float step(juce::dsp::Compressor<float>& c, int channel, float x) noexcept
    {
        const auto y = c.processSample(channel, x);

        if (x != 0.0f)
            lastGain = y / x;

        return y;
    }

    float lastGain = 1.0f;
};

} // namespace jdsp
} // namespace weavenet
