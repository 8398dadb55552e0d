#pragma once

#include "modules/dsp/DelayLine.h"
#include "modules/dsp/DspBaseObject.h"

#include <memory>

namespace runa
{
namespace ScriptingDsp
{

/** A stereo delay with one unnamed parameter, the time in samples (any index). */
class Delay : public DspBaseObject
{
public:
    Delay();

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    int getNumParameters() const override { return 1; }
    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

private:
    using Line = runa::DelayLine<65536>;

    // the rings are large: kept off the stack of whoever creates the module
    std::unique_ptr<Line> left, right;
    float delayTime = 0.0f;
};

} // namespace ScriptingDsp
} // namespace runa
