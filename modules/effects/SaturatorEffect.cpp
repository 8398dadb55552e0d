/*
 * Drives up to two channels through a soft clipping curve and mixes the result with the input.
 * applyAttribute stores the gains as factors and the mix as a wet/dry pair. applyEffect reads them
 * once per call, turns the amount and its modulation into a curve factor through curveFactor, and
 * keeps the last factor in k for the next call.
 */
#include "modules/effects/SaturatorEffect.h"

#include "modules/effects/EffectGains.h"
#include "modules/modulators/TimeVariantModulatorFactoryType.h"

namespace runa
{

SaturatorEffect::SaturatorEffect(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    using Slot = ModulatorChain::BufferedChain;
    addChainSetup({this, "Saturation Modulation", Slot::Normal, Modulation::GainMode});

    for (const char* p : {"Saturation", "WetAmount", "PreGain", "PostGain"})
        parameterNames.add(juce::Identifier(p));

    editorStateIdentifiers.add("SaturationChainShown");
    finishChainSetup();

    auto& slot = modChains[SaturationChain];
    slot.setCheckForConstantValues(true);
    slot.setCopyMonophonicValues(true);
    slot.getChain()->setFactoryType(new TimeVariantModulatorFactoryType(Modulation::GainMode, slot.getChain()));
}

SaturatorEffect::~SaturatorEffect() = default;

float SaturatorEffect::curveFactor(float amount) noexcept
{
    // below 0 the curve would divide by zero at |x| = 1
    const float c = juce::jlimit(0.0f, MaxAmount, amount);
    // An amount of 0.5 gives 2 and 0.999 gives about 1998; 0 gives 0, which leaves the curve a
    // straight line. The cap keeps the divisor above zero.
    return 2.0f * c / (1.0f - c);
}

float SaturatorEffect::getAttribute(int index) const
{
    switch (index)
    {
    case Saturation:
        return saturation;
    case WetAmount:
        return wet;
    case PreGain:
        return EffectGains::gainToDecibels(preGain);
    case PostGain:
        return EffectGains::gainToDecibels(postGain);
    default:
        return 0.0f;
    }
}

float SaturatorEffect::getDefaultAttribute(int index) const
{
    return index == WetAmount ? 1.0f : 0.0f;
}

void SaturatorEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case Saturation:
        saturation = value;
        break;
    case WetAmount:
        wet = value;
        // Dry follows wet so that the two add up to 1: wet 0.25 gives dry 0.75.
        dry = 1.0f - value;
        break;
    case PreGain:
        preGain = EffectGains::decibelsToGain(value);
        break;
    case PostGain:
        postGain = EffectGains::decibelsToGain(value);
        break;
    default:
        break;
    }
}

void SaturatorEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const int numChannels = juce::jmin(2, buffer.getNumChannels());

    if (numChannels == 0 || numSamples <= 0)
        return;

    const float amount = saturation, pre = preGain, post = postGain * wet, dryGain = dry;
    const float* mod = modChains[SaturationChain].getVoiceValues(startSample);

    // Without per-sample values one factor serves the whole call.
    if (mod == nullptr)
        k = curveFactor(modChains[SaturationChain].getConstantValue() * amount);

    for (int c = 0; c < numChannels; ++c)
    {
        float* d = buffer.getWritePointer(c, startSample);
        float curve = k;

        for (int i = 0; i < numSamples; ++i)
        {
            // the per-sample amount is updated between every eighth sample
            if (mod != nullptr && (i & 7) != 0)
                curve = curveFactor(mod[i] * amount);

            const float x = d[i];
            // The dry part needs the sample from before the pre-gain, hence the copy in x. With
            // factor 2, unity gains and fully wet, 0.5 becomes 3 * 0.5 / 2 = 0.75.
            d[i] = saturate(x * pre, curve) * post + x * dryGain;
        }

        // Written after the last channel only, so that both channels start from the same factor.
        if (c == numChannels - 1)
            k = curve;
    }
}

juce::ValueTree SaturatorEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    writeAttributes(v, numParameters);
    return v;
}

void SaturatorEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);
    readAttributes(v, numParameters);
}

} // namespace runa
