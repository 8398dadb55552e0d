#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/RunaDspBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace weavenet
{
namespace fx
{

/** The default JUCE reverb implementation, wet signal only: one channel
    goes through the mono reverb, the first two of more through the stereo
    one. The reverb keeps its state across prepares. */
struct reverb : public RunaDspBase
{
    enum Parameters
    {
        Damping = 0,
        Width,
        Size,
        numParameters
    };

    reverb();

    void createParameters(ParameterDescriptionList& list) override;

    void prepare(PrepareSpecs ps);
    void reset() { r.reset(); }

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels == 1)
            r.processMono(d.data[0], d.numSamples);
        else if (d.numChannels > 1)
            r.processStereo(d.data[0], d.data[1], d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        if constexpr (C == 1)
            r.processMono(frame.data(), 1);
        else if constexpr (C > 1)
            r.processStereo(frame.data(), frame.data() + 1, 1);
    }

    void setDamping(double v);
    void setWidth(double v);
    void setSize(double v);

    juce::Reverb r;

private:
    template <class F>
    void change(F&& f)
    {
        auto p = r.getParameters();
        f(p);
        r.setParameters(p);
    }
};

} // namespace fx
} // namespace weavenet
