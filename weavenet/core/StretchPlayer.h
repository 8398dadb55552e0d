#pragma once

#include "core/util/RelaxedAtomic.h"
#include "frontend/TempoListener.h"
#include "weavenet/core/PolyHandler.h"

#include <array>

namespace weavenet
{
namespace core
{

/** The stretch player's shared parts; so far its tempo syncer. The
    one-voice form serves the loop player, the 256-voice form the sampler. */
template <int NV>
struct stretch_player
{
    /** Follows the host tempo and keeps per voice the tempo, length and
        quarter-note count of the sample it plays. Written by its owner and
        the tempo callbacks, read on the audio thread. */
    struct tempo_syncer : public runa::TempoListener
    {
        struct Data
        {
            runa::RelaxedAtomic<double> sampleTempo{120.0};
            runa::RelaxedAtomic<double> numSamples{0.0};
            runa::RelaxedAtomic<double> numQuarters{0.0};
            runa::RelaxedAtomic<int> flag{0};
        };

        /** Stores the host tempo. */
        void tempoChanged(double newTempo) override { bpm = newTempo; }

        void setPolyHandler(runa::PolyHandler* h) noexcept { polyHandler = h; }

        /** The current voice's record, or every record when no voice is current. */
        template <typename F>
        void forEachCurrentVoice(F&& f)
        {
            const int v = polyHandler != nullptr && polyHandler->isEnabled() ? polyHandler->getRawVoiceIndex() : -1;

            if (v >= 0 && v < NV)
                f(data[static_cast<size_t>(v)]);
            else
                for (auto& d : data)
                    f(d);
        }

        template <typename F>
        void forEachCurrentVoice(F&& f) const
        {
            const_cast<tempo_syncer*>(this)->forEachCurrentVoice([&](Data& d) { f(static_cast<const Data&>(d)); });
        }

        Data& get(int voiceIndex) noexcept { return data[static_cast<size_t>(voiceIndex)]; }
        const Data& get(int voiceIndex) const noexcept { return data[static_cast<size_t>(voiceIndex)]; }
        double getBpm() const noexcept { return bpm.get(); }

        runa::RelaxedAtomic<double> bpm{120.0};
        runa::RelaxedAtomic<int> enabled{1};
        std::array<Data, NV> data;
        runa::PolyHandler* polyHandler = nullptr;
    };
};

} // namespace core
} // namespace weavenet
