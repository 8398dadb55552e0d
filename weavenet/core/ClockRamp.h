/*
 * Produces a ramp from the host's musical position, for use as a modulation value or added to the
 * first channel. The tempo syncer calls back with tempo, transport and position; tempo and
 * parameter changes go through recompute, which derives the step per sample and the ramps per
 * quarter note. While the transport plays, tick adds the step to the progress since the last
 * resync and wraps the sum. While it is stopped, the output comes from the inactive mode and the
 * progress stands still.
 */
#pragma once

#include "core/objects/TempoListener.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/TempoSyncer.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/NodePropertyRegistry.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <atomic>
#include <cmath>

namespace weavenet
{
namespace core
{

/** A 0..1 ramp locked to the host's position and tempo: one ramp per tempo
    division × multiplier. It joins the voice handler's tempo syncer at its
    first prepare and leaves it when destroyed; every prepare recomputes the
    step for the new rate. The ramp is shared by all voices. */
template <int NV, int UseRingBuffer>
struct clock_ramp : public polyphonic_base, public data::display_buffer_base, public runa::TempoListener
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isNormalisedModulation = true;

    clock_ramp() : polyphonic_base(juce::Identifier("clock_ramp"), true)
    {
        NodePropertyRegistry::addNodeId("clock_ramp", "UseRingBuffer");
        runa::TempoSyncer::initTempoData();
    }

    // The syncer is not owned and must still exist here; leaving it keeps it from calling a
    // destroyed node.
    ~clock_ramp() override
    {
        if (tempoSource != nullptr)
            tempoSource->deregisterItem(this);
    }

    static const char* getDescription() { return "Creates a ramp signal that is synced to the RUNA clock"; }

    void createParameters(ParameterDescriptionList& list);

    void prepare(PrepareSpecs ps) override
    {
        display_buffer_base::prepare(ps);
        // Stored before the registration below, whose callback already computes the step from it.
        sampleRate = ps.sampleRate;

        if (!joined)
        {
            // Set whether or not a syncer is found, so the lookup happens once and the node cannot
            // register twice.
            joined = true;

            if (ps.polyHandler != nullptr)
                tempoSource = ps.polyHandler->getTempoSyncer();

            if (tempoSource != nullptr)
            {
                // sends the stored tempo and transport state back at once
                tempoSource->registerItem(this);
                // No recompute needed: the tempo sent during registration has already triggered it
                // through tempoChanged.
                return;
            }
        }

        recompute();
    }

    // Clears the last output only. Progress and host position stay, so a playing ramp carries on
    // from its place at the next tick.
    void reset() noexcept { currentValue = 0.0f; }

