#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/RunaDspBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace weavenet
{
namespace fx
{

/** The default JUCE reverb implementation, wet signal only: one channel
    goes through the mono reverb, the first two of more through the stereo
    one. The reverb keeps its state across prepares. Settings reach the
    reverb at the next block, so any thread may set them. */
struct reverb : public RunaDspBase
{
    enum Parameters
    {
        Damping = 0,
        Width,
        Size,
        numParameters
    };

    reverb();

    void createParameters(ParameterDescriptionList& list) override;

    void prepare(PrepareSpecs ps);

    void reset()
    {
        applyPendingSettings();
        r.reset();
    }

    void process(ProcessData& d) noexcept
    {
        applyPendingSettings();

        if (d.numChannels == 1)
            r.processMono(d.data[0], d.numSamples);
        else if (d.numChannels > 1)
            r.processStereo(d.data[0], d.data[1], d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        applyPendingSettings();

        if constexpr (C == 1)
            r.processMono(frame.data(), 1);
        else if constexpr (C > 1)
            r.processStereo(frame.data(), frame.data() + 1, 1);
    }

    /** The settings as set (for editors on other threads). */
    float getDamping() const noexcept { return damping.load(std::memory_order_relaxed); }
    float getWidth() const noexcept { return width.load(std::memory_order_relaxed); }
    float getSize() const noexcept { return size.load(std::memory_order_relaxed); }

    void setDamping(double v);
    void setWidth(double v);
    void setSize(double v);

    /** Hands the settings the setters stored to the reverb; the audio
        thread does it before it processes. */
    void applyPendingSettings() noexcept
    {
        if (!pending.exchange(false, std::memory_order_acquire))
            return;

        auto p = r.getParameters();
        p.damping = damping.load(std::memory_order_relaxed);
        p.width = width.load(std::memory_order_relaxed);
        p.roomSize = size.load(std::memory_order_relaxed);
        r.setParameters(p);
    }

    juce::Reverb r;

private:
    void change(std::atomic<float>& target, double v) noexcept;

    std::atomic<float> damping{0.5f}, width{1.0f}, size{0.5f};
    std::atomic<bool> pending{false};
};

} // namespace fx
} // namespace weavenet
