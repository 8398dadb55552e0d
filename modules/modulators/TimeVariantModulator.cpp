/*
 * For each block, lends the scratch memory to the modulation base, lets calculateBlock() fill it,
 * applies the result onto the destination and publishes one sample of it through an atomic, while
 * the tree methods carry intensity and polarity.
 */
#include "modules/modulators/TimeVariantModulator.h"

namespace runa
{

// The last value starts neutral: 0 for pan, 1 for the other modes.
TimeVariantModulator::TimeVariantModulator(MainController* mc, const juce::String& id, int mode)
    : Modulation(mode), Modulator(mc, id, 1), TimeModulation(mode), lastValue(mode == PanMode ? 0.0f : 1.0f)
{
}

TimeVariantModulator::~TimeVariantModulator() = default;

void TimeVariantModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    Processor::prepareToPlay(sampleRate, samplesPerBlock);
    TimeModulation::prepareToPlay(sampleRate, samplesPerBlock);
}

void TimeVariantModulator::render(float* destination, float* scratch, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;

    // Samples are addressed from the buffer's start, so a block of 32 at offset 64 needs a length
    // of 96.
    setModulationBuffer(scratch, startSample + numSamples);
    calculateBlock(startSample, numSamples);
    applyTimeModulation(destination, startSample, numSamples);
    lastValue.store(destination[startSample], std::memory_order_relaxed);
}

juce::ValueTree TimeVariantModulator::saveToValueTree() const
{
    auto v = Processor::saveToValueTree();
    v.setProperty("Intensity", getIntensity(), nullptr);

    if (getMode() != GainMode)
        v.setProperty("Bipolar", isBipolar(), nullptr);

    return v;
}

void TimeVariantModulator::loadFromValueTree(const juce::ValueTree& v)
{
    Processor::loadFromValueTree(v);

    setIntensity(v.getProperty("Intensity", 1.0f));

    // A tree without the property loads as bipolar, but as unipolar in global mode.
    if (getMode() != GainMode)
        setBipolar(v.getProperty("Bipolar", getMode() != GlobalMode));
}

} // namespace runa
