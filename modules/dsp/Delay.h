#pragma once

#include "modules/dsp/DelayLine.h"
#include "modules/dsp/DspBaseObject.h"
#include "modules/dsp/VariantBuffer.h"

#include <memory>

namespace runa
{
namespace ScriptingDsp
{

/** A stereo delay with one unnamed parameter, the time in samples (any index).
    Each channel runs through a line of its own and is replaced by its delayed
    signal, which also goes into the left and right output buffers (sized in
    prepareToPlay; a longer block fills only their length). */
class Delay : public DspBaseObject
{
public:
    Delay();

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    int getNumParameters() const override { return 1; }
    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

    /** The delayed signal of channel 0 or 1 of the last block; null before
        prepareToPlay. */
    juce::VariantBuffer* getOutputBuffer(int channel) const noexcept
    {
        return channel == 0 || channel == 1 ? outputs[channel].get() : nullptr;
    }

private:
    using Line = runa::DelayLine<65536>;

    // the rings are large: kept off the stack of whoever creates the module
    std::unique_ptr<Line> left, right;
    float delayTime = 0.0f;
    juce::ReferenceCountedObjectPtr<juce::VariantBuffer> outputs[2];
};

} // namespace ScriptingDsp
} // namespace runa
