#pragma once

#include "weavenet/core/OscillatorDisplayProvider.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/RunaDspBase.h"

namespace weavenet
{
namespace core
{

/** A FM oscillator that uses the signal input as FM source. */
struct fm : public RunaDspBase
{
    static constexpr int NumVoices = 256;

    /** Takes the sample rate and the voice handler; the voices keep their state. */
    void prepare(PrepareSpecs ps)
    {
        sampleRate = ps.sampleRate;
        oscData.prepare(ps);
        modGain.prepare(ps);
    }

    /** The voices in scope restart at uptime 0; nothing else changes. */
    void reset()
    {
        for (auto& v : oscData)
            v.uptime = 0.0;
    }

    double sampleRate = 0.0;
    PolyData<OscVoiceData, NumVoices> oscData;
    PolyData<double, NumVoices> modGain;
};

} // namespace core
} // namespace weavenet
