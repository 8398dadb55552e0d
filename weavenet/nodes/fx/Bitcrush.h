/*
 * Reduces the resolution of a signal, block by block or frame by frame, through BitcrushQuantiser.
 * The setters store the depth per voice and the mode once for the node, both in atomics, and the
 * processing methods load them before quantising. No signal state is kept between calls.
 */
#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/nodes/fx/BitcrushQuantiser.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <atomic>

namespace weavenet
{
namespace fx
{

/** Quantises every channel to a bit depth (per voice), centred in the
    steps ("DC") or toward zero ("Bipolar", one mode for all voices). */
template <int NV>
struct bitcrush : public polyphonic_base
{
    static constexpr bool isPolyphonic = NV > 1;
    enum Parameters
    {
        BitDepth = 0,
        Mode,
        numParameters
    };

    bitcrush() : polyphonic_base(getStaticId(), false)
    {
        // Gives each voice a valid depth before the parameter is first set.
        for (int i = 0; i < NV; ++i)
            bitDepth.getVoice(i).store(16.0f, std::memory_order_relaxed);
    }

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("bitcrush");
        return id;
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        // The parameter starts at 4 bits, although setBitDepth() accepts values down to 1.
        P::add(list, "BitDepth", {4.0, 16.0, 0.1}, P::linear(), 16.0, this,
               [](void* o, double v) { static_cast<bitcrush*>(o)->setBitDepth(v); });
        P::addNamed(list, "Mode", {"DC", "Bipolar"}, 0.0, this,
                    [](void* o, double v) { static_cast<bitcrush*>(o)->setMode(v); });
    }

    void prepare(PrepareSpecs ps) { bitDepth.prepare(ps); }
    // Empty because each output sample depends on its input sample and the settings alone.
    void reset() {}

    void process(ProcessData& d) noexcept
    {
        // Loaded once, so a change during the block takes effect in the next one.
        const auto depth = bitDepth.get().load(std::memory_order_relaxed);
        const auto isBipolar = bipolar.load(std::memory_order_relaxed);

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] = BitcrushQuantiser::quantise(d.data[c][i], depth, isBipolar);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        BitcrushQuantiser::process(frame, bitDepth.get().load(std::memory_order_relaxed),
                                   bipolar.load(std::memory_order_relaxed));
    }

    /** Clamped to 1..16 bits for the voices in scope. */
    void setBitDepth(double v)
    {
        // NaN is replaced first, since it would pass through the clamp and turn the samples into
        // NaN.
        const auto depth = static_cast<float>(juce::jlimit(1.0, 16.0, std::isnan(v) ? 16.0 : v));

        for (auto& b : bitDepth)
            b.store(depth, std::memory_order_relaxed);
    }

    // Index 0 is "DC" and 1 is "Bipolar".
    void setMode(double v) { bipolar.store(v > 0.5, std::memory_order_relaxed); }

    float getBitDepth(int voice = 0) const { return bitDepth.getVoice(voice).load(); }
    bool isBipolar() const { return bipolar.load(); }

private:
    // Relaxed access is enough because depth and mode do not depend on each other.
    PolyData<std::atomic<float>, NV> bitDepth;
    std::atomic<bool> bipolar{false};
};

} // namespace fx
} // namespace weavenet
