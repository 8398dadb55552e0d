#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/containers/NodeContainer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace weavenet
{

/** "container.repitch": resamples the block by "RepitchFactor" (0.5 to 2),
    lets the children process the resampled signal and resamples it back.
    The interpolators keep their history from block to block. */
class RepitchNode : public SerialNode
{
public:
    enum class Interpolation
    {
        Cubic,
        Linear,
        None
    };

    RepitchNode(DspNetwork* n, juce::ValueTree d);

    bool hasFixedParameters() const override { return true; }
    ParameterDescriptionList createInternalParameterList() override;

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData&) override {}
    void processMonoFrame(float&) override {}
    void processStereoFrame(float&, float&) override {}
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    void reset() override;
    void setBypassed(bool) override {}

    /** Children are prepared for the most samples they receive: twice the
        block at the smallest factor. */
    int getBlockSizeForChildNodes() const override;

    juce::String getNodeDescription() const override
    {
        return "Resamples the audio signal and processes its child nodes with a different sample rate";
    }

    void setRepitchFactor(double v);
    void setInterpolation(double v);

    double getRepitchFactor() const noexcept { return factor; }

private:
    /** One direction of one channel, in the three interpolation kinds. */
    struct Interpolator
    {
        void reset() noexcept;
        int process(Interpolation type, double speed, const float* in, float* out, int numOut, int numIn) noexcept;

        juce::Interpolators::CatmullRom cubic;
        juce::Interpolators::Linear linear;
        juce::Interpolators::ZeroOrderHold none;
    };

    void resetInterpolators() noexcept;

    Interpolation type = Interpolation::Cubic;
    Interpolator interpolators[4]; // channel 0 back, channel 1 back, channel 0 forth, channel 1 forth
    runa::ReadWriteSpinLock lock;
    double factor = 1.0;
    double inverse = 1.0;
    std::vector<float> work;
};

} // namespace weavenet
