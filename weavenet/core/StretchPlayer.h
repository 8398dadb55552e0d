#pragma once

#include "core/objects/TempoListener.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "core/util/RelaxedAtomic.h"
#include "modules/sampler/TimestretchHost.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/templates/DataBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <cmath>
#include <vector>

namespace weavenet
{
namespace core
{

/** A buffer player with time stretching: loops its audio file as a stereo
    signal, resampled only or through a time-stretch engine that changes
    speed and pitch apart, and can follow the host transport so that the file
    spans a power-of-two number of beats. The node is stretch_player<1>; its
    tempo syncer also serves the loop player (one voice) and the sampler (256).

    The audio thread tries the data lock once and passes a busy block; the
    stretch buffers are made in prepare and setExternalData. */
template <int NV>
struct stretch_player : public data::base, public polyphonic_base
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

        ~tempo_syncer() override { leave(); }

        /** Stores the host tempo. */
        void tempoChanged(double newTempo) override { bpm = newTempo; }

        /** Stores the play state and, while playing, resyncs to the position. */
        void onTransportChange(bool isPlaying, double ppqPosition) override
        {
            playing = isPlaying;

            if (isPlaying)
                onResync(ppqPosition);
        }

        /** The first voice's file position of a host position in quarters. */
        void onResync(double ppqPosition) override
        {
            const auto& d = data[0];
            const auto g = d.numQuarters.get();
            const auto n = d.numSamples.get();

            if (g <= 0.0 || n <= 0.0)
                return;

            const auto p = std::fmod(std::fmod(ppqPosition, g) / g * n + n, n);

            if (static_cast<float>(p) != syncPosition.get())
            {
                syncPosition = static_cast<float>(p);
                resyncPending = 1;
            }
        }

        /** Registers with the tempo source of the handler (once). */
        void join(runa::PolyHandler* h)
        {
            auto* source = h != nullptr ? h->getTempoSyncer() : nullptr;

            if (source == tempoSource)
                return;

            leave();
            tempoSource = source;

            if (tempoSource != nullptr)
                tempoSource->registerItem(this);
        }

        void leave()
        {
            if (tempoSource != nullptr)
                tempoSource->deregisterItem(this);

            tempoSource = nullptr;
        }

        /** A file of numSamples at sampleRate spans 2^k beats at the host tempo. */
        void setFile(double numSamples, double sampleRate)
        {
            auto& d = data[0];

            if (numSamples <= 0.0 || sampleRate <= 0.0)
            {
                d.numSamples = 0.0;
                d.numQuarters = 0.0;
                return;
            }

            const auto seconds = numSamples / sampleRate;
            const auto beats = std::pow(2.0, std::round(std::log2(seconds / (60.0 / getBpm()))));
            d.sampleTempo = 60.0 / (seconds / beats);
            d.numSamples = numSamples;
            d.numQuarters = beats;
        }

        /** The host tempo over the file tempo (at most 2) with clock sync,
            else the given ratio. */
        double getRatio(double timeRatio) const noexcept
        {
            if (!clockSync.get())
                return timeRatio;

            const auto fileTempo = data[0].sampleTempo.get();
            return fileTempo != 0.0 ? juce::jmin(2.0, getBpm() / fileTempo) : timeRatio;
        }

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

        kolt::Types::DllBoundaryTempoSyncer* tempoSource = nullptr;
        runa::RelaxedAtomic<int> resyncPending{0};
        runa::RelaxedAtomic<float> syncPosition{0.0f};
        runa::RelaxedAtomic<bool> clockSync{false};
        runa::RelaxedAtomic<bool> playing{false};
    };

    static constexpr bool isPolyphonic = false;

    stretch_player() : polyphonic_base(juce::Identifier("stretch_player"), true) {}

    static const char* getDescription() { return "A buffer player with timestretching"; }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        using S = stretch_player;
        P::addNamed(list, "Gate", {"Off", "On"}, 1.0, this, [](void* o, double v) { static_cast<S*>(o)->setGate(v); });
        P::add(list, "TimeRatio", {0.5, 2.0}, 1.0, 1.0, this,
               [](void* o, double v) { static_cast<S*>(o)->setTimeRatio(v); });
        P::add(list, "Pitch", {-12.0, 12.0}, P::linear(), 0.0, this,
               [](void* o, double v) { static_cast<S*>(o)->setPitch(v); });
        P::addNamed(list, "Enable", {"Off", "On"}, 1.0, this,
                    [](void* o, double v) { static_cast<S*>(o)->setEnabled(v); });
        P::addNamed(list, "ClockSync", {"Off", "On"}, 0.0, this,
                    [](void* o, double v) { static_cast<S*>(o)->setClockSync(v); });
    }

    void prepare(PrepareSpecs ps)
    {
        specs = ps;
        configure();
        updateResampleRatio();
        syncer.join(ps.polyHandler);
    }

    void reset()
    {
        stretcher.reset();
        position = 0.0;
        carry = 0.0;
    }

    void setExternalData(const kolt::ExternalData& d, int index) override;

    void process(ProcessData& d) noexcept;

    void setGate(double v);
    void setTimeRatio(double v)
    {
        if (std::isfinite(v))
            timeRatio = juce::jlimit(0.5, 2.0, v);
    }

    void setPitch(double v);
    void setEnabled(double v) { enabled = v > 0.5; }

    void setClockSync(double v)
    {
        syncer.clockSync = v > 0.5;

        if (v > 0.5)
            syncer.resyncPending = 1;
    }

    double getPosition() const noexcept { return position; }

    kolt::ExternalData working;
    bool enabled = true;
    kolt::block views[2];
    std::vector<float> stretchOutput, wrapScratch;
    double resampleRatio = 0.0;
    PrepareSpecs specs;
    double pitch = 0.0, timeRatio = 1.0, position = 0.0, carry = 0.0;
    bool gate = false;
    runa::TimeStretchWrapper stretcher{true};
    tempo_syncer syncer;
    runa::ReadWriteSpinLock descriptorLock;

private:
    void configure()
    {
        if (working.sampleRate > 0.0 && specs.numChannels > 0 && specs.blockSize > 0)
            stretcher.prepare(2, working.sampleRate);
    }

    void updateResampleRatio();
    void seek(double x);
};

/** The one-voice node. */
extern template struct stretch_player<1>;

} // namespace core
} // namespace weavenet
