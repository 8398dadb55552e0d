#pragma once

#include "modules/dsp/SimpleCompressor.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/RunaDspBase.h"

namespace weavenet
{
namespace dynamics
{

/** The node of a dynamics processor (compressor, gate or limiter) with the
    five parameters "Threshhold", "Attack", "Release", "Ratio" and
    "Sidechain", and the current gain written into its display ring buffer.

    Sidechain modes: 0 processes both channels together; 1 processes
    channel 0 with itself as the key and passes channel 1; 2 processes
    channel 0 with channel 1 as the key and passes channel 1 (a mono frame
    then has a key of 0).
*/
template <class ProcessorType>
class dynamics_wrapper : public RunaDspBase, public data::display_buffer_base
{
public:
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
        list.getReference(list.size() - 1).setValueNames({"Disabled", "Original", "Sidechain"});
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

    void setMode(double v) { sidechainMode = static_cast<int>(v); }

    void processFrame(float* frame, int numChannels)
    {
        if (numChannels <= 0)
            return;

        double left = frame[0];
        double right = numChannels > 1 ? frame[1] : 0.0;

        switch (sidechainMode)
        {
        case Disabled:
            if (numChannels > 1)
            {
                processor.process(left, right);
                frame[1] = static_cast<float>(right);
            }
            else
            {
                processor.process(left, right, left, left);
            }
            break;
        case Original:
        {
            double unused = 0.0;
            processor.process(left, unused, left, left);
            break;
        }
        case SidechainKey:
        {
            double unused = 0.0;
            processor.process(left, unused, right, right);
            break;
        }
        default:
            return;
        }

        frame[0] = static_cast<float>(left);
        updateDisplay();
    }

    void process(ProcessData& d)
    {
        float frame[2] = {};
        const int n = juce::jmin(2, d.numChannels);

        for (int i = 0; i < d.numSamples; ++i)
        {
            for (int c = 0; c < n; ++c)
                frame[c] = d.data[c][i];

            processFrame(frame, n);

            for (int c = 0; c < n; ++c)
                d.data[c][i] = frame[c];
        }
    }

    ProcessorType processor;
    bool reductionChanged = false;
    float lastReduction = 0.0f;
    int displayEnabled = 1;
    int sidechainMode = Disabled;

private:
    void updateDisplay()
    {
        if (displayEnabled == 0)
            return;

        const auto value = static_cast<float>(juce::jlimit(0.0, 1.0, 1.0 - processor.getEnvelopeValue()));
        updateBuffer(value, 1);

        if (value != lastReduction)
        {
            lastReduction = value;
            reductionChanged = true;
        }
    }
};

using comp = dynamics_wrapper<runa::SimpleCompressor>;
using gate = dynamics_wrapper<runa::SimpleGate>;
using limiter = dynamics_wrapper<runa::SimpleLimiter>;

} // namespace dynamics
} // namespace weavenet
