/*
 * Smooths the first channel of a signal in place, with one filter state per voice. Parameter
 * changes are kept in plain members as well as passed to the states, so that prepare() can apply
 * the smoothing time again with a new sample rate. A reset sets the filters' previous output to
 * the default value, and a note-on goes through the same reset.
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "modules/dsp/OnePoleSmoother.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>

namespace weavenet
{
namespace core
{

/** A one-pole low-pass over the first channel, restarted from the default
    value at every note-on and reset. The block path reads the coefficient
    pair atomically; the frame path and the time setter take the smoother's
    spin lock. */
template <int NV>
struct smoother : public mothernode, public polyphonic_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;

    smoother() : polyphonic_base(juce::Identifier("smoother"), false) {}

    static const char* getDescription() { return "Smoothes the input signal using a low pass filter"; }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        // The callbacks get this back as void*, so their casts have to name the same type.
        P::add(list, "SmoothingTime", {0.0, 2000.0, 0.1}, 100.0, 100.0, this,
               [](void* o, double v) { static_cast<smoother*>(o)->setSmoothingTime(v); });
        P::add(list, "DefaultValue", {0.0, 1.0}, P::linear(), 0.0, this,
               [](void* o, double v) { static_cast<smoother*>(o)->setDefaultValue(v); });
    }

    void prepare(PrepareSpecs ps)
    {
        // The per-voice container is prepared before the loop below goes through its states.
        states.prepare(ps);

        for (auto& s : states)
        {
            s.setSmoothingTime(static_cast<float>(smoothingTime));
            s.prepareToPlay(ps.sampleRate);
        }
    }

    void reset() noexcept
    {
        for (auto& s : states)
            s.setPreviousOutput(defaultValue);
    }

    // The other channels pass unchanged, and a block without channels is left alone.
    void process(ProcessData& d) noexcept
    {
        if (d.numChannels > 0)
            states.get().smoothBlock(d.data[0], d.numSamples);
    }

    // The frame needs at least one channel, since element 0 is accessed without a check.
    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        frame[0] = states.get().smooth(frame[0]);
    }

    void handleRunaEvent(runa::RunaEvent& e) noexcept
    {
        if (e.isNoteOn())
            reset();
    }

    void setSmoothingTime(double ms)
    {
        smoothingTime = ms;

        for (auto& s : states)
            s.setSmoothingTime(static_cast<float>(ms));
    }

    // With smoothing on, a new default waits for the next reset or note-on, so the running output
    // does not jump. At a time of 0 or below it takes effect at once.
    void setDefaultValue(double v)
    {
        defaultValue = static_cast<float>(v);

        if (smoothingTime <= 0.0)
            reset();
    }

    double smoothingTime = 100.0;
    float defaultValue = 0.0f;
    PolyData<runa::OnePoleSmoother, NV> states;
};

} // namespace core
} // namespace weavenet
