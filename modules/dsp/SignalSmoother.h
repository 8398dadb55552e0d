#pragma once

#include "modules/dsp/DspBaseObject.h"
#include "modules/dsp/OnePoleSmoother.h"

namespace runa
{
namespace ScriptingDsp
{

/** A one-pole smoother per channel (two at most); one unnamed parameter,
    the time in ms (any index; 0 passes the signal). */
class SignalSmoother : public DspBaseObject
{
public:
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    int getNumParameters() const override { return 1; }
    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

private:
    OnePoleSmoother smoothers[2];
};

} // namespace ScriptingDsp
} // namespace runa
