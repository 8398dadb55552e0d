/*
 * Repeats captured frames, which lowers the effective sample rate. Each voice counts samplesLeft
 * down: at 0, holdFrame lets the current frame through, copies it to held and reloads the count
 * from holdLength; above 0 it overwrites the input with the held frame. process takes a shortcut
 * when a whole block lies inside a hold. The count lives in the voice, so holds run on across
 * block borders.
 */
#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <atomic>
#include <cmath>

namespace weavenet
{
namespace fx
{

/** Holds every captured frame for "Counter" samples: a new frame is taken
    every hold length + 1 samples. Frames of up to 8 channels are held;
    blocks of more channels pass unchanged unless a hold is filling them. */
template <int NV>
struct sampleandhold : public polyphonic_base
{
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr int MaxChannels = 16;
    static constexpr int MaxFrameChannels = 8;

    enum Parameters
    {
        Counter = 0,
        numParameters
    };

    struct Voice
    {
        std::atomic<int> holdLength{1};
        int samplesLeft = 0;
        std::array<float, MaxChannels> held{};
    };

    sampleandhold() : polyphonic_base(getStaticId(), false) {}

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("sampleandhold");
        return id;
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Counter", {1.0, 64.0, 1.0}, NodeParameters::linear(), 1.0, this,
                            [](void* o, double v) { static_cast<sampleandhold*>(o)->setCounter(v); });
    }

    void prepare(PrepareSpecs ps)
    {
        voices.prepare(ps);
        numChannels = ps.numChannels;
    }

    void reset()
    {
        for (auto& v : voices)
        {
            v.held.fill(0.0f);
            // Zero makes the next frame a capture instead of a held, silent one.
            v.samplesLeft = 0;
        }
    }

    void process(ProcessData& d) noexcept
    {
        auto& v = voices.get();

        // With a Counter of 64 and blocks of 16, the first block captures at sample 0 and leaves
        // 49. The next three are filled here and leave 1. The fifth holds one sample and captures
        // its second, 65 samples after the first capture.
        if (d.numSamples < v.samplesLeft)
        {
            for (int c = 0; c < juce::jmin(d.numChannels, MaxChannels); ++c)
                juce::FloatVectorOperations::fill(d.data[c], v.held[static_cast<size_t>(c)], d.numSamples);

            v.samplesLeft -= d.numSamples;
            return;
        }

        if (d.numChannels > MaxFrameChannels)
            return;

        for (int i = 0; i < d.numSamples; ++i)
            holdFrame(v, d.data, i, d.numChannels);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        float* channels[C];

        for (size_t c = 0; c < C; ++c)
            channels[c] = frame.data() + c;

        holdFrame(voices.get(), channels, 0, static_cast<int>(C));
    }

    /** The nearest integer, 1..44100, for the voices in scope. */
    void setCounter(double v)
    {
        // NaN and huge values are dealt with before the cast to int, which would be undefined for
        // them. 2.5 rounds to 3.
        const int length = std::isnan(v) ? 1 : static_cast<int>(juce::jlimit(1.0, 44100.0, std::round(v)));

        for (auto& voice : voices)
            voice.holdLength.store(length, std::memory_order_relaxed);
    }

    PolyData<Voice, NV> voices;
    int numChannels = MaxChannels;

private:
    // Handles one frame, at index i of each channel. channels must be at most MaxChannels, the
    // size of held.
    static void holdFrame(Voice& v, float** data, int i, int channels) noexcept
    {
        if (v.samplesLeft > 0)
        {
            for (int c = 0; c < channels; ++c)
                data[c][i] = v.held[static_cast<size_t>(c)];

            --v.samplesLeft;
        }
        else
        {
            for (int c = 0; c < channels; ++c)
                v.held[static_cast<size_t>(c)] = data[c][i];

            // Read only at a capture, so a changed Counter waits for the running hold to end. A
            // length of 1 gives x0, x0, x2, x2.
            v.samplesLeft = v.holdLength.load(std::memory_order_relaxed);
        }
    }
};

} // namespace fx
} // namespace weavenet
