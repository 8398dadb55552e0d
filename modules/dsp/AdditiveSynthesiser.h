#pragma once

#include "modules/dsp/DspBaseObject.h"

namespace runa
{
namespace ScriptingDsp
{

/** Six harmonics of a fixed phase step of 0.03 radians, each with its own
    smoothed gain (unnamed parameters 0 to 5). Replaces the first channel and
    copies it to the second. */
class AdditiveSynthesiser : public DspBaseObject
{
public:
    static constexpr int NumHarmonics = 6;

    void prepareToPlay(double, int) override {}
    void processBlock(float** data, int numChannels, int numSamples) override;

    int getNumParameters() const override { return NumHarmonics; }
    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

private:
    float targets[NumHarmonics] = {};
    float gains[NumHarmonics] = {};
    double phase = 0.0;
};

} // namespace ScriptingDsp
} // namespace runa
