#pragma once

#include "weavenet/containers/NodeContainer.h"
#include "weavenet/wrappers/Resampler.h"

namespace weavenet
{

/** "container.repitch": resamples the block by "RepitchFactor" (0.5 to 2),
    lets the children process the resampled signal and resamples it back.
    The interpolators keep their history from block to block. */
class RepitchNode : public SerialNode
{
public:
    using Interpolation = wrap::switchable_interpolator::Type;

    RepitchNode(DspNetwork* n, juce::ValueTree d);

    bool hasFixedParameters() const override { return true; }
    ParameterDescriptionList createInternalParameterList() override;

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData&) override {}
    void processMonoFrame(float&) override {}
    void processStereoFrame(float&, float&) override {}
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    void reset() override { resampler.reset(); }
    void setBypassed(bool) override {}

    /** Children are prepared for the most samples they receive: twice the
        block at the smallest factor. */
    int getBlockSizeForChildNodes() const override;

    juce::String getNodeDescription() const override
    {
        return "Resamples the audio signal and processes its child nodes with a different sample rate";
    }

    void setRepitchFactor(double v) { resampler.setFactor(v); }
    void setInterpolation(double v) { resampler.setInterpolation(v); }

private:
    wrap::resampler<DynamicSerialProcessor> resampler;
};

} // namespace weavenet
