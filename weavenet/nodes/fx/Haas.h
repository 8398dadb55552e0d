/*
 * Shifts where a stereo signal seems to come from by delaying one of its sides. setPosition turns
 * the position into a delay time for both lines, and process or processFrame then runs the current
 * voice's channels through them in place. prepare has to come before processing, as it gives the
 * lines their sample rate and applies the stored position again. Channels past the second stay
 * unchanged.
 */
#pragma once

#include "modules/dsp/DelayLine.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"
#include "weavenet/templates/RunaDspBase.h"

#include <array>
#include <atomic>
#include <cmath>

namespace weavenet
{
namespace fx
{

/** Places a stereo signal by delaying the channel opposite the position
    by up to 20 ms: channel 0 through the left line, 1 through the right. */
template <int NV>
struct haas : public RunaDspBase, public polyphonic_base
{
    static constexpr bool isPolyphonic = NV > 1;
    // The longest delay, 20 ms, is 882 samples at 44.1 kHz and 1920 at 96 kHz.
    static constexpr int LineSize = 2048;
    using Line = runa::FadingDelayLine<LineSize>;

    enum Parameters
    {
        Position = 0,
        numParameters
    };

    struct Voice
    {
        Line left, right;
    };

    haas() : polyphonic_base(getStaticId(), false) {}

    // Static, because the constructor passes the id to the base before the object itself is built.
    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("haas");
        return id;
    }

    void createParameters(ParameterDescriptionList& list) override
    {
        NodeParameters::add(list, "Position", {-1.0, 1.0, 0.1}, NodeParameters::linear(), 0.0, this,
                            [](void* o, double v) { static_cast<haas*>(o)->setPosition(v); });
    }

    void prepare(PrepareSpecs ps)
    {
        voices.prepare(ps);

        for (auto& v : voices)
            for (auto* l : {&v.left, &v.right})
            {
                l->setSampleRate(ps.sampleRate);
                l->setFadeTimeSamples(0);
            }

        // Runs last, so that the delay times, given in seconds, are set on lines that already have
        // the new rate.
        setPosition(position.load(std::memory_order_relaxed));
    }

    void reset()
    {
        for (auto& v : voices)
            for (auto* l : {&v.left, &v.right})
            {
                l->setFadeTimeSamples(0);
                l->reset();
            }
    }

    void process(ProcessData& d) noexcept
    {
        auto& v = voices.get();

        if (d.numChannels > 0)
            v.left.processBlock(d.data[0], d.numSamples);
        if (d.numChannels > 1)
            v.right.processBlock(d.data[1], d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        auto& v = voices.get();
        frame[0] = v.left.processSample(frame[0]);

        if constexpr (C > 1)
            frame[1] = v.right.processSample(frame[1]);
    }

    /** -1..1: the left line is delayed for a position right of the centre,
        the right line for one left of it. */
    void setPosition(double p)
    {
        if (std::isnan(p))
            p = 0.0;

        position.store(p, std::memory_order_relaxed);
        const double t = std::abs(p) * 0.02;

        for (auto& v : voices)
        {
            v.left.setDelayTimeSeconds(p > 0.0 ? t : 0.0);
            v.right.setDelayTimeSeconds(p < 0.0 ? t : 0.0);
        }
    }

    PolyData<Voice, NV> voices;

private:
    std::atomic<double> position{0.0};
};

} // namespace fx
} // namespace weavenet
