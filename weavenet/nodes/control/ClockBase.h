/*
 * Turns the host's tempo and play position into modulation values. The syncer pushes changes into
 * tempoChanged(), onTransportChange() and onResync(), which store their results in atomics;
 * handleModulation() later polls these and reports one when it differs from what the voice last
 * sent. tempo_sync keeps a whole State per voice, while ppq and transport hold one shared value
 * and a last-sent value per voice. A derived prepare() sets up its per-voice data before it calls
 * clock_base::prepare(), because registering there triggers the first notifications.
 */
#pragma once

#include "core/objects/TempoListener.h"
#include "core/util/RelaxedAtomic.h"
#include "core/util/TempoSyncer.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <cmath>

namespace weavenet
{
namespace control
{

/** The tempo-following control nodes: at the first prepare they join the
    tempo syncer the voice handler carries (which at once sends its tempo
    and play state) and leave it when destroyed. Notifications come from
    whichever thread drives the syncer. */
struct clock_base : public mothernode, public runa::TempoListener
{
    // Runs ahead of the derived constructors, so ppq, whose constructor already asks for a tempo
    // factor, finds initTempoData() called.
    clock_base() { runa::TempoSyncer::initTempoData(); }

    ~clock_base() override
    {
        // Null when no prepare delivered a syncer; otherwise the raw pointer is used one last time
        // here, so the syncer has to outlive the node.
        if (tempoSource != nullptr)
            tempoSource->deregisterItem(this);
    }

    void prepare(PrepareSpecs& ps)
    {
        voiceHandler.store(ps.polyHandler, std::memory_order_relaxed);

        // The null test on tempoSource keeps a repeated prepare from registering the node twice; a
        // prepare without a handler leaves the join to a later one.
        if (tempoSource == nullptr && ps.polyHandler != nullptr)
        {
            tempoSource = ps.polyHandler->getTempoSyncer();

            if (tempoSource != nullptr)
                tempoSource->registerItem(this);
        }
    }

    void initialise(NodeBase*) {}

    /** A tempo index from a parameter value: clamped in floating point,
        NaN gives fallback. */
    static int toTempoIndex(double v, int fallback) noexcept
    {
        if (std::isnan(v))
            return fallback;

        // The clamp comes before the cast since converting a double beyond the int range is
        // undefined; the cast then cuts the fraction, so 7.9 gives 7 and -3 gives 0.
        return static_cast<int>(juce::jlimit(0.0, static_cast<double>(runa::TempoSyncer::NumTempos - 1), v));
    }

    bool isInsideVoice() const noexcept
    {
        return runa::PolyHandler::getVoiceIndex(voiceHandler.load(std::memory_order_relaxed)) != -1;
    }

    kolt::Types::DllBoundaryTempoSyncer* tempoSource = nullptr;
    std::atomic<runa::PolyHandler*> voiceHandler{nullptr};
};

/** The duration of a tempo division times "Multiplier" in milliseconds
    while "Enabled", else "UnsyncedTime"; reported when it changes. */
struct tempo_sync_base : public clock_base
{
    /** The duration of voice 0, for the display. */
    virtual double getCurrentDuration() const noexcept = 0;
};

template <int NV>
struct tempo_sync : public tempo_sync_base, public polyphonic_base, public pimpl::no_mod_normalisation
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isNormalisedModulation = false;

    // One voice's settings and result. The fields are atomics because the syncer may notify on
    // another thread than the one that sets parameters or polls handleModulation().
    struct State
    {
        // Must follow every change of an input field, since handleModulation() looks at currentMs
        // alone. At 120 bpm a quarter lasts 60000 / 120 = 500 ms, so a "Multiplier" of 2 gives
        // 1000 while enabled; when disabled, tempo and multiplier have no effect.
        void recompute() noexcept
        {
            currentMs =
                enabled ? static_cast<double>(runa::TempoSyncer::getTempoInMilliSeconds(bpm, tempoIndex)) * multiplier
                        : unsyncedMs.get();
        }

        runa::RelaxedAtomic<double> currentMs{500.0};
        runa::RelaxedAtomic<double> lastSentMs{0.0};
        runa::RelaxedAtomic<bool> enabled{false};
        runa::RelaxedAtomic<double> unsyncedMs{0.0};
        runa::RelaxedAtomic<double> multiplier{1.0};
        runa::RelaxedAtomic<int> tempoIndex{8};
        runa::RelaxedAtomic<double> bpm{120.0};
    };

    tempo_sync() : polyphonic_base("tempo_sync", false), pimpl::no_mod_normalisation("tempo_sync", {}) {}

    void prepare(PrepareSpecs& ps)
    {
        // Registration in clock_base::prepare() calls tempoChanged() at once, which writes to
        // every voice, so the states have to be ready first.
        states.prepare(ps);
        clock_base::prepare(ps);
    }

    void tempoChanged(double newTempo) override
    {
        for (int i = 0; i < NV; ++i)
        {
            auto& s = states.getVoice(i);
            s.bpm = newTempo;
            s.recompute();
        }
    }

    template <int P>
    void setParameter(double v)
    {
        // Index 0 lets NaN through because toTempoIndex() answers it with the voice's present
        // index; the other parameters have no such fallback and drop it here.
        if constexpr (P != 0)
            if (std::isnan(v))
                return;

        states.forEachVoice(
            [v](State& s)
            {
                if constexpr (P == 0)
                    s.tempoIndex = toTempoIndex(v, s.tempoIndex);
                else if constexpr (P == 1)
                    s.multiplier = juce::jlimit(1.0, 32.0, v);
                else if constexpr (P == 2)
                    s.enabled = v > 0.5;
                else
                    s.unsyncedMs = v;

                s.recompute();
            });
    }

