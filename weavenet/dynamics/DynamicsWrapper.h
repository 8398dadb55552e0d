#pragma once

#include "core/util/FloatSanitizers.h"
#include "core/util/RelaxedAtomic.h"
#include "modules/dsp/SimpleCompressor.h"
#include "weavenet/callbacks/PendingModulation.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/RunaDspBase.h"

#include <array>
#include <type_traits>

namespace weavenet
{
namespace dynamics
{

/** The node of a dynamics processor (compressor, gate or limiter) with the
    five parameters "Threshhold", "Attack", "Release", "Ratio" and
    "Sidechain". Its modulation value is the ducking amount 1 - g of the gain
    g of the last sample, also written into its display ring buffer.

    Frames of 1, 2 or 4 channels are processed (other blocks pass unchanged
    but still publish the ducking value):
    - 1 channel: keyed by itself in every mode;
    - 2 channels: "Disabled" both together, "Original" channel 0 by itself
      (channel 1 passes), "Sidechain" channel 0 keyed by channel 1;
    - 4 channels: "Disabled" channel 0 by itself, "Original" channels 0 and
      1 together, "Sidechain" channels 0 and 1 keyed by channels 2 and 3.
*/
template <class ProcessorType>
class dynamics_wrapper : public RunaDspBase, public data::display_buffer_base
{
public:
    static constexpr bool isNormalisedModulation = true;

    enum Parameters
    {
        Threshhold = 0,
        Attack,
        Release,
        Ratio,
        Sidechain,
        numParameters
    };

    enum SidechainMode
    {
        Disabled = 0,
        Original,
        SidechainKey
    };

    static const char* getDescription()
    {
        if constexpr (std::is_same_v<ProcessorType, runa::SimpleGate>)
            return "A gate effect with the ducking amount as modulation signal";
        else if constexpr (std::is_same_v<ProcessorType, runa::SimpleLimiter>)
            return "A limiter with the ducking amount as modulation signal";
        else
            return "A compressor with the ducking amount as modulation signal";
    }

    void createParameters(ParameterDescriptionList& list) override
    {
        const auto add = [&](const char* name, double start, double end, double centre, double defaultValue,
                             ParameterDescription::Callback callback)
        {
            ParameterDescription p(name, runa::ParameterRange(start, end, 0.1));

            if (centre > start)
                p.setSkewForCentre(centre);

            p.defaultValue = static_cast<float>(defaultValue);
            p.index = list.size();
            p.setCallback(this, callback);
            list.add(p);
        };

        using W = dynamics_wrapper;
        add("Threshhold", -100.0, 0.0, -12.0, 0.0, [](void* o, double v) { static_cast<W*>(o)->setThreshold(v); });
        add("Attack", 0.0, 250.0, 50.0, 50.0, [](void* o, double v) { static_cast<W*>(o)->setAttack(v); });
        add("Release", 0.0, 250.0, 50.0, 50.0, [](void* o, double v) { static_cast<W*>(o)->setRelease(v); });
        add("Ratio", 1.0, 32.0, 4.0, 1.0, [](void* o, double v) { static_cast<W*>(o)->setRatio(v); });
        add("Sidechain", 0.0, 2.0, 0.0, 0.0, [](void* o, double v) { static_cast<W*>(o)->setMode(v); });
        auto& mode = list.getReference(list.size() - 1);
        mode.setValueNames({"Disabled", "Original", "Sidechain"});
        mode.interval = 1.0f;
    }

    void prepare(PrepareSpecs ps) override
    {
        display_buffer_base::prepare(ps);
        processor.prepare(ps.sampleRate);
    }

    void reset() { processor.reset(); }

    void setThreshold(double dB) { processor.setThresh(dB); }
    void setAttack(double ms) { processor.setAttack(ms); }
    void setRelease(double ms) { processor.setRelease(ms); }

    /** Only the compressor has a ratio: r becomes the slope 1 / r (1 for 0). */
    void setRatio(double r)
    {
        if constexpr (std::is_same_v<ProcessorType, runa::SimpleCompressor>)
            processor.setRatio(r != 0.0 ? 1.0 / r : 1.0);
        else
            juce::ignoreUnused(r);
    }

    /** 0..2; a NaN keeps the mode. */
    void setMode(double v)
    {
        sidechainMode = runa::FloatSanitizers::toClampedInt(v, Disabled, SidechainKey, sidechainMode.get());
    }

    /** One frame of 1, 2 or 4 channels in place; other counts pass. */
    void processFrame(float* frame, int numChannels)
    {
        if (numChannels != 1 && numChannels != 2 && numChannels != 4)
            return;

        frameStep(frame, numChannels);

        if (perSampleUpdate)
            publish(1);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        processFrame(frame.data(), static_cast<int>(C));
    }

    void process(ProcessData& d)
    {
        const bool wasPerSample = perSampleUpdate;
        perSampleUpdate = false;

        if (d.numChannels == 1 || d.numChannels == 2 || d.numChannels == 4)
        {
            float frame[4] = {};

            for (int i = 0; i < d.numSamples; ++i)
            {
                for (int c = 0; c < d.numChannels; ++c)
                    frame[c] = d.data[c][i];

                frameStep(frame, d.numChannels);

                for (int c = 0; c < d.numChannels; ++c)
                    d.data[c][i] = frame[c];
            }
        }

        perSampleUpdate = wasPerSample;

        if (wasPerSample && d.numSamples > 0)
            publish(d.numSamples);
    }

    /** The ducking amount, once per change. */
    bool handleModulation(double& value) noexcept { return modulation.getChangedValue(value); }

    /** 1 - g of the last processed sample, 0..1. */
    float getDucking() const noexcept
    {
        return static_cast<float>(juce::jlimit(0.0, 1.0, 1.0 - processor.getGainFactor()));
    }

    ProcessorType processor;
    PendingModulation modulation;
    bool perSampleUpdate = true;
    runa::RelaxedAtomic<int> sidechainMode{Disabled};

private:
    void frameStep(float* frame, int numChannels) noexcept
    {
        double a = frame[0];
        double b = numChannels > 1 ? frame[1] : a;
        double unused = a;
        const int mode = sidechainMode.get();

        if (numChannels == 1)
        {
            // no key channel: a mono frame keys on itself in every mode
            processor.process(a, unused, a, a);
        }
        else if (numChannels == 2)
        {
            if (mode == Disabled)
            {
                processor.process(a, b);
                frame[1] = static_cast<float>(b);
            }
            else
            {
                const double key = mode == Original ? a : b;
                processor.process(a, unused, key, key);
            }
        }
        else
        {
            if (mode == Disabled)
            {
                processor.process(a, unused, a, a);
            }
            else
            {
                const double k0 = mode == Original ? a : frame[2];
                const double k1 = mode == Original ? b : frame[3];
                processor.process(a, b, k0, k1);
                frame[1] = static_cast<float>(b);
            }
        }

        frame[0] = static_cast<float>(a);
    }

    void publish(int numSamples) noexcept
    {
        const auto d = getDucking();

        if (d != modulation.value.load(std::memory_order_relaxed))
            modulation.setModValue(d);

        updateBuffer(d, numSamples);
    }
};

using comp = dynamics_wrapper<runa::SimpleCompressor>;
using gate = dynamics_wrapper<runa::SimpleGate>;
using limiter = dynamics_wrapper<runa::SimpleLimiter>;

} // namespace dynamics
} // namespace weavenet
