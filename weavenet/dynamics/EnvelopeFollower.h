/*
 * Takes the largest magnitude of each frame, smooths it with the current voice's attack/release
 * follower and offers the result as a modulation value. Block and frame processing both go through
 * step(), which stores the value and raises a flag, and then note how many samples they covered.
 * handleModulation() picks up all three afterwards. The voices have separate followers but share
 * one modulation slot, so the voice processed last sets the published value.
 */
#pragma once

#include "modules/dsp/AttackReleaseFollower.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <atomic>
#include <cmath>

namespace weavenet
{
namespace dynamics
{

/** "dynamics.envelope_follower": follows the level of its signal (the
    largest magnitude of a frame) with attack and release times per voice.
    The value is its modulation output and goes into its display buffer once
    per block or frame that a modulation call follows; with "ProcessSignal"
    every channel is replaced by it. */
template <int NV>
struct envelope_follower : public data::display_buffer_base, public polyphonic_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isNormalisedModulation = true;

    enum Parameters
    {
        Attack = 0,
        Release,
        ProcessSignal,
        numParameters
    };

    /** One voice's follower: attack 20 ms and release 50 ms until set. */
    struct EnvelopeState : public runa::AttackReleaseFollower
    {
        EnvelopeState() : AttackReleaseFollower(20.0f, 50.0f) {}
    };

    // The value and the flag are atomic, while displaySamples is a plain int without that
    // protection.
    struct Modulation
    {
        std::atomic<int> changed{0};
        std::atomic<float> value{0.0f};
        int displaySamples = 0;
    };

    envelope_follower() : polyphonic_base("envelope_follower", false) {}

    void prepare(PrepareSpecs ps) override
    {
        display_buffer_base::prepare(ps);
        envelopes.prepare(ps);

        for (int i = 0; i < NV; ++i)
            envelopes.getVoice(i).setSampleRate(ps.sampleRate);
    }

    void reset()
    {
        // Clears only the followers; the published value stays as it is until the next frame is
        // processed.
        envelopes.forEachVoice([](EnvelopeState& e) { e.setValue(0.0); });
    }

    void process(ProcessData& d)
    {
        // With any other channel count the audio passes and the followers stand still, but the
        // sample count below is still updated, so the display repeats the last value for that
        // block.
        if (d.numChannels == 1 || d.numChannels == 2)
        {
            auto& e = envelopes.get();

            for (int i = 0; i < d.numSamples; ++i)
            {
                float level = 0.0f;

                // Samples of -0.5 and 0.3 give a level of 0.5.
                for (int c = 0; c < d.numChannels; ++c)
                    level = juce::jmax(level, std::abs(d.data[c][i]));

                const auto v = step(e, level);

                // Read for each sample, so a switch takes effect within a block. The level was
                // taken beforehand, so overwriting the channels does not feed back into it.
                if (processSignal.load(std::memory_order_relaxed))
                    for (int c = 0; c < d.numChannels; ++c)
                        d.data[c][i] = v;
            }
        }

        // Assigned rather than added up: the display update covers the latest block only.
        modulation.displaySamples = d.numSamples;
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        float level = 0.0f;

        for (auto x : frame)
            level = juce::jmax(level, std::abs(x));

        const auto v = step(envelopes.get(), level);

        if (processSignal.load(std::memory_order_relaxed))
            for (auto& x : frame)
                x = v;

        modulation.displaySamples = 1;
    }

    /** Writes the display, then hands the value out once per change. */
    bool handleModulation(double& value) noexcept
    {
        const auto v = modulation.value.load(std::memory_order_relaxed);

        if (modulation.displaySamples > 0)
            updateBuffer(v, modulation.displaySamples);

        // Reads and clears the flag in one atomic step. step() raises it for each frame even if
        // the value repeats, so true means that something was processed, not that the number
        // differs.
        if (modulation.changed.exchange(0) == 0)
            return false;

        value = static_cast<double>(v);
        return true;
    }

    template <int P>
    void setParameter(double value)
    {
        // The times are made finite and non-negative before they reach a follower, so -5 becomes
        // 0. The switch tests the raw value instead, where a NaN compares false and turns it off.
        auto v = static_cast<float>(value);
        runa::FloatSanitizers::sanitizeFloatNumber(v);
        v = juce::jmax(0.0f, v);

        if constexpr (P == Attack)
            envelopes.forEachVoice([v](EnvelopeState& e) { e.setAttack(v); });
        else if constexpr (P == Release)
            envelopes.forEachVoice([v](EnvelopeState& e) { e.setRelease(v); });
        else
            processSignal.store(value > 0.5, std::memory_order_relaxed);
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using E = envelope_follower;
        const runa::ParameterRange time(0.0, 1000.0, 0.1);
        // The enumerator in the template argument picks the branch of setParameter() at compile
        // time, so each name has to stay paired with its own enumerator.
        NodeParameters::add(list, "Attack", time, 50.0, 20.0, this, StaticCallbacks::setParameter<E, Attack>);
        NodeParameters::add(list, "Release", time, 50.0, 20.0, this, StaticCallbacks::setParameter<E, Release>);
        NodeParameters::add(list, "ProcessSignal", {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<E, ProcessSignal>);
    }

    EnvelopeState& getEnvelope(int voice) noexcept { return envelopes.getVoice(voice); }

    PolyData<EnvelopeState, NV> envelopes;
    Modulation modulation;
    std::atomic<bool> processSignal{false};

private:
    float step(EnvelopeState& e, float level) noexcept
    {
        // A block of 64 samples stores 64 values here, and a reader that comes after the block
        // sees the last.
        const auto v = e.process(level);
        modulation.value.store(v, std::memory_order_relaxed);
        modulation.changed.store(1, std::memory_order_relaxed);
        return v;
    }
};

} // namespace dynamics
} // namespace weavenet
