#pragma once

#include "core/util/RelaxedAtomic.h"
#include "frontend/TempoListener.h"

namespace weavenet
{
namespace core
{
namespace stretch_player
{

/** The loop tempo of a stretched player against the host tempo: one entry
    (tempo, length in samples and in quarter notes), the host tempo (120 until
    told) and an enabled flag. Written by its owner and the tempo callbacks,
    read on the audio thread. */
struct tempo_syncer : public runa::TempoListener
{
    struct entry
    {
        double bpm = 0.0;
        double numSamples = 0.0;
        double numQuarters = 0.0;
    };

    /** Stores the host tempo. */
    void tempoChanged(double newTempo) override { hostTempo = newTempo; }

    void setLoop(double bpm, double numSamples, double numQuarters) noexcept
    {
        loopTempo = bpm;
        loopSamples = numSamples;
        loopQuarters = numQuarters;
    }

    entry getLoop() const noexcept { return {loopTempo.get(), loopSamples.get(), loopQuarters.get()}; }

    /** Host tempo over loop tempo; 1 while disabled or without a loop tempo. */
    double getRatio() const noexcept
    {
        const double t = loopTempo.get();
        return enabled.get() && t != 0.0 ? hostTempo.get() / t : 1.0;
    }

    runa::RelaxedAtomic<double> loopTempo{0.0};
    runa::RelaxedAtomic<double> loopSamples{0.0};
    runa::RelaxedAtomic<double> loopQuarters{0.0};
    runa::RelaxedAtomic<double> hostTempo{120.0};
    runa::RelaxedAtomic<bool> enabled{true};
};

} // namespace stretch_player
} // namespace core
} // namespace weavenet