    bool handleModulation(double& v) noexcept
    {
        // A poll outside a voice must not pick a state; returning before lastSentMs is touched
        // keeps the change pending for the voice itself. The mono version has one state and skips
        // the test.
        if constexpr (NV > 1)
            if (!isInsideVoice())
                return false;

        auto& s = states.get();
        const double current = s.currentMs;

        if (current == s.lastSentMs.get())
            return false;

        s.lastSentMs = current;
        v = current;
        return true;
    }

    /** The duration of voice 0, for the display. */
    double getCurrentDuration() const noexcept override { return states.getVoice(0).currentMs; }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        P::addNamed(list, "Tempo", runa::TempoSyncer::getTempoNames(), 0.0, this,
                    StaticCallbacks::setParameter<tempo_sync, 0>);
        P::add(list, "Multiplier", {1.0, 16.0, 1.0}, P::linear(), 1.0, this,
               StaticCallbacks::setParameter<tempo_sync, 1>);
        P::add(list, "Enabled", {0.0, 1.0, 1.0}, P::linear(), 0.0, this, StaticCallbacks::setParameter<tempo_sync, 2>);
        P::add(list, "UnsyncedTime", {0.0, 1000.0, 0.1}, P::linear(), 200.0, this,
               StaticCallbacks::setParameter<tempo_sync, 3>);
    }

    PolyData<State, NV> states;
};

/** A value that follows the host's transport, reported per voice when it
    differs from the last reported one. */
template <class T, int NV>
struct transport_base : public clock_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isNormalisedModulation = false;

    void prepare(PrepareSpecs& ps)
    {
        lastSent.prepare(ps);
        clock_base::prepare(ps);
    }

    // The compared value is shared by all voices and only the memory of the last report is per
    // voice, so one voice's report does not use up the change for another. A bool goes out as 1.0
    // or 0.0.
    bool report(T current, double& v) noexcept
    {
        auto& last = lastSent.get();

        if (last.get() == current)
            return false;

        last = current;
        v = static_cast<double>(current);
        return true;
    }

    PolyData<runa::RelaxedAtomic<T>, NV> lastSent;
};

/** The position inside a loop of "Tempo" × "Multiplier" quarters, 0..1,
    taken when the host starts playing and at every resync. */
template <int NV>
struct ppq : public transport_base<double, NV>, public polyphonic_base
{
    ppq() : polyphonic_base("ppq", false) { updateLoop(); }

    void onTransportChange(bool isPlaying, double position) override
    {
        // Stopping leaves position and value as they were; only a start takes a new position.
        if (!isPlaying)
            return;

        ppqPosition = position;
        updateValue();
    }

    void onResync(double position) override
    {
        ppqPosition = position;
        updateValue();
    }

    template <int P>
    void setParameter(double v)
    {
        if (std::isnan(v))
            return;

        if constexpr (P == 0)
            // below the table gives the first division, above it one quarter
            tempoIndex = v > static_cast<double>(runa::TempoSyncer::NumTempos - 1)
                             ? runa::TempoSyncer::QuarterIndex
                             : clock_base::toTempoIndex(v, runa::TempoSyncer::QuarterIndex);
        else
            multiplier = juce::jlimit(1.0, 64.0, v);

        // Also recomputes the value from the stored position, so a new division takes effect
        // without waiting for the next resync.
        updateLoop();
    }

    bool handleModulation(double& v) noexcept { return this->report(value.get(), v); }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        P::addNamed(list, "Tempo", runa::TempoSyncer::getTempoNames(), runa::TempoSyncer::QuarterIndex, this,
                    StaticCallbacks::setParameter<ppq, 0>);
        P::add(list, "Multiplier", {1.0, 16.0, 1.0}, P::linear(), 1.0, this, StaticCallbacks::setParameter<ppq, 1>);
    }

    double getLoopLength() const noexcept { return loopLength; }

    runa::RelaxedAtomic<double> value{0.0};
    runa::RelaxedAtomic<double> ppqPosition{0.0};
    runa::RelaxedAtomic<int> tempoIndex{runa::TempoSyncer::QuarterIndex};
    runa::RelaxedAtomic<double> multiplier{1.0};
    runa::RelaxedAtomic<double> loopLength{1.0};

private:
    void updateLoop() noexcept
    {
        const auto l = static_cast<double>(runa::TempoSyncer::getTempoFactor(tempoIndex)) * multiplier;
        loopLength = l;
        updateValue();
    }

    // an empty loop has position 0
    void updateValue() noexcept
    {
        const double l = loopLength;
        // With a quarter and a "Multiplier" of 4 the loop is 4 quarters long: position 10.5 leaves
        // 2.5, and 2.5 / 4 gives 0.625. The test on l keeps a zero length from yielding NaN, which
        // equals nothing, so report() would send it on every poll.
        value = l > 0.0 && std::isfinite(l) ? std::fmod(ppqPosition.get(), l) / l : 0.0;
    }
};

/** 1 while the host plays, 0 while it is stopped. */
template <int NV>
struct transport : public transport_base<bool, NV>, public polyphonic_base
{
    transport() : polyphonic_base("transport", false) {}

    void onTransportChange(bool isPlaying, double) override { playing = isPlaying; }

    bool handleModulation(double& v) noexcept { return this->report(playing.get(), v); }

    void createParameters(ParameterDescriptionList&) {}

    runa::RelaxedAtomic<bool> playing{false};
};

} // namespace control
} // namespace weavenet
