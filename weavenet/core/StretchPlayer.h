#pragma once

#include "frontend/TempoListener.h"
#include "weavenet/core/PolyHandler.h"

#include <array>
#include <atomic>

namespace weavenet
{
namespace core
{

/** The stretch player's shared parts; so far its tempo syncer. */
template <int NV>
struct stretch_player
{
    /** Follows the host tempo and keeps per voice the tempo, length and
        beat count of the sample it plays. */
    struct tempo_syncer : public runa::TempoListener
    {
        struct Data
        {
            double sampleTempo = 120.0;
            double numSamples = 0.0;
            double numQuarters = 0.0;
            int flag = 0;
        };

        void tempoChanged(double newTempo) override { bpm.store(newTempo); }

        void setPolyHandler(runa::PolyHandler* h) noexcept { polyHandler = h; }

        /** The voice's record, or all records when no voice is current. */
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
        double getBpm() const noexcept { return bpm.load(); }

        std::atomic<double> bpm{120.0};
        int enabled = 1;
        std::array<Data, NV> data;
        runa::PolyHandler* polyHandler = nullptr;
    };
};

} // namespace core
} // namespace weavenet
