#pragma once

#include "weavenet/containers/NodeContainer.h"
#include "weavenet/wrappers/Oversample.h"

#include <cmath>

namespace weavenet
{

/** What the oversampling containers share: the `PrepareSpecs` checks, the
    "Oversampling" description and preparing again. */
class OversampleNodeBase : public SerialNode
{
public:
    OversampleNodeBase(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

    bool hasFixedParameters() const override { return true; }
    bool isProcessingRunaEvent() const override { return true; }
    juce::String getNodeDescription() const override { return "Processes the child nodes with a higher samplerate"; }

protected:
    /** Error 5 in frame processing, 7 at a rate other than the network's. */
    void checkSpecs(const PrepareSpecs& specs) const;

    /** "Oversampling": "None", "2x" ... "16x", default "2x". */
    static ParameterDescription createOversamplingParameter();

    /** Prepares the node again with its last specs, when it had some. */
    void prepareAgain();

    /** The flag and the new preparation under the network's write lock. */
    void setBypassedAndPrepare(bool shouldBeBypassed);
};

/** "container.oversampleFx" (F = 2, 4, 8, 16) and "container.oversample"
    (F = -1: the factor comes from "Oversampling"): the children run at F
    times the rate and block size. Bypassed, they run whole blocks at the
    base rate. */
template <int F>
class OversampleNode : public OversampleNodeBase
{
public:
    OversampleNode(DspNetwork* n, juce::ValueTree d) : OversampleNodeBase(n, d) { oversampler.obj.initialise(this); }

    /** Only the run-time variant acts on "Oversampling". */
    ParameterDescriptionList createInternalParameterList() override
    {
        auto p = createOversamplingParameter();
        p.setCallback<OversampleNode, &OversampleNode::setOversampling>(*this);
        return {p};
    }

    void prepare(PrepareSpecs specs) override
    {
        checkSpecs(specs);
        NodeBase::prepare(specs);
        prepareNodes(specs);

        if (!isBypassed())
            oversampler.prepare(specs);
    }

    void reset() override
    {
        if (isBypassed())
            resetNodes();
        else
            oversampler.reset();
    }

    void process(ProcessData& d) override
    {
        if (isBypassed())
        {
            ScopedProfiler sp(*this, d.numSamples);
            serialProcessor.process(d);
            return;
        }

        ScopedProfiler sp(*this, d.numSamples * oversampler.getFactor());
        oversampler.process(d);
    }

    void processFrame(FrameData& d) override { serialProcessor.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }

    void setBypassed(bool shouldBeBypassed) override { setBypassedAndPrepare(shouldBeBypassed); }

    int getBlockSizeForChildNodes() const override
    {
        return isBypassed() ? containerBlockSize : containerBlockSize * oversampler.getFactor();
    }

    double getSampleRateForChildNodes() const override
    {
        return isBypassed() ? containerSampleRate : containerSampleRate * oversampler.getFactor();
    }

    /** The callback of "Oversampling": the run-time variant takes 2 to the
        power of the value limited to 0..4 and prepares itself again. */
    void setOversampling(double v)
    {
        if constexpr (F == -1)
        {
            const auto index = juce::roundToInt(juce::jlimit(0.0, 4.0, std::isnan(v) ? 1.0 : v));

            if ((1 << index) == oversampler.getFactor())
                return;

            oversampler.setFactorIndex(index, false);
            prepareAgain();
        }
        else
            juce::ignoreUnused(v);
    }

    int getOversamplingFactor() const noexcept { return oversampler.getFactor(); }
    bool hasOversampler() const noexcept { return oversampler.hasOversampler(); }

private:
    wrap::oversample<F, DynamicSerialProcessor> oversampler;
};

} // namespace weavenet