    void process(ProcessData& d) noexcept
    {
        for (int i = 0; i < d.numSamples; ++i)
        {
            // Ticks even without channels, so the ramp keeps its timing when it serves only as a
            // modulation source.
            const auto v = tick();

            if (d.numChannels > 0)
                d.data[0][i] += v * addToSignal;
        }

        // The display gets one value per block, the one after the last sample.
        updateBuffer(getOutput(), d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        frame[0] += tick() * addToSignal;
        updateBuffer(getOutput(), 1);
    }

    // Reports a value on every call, changed or not; after a block it is that of the last sample.
    bool handleModulation(double& v) noexcept
    {
        v = static_cast<double>(getOutput());
        return true;
    }

    void tempoChanged(double newTempo) override
    {
        // Progress is kept, so a new tempo changes the ramp's speed from here on, not its place.
        bpm = newTempo;
        recompute();
    }

    void onTransportChange(bool isPlaying, double ppqPosition) override
    {
        // Stopping leaves currentValue alone, which lets inactive mode 0 hold the last ramp value.
        // Starting takes the host's position anew.
        playing = isPlaying;

        if (isPlaying)
            onResync(ppqPosition);
    }

    void onResync(double ppqPosition) override
    {
        resyncPosition = ppqPosition;
        // The new position already contains all progress so far; keeping the old count would add
        // it twice.
        uptime = 0.0;
    }

    float tick() noexcept
    {
        if (!playing.load(std::memory_order_relaxed))
            return getInactiveValue();

        float v;

        // Continuous mode sums up ramps, synced mode quarter notes. Example from position 0: after
        // 0.3 quarter notes at factor 1, a change to factor 2 continues from 0.3 in continuous
        // mode, but moves to 0.6 in synced mode, where the ramp stays on the host's grid.
        if (continuous)
        {
            uptime += factor * step;
            v = static_cast<float>(uptime + factor * resyncPosition);
        }
        else
        {
            uptime += step;
            v = static_cast<float>((uptime + resyncPosition) * factor);
        }

        // Drops the whole ramps: 6.25 becomes 0.25.
        v = std::fmod(v, 1.0f);
        currentValue = v;
        return v;
    }

    float getInactiveValue() const noexcept
    {
        return inactiveMode == 1 ? 0.0f : (inactiveMode == 2 ? 1.0f : currentValue);
    }

    float getOutput() const noexcept
    {
        return playing.load(std::memory_order_relaxed) ? currentValue : getInactiveValue();
    }

    void setTempo(double v)
    {
        // values past the table stay out of range: they give a quarter note
        tempoIndex = runa::FloatSanitizers::toClampedInt(v, -1, runa::TempoSyncer::NumTempos, tempoIndex);
        recompute();
    }

    void setMultiplier(double v)
    {
        multiplier = v;
        recompute();
    }

    // Kept as a gain of 0 or 1, so the processing loops multiply instead of branching.
    void setAddToSignal(double v) { addToSignal = v > 0.5 ? 1.0f : 0.0f; }
    void setUpdateMode(double v) { continuous = v < 0.5; }
    void setInactive(double v) { inactiveMode = runa::FloatSanitizers::toClampedInt(v, 0, 2, inactiveMode); }

    /** The step (quarter notes per sample) and factor (ramps per quarter note). */
    void recompute();

    double bpm = 120.0;
    double sampleRate = 44100.0;
    float addToSignal = 0.0f;
    kolt::Types::DllBoundaryTempoSyncer* tempoSource = nullptr;
    bool joined = false;

    float currentValue = 0.0f;
    std::atomic<bool> playing{false};
    bool continuous = false;
    double step = 0.0;
    // Progress since the last resync: in ramps when continuous, in quarter notes otherwise.
    double uptime = 0.0;
    double resyncPosition = 0.0;
    int tempoIndex = 0;
    double multiplier = 1.0;
    int inactiveMode = 0;
    double factor = 1.0;
};

template <int NV, int U>
void clock_ramp<NV, U>::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    using C = clock_ramp;
    // The callbacks cast the void pointer back to clock_ramp, so exactly that type has to be
    // passed, not one of its bases.
    P::addNamed(list, "Tempo", runa::TempoSyncer::getTempoNames(), runa::TempoSyncer::QuarterIndex, this,
                [](void* o, double v) { static_cast<C*>(o)->setTempo(v); });
    P::add(list, "Multiplier", {1.0, 16.0, 1.0}, P::linear(), 1.0, this,
           [](void* o, double v) { static_cast<C*>(o)->setMultiplier(v); });
    P::addNamed(list, "AddToSignal", {"No", "Yes"}, 0.0, this,
                [](void* o, double v) { static_cast<C*>(o)->setAddToSignal(v); });
    P::addNamed(list, "UpdateMode", {"Continuous", "Synced"}, 1.0, this,
                [](void* o, double v) { static_cast<C*>(o)->setUpdateMode(v); });
    // The order of the names is the numbering that getInactiveValue tests.
    P::addNamed(list, "Inactive", {"Current", "Zero", "One"}, 0.0, this,
                [](void* o, double v) { static_cast<C*>(o)->setInactive(v); });
}

template <int NV, int U>
void clock_ramp<NV, U>::recompute()
{
    const auto tempo = bpm > 0.0 ? bpm : 120.0;
    // Example: 120 bpm at 44100 Hz has 22050 samples per quarter note, so the step is 1 / 22050.
    step = sampleRate > 0.0 ? 1.0 / (60.0 / tempo * sampleRate) : 0.0;

    const auto index =
        tempoIndex >= 0 && tempoIndex < runa::TempoSyncer::NumTempos ? tempoIndex : runa::TempoSyncer::QuarterIndex;
    const auto length = static_cast<double>(runa::TempoSyncer::getTempoFactor(index)) * multiplier;
    // The length is in quarter notes: 4 gives a factor of 0.25. A length of 0 or less falls back
    // to one ramp per quarter note.
    factor = length > 0.0 ? 1.0 / length : 1.0;
}

} // namespace core
} // namespace weavenet
